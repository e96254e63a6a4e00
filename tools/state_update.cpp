/*
 * Runs a caller's change as one locked sequence of lock, read, change and save, returning early at
 * the first step that fails, so the save is reached only after all the others succeed.
 */
#include "tools/state_update.h"

#include <thread>

namespace vantrel::tools {

std::expected<model::State, std::string> updateState(const std::string& path,
                                                     const StateChange& change,
                                                     std::chrono::milliseconds wait) {
  if (path.empty()) return std::unexpected("there is no state file to write to: give --state PATH");
  // Another tool holds the lock only while it reads and writes; Vantrel holds
  // it while it runs. A short wait tells the two apart.
  const auto until = std::chrono::steady_clock::now() + wait;
  // Stays in scope until the function returns, so the lock covers the save too.
  auto lock = model::lockState(path);
  // Only a busy lock is retried; other errors end the wait at once. A zero wait still gets the
  // first try.
  while (!lock && lock.error().kind == model::StateError::Kind::busy &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    lock = model::lockState(path);
  }
  if (!lock && lock.error().kind == model::StateError::Kind::busy)
    return std::unexpected(path +
                           " is in use: a running Vantrel would overwrite this change (close it "
                           "first), or another vantrel-card is writing it (try again)");
  if (!lock) return std::unexpected(lock.error().text());

  auto now = model::readState(path);
  // Only an absent file becomes the first-run state; replacing an unreadable one would overwrite
  // the user's settings.
  if (!now && now.error().kind == model::StateError::Kind::absent) now = model::defaultState();
  if (!now) return std::unexpected(now.error().text());
  if (auto changed = change(*now); !changed) return std::unexpected(changed.error());
  if (auto saved = now->save(path); !saved) return std::unexpected(saved.error().text());
  return std::move(*now);
}

}  // namespace vantrel::tools
