/*
 * Takes the words after "profiles" through parseProfilesArgs and startCommand, then exports or
 * imports. Export wraps the chosen profiles in a small state document with a mark at its head.
 * Import parses that document, converts its figures to the receiving state's units and appends the
 * profiles under fresh IDs. It parses the same text twice: once to refuse a bad file early, and
 * again inside the callback given to writeState, against the state being changed. profilesDocument
 * and readProfilesDocument must agree on the opening bytes, so a change to one needs the same
 * change in the other.
 */
#include "tools/card/profiles_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/fd.h"
#include "base/format.h"
#include "tools/args.h"
#include "tools/card/state_source.h"
#include "tools/output.h"

namespace vantrel::tools {

const char* const profilesUsage =
    "usage: vantrel-card profiles export [FILE] [--selected] [--state PATH]\n"
    "       vantrel-card profiles import FILE [--state PATH]\n"
    "Copies profiles out of the state file, and back in.\n"
    "  export [FILE]  writes every profile (or, with --selected, the selected one)\n"
    "                 to FILE, or to standard output without one\n"
    "  import FILE    adds the profiles of a file export wrote as new custom\n"
    "                 profiles, each with an ID of its own; no profile or preset\n"
    "                 already there is changed. A file export did not write is\n"
    "                 refused, and nothing is written\n"
    "  --state PATH   the state file (default: the program's own); import changes\n"
    "                 it under its lock, and not while Vantrel runs\n"
    "  --selected     export the selected profile alone\n"
    "  --help         this text\n"
    "The options may stand anywhere after \"profiles\".\n";

// One pass takes the options and gathers everything else in words; the verb and FILE are judged
// only after the loop. So {"--selected", "export", "f"} leaves words as {"export", "f"} and parses
// like any other order.
std::expected<ProfilesOptions, std::string> parseProfilesArgs(std::span<const std::string> args) {
  ProfilesOptions o;
  std::vector<std::string> words;
  for (size_t i = 0; i < args.size(); i++) {
    const std::optional<optionWord> word = readOption(args[i]);
    if (!word) {
      words.push_back(args[i]);
      continue;
    }
    const std::string name = "--" + word->name;
    // The name is rebuilt with two dashes, so an option read as "h" has to be matched as "--h".
    if (name == "--help" || name == "--h" || name == "--selected") {
      if (word->value) return std::unexpected(name + " takes no value");
      (name == "--selected" ? o.selected : o.help) = true;
      continue;
    }
    if (name != "--state") return std::unexpected("unknown argument " + args[i]);
    std::string value = word->value.value_or("");
    if (!word->value) {
      if (i + 1 >= args.size()) return std::unexpected("--state needs a value");
      // Stepping i past the value keeps the path from being read again as a verb or FILE.
      value = args[++i];
    }
    // An empty path is refused because an empty state field means that no --state was given.
    if (value.empty()) return std::unexpected("--state needs a path");
    o.state = value;
  }
  // Help wins over a missing or wrong verb, but not over a bad option: the loop above has already
  // refused that.
  if (o.help) return o;
  if (words.empty()) return std::unexpected("profiles needs export or import");
  if (words[0] == "export") {
    o.verb = ProfilesOptions::Verb::exportTo;
  } else if (words[0] == "import") {
    o.verb = ProfilesOptions::Verb::importFrom;
  } else {
    return std::unexpected("profiles takes export or import, not " + words[0]);
  }
  // words[0] is the verb and words[1] the FILE, so "export a b" is refused naming b.
  if (words.size() > 2) return std::unexpected("unknown argument " + words[2]);
  if (words.size() == 2) o.file = words[1];
  if (o.verb == ProfilesOptions::Verb::importFrom && o.file.empty())
    return std::unexpected("import needs the FILE to read");
  if (o.verb == ProfilesOptions::Verb::importFrom && o.selected)
    return std::unexpected("--selected goes with export");
  return o;
}

// The document is a state document of these profiles alone, in their unit
// system, opened by the mark, so that the state file's own reader and its
// repairs read it back.
std::string profilesDocument(const model::State& s, std::span<const model::Profile> profiles) {
  // Only the unit system and the profiles are copied; the user's other settings stay out of the
  // file.
  model::State only;
  only.Imperial = s.Imperial;
  only.Profiles.assign(profiles.begin(), profiles.end());
  only.NextID = 1;
  const std::optional<std::string> doc = model::encodeState(only);
  // An empty string is the sign of failure, which exportProfiles tests for.
  if (!doc) return {};
  // "{\n" then the members: the mark goes first.
  return "{\n \"" + std::string(profilesMark) + "\": 1," + doc->substr(1);
}

std::expected<std::vector<model::Profile>, std::string> readProfilesDocument(std::string_view text,
                                                                             bool imperial) {
  // This is matched byte for byte. The line break at its end is the one that followed the
  // encoder's "{", kept by substr(1) in profilesDocument, so the same JSON spaced otherwise is
  // refused.
  const std::string opening = "{\n \"" + std::string(profilesMark) + "\": 1,\n";
  if (!text.starts_with(opening))
    return std::unexpected("it does not begin as a file of vantrel-card profiles export does");
  auto decoded = model::decodeState(text);
  if (!decoded) return std::unexpected("it is damaged: " + decoded.error());
  // Counted before parseState can add presets: a file of two profiles gives 2, and the resize
  // below cuts the list back to those two.
  const std::size_t n = decoded->Profiles.size();
  if (n == 0) return std::unexpected("it holds no profile");
  // The state file's reader brings the figures into range and tidies the
  // load tables; the presets it adds after the file's profiles are dropped.
  auto parsed = model::parseState(text);
  if (!parsed) return std::unexpected("it is damaged: " + parsed.error());
  model::State in = std::move(*parsed);
  in.Profiles.resize(n);
  // Conversion starts from the unit system the file itself names, so a zero of 100 m becomes 109
  // when the receiving state is imperial.
  in.setImperial(imperial);
  return std::move(in.Profiles);
}

// With NextID at 3, two profiles become custom-3 and custom-4 and NextID ends at 5. The span must
// not view s.Profiles itself, since push_back may move that storage while the loop reads it.
void addProfiles(model::State& s, std::span<const model::Profile> profiles) {
  for (model::Profile p : profiles) {
    p.Custom = true;
    p.ID = base::strf("custom-%lld", static_cast<long long>(s.NextID));
    ++s.NextID;
    s.Profiles.push_back(std::move(p));
  }
}

namespace {

// The whole of a file named to import; only a regular file, and none larger
// than a state file may be.
std::expected<std::string, std::string> readWhole(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO that has no writer would hang here, before the check below
  // could refuse it.
  base::Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!f) return std::unexpected("cannot read " + path + ": " + std::strerror(errno));
  struct stat st;
  // Asked of the open descriptor, not the path, so the file checked is the file read.
  if (::fstat(f.get(), &st) != 0 || !S_ISREG(st.st_mode))
    return std::unexpected("cannot read " + path + ": not a regular file");
  if (st.st_size > static_cast<off_t>(model::maxStateBytes))
    return std::unexpected(path + " is larger than any file export writes");
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(f.get(), buf, sizeof buf);
    // A signal arrived before any byte did; the read is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected("cannot read " + path + ": " + std::strerror(errno));
    if (got == 0) break;
    text.append(buf, static_cast<std::size_t>(got));
  }
  return text;
}

int exportProfiles(const ProfilesOptions& o, const StateSource& src, std::ostream& out,
                   std::ostream& err) {
  const model::State& s = src.State;
  // Both forms are views into src.State, so nothing is copied and src must outlive them.
  const std::span<const model::Profile> chosen = o.selected
                                                     ? std::span<const model::Profile>(&s.prof(), 1)
                                                     : std::span<const model::Profile>(s.Profiles);
  const std::string doc = profilesDocument(s, chosen);
  if (doc.empty()) {
    err << "vantrel-card: a profile holds a figure that is not a number; nothing written\n";
    return 1;
  }
  if (o.file.empty()) {
    // The same closing newline goes to standard output and to a FILE, so the two outputs are
    // identical.
    out << doc << '\n';
    return out ? 0 : 1;
  }
  if (auto w = writeOutput(o.file, doc + "\n", {src.Path}); !w) {
    err << "vantrel-card: " << w.error() << '\n';
    return 1;
  }
  err << "vantrel-card: " << chosen.size() << (chosen.size() == 1 ? " profile" : " profiles")
      << " written to " << o.file << '\n';
  return 0;
}

int importProfiles(const ProfilesOptions& o, const StateSource& src, std::ostream& out,
                   std::ostream& err) {
  // The bytes are read once and kept, so both readings below judge the same text even if the file
  // changes meanwhile.
  const auto text = readWhole(o.file);
  if (!text) {
    err << "vantrel-card: " << text.error() << "; nothing written\n";
    return 1;
  }
  // Read in the units of the state as it is under the lock, below; this
  // first reading only refuses a file that is not one export wrote.
  if (auto check = readProfilesDocument(*text, src.State.Imperial); !check) {
    err << "vantrel-card: " << o.file << " is refused, " << check.error() << "; nothing written\n";
    return 1;
  }
  // The callback fills these two; they are used only once writeState has succeeded.
  std::size_t added = 0;
  std::string firstID;
  const auto written = writeState(
      src,
      [&](model::State& now) -> std::expected<void, std::string> {
        auto in = readProfilesDocument(*text, now.Imperial);
        if (!in) return std::unexpected(o.file + " is refused, " + in.error());
        // Taken before addProfiles, which moves NextID on.
        firstID = base::strf("custom-%lld", static_cast<long long>(now.NextID));
        addProfiles(now, *in);
        added = in->size();
        return {};
      },
      err);
  if (!written) return 1;
  out << "Added " << added << (added == 1 ? " profile" : " profiles") << " from " << o.file
      << " to " << src.Path << " as new custom profiles, from " << firstID << ".\n";
  return out ? 0 : 1;
}

}  // namespace

// The parse result goes to startCommand unchecked. When that yields no source, its error is the
// exit status; past that point o is dereferenced, so a source must come only with parsed options.
int profilesMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto o = parseProfilesArgs(args);
  auto src = startCommand(o, "vantrel-card profiles", profilesUsage, out, err);
  if (!src) return src.error();
  if (o->verb == ProfilesOptions::Verb::exportTo) return exportProfiles(*o, *src, out, err);
  // Only import needs a path to write to; export has already returned and can work from a state
  // that has no file.
  if (src->Path.empty()) {
    err << "vantrel-card: there is no state file to import into: give --state PATH\n";
    return 1;
  }
  return importProfiles(*o, *src, out, err);
}

}  // namespace vantrel::tools
