#include "tools/card/state_source.h"

#include <sys/stat.h>

#include <cerrno>

namespace vantrel::tools {

std::expected<StateSource, std::string> loadFor(const std::string& named) {
  std::string path = named;
  if (path.empty()) {
    path = model::statePath();
    struct stat st;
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

}  // namespace vantrel::tools
