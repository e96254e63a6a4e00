// Where the card tools get their state: a named file, the program's own file,
// or the first-run state when the program has no file yet.
#pragma once

#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.h"

namespace vantrel::tools {

struct StateSource {
  model::State State;
  std::string Path;       // the file read, or where the program would keep it; may be empty
  bool FirstRun = false;  // no file there: the first-run state
  // The fields of the file that were brought into range as it was read.
  std::vector<std::string> Changed;
};

// What the tool says on standard error about the state it works on:
// "state: PATH", or "state: none at PATH, using the first-run settings".
std::string stateNote(const StateSource& s);

// Unlike the tablet program, a file that cannot be used is an error here, and
// nothing is moved aside.
std::expected<StateSource, std::string> loadFor(const std::string& named);

// How every command of the tool begins, given its parsed options (with their
// help and state members): a bad command line prints why and the usage on err
// (status 2), help prints the usage on out (status 0), and a state file that
// cannot be used prints why on err (status 1); else the state used is named
// on err. An error is the status to end
// with; otherwise the state to work on.
template <class Options>
std::expected<StateSource, int> startCommand(const std::expected<Options, std::string>& o,
                                             std::string_view who, const char* usage,
                                             std::ostream& out, std::ostream& err) {
  if (!o) {
    err << who << ": " << o.error() << '\n' << usage;
    return std::unexpected(2);
  }
  if (o->help) {
    out << usage;
    return std::unexpected(0);
  }
  auto src = loadFor(o->state);
  if (!src) {
    err << "vantrel-card: " << src.error() << '\n';
    return std::unexpected(1);
  }
  err << stateNote(*src) << '\n';
  // Said as the tablet says it: what it works on is not the file as written.
  if (!src->Changed.empty()) err << who << ": " << model::rangeNotice(src->Changed) << '\n';
  return std::move(*src);
}

}  // namespace vantrel::tools
