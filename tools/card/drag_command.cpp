/*
 * Runs two commands on the selected profile of a saved state: one imports, exports or removes a
 * drag table, the other sets or removes BC values by velocity. Both mains parse their arguments
 * into Options and put a command line mistake into the same expected value, so startCommand gives
 * back either a loaded StateSource or an exit status. File text and band words are checked in full
 * before writeToProfile is called, and its callback makes the change on the profile handed to it.
 * The StateSource serves the early checks, the export and the messages.
 */
#include "tools/card/drag_command.h"
#include "tools/args.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "base/fd.h"
#include "base/format.h"
#include "model/quantities.h"
#include "model/state.h"
#include "tools/card/state_source.h"
#include "tools/output.h"

namespace vantrel::tools {

// The limits are spelled out here as text, while parseDragTable takes them from model::maxDragRows
// and model::maxDragMach. A change to either constant needs the same change in these lines.
const char* const dragUsage =
    "usage: vantrel-card drag import FILE [--own] [--state PATH]\n"
    "       vantrel-card drag export [FILE] [--state PATH]\n"
    "       vantrel-card drag off [--state PATH]\n"
    "Brings the bullet's own drag into the selected profile: a table of drag\n"
    "coefficients by Mach number, which the solution then flies in place of the G1\n"
    "or G7 table, with the profile's BC as the coefficient for it.\n"
    "  import FILE    reads FILE and stores its table, through the state file's lock:\n"
    "                 CSV rows of Mach and Cd (a header line allowed), or, for a name\n"
    "                 ending in .drg, a header line and then rows of Cd and Mach.\n"
    "                 2 to 200 rows, Mach rising from 0 to 10, every Cd above 0;\n"
    "                 anything else is refused with its line, and nothing is written\n"
    "  --own          with import: the table is the bullet's own measured drag, so\n"
    "                 set the BC to its sectional density (weight / 7000 / diameter^2;\n"
    "                 needs the bullet's diameter, on RIFLE's second page)\n"
    "  export [FILE]  writes the profile's table as CSV, to FILE or standard output\n"
    "  off            removes the profile's table: back to the G1 or G7 table\n"
    "  --state PATH   state file (default: the program's own, or the first-run state)\n"
    "  --help         this text\n";

// The band count, velocity and BC ranges are literals here too; the checks use solver::maxBCBands,
// model::maxBandFps and the model's limits for BC, so the two must be kept in step.
const char* const bandsUsage =
    "usage: vantrel-card bands FPS:BC FPS:BC ... [--state PATH]\n"
    "       vantrel-card bands off [--state PATH]\n"
    "Sets velocity bands of the selected profile's BC, as bullet makers publish them:\n"
    "each BC holds from its velocity (ft/s) up to the next band's, and the lowest\n"
    "one below them all. 2 to 5 bands, velocities 0 to 5000 ft/s and all different,\n"
    "BCs 0.050 to 1.200, against the profile's drag (G1, G7 or its own table). So\n"
    "\"0.462 above 2600 ft/s, 0.447 from 2100, 0.424 from 1600, 0.405 below\" is\n"
    "  vantrel-card bands 2600:0.462 2100:0.447 1600:0.424 0:0.405\n"
    "  off            removes the bands: the profile's one BC again\n"
    "  --state PATH   state file (default: the program's own, or the first-run state)\n"
    "  --help         this text\n";

namespace {

// Accepts s only if all of it is one finite number. from_chars takes no leading plus, so one is
// dropped first, and it does take "inf" and "nan", which isfinite turns away. The end check
// refuses trailing text such as "0.3x". out may have been changed even when the result is false.
bool number(std::string_view s, double& out) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return !s.empty() && ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool endsWithDrg(std::string_view name) {
  // Without this check, size() - 4 would wrap round for a shorter name and substr would throw.
  if (name.size() < 4) return false;
  std::string ext(name.substr(name.size() - 4));
  // The cast to unsigned char is needed because tolower is undefined for negative char values
  // other than EOF, which bytes above 127 can be.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".drg";
}

// The fields of a line: split at commas, semicolons, blanks and tabs, empty
// fields between separators left out.
std::vector<std::string_view> fields(std::string_view line) {
  // The views point into the caller's text, so they are good only as long as that text is.
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t j = line.find_first_of(",; \t", i);
    const std::size_t end = j == std::string_view::npos ? line.size() : j;
    if (end > i) out.push_back(line.substr(i, end - i));
    // Steps over the separator. When none was left, end is line.size() and this goes one past it,
    // which ends the loop.
    i = end + 1;
  }
  return out;
}

// Six significant digits, for messages only; dragCsv uses model::jsonNumber instead, so that
// stored values are not rounded on export.
std::string g(double v) { return base::strf("%g", v); }

}  // namespace

// Reads line by line and stops at the first fault, so a result is either the complete table or one
// error. Each row is checked against the one before it, which leaves Mach strictly rising and
// therefore free of duplicates.
std::expected<std::vector<solver::DragRow>, std::string> parseDragTable(std::string_view text,
                                                                        std::string_view name) {
  const bool drg = endsWithDrg(name);
  std::vector<solver::DragRow> rows;
  bool first = true;  // no line read yet
  std::size_t lineNo = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    // A last line without a newline still counts: nl becomes the text's size and at then passes
    // it, ending the loop.
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(at, nl - at);
    at = nl + 1;
    // Counted before blank lines are skipped, so the number in an error matches what an editor
    // shows.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> f = fields(line);
    if (f.empty()) continue;
    // Only the first line that has fields can be a header; blank lines above it do not use up the
    // chance.
    const bool header = first;
    first = false;
    // The .drg layout always begins with its header; CSV may.
    if (header && drg) continue;
    double a = 0, b = 0;
    const bool numbers = f.size() == 2 && number(f[0], a) && number(f[1], b);
    if (!numbers) {
      // A first line passes as a CSV header only if its first field is not a number. "Mach,Cd" is
      // skipped, but "0,high" is reported as a bad row rather than silently lost.
      if (header && !(f.size() >= 1 && number(f[0], a))) continue;  // a CSV header
      return std::unexpected(base::strf("line %zu: want two numbers, %s, not \"%.*s\"", lineNo,
                                        drg ? "Cd and Mach" : "Mach and Cd",
                                        static_cast<int>(line.size()), line.data()));
    }
    // From here on the order of the columns no longer matters: "0.25 1" in a .drg file and
    // "1,0.25" in a CSV both give Mach 1 and Cd 0.25.
    const solver::DragRow r = drg ? solver::DragRow{b, a} : solver::DragRow{a, b};
    if (r.Mach < 0 || r.Mach > model::maxDragMach)
      return std::unexpected(base::strf("line %zu: Mach %s is outside 0 to %g", lineNo,
                                        g(r.Mach).c_str(), model::maxDragMach));
    if (!(r.Cd > 0))
      return std::unexpected(base::strf("line %zu: Cd %s is not above 0", lineNo, g(r.Cd).c_str()));
    // Equal Mach numbers are refused as well as falling ones.
    if (!rows.empty() && !(r.Mach > rows.back().Mach))
      return std::unexpected(base::strf("line %zu: Mach %s does not rise from the row before's %s",
                                        lineNo, g(r.Mach).c_str(), g(rows.back().Mach).c_str()));
    rows.push_back(r);
    // Tested after the push, so row 200 is accepted and row 201 is refused on its own line without
    // reading the rest.
    if (rows.size() > model::maxDragRows)
      return std::unexpected(
          base::strf("line %zu: more than %zu rows", lineNo, model::maxDragRows));
  }
  if (rows.empty()) return std::unexpected(std::string("no rows of Mach and Cd"));
  if (rows.size() < 2)
    return std::unexpected(std::string("one row: a drag table needs two rows or more"));
  return rows;
}

// The header line written here is one parseDragTable skips, since "Mach" is not a number, so the
// text can be imported again under a CSV name.
std::string dragCsv(std::span<const solver::DragRow> rows) {
  std::string out = "Mach,Cd\n";
  for (const solver::DragRow& r : rows)
    out += model::jsonNumber(r.Mach) + "," + model::jsonNumber(r.Cd) + "\n";
  return out;
}

namespace {

// What parseArgs found. An empty state means that --state was not given, because parseArgs refuses
// an empty path.
struct Options {
  std::string state;
  std::vector<std::string> words;  // the command's own words, in order
  bool own = false;
  bool help = false;
};

// Options may stand before, between or after the words. With takesOwn false, --own falls through
// to the unknown argument error, which is how the bands command refuses it.
std::expected<Options, std::string> parseArgs(std::span<const std::string> args, bool takesOwn) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::optional<optionWord> w = readOption(args[i]);
    if (!w) {
      o.words.push_back(args[i]);
      continue;
    }
    const std::string name = "--" + w->name;
    // The dashes are put back on the name readOption gives, so "--h" here is what lets the short
    // -h ask for help.
    if (name == "--help" || name == "--h" || (takesOwn && name == "--own")) {
      if (w->value) return std::unexpected(name + " takes no value");
      (name == "--own" ? o.own : o.help) = true;
    } else if (name == "--state") {
      std::string v;
      if (w->value) {
        v = *w->value;
      } else {
        if (i + 1 >= args.size()) return std::unexpected("--state needs a value");
        // Takes the next argument as the path, whatever it looks like, and moves i on so that it
        // is not read again as a word. If --state is repeated, the last one wins.
        v = args[++i];
      }
      if (v.empty()) return std::unexpected("--state needs a path");
      o.state = v;
    } else {
      return std::unexpected("unknown argument " + args[i]);
    }
  }
  return o;
}

// The whole file, or why it cannot be read. Only a regular file, and not a
// large one: a drag table is a few kilobytes.
std::expected<std::string, std::string> readTableFile(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one. Both kinds are then refused by the S_ISREG
  // test.
  base::Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!f) return std::unexpected("cannot read " + path + ": " + std::strerror(errno));
  struct stat st;
  // Asks about the open descriptor, not the path, so the file tested is the very one that is read
  // even if the path is replaced meanwhile.
  if (::fstat(f.get(), &st) != 0)
    return std::unexpected("cannot read " + path + ": " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return std::unexpected("cannot read " + path + ": not a regular file");
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(f.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::unexpected("cannot read " + path + ": " + std::strerror(errno));
    }
    if (n == 0) return text;
    // The limit is applied to the bytes really read, before they are appended, so it also holds
    // for a file that grows during the read. Exactly maxDragFileBytes is still accepted.
    if (text.size() + static_cast<std::size_t>(n) > maxDragFileBytes)
      return std::unexpected(base::strf("%s is larger than %zu bytes: not a drag table",
                                        path.c_str(), maxDragFileBytes));
    text.append(buf, static_cast<std::size_t>(n));
  }
}

// The BC --own sets: the bullet's sectional density, lb/in^2.
std::expected<double, std::string> sectionalDensity(const model::Profile& p) {
  if (!(p.BulletDiaIn > 0))
    return std::unexpected(
        "--own needs the bullet's diameter for its sectional density: set BULLET DIAMETER on "
        "RIFLE's second page (MORE)");
  // Weight in grains over 7000 gives pounds. For 175 gr and 0.308 in: 175 / 7000 = 0.025, over
  // 0.094864 gives about 0.264.
  const double sd = p.WeightGr / 7000 / (p.BulletDiaIn * p.BulletDiaIn);
  const model::Limits bc = model::limits(&model::Profile::BC);
  // Put as "not inside" so that a NaN is refused too. It keeps --own from storing a BC outside the
  // range the model allows.
  if (!(sd >= bc.lo && sd <= bc.hi))
    return std::unexpected(base::strf(
        "--own: the sectional density %.3f (%.0f gr, %.3f in) is outside the BC's %.3f to %.3f", sd,
        p.WeightGr, p.BulletDiaIn, bc.lo, bc.hi));
  return sd;
}

// Returns 2 for a wrong number of words and 1 for any later failure. The file is read and parsed
// before writeToProfile is called, so a bad file never gets as far as the state.
int importTable(const Options& o, const StateSource& src, std::ostream& out, std::ostream& err) {
  if (o.words.size() != 2) {
    err << "vantrel-card drag: import needs one FILE\n" << dragUsage;
    return 2;
  }
  const std::string& file = o.words[1];
  auto text = readTableFile(file);
  if (!text) {
    err << "vantrel-card: " << text.error() << '\n';
    return 1;
  }
  auto rows = parseDragTable(*text, file);
  if (!rows) {
    err << "vantrel-card: " << file << " is not a drag table: " << rows.error()
        << "; nothing written\n";
    return 1;
  }
  if (o.own) {
    // Refused before the lock is taken; checked again on what is read under it.
    if (auto sd = sectionalDensity(src.State.prof()); !sd) {
      err << "vantrel-card: " << sd.error() << "; nothing written\n";
      return 1;
    }
  }
  double bc = 0;
  auto written = writeToProfile(
      src,
      [&](model::Profile& p) -> std::expected<void, std::string> {
        if (o.own) {
          // Worked out afresh from p rather than kept from the check above, so the BC fits the
          // weight and diameter of the profile being changed. An error returned here leaves p as
          // it was.
          auto sd = sectionalDensity(p);
          if (!sd) return std::unexpected(sd.error());
          p.BC = *sd;
        }
        // Copied, not moved, because the message after the write still needs the rows.
        p.DragTable = *rows;
        p.DragOff = false;
        // Carried out of the callback for the message, since src.State is the earlier reading and
        // does not hold a BC set by --own.
        bc = p.BC;
        return {};
      },
      err);
  if (!written) return 1;
  // front and back are valid because parseDragTable returns no table of fewer than two rows.
  out << base::strf("stored %zu rows, Mach %s to %s, as the own drag of %s in %s\n", rows->size(),
                    g(rows->front().Mach).c_str(), g(rows->back().Mach).c_str(),
                    src.State.prof().Name.c_str(), src.Path.c_str());
  out << base::strf("BC %.3f%s\n", bc, o.own ? ", the bullet's sectional density" : ", as it was");
  return 0;
}

int exportTable(const Options& o, const StateSource& src, std::ostream& out, std::ostream& err) {
  if (o.words.size() > 2) {
    err << "vantrel-card drag: export takes at most one FILE\n" << dragUsage;
    return 2;
  }
  const model::Profile& p = src.State.prof();
  if (p.DragTable.empty()) {
    err << "vantrel-card: " << p.Name << " has no drag table of its own\n";
    return 1;
  }
  const std::string csv = dragCsv(p.DragTable);
  if (o.words.size() == 1) {
    out << csv;
    // Flushed before the stream is tested, so that a failed write to standard output shows in the
    // exit status.
    out.flush();
    return out ? 0 : 1;
  }
  if (auto w = writeOutput(o.words[1], csv, {src.Path}); !w) {
    err << "vantrel-card: " << w.error() << '\n';
    return 1;
  }
  // The confirmation goes to err, so out carries nothing but the CSV text.
  err << base::strf("wrote %zu rows to %s\n", p.DragTable.size(), o.words[1].c_str());
  return 0;
}

int removeTable(const Options& o, const StateSource& src, std::ostream& out, std::ostream& err) {
  if (o.words.size() != 1) {
    err << "vantrel-card drag: off takes no FILE\n" << dragUsage;
    return 2;
  }
  // Nothing to remove counts as success, and returning here leaves the state file unwritten.
  if (src.State.prof().DragTable.empty()) {
    out << src.State.prof().Name << " has no drag table of its own; nothing written\n";
    return 0;
  }
  if (!writeToProfile(
          src,
          [](model::Profile& p) -> std::expected<void, std::string> {
            p.DragTable.clear();
            p.DragOff = false;
            return {};
          },
          err))
    return 1;
  out << "removed the own drag of " << src.State.prof().Name << ": "
      << (src.State.prof().G7 ? "G7" : "G1") << " again\n";
  return 0;
}

// "2600:0.462" as a band; an error says what is wrong with it.
std::expected<solver::BCBand, std::string> parseBand(const std::string& w) {
  const std::size_t colon = w.find(':');
  solver::BCBand b{};
  // Splits at the first colon. A second one ends up in the BC text, as in "2600:0.4:1", and number
  // refuses it.
  if (colon == std::string::npos || !number(std::string_view(w).substr(0, colon), b.FPS) ||
      !number(std::string_view(w).substr(colon + 1), b.BC))
    return std::unexpected("a band is FPS:BC, as 2600:0.462, not " + w);
  const model::Limits bc = model::limits(&model::Profile::BC);
  if (b.FPS < 0 || b.FPS > model::maxBandFps)
    return std::unexpected(
        base::strf("%s: the velocity must be from 0 to %g ft/s", w.c_str(), model::maxBandFps));
  if (b.BC < bc.lo || b.BC > bc.hi)
    return std::unexpected(
        base::strf("%s: the BC must be from %.3f to %.3f", w.c_str(), bc.lo, bc.hi));
  return b;
}

}  // namespace

// Mistakes in the words are put back into o as errors, so they take the same way out through
// startCommand as those from parseArgs. With --help the words are not checked, so help works
// without a subcommand.
int dragMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  auto o = parseArgs(args, true);
  if (o && !o->help) {
    const std::string sub = o->words.empty() ? "" : o->words[0];
    if (sub != "import" && sub != "export" && sub != "off")
      o = std::unexpected(sub.empty() ? std::string("say import, export or off")
                                      : "unknown word " + sub + ": say import, export or off");
    else if (o->own && sub != "import")
      o = std::unexpected(std::string("--own goes with import"));
  }
  auto src = startCommand(o, "vantrel-card drag", dragUsage, out, err);
  if (!src) return src.error();
  // words[0] exists because an empty list was refused above; this relies on startCommand giving no
  // source for help, where the list may be empty.
  const std::string& sub = o->words[0];
  if (sub == "import") return importTable(*o, *src, out, err);
  if (sub == "export") return exportTable(*o, *src, out, err);
  return removeTable(*o, *src, out, err);
}

int bandsMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  auto o = parseArgs(args, false);
  std::vector<solver::BCBand> bands;
  const bool off = o && o->words.size() == 1 && o->words[0] == "off";
  if (o && !o->help && !off) {
    if (o->words.empty()) o = std::unexpected(std::string("give the bands, as 2600:0.462, or off"));
    // o is tested on every pass because the duplicate check below may have replaced it with an
    // error, after which o->words must not be touched.
    for (std::size_t i = 0; o && i < o->words.size(); ++i) {
      auto b = parseBand(o->words[i]);
      if (!b) {
        o = std::unexpected(b.error());
        break;
      }
      for (const solver::BCBand& x : bands)
        if (x.FPS == b->FPS) o = std::unexpected(base::strf("two bands at %g ft/s", b->FPS));
      bands.push_back(*b);
    }
    // Counted after every word has parsed, so a malformed band is reported ahead of a wrong number
    // of them.
    if (o && (bands.size() < 2 || bands.size() > solver::maxBCBands))
      o = std::unexpected(
          base::strf("give 2 to %zu bands, not %zu", solver::maxBCBands, bands.size()));
  }
  auto src = startCommand(o, "vantrel-card bands", bandsUsage, out, err);
  if (!src) return src.error();
  // Ascending by velocity whatever order was typed; the stored list and the printing below both
  // depend on it.
  std::ranges::sort(bands, {}, &solver::BCBand::FPS);
  const std::string& name = src->State.prof().Name;
  if (off && src->State.prof().BCBands.empty()) {
    out << name << " has no velocity bands; nothing written\n";
    return 0;
  }
  if (!writeToProfile(
          *src,
          [&](model::Profile& p) -> std::expected<void, std::string> {
            // For "off" no band was parsed, so this same assignment of an empty list is what
            // removes them.
            p.BCBands = bands;
            return {};
          },
          err))
    return 1;
  if (off) {
    out << base::strf("removed the velocity bands of %s: BC %.3f throughout\n", name.c_str(),
                      src->State.prof().BC);
    return 0;
  }
  out << "stored " << bands.size() << " velocity bands of " << name << " in " << src->Path << ":\n";
  // Runs from the fastest band down; testing before the decrement lets the unsigned index stop
  // after 0.
  for (std::size_t i = bands.size(); i-- > 0;) {
    const solver::BCBand& b = bands[i];
    // The lowest band is described by the next one's velocity, because it holds all the way down.
    // With 0:0.405 and 1600:0.424 it reads "BC 0.405 below 1600 ft/s".
    if (i == 0)
      out << base::strf("  BC %.3f below %g ft/s\n", b.BC, bands.size() > 1 ? bands[1].FPS : 0);
    else
      out << base::strf("  BC %.3f from %g ft/s\n", b.BC, b.FPS);
  }
  return 0;
}

}  // namespace vantrel::tools
