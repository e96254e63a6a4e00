#include "tools/card/true_command.h"
#include "tools/args.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/format.h"
#include "model/card.h"
#include "tools/card/state_source.h"
#include "tools/card/truing.h"

namespace vantrel::tools {

const char* const trueUsage =
    "usage: vantrel-card true --range R --elev E [--unit mil|moa|clicks] [--state PATH]\n"
    "                         [--step 10|25|50|100] [--write [--force]]\n"
    "Finds the muzzle velocity at which the selected profile needs elevation E at range R\n"
    "in the state's conditions, and shows the card's elevations before and after.\n"
    "  --range R      range of the observed shot, in the state's yards or metres\n"
    "  --elev E       elevation dialled to hit there; negative for down\n"
    "  --unit U       unit of E: mil, moa or clicks of the profile's turret\n"
    "                 (default: the turret's own, MIL or MOA)\n"
    "  --state PATH   state file (default: the program's own, or the first-run state)\n"
    "  --step S       range step of the lines shown (default: the state's)\n"
    "  --write        store the velocity in the profile as its chronograph velocity and\n"
    "                 use it; without --write nothing is written. A velocity more than\n"
    "                 10% from the current one is not written without --force\n"
    "  --force        with --write, store it all the same\n"
    "  --help         this text\n";

namespace {

bool parseNumber(const std::string& s, double& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

const model::turret& turretOf(const model::State& s) {
  return model::turrets[static_cast<size_t>(s.prof().Turret)];
}

double toMil(double e, ElevUnit u, const model::turret& t) {
  if (u == ElevUnit::turret) u = t.mil ? ElevUnit::mil : ElevUnit::moa;
  if (u == ElevUnit::clicks) {
    e *= t.click;
    u = t.mil ? ElevUnit::mil : ElevUnit::moa;
  }
  return u == ElevUnit::mil ? e : e / solver::MilToMOA(1);
}

// "U 5.2 MIL" in the profile's turret unit, as the card writes it.
std::string elevText(double mil, const model::turret& t) {
  model::Correction c = model::correct(mil, t);
  return model::dirWord(mil, "U ", "D ") + c.Value + " " + c.Unit;
}

// "U 9.5 MIL (32.7 MOA, 95 clicks)": a click count typed as MIL shows at once.
std::string elevInAllUnits(double mil, const model::turret& t) {
  model::Correction c = model::correct(mil, t);
  return elevText(mil, t) + " (" + c.Other + ", " + std::to_string(c.Clicks) + " clicks)";
}

// "at 500 fps the bullet does not get there", "at 5000 fps it needs U 1.2 MIL"
std::string spanEnd(const std::optional<double>& mil, double fps, const model::State& s) {
  std::string at = "at " + s.velStr(fps);
  if (!mil) return at + " the bullet does not get there";
  return at + " it needs " + elevText(*mil, turretOf(s));
}

// The lines around the observed range, one card step apart.
std::vector<double> nearby(double range, double step) {
  std::vector<double> r;
  for (int k = -2; k <= 2; k++)
    if (double d = range + k * step; d > 0) r.push_back(d);
  return r;
}

void printComparison(const model::State& s, const std::vector<double>& ranges,
                     const solver::Shot& before, const solver::Shot& after, std::ostream& out) {
  std::vector<double> ft;
  for (double r : ranges) ft.push_back(s.distFt(r));
  std::vector<solver::Point> a = solver::Solve(before, ft);
  std::vector<solver::Point> b = solver::Solve(after, ft);
  auto cols = model::cardColumns(s);

  std::vector<std::array<std::string, 5>> rows = {
      {cols[0].Head1, "BEFORE", cols[2].Head1, "TRUED", cols[2].Head1},
      {cols[0].Head2, cols[1].Head2, "", cols[1].Head2, ""},
  };
  for (size_t k = 0; k < ranges.size(); k++) {
    auto ca = model::cardCells(s, ranges[k], a[k]);
    auto cb = model::cardCells(s, ranges[k], b[k]);
    rows.push_back({ca[0], ca[1], ca[2], cb[1], cb[2]});
  }
  std::array<size_t, 5> w{};
  for (const auto& r : rows)
    for (size_t i = 0; i < r.size(); i++) w[i] = std::max(w[i], r[i].size());
  for (const auto& r : rows) {
    std::string line;
    for (size_t i = 0; i < r.size(); i++) {
      if (i > 0) line += "  ";
      line.append(w[i] - r[i].size(), ' ');
      line += r[i];
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

}  // namespace

std::expected<TrueOptions, std::string> parseTrueArgs(std::span<const std::string> args) {
  TrueOptions o;
  bool range = false, elev = false;
  for (size_t i = 0; i < args.size(); i++) {
    // One dash or two, as in the other tools: -state is --state.
    const std::optional<optionWord> word = readOption(args[i]);
    if (!word) return std::unexpected("unknown argument " + args[i]);
    std::string name = "--" + word->name;
    const bool inline_ = word->value.has_value();
    std::string value = word->value.value_or("");
    if (name == "--help" || name == "--h" || name == "--write" || name == "--force") {
      if (inline_) return std::unexpected(name + " takes no value");
      (name == "--write" ? o.write : name == "--force" ? o.force : o.help) = true;
      continue;
    }
    if (std::ranges::find(trueValueOptions, word->name) == trueValueOptions.end())
      return std::unexpected("unknown argument " + args[i]);
    if (!inline_) {
      if (i + 1 >= args.size()) return std::unexpected(name + " needs a value");
      value = args[++i];
    }
    if (name == "--state") {
      if (value.empty()) return std::unexpected("--state needs a path");
      o.state = value;
    } else if (name == "--range") {
      if (!parseNumber(value, o.range) || o.range <= 0)
        return std::unexpected("--range must be a distance above 0, not " + value);
      range = true;
    } else if (name == "--elev") {
      if (!parseNumber(value, o.elev))
        return std::unexpected("--elev must be a number, not " + value);
      elev = true;
    } else if (name == "--step") {
      double step = 0;
      if (!parseNumber(value, step) || (step != 10 && step != 25 && step != 50 && step != 100))
        return std::unexpected("--step must be 10, 25, 50 or 100, not " + value);
      o.step = step;
    } else if (value == "mil") {
      o.unit = ElevUnit::mil;
    } else if (value == "moa") {
      o.unit = ElevUnit::moa;
    } else if (value == "clicks") {
      o.unit = ElevUnit::clicks;
    } else {
      return std::unexpected("--unit must be mil, moa or clicks, not " + value);
    }
  }
  if (!o.help && !range) return std::unexpected("--range is needed");
  if (!o.help && !elev) return std::unexpected("--elev is needed");
  if (o.force && !o.write) return std::unexpected("--force goes with --write");
  return o;
}

int trueMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto o = parseTrueArgs(args);
  auto src = startCommand(o, "vantrel-card true", trueUsage, out, err);
  if (!src) return src.error();
  model::State& s = src->State;
  const model::turret& tr = turretOf(s);
  const double rangeFt = s.distFt(o->range);
  const double want = toMil(o->elev, o->unit, tr);
  const std::string where = base::strf("%g %s", o->range, s.distUnit());

  if (rangeFt == s.distFt(s.prof().Zero)) {
    err << "vantrel-card: at the zero range every velocity needs no elevation; true at a range "
           "past it\n";
    return 1;
  }
  solver::Shot before = s.shot();
  auto fps = trueVelocity(before, rangeFt, want);
  if (!fps) {
    if (!fps.error().FastMil)
      err << "vantrel-card: the bullet does not reach " << where << " even at "
          << s.velStr(fastestFps) << '\n';
    else
      err << "vantrel-card: no muzzle velocity from " << s.velStr(slowestFps) << " to "
          << s.velStr(fastestFps) << " needs " << elevText(want, tr) << " at " << where << ": "
          << spanEnd(fps.error().SlowMil, slowestFps, s) << ", and "
          << spanEnd(fps.error().FastMil, fastestFps, s) << ".\n";
    return 1;
  }
  // A chronograph reads whole feet per second; so does the stored velocity.
  const double trued = model::round(*fps, 1);
  solver::Shot after = before;
  after.MV = trued;

  const model::Muzzle m = s.prof().muzzle();
  out << s.prof().Name << '\n'
      << "Observed: " << elevInAllUnits(want, tr) << " at " << where << '\n'
      << "Muzzle velocity: " << s.velStr(m.FPS) << " (" << m.Source << ") before, "
      << s.velStr(trued) << " trued" << (s.Imperial ? "" : base::strf(" (%.0f fps)", trued))
      << "\n\n";
  printComparison(s, nearby(o->range, o->step != 0 ? o->step : s.CardStep), before, after, out);

  if (!o->write) {
    out << "\nNothing written: --write stores " << s.velStr(trued)
        << " as the chronograph velocity.\n";
    return out ? 0 : 1;
  }
  if (src->Path.empty()) {
    err << "vantrel-card: there is no state file to write to: give --state PATH\n";
    return 1;
  }
  if (std::fabs(trued - m.FPS) > trustedChange * m.FPS && !o->force) {
    err << "vantrel-card: not written: the trued velocity " << s.velStr(trued)
        << " differs from the current " << s.velStr(m.FPS) << " by more than "
        << base::strf("%.0f%%", trustedChange * 100)
        << "; check the range, the elevation and its unit, or give --force to write it\n";
    return 1;
  }
  // A running Vantrel holds the lock; its state in memory is saved at every
  // tap and would undo this write.
  const auto lock = model::lockState(src->Path, model::LockFile::useExisting);
  if (!lock && lock.error().Busy) {
    err << "vantrel-card: Vantrel is running and would overwrite this change; close it first\n";
    return 1;
  }
  s.prof().ChronoMV = trued;
  s.prof().VelSrc = 1;
  if (auto saved = s.save(src->Path); !saved) {
    err << "vantrel-card: not written: " << saved.error().text() << '\n';
    return 1;
  }
  out << "\nWritten to " << src->Path << ": " << s.velStr(trued)
      << " as the chronograph velocity of " << s.prof().Name << ", in use.\n";
  return out ? 0 : 1;
}

}  // namespace vantrel::tools
