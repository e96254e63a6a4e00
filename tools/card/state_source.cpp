/*
 * Picks the state a card command works on and puts its changes back on disk. The StateSource made
 * by loadFor carries the path beside the state, and both writers hand that path to updateState, so
 * a change goes to the file the state was read from.
 */
#include "tools/card/state_source.h"

#include <sys/stat.h>

#include <cerrno>

namespace vantrel::tools {

std::expected<StateSource, std::string> loadFor(const std::string& named) {
  std::string path = named;
  // A named path skips this block, so a named file that is missing is an error and not a first
  // run.
  if (path.empty()) {
    path = model::statePath();
    struct stat st;
    // Only ENOENT counts as a first run; a file that stat cannot examine for another reason goes
    // on to readState.
    if (path.empty() || (::stat(path.c_str(), &st) != 0 && errno == ENOENT))
      return StateSource{model::defaultState(), path, true};
  }
  std::vector<std::string> changed;
  auto s = model::readState(path, &changed);
  if (!s) return std::unexpected(s.error().text());
  return StateSource{std::move(*s), path, false, std::move(changed)};
}

std::string stateNote(const StateSource& s) {
  if (!s.FirstRun) return "state: " + s.Path;
  if (s.Path.empty()) return "state: none, using the first-run settings";
  return "state: none at " + s.Path + ", using the first-run settings";
}

std::optional<model::State> writeState(const StateSource& src, const StateChange& change,
                                       std::ostream& err) {
  auto written = updateState(src.Path, change);
  if (!written) {
    err << "vantrel-card: not written: " << written.error() << '\n';
    return std::nullopt;
  }
  return std::move(*written);
}

std::optional<model::State> writeToProfile(const StateSource& src, const ProfileChange& change,
                                           std::ostream& err) {
  const std::string id = src.State.prof().ID;
  const std::string name = src.State.prof().Name;
  return writeState(
      src,
      [&](model::State& now) -> std::expected<void, std::string> {
        for (model::Profile& p : now.Profiles)
          if (p.ID == id) return change(p);
        return std::unexpected(src.Path + " no longer holds the profile " + name);
      },
      err);
}

}  // namespace vantrel::tools
