// Where the card tools get their state: a named file, the program's own file,
// or the first-run state when the program has no file yet.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.h"
#include "tools/state_update.h"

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

// Writes a change through the one locked read-modify-write (updateState).
// The state written, or nothing, with why on err.
std::optional<model::State> writeState(const StateSource& src, const StateChange& change,
                                       std::ostream& err);

// A change to one profile as read under the lock; an error (a sentence)
// refuses it.
using ProfileChange = std::function<std::expected<void, std::string>(model::Profile&)>;

// Writes a change to the selected profile the same way: the profile is found
// again, by its ID, in the state as it is when the lock is held, so that
// another writer's change made since this command read the file is kept.
std::optional<model::State> writeToProfile(const StateSource& src, const ProfileChange& change,
                                           std::ostream& err);

}  // namespace vantrel::tools
