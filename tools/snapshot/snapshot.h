// The snapshot tool: the command line and the run (state, panel, taps,
// outputs). The run never saves the user's own state file.
#pragma once

#include <cstdint>
#include <expected>
#include <iostream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::tools {

// One tap: at a point, or on the touch region of a name, looked up in the
// frame being tapped (after the taps before it).
struct Tap {
  int x = 0, y = 0;       // panel pixels, when name is empty
  std::string name = {};  // "TAB:RIFLE": the centre of that region
};

struct SnapshotOptions {
  std::string state;      // state file to start from; empty: the first-run state
  int width = 1620;       // panel pixels
  int height = 2160;      // panel pixels
  std::vector<Tap> taps;  // applied in order
  std::string png;        // where to write the final frame; empty: nowhere
  std::string stateOut;   // where to write the final state; empty: nowhere
  bool regions = false;   // print the final frame's touch regions
  bool help = false;      // print the usage and do nothing else
};

extern const char* const snapshotUsage;

// The options of a command line (without the program name); an error says
// what is wrong with it.
std::expected<SnapshotOptions, std::string> parseSnapshotArgs(
    std::span<const std::string_view> args);

// Renders, taps and writes what the options ask for; regions go to out.
// Errors: an unusable state file, a tap by a name no touch region of its
// frame has (nothing is written then), an output that cannot be written.
// A state file whose fields were brought into range as it was read says so
// on err, as the tablet does.
std::expected<void, std::string> runSnapshot(const SnapshotOptions& o, std::ostream& out,
                                             std::ostream& err = std::cerr);

}  // namespace vantrel::tools
