// "vantrel-card profiles": the user's profiles out to a file of their own and
// back in, as new custom profiles, through the state file's lock.
#pragma once

#include <expected>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "model/state.h"

namespace vantrel::tools {

struct ProfilesOptions {
  enum class Verb { none, exportTo, importFrom } verb = Verb::none;
  std::string file;       // export: empty for standard output; import: needed
  std::string state;      // state file; empty: the program's own, or the first run
  bool selected = false;  // export only the selected profile
  bool help = false;
};

extern const char* const profilesUsage;

// The member that opens every file export writes; import takes no file
// without it.
inline constexpr std::string_view profilesMark = "VantrelProfiles";

// The words after "profiles", the options anywhere among them.
std::expected<ProfilesOptions, std::string> parseProfilesArgs(std::span<const std::string> args);

// The export file of profiles, kept in s's unit system (which it names).
std::string profilesDocument(const model::State& s, std::span<const model::Profile> profiles);
// The profiles of an export file, in the unit system of `imperial`, brought
// into range as a state file's are; why the text is not such a file
// otherwise.
std::expected<std::vector<model::Profile>, std::string> readProfilesDocument(std::string_view text,
                                                                             bool imperial);
// Appends the profiles to s as new custom ones, each with an ID of its own
// ("custom-N" from NextID, which grows), every other figure as it is.
void addProfiles(model::State& s, std::span<const model::Profile> profiles);

int profilesMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vantrel::tools
