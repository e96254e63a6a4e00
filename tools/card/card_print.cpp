/*
 * Prints a range card from a saved state, as text, CSV or JSON, or as drawn sheets and small dope
 * cards. cardMain hands a subcommand word to its own main; otherwise parseCardArgs turns the words
 * into CardOptions, startCommand loads the state, and the step and page given override the state's
 * copies in memory. From there the run splits: sheet formats are rendered to strings, one per
 * file, while the others solve the shot and a page and print them through jsonLine, printCsv or
 * printText. File output comes last, after the target names have been checked against the state's
 * path.
 */
#include "tools/card/card_print.h"
#include "tools/args.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <span>
#include <sstream>
#include <string_view>
#include <vector>

#include "base/format.h"
#include "model/card.h"
#include "model/state.h"
#include "tools/card/drag_command.h"
#include "tools/card/profiles_command.h"
#include "tools/card/state_source.h"
#include "tools/card/true_command.h"
#include "tools/output.h"

namespace vantrel::tools {

// The limits and defaults quoted in this text are enforced separately, mostly in parseCardArgs, so
// a changed range or a new option has to be edited in both places.
const char* const cardUsage =
    "usage: vantrel-card [--state PATH] [--rows N] [--step 10|25|50|100] [--page N]\n"
    "                    [--format text|csv|json|pdf|svg|png] [-o FILE]\n"
    "                    [--layout sheet|dope] [--paper a4|letter] [--size WxH]\n"
    "                    [--copies N] [--pages N] [--dpi N] [--max-elev N]\n"
    "       vantrel-card true --range R --elev E [--unit mil|moa|clicks] [--write] ...\n"
    "       vantrel-card drag import FILE [--own] | drag export [FILE] | drag off\n"
    "       vantrel-card bands FPS:BC ... | bands off\n"
    "Prints the SHOT solution at the state's range and a page of the range card, or\n"
    "printable sheets of the card with a trajectory chart, or small dope cards.\n"
    "  --state PATH   state file (default: the program's own, or the first-run state)\n"
    "  --rows N       lines of the page, 1 to 1000, on paper what it holds\n"
    "                 (default 21; on a dope card as many as fit)\n"
    "  --step S       range step in yards or metres (default: the state's)\n"
    "  --page N       page from 0 to 1000000 (default: the state's)\n"
    "  --format F     text (default), csv, json, or sheets as pdf, svg or png\n"
    "  -o FILE        write to FILE instead of standard output; needed for sheets.\n"
    "                 SVG and PNG sheets of several pages go to FILE-1.svg, FILE-2.svg, ...\n"
    "                 A name ending in .pdf, .svg or .png gives the format when --format\n"
    "                 is not given, and must not contradict it when it is\n"
    "  --layout L     sheet (default): the whole card with a chart on a sheet;\n"
    "                 dope: a small card with elevation, clicks and wind holds\n"
    "  --paper P      a4 (default) or letter\n"
    "  --size WxH     dope card size in mm, 50x30 up to a sheet (default 90x55); alone,\n"
    "                 one card on a page of that size, else as many as fit on the paper\n"
    "  --copies N     dope cards on each sheet (default: as many as fit)\n"
    "  --pages N      consecutive card pages from --page, one per sheet, 1 to 100\n"
    "                 (default 1); none past the first the bullet does not reach\n"
    "  --dpi N        PNG resolution, 50 to 600 (default 300)\n"
    "  --max-elev N   the turret's travel up in its unit (MIL or MOA): paper ends\n"
    "                 before the first line that needs more (default: the profile's\n"
    "                 TURRET TRAVEL, when set)\n"
    "  --help         this text\n"
    "  true           trues the muzzle velocity from an observed elevation:\n"
    "                 vantrel-card true --help says how\n"
    "  drag           brings the bullet's own drag table in from a file, writes it\n"
    "                 out or removes it: vantrel-card drag --help says how\n"
    "  bands          sets velocity bands of the BC: vantrel-card bands --help\n"
    "  profiles       exports profiles to a file and imports them as new custom\n"
    "                 profiles: vantrel-card profiles --help says how\n";

namespace {

// ---- Command line --------------------------------------------------------

template <class T>
bool parseWhole(const std::string& s, T& out) {
  // from_chars takes no leading blank or plus sign and reports an empty text as invalid, so "", "
  // 5" and "+5" fail here.
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The end test rejects trailing characters: "21x" parses as 21 but stops one short of the end,
  // so it is refused rather than cut.
  return ec == std::errc() && end == s.data() + s.size();
}

// ---- Output --------------------------------------------------------------

std::string number(double v) { return std::isfinite(v) ? model::jsonNumber(v) : "null"; }

// Builds one JSON object on a single line. The keys do not depend on whether the bullet got there:
// for an unreached range "ok" is false and the solver's own figures are written as 0, so a reader
// must test "ok" before using them. Non-finite numbers become null, since JSON has no way to write
// them.
std::string jsonLine(const model::State& s, const model::CardLine& r) {
  const model::turret& tr = s.prof().turretRow();
  const solver::Point& p = r.Pt;
  bool ok = p.OK;
  const model::Aim aim = model::aimAt(p, tr);
  const double elev = aim.ElevMil, wind = aim.WindMil;
  const model::Correction &ce = aim.Elev, &cw = aim.Wind;
  std::string o = "{";
  auto member = [&](const char* name, const std::string& value) {
    // The opening brace makes the length 1, so the first member gets no comma and the later ones
    // do.
    if (o.size() > 1) o += ", ";
    o += '"';
    o += name;
    o += "\": ";
    o += value;
  };
  member("range", number(r.Range));
  member("rangeFt", number(p.RangeFt));
  member("ok", ok ? "true" : "false");
  member("yFt", number(ok ? p.Y : 0));
  member("zFt", number(ok ? p.Z : 0));
  member("velFps", number(ok ? p.Vel : 0));
  member("tofS", number(ok ? p.TOF : 0));
  member("mach", number(ok ? p.Mach : 0));
  member("elevMil", number(elev));
  member("windMil", number(wind));
  member("spinMil", number(ok ? p.SpinMil() : 0));
  member("leadMil", number(r.LeadMil));
  // The two wind limits appear with a nonzero spread and are absent otherwise, whereas leadMil is
  // written even for a target standing still.
  if (s.WindSpreadMph != 0) {
    member("windLowMil", number(r.WindLowMil));
    member("windHighMil", number(r.WindHighMil));
  }
  member("energyFtLb", number(ok ? solver::EnergyFtLb(s.prof().WeightGr, p.Vel) : 0));
  member("elev", model::jsonString(ce.Value));
  member("elevUnit", model::jsonString(ce.Unit));
  member("elevClicks", std::to_string(ce.Clicks));
  member("wind", model::jsonString(cw.Value));
  member("windClicks", std::to_string(cw.Clicks));
  return o + "}";
}

// The shot's row with what the solution used: the muzzle velocity (with the
// powder's temperature), the air's density ratio and Sg (0 without spin drift).
std::string jsonShot(const model::State& s, const model::CardLine& shot) {
  std::string o = jsonLine(s, shot);
  // Drops the closing brace of jsonLine's object so that more members can follow; the return puts
  // it back. This relies on jsonLine ending in exactly one brace.
  o.pop_back();
  o += ", \"mvFps\": " + number(s.muzzle().FPS);
  o += ", \"density\": " + number(s.air().DensityRatio);
  o += ", \"sg\": " + number(s.sg());
  // A BC truing wrote, and where and when: only while the profile keeps it.
  if (const model::Profile& p = s.prof(); p.bcTrued())
    o += ", \"bcTrued\": " + model::jsonString(p.TruedBCAt);
  return o + "}";
}

// Writes one object with the shot and an array of card lines. The separator goes before a line
// rather than after it, which leaves no trailing comma.
void printJson(const model::State& s, const model::CardLine& shot,
               const std::vector<model::CardLine>& card, std::ostream& out) {
  out << "{\n \"shot\": " << jsonShot(s, shot) << ",\n \"card\": [";
  for (size_t k = 0; k < card.size(); k++)
    out << (k == 0 ? "\n  " : ",\n  ") << jsonLine(s, card[k]);
  // With no lines the bracket closes at once, giving "card": []; otherwise it goes on a line of
  // its own.
  out << (card.empty() ? "]\n}\n" : "\n ]\n}\n");
}

std::string csvField(const std::string& v) {
  // A field without a comma, quote or newline goes out as it is.
  if (v.find_first_of(",\"\n") == std::string::npos) return v;
  std::string q = "\"";
  for (char c : v) {
    // A quote inside a quoted field is doubled, so 5" plate becomes "5"" plate".
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

// Prints one heading row and then the card. The shot has no row here, unlike in the JSON and text
// forms. A column's two heading lines are folded into one field, the second in parentheses.
void printCsv(const model::State& s, const std::vector<model::CardLine>& card, std::ostream& out) {
  auto cols = model::cardColumns(s);
  for (size_t i = 0; i < cols.size(); i++) {
    std::string head = cols[i].Head1;
    // Said once, on the windage: it and the drift hold the spin drift.
    if (i == 3 && s.prof().spinOn())
      head += " (" + cols[i].Head2 + ", spin drift included)";
    else if (!cols[i].Head2.empty())
      head += " (" + cols[i].Head2 + ")";
    out << (i ? "," : "") << csvField(head);
  }
  // Extra columns follow the fixed ones in the heading and in the rows alike, so cardExtraColumns
  // and the lines' Extra must agree in number and order.
  for (const model::CardColumn& c : model::cardExtraColumns(s))
    out << ',' << csvField(std::string(c.Head1) + " (" + c.Head2 + ")");
  out << '\n';
  for (const model::CardLine& l : card) {
    for (size_t i = 0; i < l.Cells.size(); i++) out << (i ? "," : "") << csvField(l.Cells[i]);
    for (const std::string& e : l.Extra) out << ',' << csvField(e);
    out << '\n';
  }
}

// Lines joined the way the program's own one-line texts are.
const char* const dot = "  \u00b7  ";

// The lead and the bracket beside the windage, as SHOT gives them.
std::string holds(const model::State& s, const model::CardLine& r) {
  // Both pieces start with the separator, so the result can be appended straight to the shot's
  // line, and an empty result leaves no dangling dot.
  std::string out;
  const model::turret& tr = s.prof().turretRow();
  // The lead is left out at a target speed of zero, and the bracket below at a wind spread of
  // zero; the two are independent, so either can appear alone.
  if (s.TargetMph != 0) {
    const model::Correction c = model::correct(r.LeadMil, tr);
    out += dot + base::strf("lead %s%s %s (%s)", model::dirWord(r.LeadMil, "R ", "L "),
                            c.Value.c_str(), c.Unit.c_str(), c.Other.c_str());
  }
  if (s.WindSpreadMph != 0) {
    const model::Correction lo = model::correct(r.WindLowMil, tr);
    const model::Correction hi = model::correct(r.WindHighMil, tr);
    // The unit is written once, after W2, which reads correctly because both corrections come from
    // the same turret.
    out += dot + base::strf("W1 %s%s  \u00b7  W2 %s%s %s", model::dirWord(r.WindLowMil, "R ", "L "),
                            lo.Value.c_str(), model::dirWord(r.WindHighMil, "R ", "L "),
                            hi.Value.c_str(), hi.Unit.c_str());
  }
  return out;
}

std::string shotLine(const model::State& s, const model::CardLine& r) {
  std::string head = base::strf("SHOT %.0f %s", r.Range, s.distUnit());
  // Without a solution there is nothing to aim by, so the line ends here and the elevation, wind,
  // velocity and holds are skipped.
  if (!r.Pt.OK) return head + dot + "not reached";
  const model::turret& tr = s.prof().turretRow();
  const model::Aim aim = model::aimAt(r.Pt, tr);
  const double elev = aim.ElevMil, wind = aim.WindMil;
  const model::Correction &ce = aim.Elev, &cw = aim.Wind;
  return head + dot +
         base::strf("elevation %s%s %s, %lld clicks", model::dirWord(elev, "U ", "D "),
                    ce.Value.c_str(), ce.Unit.c_str(), static_cast<long long>(ce.Clicks)) +
         dot +
         base::strf("wind %s%s %s, %lld clicks", model::dirWord(wind, "R ", "L "), cw.Value.c_str(),
                    cw.Unit.c_str(), static_cast<long long>(cw.Clicks)) +
         dot + s.velStr(r.Pt.Vel) + dot +
         s.energyStr(solver::EnergyFtLb(s.prof().WeightGr, r.Pt.Vel)) + dot +
         base::strf("%.2f s", r.Pt.TOF) + dot + base::strf("Mach %.2f", r.Pt.Mach) + holds(s, r);
}

// Prints the profile and conditions, then the shot's line, a blank line and the table. Warnings,
// field and drag lines are skipped when their text is empty, so the number of lines above the
// table varies.
void printText(const model::State& s, const model::CardLine& shot,
               const std::vector<model::CardLine>& card, std::ostream& out) {
  const model::Profile& p = s.prof();
  model::Muzzle m = s.muzzle();
  out << p.Name << dot << s.velStr(m.FPS) << " (" << m.Source << ")" << dot;
  if (p.bcTrued())
    out << base::strf("%s %.3f (", p.G7 ? "G7" : "G1", p.BC) << p.bcTruedText() << ")" << dot;
  // The zero is printed in the state's distance unit, with no decimals, as the shot's range is in
  // shotLine.
  out << base::strf("zero %.0f %s", p.Zero, s.distUnit()) << dot << p.turretRow().title << '\n';
  if (!m.Warning.empty()) out << m.Warning << '\n';
  if (std::string w = s.stabilityWarning(); !w.empty()) out << w << '\n';
  out << model::conditionsLine(s) << '\n';
  if (std::string field = model::fieldLine(s); !field.empty()) out << field << '\n';
  if (std::string drag = model::dragLine(s); !drag.empty()) out << drag << '\n';
  out << shotLine(s, shot) << "\n\n";

  auto cols = model::cardColumns(s);
  // The ten columns, then the lead and the bracket where they are on.
  std::vector<std::vector<std::string>> lines;
  // The two heading lines are gathered as ordinary rows, so printColumns lays them out together
  // with the cells beneath them.
  std::vector<std::string> h1, h2;
  for (size_t i = 0; i < cols.size(); i++) {
    h1.push_back(cols[i].Head1);
    h2.push_back(cols[i].Head2);
  }
  for (const model::CardColumn& c : model::cardExtraColumns(s)) {
    h1.push_back(c.Head1);
    h2.push_back(c.Head2);
  }
  lines.push_back(h1);
  lines.push_back(h2);
  for (const model::CardLine& l : card) {
    std::vector<std::string> cells(l.Cells.begin(), l.Cells.end());
    cells.insert(cells.end(), l.Extra.begin(), l.Extra.end());
    // Gives the row as many cells as the headings have: a short row is padded with empty texts and
    // a long one is cut.
    cells.resize(h1.size());
    lines.push_back(std::move(cells));
  }

  printColumns(lines, out);
}

}  // namespace

namespace {

// Separates the drawn formats from the printed ones. parseCardArgs demands a file name for the
// drawn ones, and cardMain picks its rendering path by this test.
bool isSheet(CardFormat f) {
  return f == CardFormat::pdf || f == CardFormat::svg || f == CardFormat::png;
}

// These strings serve three purposes: the spellings --format accepts, the file extensions
// formatOfName recognises, and the words in error messages. Changing one changes all three.
const char* formatName(CardFormat f) {
  switch (f) {
    case CardFormat::text:
      return "text";
    case CardFormat::csv:
      return "csv";
    case CardFormat::json:
      return "json";
    case CardFormat::pdf:
      return "pdf";
    case CardFormat::svg:
      return "svg";
    case CardFormat::png:
      return "png";
  }
  // Reached when the value is none of the enumerators, which a switch over an enum does not rule
  // out.
  return "";
}

// The options of the card command that take a value, without their dashes.
constexpr std::array<std::string_view, 14> cardValueOptions = {
    "state", "rows",  "step", "page",   "format", "o",      "output",
    "paper", "pages", "dpi",  "layout", "size",   "copies", "max-elev"};

bool listed(std::span<const std::string_view> names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

// Whether the word after this one is its value: the options of both
// commands that take one, so that "true" given as a value is not taken for
// the command.
bool takesValue(const std::string& word) {
  const std::optional<optionWord> o = readOption(word);
  // An option with its value attached, such as "--rows=5", does not use up the next word, so
  // "--rows=5 true" still reaches the true command, while in "--state true" the word is a path.
  return o && !o->value && (listed(cardValueOptions, o->name) || listed(trueValueOptions, o->name));
}

// "WxH" in mm, with fractions allowed: "90x55", "85.6x54".
bool parseSize(const std::string& v, double& w, double& h) {
  // Splits at the first x, so "85.6x54" gives 85.6 and 54; in "90x55x10" the second half is
  // "55x10", which fails as a number.
  size_t x = v.find('x');
  if (x == std::string::npos) return false;
  auto num = [](const std::string& t, double& out) {
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // from_chars also reads "inf" and "nan", which is why finiteness is tested. The size limits
    // are left to cardSizeFits in the caller.
    return !t.empty() && ec == std::errc() && end == t.data() + t.size() && std::isfinite(out);
  };
  return num(v.substr(0, x), w) && num(v.substr(x + 1), h);
}

// The format a file name's extension names (any letter case), if any.
std::optional<CardFormat> formatOfName(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A slash after the last dot means the dot belongs to a directory: "out.pdf/card" names no
  // format.
  if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return std::nullopt;
  std::string ext = name.substr(dot + 1);
  // The cast to unsigned char matters: tolower is undefined for negative values other than EOF,
  // which bytes outside ASCII can be where char is signed.
  for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  for (CardFormat f : {CardFormat::pdf, CardFormat::svg, CardFormat::png})
    if (ext == formatName(f)) return f;
  // Other extensions, .csv and .json among them, do not choose a format, so "-o card.json" without
  // --format still writes text.
  return std::nullopt;
}

}  // namespace

// Names the file of one page, counting from 1. With a single page the name is used unchanged; with
// several, "out/card.svg" becomes "out/card-1.svg" for page 0.
std::string sheetFile(const std::string& output, int page, int pages) {
  if (pages == 1) return output;
  size_t slash = output.rfind('/');
  size_t dot = output.rfind('.');
  // The number goes at the very end when there is no extension to put it before: the last dot is
  // in a directory ("a.b/card" gives "a.b/card-1") or begins the file name (".svg" gives
  // ".svg-1").
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) ||
      dot == (slash == std::string::npos ? 0 : slash + 1))
    dot = output.size();
  return output.substr(0, dot) + "-" + std::to_string(page + 1) + output.substr(dot);
}

// Reads the words one by one, then checks the options against each other, since their order on the
// command line is free. The first bad word ends the parse with a message. A repeated option
// overwrites its earlier value, though the flags it raised stay raised.
std::expected<CardOptions, std::string> parseCardArgs(std::span<const std::string> args) {
  CardOptions o;
  bool sheetOnly = false;  // --paper, --pages or --dpi given
  bool dopeOnly = false;   // --size or --copies given
  bool paperGiven = false;
  bool formatGiven = false;
  for (size_t i = 0; i < args.size(); i++) {
    // One dash or two, as in the other tools: -state is --state.
    const std::optional<optionWord> word = readOption(args[i]);
    if (!word) return std::unexpected("unknown argument " + args[i]);
    std::string name = "--" + word->name;
    const bool inline_ = word->value.has_value();
    std::string value = word->value.value_or("");
    if (name == "--help" || name == "--h") {
      if (inline_) return std::unexpected("--help takes no value");
      o.help = true;
      continue;
    }
    if (!listed(cardValueOptions, word->name))
      return std::unexpected("unknown argument " + args[i]);
    // Folds the long and short spellings into one, so that a single branch and a single message
    // serve both.
    if (name == "--output" || name == "--o") name = "-o";
    if (!inline_) {
      if (i + 1 >= args.size()) return std::unexpected(name + " needs a value");
      // The next word is taken whatever it looks like, so "--rows --page" complains about the
      // value "--page" rather than about a missing one.
      value = args[++i];
    }
    if (name == "--state") {
      if (value.empty()) return std::unexpected("--state needs a path");
      o.state = value;
    } else if (name == "--rows") {
      if (!parseWhole(value, o.rows) || o.rows < 1 || o.rows > 1000)
        return std::unexpected("--rows must be a whole number from 1 to 1000, not " + value);
    } else if (name == "--step") {
      int step = 0;
      if (!parseWhole(value, step) || (step != 10 && step != 25 && step != 50 && step != 100))
        return std::unexpected("--step must be 10, 25, 50 or 100, not " + value);
      // Stays 0 when the option is absent, which cardMain reads as keeping the state's step.
      o.step = step;
    } else if (name == "--page") {
      if (!parseWhole(value, o.page) || o.page < 0 || o.page > model::maxCardPage)
        return std::unexpected(base::strf("--page must be a whole number from 0 to %lld, not ",
                                          static_cast<long long>(model::maxCardPage)) +
                               value);
    } else if (name == "-o") {
      if (value.empty() || value == "-") return std::unexpected("-o needs a file name");
      o.output = value;
    } else if (name == "--paper") {
      if (value == "a4")
        o.paper = Paper::a4;
      else if (value == "letter")
        o.paper = Paper::letter;
      else
        return std::unexpected("--paper must be a4 or letter, not " + value);
      sheetOnly = true;
      paperGiven = true;
    } else if (name == "--layout") {
      if (value == "sheet")
        o.layout = CardLayout::sheet;
      else if (value == "dope")
        o.layout = CardLayout::dope;
      else
        return std::unexpected("--layout must be sheet or dope, not " + value);
      sheetOnly = true;
    } else if (name == "--size") {
      if (!parseSize(value, o.widthMm, o.heightMm) || !cardSizeFits(o.widthMm, o.heightMm))
        return std::unexpected(
            "--size must be WxH in mm, from 50x30 up to 216x297 or 297x216, not " + value);
      o.sized = true;
      dopeOnly = true;
    } else if (name == "--copies") {
      if (!parseWhole(value, o.copies) || o.copies < 1 || o.copies > 1000)
        return std::unexpected("--copies must be a whole number from 1, not " + value);
      dopeOnly = true;
    } else if (name == "--pages") {
      if (!parseWhole(value, o.pages) || o.pages < 1 || o.pages > 100)
        return std::unexpected("--pages must be a whole number from 1 to 100, not " + value);
      sheetOnly = true;
    } else if (name == "--dpi") {
      if (!parseWhole(value, o.dpi) || o.dpi < 50 || o.dpi > 600)
        return std::unexpected("--dpi must be a whole number from 50 to 600, not " + value);
      sheetOnly = true;
    } else if (name == "--max-elev") {
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), o.maxElev);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() ||
          !std::isfinite(o.maxElev) || o.maxElev <= 0)
        return std::unexpected("--max-elev must be a number above 0, not " + value);
      sheetOnly = true;
    } else {
      // Only --format gets here: the names were checked against cardValueOptions, and the other
      // entries have branches above. An option added to that list needs its own branch, or its
      // value would be read as a format.
      formatGiven = true;
      bool known = false;
      for (CardFormat f : {CardFormat::text, CardFormat::csv, CardFormat::json, CardFormat::pdf,
                           CardFormat::svg, CardFormat::png})
        if (value == formatName(f)) {
          o.format = f;
          known = true;
        }
      if (!known)
        return std::unexpected("--format must be text, csv, json, pdf, svg or png, not " + value);
    }
  }
  // Help skips the checks between options, but a malformed word anywhere in the arguments has
  // already been reported as an error.
  if (o.help) return o;
  // A file named .pdf, .svg or .png holds that format, and no other.
  if (const std::optional<CardFormat> named = formatOfName(o.output)) {
    if (!formatGiven)
      o.format = *named;
    else if (o.format != *named)
      return std::unexpected("-o " + o.output + " names a " + formatName(*named) +
                             " file, but --format is " + formatName(o.format));
  }
  // Accepted values start at 1, so 0 marks --rows as not given. This is noted before the default
  // goes in, because a dope card replaces that default with its own capacity.
  const bool rowsGiven = o.rows != 0;
  if (!rowsGiven) o.rows = 21;
  if (dopeOnly && o.layout != CardLayout::dope)
    return std::unexpected("--size and --copies need --layout dope");
  // Options that shape paper are refused for printed formats instead of being ignored. The format
  // is final by now, including one taken from the file name.
  if (!isSheet(o.format)) {
    if (sheetOnly || dopeOnly)
      return std::unexpected(
          "--paper, --pages, --dpi, --layout and --max-elev need --format pdf, svg or png");
    return o;
  }
  if (o.output.empty())
    return std::unexpected(std::string("--format ") + formatName(o.format) +
                           " is not written to standard output: give -o FILE");
  const char* paper = o.paper == Paper::a4 ? "a4" : "letter";
  if (o.layout == CardLayout::sheet) {
    // The default of 21 lines goes through this check too, not just a number the user gave.
    int most = maxRows(o.paper);
    if (o.rows > most)
      return std::unexpected(
          base::strf("--rows must be from 1 to %d on %s paper, not %d", most, paper, o.rows));
    return o;
  }
  // A size alone asks for the card on a page of its own; paper or copies
  // ask for it tiled on a sheet.
  o.ownPage = o.sized && !paperGiven && o.copies == 0;
  const DopeLayout l = dopeLayout(o.widthMm, o.heightMm);
  const std::string card = base::strf("a %g x %g mm card", o.widthMm, o.heightMm);
  // Must come before the capacity becomes the default, or the card would be asked for no lines at
  // all.
  if (l.Rows < 1) return std::unexpected(card + " has no room for a line");
  if (!rowsGiven) o.rows = l.Rows;
  if (o.rows > l.Rows)
    return std::unexpected(
        base::strf("--rows: %s holds %d lines, not %d", card.c_str(), l.Rows, o.rows));
  if (!o.ownPage) {
    DopeRequest r;
    r.WMm = o.widthMm;
    r.HMm = o.heightMm;
    r.Size = o.paper;
    // The number of copies is not put in this request, so the cards placed are a measure of what
    // the paper takes; --copies is then compared with it.
    const size_t fit = placeCards(r).Cards.size();
    if (fit == 0)
      return std::unexpected(
          base::strf("%s does not fit on %s paper; --size alone prints it on "
                     "a page of its own size",
                     card.c_str(), paper));
    if (o.copies > static_cast<int>(fit))
      return std::unexpected(base::strf("--copies: %zu cards of %g x %g mm fit on %s paper, not %d",
                                        fit, o.widthMm, o.heightMm, paper, o.copies));
  }
  return o;
}

// Returns the exit status: 0 on success, 1 where the output cannot be made or written, or the
// status startCommand gives.
int cardMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  for (size_t i = 0; i < args.size(); i++) {
    if (args[i] == "true" || args[i] == "drag" || args[i] == "bands" || args[i] == "profiles") {
      // The subcommand gets the words on both sides of its name, so "--state s.json true --range
      // 500" passes on "--state s.json --range 500".
      std::vector<std::string> rest(args.begin(), args.end());
      rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i));
      if (args[i] == "drag") return dragMain(rest, out, err);
      if (args[i] == "bands") return bandsMain(rest, out, err);
      if (args[i] == "profiles") return profilesMain(rest, out, err);
      return trueMain(rest, out, err);
    }
    // Steps over an option's value so that it is not mistaken for a subcommand.
    if (takesValue(args[i])) i++;
  }
  const auto o = parseCardArgs(args);
  // The parse result is passed on unchecked, and the code below dereferences it freely, so
  // startCommand must return an error whenever parsing failed.
  auto loaded = startCommand(o, "vantrel-card", cardUsage, out, err);
  if (!loaded) return loaded.error();
  model::State s = std::move(loaded->State);
  if (o->step != 0) s.CardStep = o->step;
  // Page 0 is a valid request, so a negative number, not 0, means the option was absent.
  if (o->page >= 0) s.CardPage = o->page;
  // The paper ends at the profile's turret travel unless told another.
  const double maxElev = o->maxElev > 0 ? o->maxElev : s.prof().TurretTravel;

  std::vector<std::string> files;  // contents, in the order of their names
  int printed = o->pages;          // card pages drawn, when fewer than asked
  if (isSheet(o->format)) {
    const SheetFormat format = o->format == CardFormat::pdf   ? SheetFormat::pdf
                               : o->format == CardFormat::svg ? SheetFormat::svg
                                                              : SheetFormat::png;
    // A page with no line on paper would only repeat "--": asking for one is
    // an error, and pages after the last useful one are not printed.
    if (paperPage(s, o->rows, maxElev).empty()) {
      // A negative result means that no page has a useful line, so there is no page number to
      // suggest.
      const long long last = lastUsefulPage(s, o->rows, maxElev);
      const char* limit = o->maxElev > 0 ? "the bullet's reach or --max-elev"
                          : maxElev > 0  ? "the bullet's reach or the turret's travel"
                                         : "the bullet's reach";
      if (last < 0)
        err << "vantrel-card: no line of the card is within " << limit << '\n';
      else
        err << "vantrel-card: page " << s.CardPage << " is past " << limit
            << "; the last useful page is " << last << " (--page " << last << ")\n";
      return 1;
    }
    // May be fewer than asked for. Both renderers are given this number, and the closing message
    // compares it with the request.
    printed = usefulPages(s, o->rows, o->pages, maxElev);
    std::expected<std::vector<std::string>, std::string> drawn;
    if (o->layout == CardLayout::dope) {
      DopeRequest r;
      r.Format = format;
      r.WMm = o->widthMm;
      r.HMm = o->heightMm;
      r.OwnPage = o->ownPage;
      r.Size = o->paper;
      r.Copies = o->copies;
      r.Rows = o->rows;
      r.Pages = printed;
      r.Dpi = o->dpi;
      r.MaxElev = maxElev;
      drawn = renderDope(s, r);
    } else {
      SheetRequest r;
      r.Format = format;
      r.Size = o->paper;
      r.Rows = o->rows;
      r.Pages = printed;
      r.Dpi = o->dpi;
      r.MaxElev = maxElev;
      drawn = renderSheets(s, r);
    }
    if (!drawn) {
      err << "vantrel-card: cannot draw the card: " << drawn.error() << '\n';
      return 1;
    }
    files = std::move(*drawn);
  } else {
    // One solver run for the SHOT range, one for the page, as on the tablet.
    std::vector<double> shotFt = {s.distFt(s.Range)};
    // One range goes in, so the first point is the answer. The distance is converted to feet
    // beforehand.
    solver::Point pt = solver::Solve(s.shot(), shotFt)[0];
    model::CardLine shot{s.Range, pt, pt.OK && pt.Mach < 1.2, {}};
    const model::Bracket bracket = model::bracketRows(s, shotFt);
    // Empty bracket rows are passed as null, since taking the address of element 0 of an empty
    // vector would be undefined.
    model::addExtras(s, shot, bracket.Low.empty() ? nullptr : &bracket.Low[0],
                     bracket.High.empty() ? nullptr : &bracket.High[0]);
    std::vector<model::CardLine> card = model::cardPage(s, o->rows);

    // With -o the text is gathered in memory first, so nothing touches the file until the whole
    // card has been printed and the name checked.
    std::ostringstream text;
    std::ostream& to = o->output.empty() ? out : text;
    switch (o->format) {
      case CardFormat::csv:
        printCsv(s, card, to);
        break;
      case CardFormat::json:
        printJson(s, shot, card, to);
        break;
      default:
        printText(s, shot, card, to);
        break;
    }
    if (o->output.empty()) {
      // Flushing before the test brings buffered write errors to light, so a full disk or closed
      // pipe can turn into status 1.
      out.flush();
      return out ? 0 : 1;
    }
    files.push_back(text.str());
  }

  // Files are named for the pages asked for, whether or not all were printed.
  const int n = static_cast<int>(files.size());
  // PDF pages share one file, so its name gets no number. For SVG and PNG, asking for 3 pages and
  // getting 1 still writes "card-1.svg", so names do not depend on how far the bullet reaches.
  const int named = isSheet(o->format) && o->format != CardFormat::pdf ? o->pages : n;
  for (int i = 0; i < n; i++) {
    // The names are all checked before the first write, so a clash on a later page does not leave
    // earlier pages behind.
    if (auto mine = notTheStateFile(sheetFile(o->output, i, named), {loaded->Path}); !mine) {
      err << "vantrel-card: " << mine.error() << '\n';
      return 1;
    }
  }
  for (int i = 0; i < n; i++) {
    // A failure here stops the run but leaves the files already written in place.
    if (auto w = writeOutput(sheetFile(o->output, i, named), files[static_cast<size_t>(i)],
                             {loaded->Path});
        !w) {
      err << "vantrel-card: " << w.error() << '\n';
      return 1;
    }
  }
  // Said once the pages are written, so that a failed run never claims them.
  if (printed < o->pages) {
    // Works on a copy moved past the printed pages to find where the next one starts: from page 2
    // with 3 printed, it takes the first range of page 5.
    model::State next = s;
    next.CardPage = s.CardPage + printed;
    err << "vantrel-card: printed " << printed << (printed == 1 ? " page" : " pages") << " of "
        << o->pages << "; the next would begin at "
        << base::strf("%.0f %s", model::cardRanges(next, o->rows).front(), s.distUnit())
        << (o->maxElev > 0 ? ", beyond the bullet's reach or --max-elev\n"
            : maxElev > 0  ? ", beyond the bullet's reach or the turret's travel\n"
                           : ", beyond the bullet's reach\n");
  }
  return 0;
}

}  // namespace vantrel::tools
