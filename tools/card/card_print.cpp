#include "tools/card/card_print.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/format.h"
#include "model/card.h"
#include "model/state.h"

namespace vantrel::tools {

const char* const cardUsage =
    "usage: vantrel-card [--state PATH] [--rows N] [--step 10|25|50|100] [--page N]\n"
    "                    [--format text|csv|json]\n"
    "Prints the SHOT solution at the state's range and a page of the range card.\n"
    "  --state PATH   state file (default: the program's own, or the first-run state)\n"
    "  --rows N       lines of the page, 1 to 1000 (default 21)\n"
    "  --step S       range step in yards or metres (default: the state's)\n"
    "  --page N       page from 0 (default: the state's)\n"
    "  --format F     text (default), csv or json\n"
    "  --help         this text\n";

namespace {

// ---- Command line --------------------------------------------------------

template <class T>
bool parseWhole(const std::string& s, T& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// ---- State ---------------------------------------------------------------

// The state the printer works from: the named file, or the program's own
// file when it exists, else the first-run state. Unlike the tablet program,
// a file that cannot be used is an error here, and nothing is moved aside.
std::expected<model::State, std::string> loadFor(const std::string& named) {
  std::string path = named;
  if (path.empty()) {
    path = model::statePath();
    struct stat st;
    if (path.empty() || (::stat(path.c_str(), &st) != 0 && errno == ENOENT))
      return model::defaultState();
  }
  auto s = model::readState(path);
  if (!s) return std::unexpected(s.error().What);
  return std::move(*s);
}

// ---- Output --------------------------------------------------------------

std::string number(double v) { return std::isfinite(v) ? model::jsonNumber(v) : "null"; }

std::string jsonLine(const model::State& s, const model::CardLine& r) {
  const model::turret& tr = model::turrets[static_cast<size_t>(s.prof().Turret)];
  const solver::Point& p = r.Pt;
  bool ok = p.OK;
  double elev = ok ? p.ElevMil() : 0;
  double wind = ok ? p.WindMil() : 0;
  model::Correction ce = model::correct(elev, tr);
  model::Correction cw = model::correct(wind, tr);
  std::string o = "{";
  auto member = [&](const char* name, const std::string& value) {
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
  member("energyFtLb", number(ok ? solver::EnergyFtLb(s.prof().WeightGr, p.Vel) : 0));
  member("elev", model::jsonString(ce.Value));
  member("elevUnit", model::jsonString(ce.Unit));
  member("elevClicks", std::to_string(ce.Clicks));
  member("wind", model::jsonString(cw.Value));
  member("windClicks", std::to_string(cw.Clicks));
  return o + "}";
}

void printJson(const model::State& s, const model::CardLine& shot,
               const std::vector<model::CardLine>& card, std::ostream& out) {
  out << "{\n \"shot\": " << jsonLine(s, shot) << ",\n \"card\": [";
  for (size_t k = 0; k < card.size(); k++)
    out << (k == 0 ? "\n  " : ",\n  ") << jsonLine(s, card[k]);
  out << (card.empty() ? "]\n}\n" : "\n ]\n}\n");
}

std::string csvField(const std::string& v) {
  if (v.find_first_of(",\"\n") == std::string::npos) return v;
  std::string q = "\"";
  for (char c : v) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

void printCsv(const model::State& s, const std::vector<model::CardLine>& card, std::ostream& out) {
  auto cols = model::cardColumns(s);
  for (size_t i = 0; i < cols.size(); i++) {
    std::string head = cols[i].Head1;
    if (!cols[i].Head2.empty()) head += " (" + cols[i].Head2 + ")";
    out << (i ? "," : "") << csvField(head);
  }
  out << '\n';
  for (const model::CardLine& l : card) {
    for (size_t i = 0; i < l.Cells.size(); i++) out << (i ? "," : "") << csvField(l.Cells[i]);
    out << '\n';
  }
}

// Lines joined the way the program's own one-line texts are.
const char* const dot = "  \u00b7  ";

std::string shotLine(const model::State& s, const model::CardLine& r) {
  std::string head = base::strf("SHOT %.0f %s", r.Range, s.distUnit());
  if (!r.Pt.OK) return head + dot + "not reached";
  const model::turret& tr = model::turrets[static_cast<size_t>(s.prof().Turret)];
  double elev = r.Pt.ElevMil();
  double wind = r.Pt.WindMil();
  model::Correction ce = model::correct(elev, tr);
  model::Correction cw = model::correct(wind, tr);
  return head + dot +
         base::strf("elevation %s%s %s, %lld clicks", model::dirWord(elev, "U ", "D "),
                    ce.Value.c_str(), ce.Unit.c_str(), static_cast<long long>(ce.Clicks)) +
         dot +
         base::strf("wind %s%s %s, %lld clicks", model::dirWord(wind, "R ", "L "), cw.Value.c_str(),
                    cw.Unit.c_str(), static_cast<long long>(cw.Clicks)) +
         dot + s.velStr(r.Pt.Vel) + dot +
         s.energyStr(solver::EnergyFtLb(s.prof().WeightGr, r.Pt.Vel)) + dot +
         base::strf("%.2f s", r.Pt.TOF) + dot + base::strf("Mach %.2f", r.Pt.Mach);
}

void printText(const model::State& s, const model::CardLine& shot,
               const std::vector<model::CardLine>& card, std::ostream& out) {
  const model::Profile& p = s.prof();
  model::Muzzle m = p.muzzle();
  out << p.Name << dot << s.velStr(m.FPS) << " (" << m.Source << ")" << dot
      << base::strf("zero %.0f %s", p.Zero, s.distUnit()) << dot
      << model::turrets[static_cast<size_t>(p.Turret)].title << '\n';
  if (!m.Warning.empty()) out << m.Warning << '\n';
  out << model::conditionsLine(s) << '\n' << shotLine(s, shot) << "\n\n";

  auto cols = model::cardColumns(s);
  std::vector<std::array<std::string, 10>> lines;
  std::array<std::string, 10> h1, h2;
  for (size_t i = 0; i < cols.size(); i++) {
    h1[i] = cols[i].Head1;
    h2[i] = cols[i].Head2;
  }
  lines.push_back(h1);
  lines.push_back(h2);
  for (const model::CardLine& l : card) lines.push_back(l.Cells);

  std::array<size_t, 10> width{};
  for (const auto& l : lines)
    for (size_t i = 0; i < l.size(); i++) width[i] = std::max(width[i], l[i].size());
  for (const auto& l : lines) {
    std::string text;
    for (size_t i = 0; i < l.size(); i++) {
      if (i > 0) text += "  ";
      text.append(width[i] - l[i].size(), ' ');
      text += l[i];
    }
    text.erase(text.find_last_not_of(' ') + 1);
    out << text << '\n';
  }
}

}  // namespace

std::expected<CardOptions, std::string> parseCardArgs(std::span<const std::string> args) {
  CardOptions o;
  for (size_t i = 0; i < args.size(); i++) {
    std::string name = args[i];
    std::string value;
    bool inline_ = false;
    // One dash or two, as in the other tools: -state is --state.
    if (name.size() > 2 && name[0] == '-' && name[1] != '-') name.insert(0, "-");
    if (size_t eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inline_ = true;
    }
    if (name == "--help" || name == "-h" || name == "--h") {
      if (inline_) return std::unexpected("--help takes no value");
      o.help = true;
      continue;
    }
    if (name != "--state" && name != "--rows" && name != "--step" && name != "--page" &&
        name != "--format")
      return std::unexpected("unknown argument " + args[i]);
    if (!inline_) {
      if (i + 1 >= args.size()) return std::unexpected(name + " needs a value");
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
      o.step = step;
    } else if (name == "--page") {
      if (!parseWhole(value, o.page) || o.page < 0)
        return std::unexpected("--page must be a whole number from 0, not " + value);
    } else if (value == "text") {
      o.format = CardFormat::text;
    } else if (value == "csv") {
      o.format = CardFormat::csv;
    } else if (value == "json") {
      o.format = CardFormat::json;
    } else {
      return std::unexpected("--format must be text, csv or json, not " + value);
    }
  }
  return o;
}

int cardMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  auto o = parseCardArgs(args);
  if (!o) {
    err << "vantrel-card: " << o.error() << '\n' << cardUsage;
    return 2;
  }
  if (o->help) {
    out << cardUsage;
    return 0;
  }
  auto loaded = loadFor(o->state);
  if (!loaded) {
    err << "vantrel-card: " << loaded.error() << '\n';
    return 1;
  }
  model::State s = std::move(*loaded);
  if (o->step != 0) s.CardStep = o->step;
  if (o->page >= 0) s.CardPage = o->page;

  // One solver run for the SHOT range, one for the page, as on the tablet.
  std::vector<double> shotFt = {s.distFt(s.Range)};
  solver::Point pt = solver::Solve(s.shot(), shotFt)[0];
  model::CardLine shot{s.Range, pt, pt.OK && pt.Mach < 1.2, {}};
  std::vector<model::CardLine> card = model::cardPage(s, o->rows);

  switch (o->format) {
    case CardFormat::text:
      printText(s, shot, card, out);
      break;
    case CardFormat::csv:
      printCsv(s, card, out);
      break;
    case CardFormat::json:
      printJson(s, shot, card, out);
      break;
  }
  out.flush();
  return out ? 0 : 1;
}

}  // namespace vantrel::tools
