// Touch regions by name, for the tools that tap a control without knowing its
// pixels: the snapshot tool, which has the application in hand, and the
// simulator, which runs vantrel as another process and lays out the state
// vantrel last saved to learn where its controls are.
#pragma once

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw.h"
#include "model/state.h"

namespace vantrel::tools {

// A point on the panel, in panel pixels.
struct Point {
  int x, y;
};

// A touch region without its action: a rectangle in panel pixels (x1 and y1
// excluded) and what it is (the scheme is in ui/app.h).
struct NamedRegion {
  int x0, y0, x1, y1;
  std::string name;
};

// The regions of a frame, in the order a tap tries them.
std::vector<NamedRegion> namedRegions(std::span<const draw::hit> hits);

// The regions of the frame vantrel shows for st on a panel of width x height.
std::vector<NamedRegion> layOut(model::State st, int width, int height);

struct SavedLayout {
  std::vector<NamedRegion> regions;
  bool saved;  // laid out from the file; false: from the first-run state
};

// The regions for the state vantrel last saved at path, or for the first-run
// state while nothing is saved there. The file is only read. An error says
// why the names cannot be worked out (a file vantrel would not use either, no
// configuration directory at all).
std::expected<SavedLayout, std::string> savedRegions(const std::string& path, int width,
                                                     int height);

// One "x0 y0 x1 y1 NAME" line for each region, in their order.
std::string regionLines(std::span<const NamedRegion> regions);

// Names start with a capital letter; coordinates never do.
bool looksLikeName(std::string_view word);

// Where a tap on the region named name lands: its centre. An error names the
// name when no region has it, and when an earlier region covers that centre
// (a tap there would work another control).
std::expected<Point, std::string> centreOf(std::span<const NamedRegion> regions,
                                           std::string_view name);

}  // namespace vantrel::tools
