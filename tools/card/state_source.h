// Where the card tools get their state: a named file, the program's own file,
// or the first-run state when the program has no file yet.
#pragma once

#include <expected>
#include <string>

#include "model/state.h"

namespace vantrel::tools {

struct StateSource {
  model::State State;
  std::string Path;  // the file read, or where the program would keep it; may be empty
};

// Unlike the tablet program, a file that cannot be used is an error here, and
// nothing is moved aside.
std::expected<StateSource, std::string> loadFor(const std::string& named);

}  // namespace vantrel::tools
