// The simulator's command line and where its PNG goes by default.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/layout.h"

namespace vantrel::tools {

struct SimOptions {
  ui::dims panel{1620, 2160};   // passed to vantrel as -screen
  bool headless = false;        // no window even with a display
  bool refreshPause = true;     // pause after refresh messages, as the tablet's server does
  std::string png;              // headless frames; empty: the per-user default
  std::optional<double> scale;  // window pixels per panel pixel; none: fit the desktop
  bool help = false;            // print the usage and do nothing else
};

extern const char* const simUsage;

// The options of a command line (without the program name); an error says
// what is wrong with it.
std::expected<SimOptions, std::string> parseSimArgs(std::span<const std::string_view> args);

// Where frames go when no --png was given: vantrel-sim.png in
// $XDG_RUNTIME_DIR when that is a directory, else in a new directory only
// this user can enter, made under $TMPDIR (or /tmp). An error when neither works.
std::expected<std::string, std::string> defaultPngPath();

}  // namespace vantrel::tools
