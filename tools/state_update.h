// The one way a tool changes the state file: a read-modify-write under the
// file's lock, so that two writers at once each keep their change.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "model/state.h"

namespace vantrel::tools {

// A change to the state as read under the lock; an error (a sentence) refuses
// it, and then nothing is written.
using StateChange = std::function<std::expected<void, std::string>(model::State&)>;

// Takes the state file's lock (waiting up to `wait` while another holder lets
// it go), reads the file as it is now (the first-run state when there is
// none), applies change to what was read and writes the result, then lets the
// lock go. A change another writer made since this tool read the state is in
// what change is given, so it is kept. The state written, or why nothing was
// written: the change's own refusal, the lock held longer than `wait` (a
// running Vantrel holds it for its whole run and would undo the change), a
// file that cannot be read, or a failed write.
std::expected<model::State, std::string> updateState(
    const std::string& path, const StateChange& change,
    std::chrono::milliseconds wait = std::chrono::milliseconds(2000));

}  // namespace vantrel::tools
