/*
 * Turns one observed hit into a trued muzzle velocity or ballistic coefficient and, if asked,
 * stores it. The options and the loaded state are reduced to one Observation, in feet and
 * milliradians for the solver, which goes to one of two commands built alike. Each solves for the
 * value, prints the card before and after, gathers doubts and lets weigh decide whether a write
 * may go ahead. The write comes last, so a refusal at an earlier step leaves the file as it was.
 */
#include "tools/card/true_command.h"
#include "tools/args.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <optional>
#include <vector>

#include "base/format.h"
#include "model/card.h"
#include "model/quantities.h"
#include "model/truing.h"
#include "tools/card/card_print.h"
#include "tools/card/state_source.h"

namespace vantrel::tools {

// The step values, the 10% and the 2% are typed out here, apart from the parser, trustedChange and
// clickResolution. A change to one of those needs the same change in this text.
const char* const trueUsage =
    "usage: vantrel-card true [--bc] --range R --elev E [--unit mil|moa|clicks]\n"
    "                         [--state PATH] [--step 10|25|50|100] [--write [--force]]\n"
    "Finds the muzzle velocity at which the selected profile needs elevation E at range R\n"
    "in the state's conditions, and shows the card's elevations before and after.\n"
    "  --bc           true the ballistic coefficient instead, from a far range, once the\n"
    "                 velocity is trued at mid range; a range too short to tell the BC\n"
    "                 from the velocity is refused\n"
    "  --range R      range of the observed shot, in the state's yards or metres\n"
    "  --elev E       elevation dialled to hit there; negative for down\n"
    "  --unit U       unit of E: mil, moa or clicks of the profile's turret\n"
    "                 (default: the turret's own, MIL or MOA)\n"
    "  --state PATH   state file (default: the program's own, or the first-run state)\n"
    "  --step S       range step of the lines shown and of a farther range suggested\n"
    "                 (default: the state's)\n"
    "  --write        store the velocity in the profile as its chronograph velocity,\n"
    "                 marked as trued with the range and the date, and use it (with\n"
    "                 the powder's temperature in the solution, the velocity at its\n"
    "                 reference temperature); or with --bc store the BC. Without\n"
    "                 --write nothing is written. A value more than 10% from the\n"
    "                 current one, or one that a click more or less moves by more than\n"
    "                 2%, is not written without --force (and is warned of without\n"
    "                 --write)\n"
    "  --force        with --write, store it all the same\n"
    "  --help         this text\n";

namespace {

// The whole text must be a number: "600m" stops before the end and fails. from_chars accepts "nan"
// and "inf", so isfinite has to turn them away, and it takes no leading blank or plus sign.
bool parseNumber(const std::string& s, double& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

const model::turret& turretOf(const model::State& s) { return s.prof().turretRow(); }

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
  // An empty mil means that the bullet does not reach the range at this velocity, which is not the
  // same as an elevation of 0.
  std::string at = "at " + s.velStr(fps);
  if (!mil) return at + " the bullet does not get there";
  return at + " it needs " + elevText(*mil, turretOf(s));
}

// The lines around the observed range, one card step apart.
std::vector<double> nearby(double range, double step) {
  // Range 700 with step 50 gives 600, 650, 700, 750 and 800. Close in, distances of 0 or less are
  // dropped: range 50 with step 50 gives 50, 100 and 150.
  std::vector<double> r;
  for (int k = -2; k <= 2; k++)
    if (double d = range + k * step; d > 0) r.push_back(d);
  return r;
}

// Solves both shots for the same list of distances, so that a[k], b[k] and ranges[k] speak of the
// same line. The ranges stay in the user's unit for the cells and are turned into feet only for
// the solver.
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
  printColumns(rows, out);
}

}  // namespace

// Reads the arguments in one pass; an option given twice keeps its last value. Whether --range and
// --elev were given is tracked in flags, because 0 is a valid elevation and could not mark a
// missing one. The checks for missing options wait until the end, so that --help can stand without
// them.
std::expected<TrueOptions, std::string> parseTrueArgs(std::span<const std::string> args) {
  TrueOptions o;
  bool range = false, elev = false;
  for (size_t i = 0; i < args.size(); i++) {
    // One dash or two, as in the other tools: -state is --state.
    const std::optional<optionWord> word = readOption(args[i]);
    if (!word) return std::unexpected("unknown argument " + args[i]);
    // The name is rebuilt with two dashes, so that -state and --state match the same comparisons
    // below and errors show one spelling.
    std::string name = "--" + word->name;
    const bool inline_ = word->value.has_value();
    std::string value = word->value.value_or("");
    if (name == "--help" || name == "--h" || name == "--write" || name == "--force" ||
        name == "--bc") {
      // The conditional chain yields the member itself, not a copy, so the assignment at its end
      // sets the chosen flag. --help and --h both fall through to help.
      if (inline_) return std::unexpected(name + " takes no value");
      (name == "--write"   ? o.write
       : name == "--force" ? o.force
       : name == "--bc"    ? o.bc
                           : o.help) = true;
      continue;
    }
    // Checked before a value is taken, so an unknown option is reported as such and not as lacking
    // a value. It also limits the names that reach the chain below: once state, range, elev and
    // step are ruled out, only unit is left. A name added to trueValueOptions needs its own branch
    // there, or its value would be read as a unit.
    if (std::ranges::find(trueValueOptions, word->name) == trueValueOptions.end())
      return std::unexpected("unknown argument " + args[i]);
    if (!inline_) {
      if (i + 1 >= args.size()) return std::unexpected(name + " needs a value");
      // The next argument is taken whatever it looks like, which is what lets "--elev -0.5" give a
      // negative elevation. Advancing i keeps the value from being read again as an option.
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
      // These whole numbers are exact in a double, so comparing with != is sound, and "25.0"
      // passes as 25. When the option is absent, o.step stays 0 and trueMain falls back to the
      // state's CardStep.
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

namespace {

// The farthest range the SHOT screen takes, yd or m: where the search for a
// better range ends.
double farthestRange(const model::State& s) {
  return model::limits(&model::State::Range, s.Imperial).hi;
}

// Gives 0.02 as "2%" and 0.10 as "10%". It rounds to whole percents, so a limit with a fraction of
// a percent would be shown rounded in the messages.
std::string percent(double fraction) { return base::strf("%.0f%%", fraction * 100); }

// The larger change of a trued value when the observation is one click
// higher or lower; infinity when no value searched explains one of them.
template <class Solve>
double perClick(Solve solve, double want, double clickMil, double value) {
  // Solves again for one click above and one click below and keeps the larger difference. If value
  // is 2500 and the two answers are 2440 and 2565, the result is 65. The infinity returned for an
  // unexplained side exceeds every limit, so callers count it as a doubt, and they test isfinite
  // to choose the wording.
  double most = 0;
  for (double e : {want + clickMil, want - clickMil}) {
    const auto v = solve(e);
    if (!v) return INFINITY;
    most = std::max(most, std::fabs(*v - value));
  }
  return most;
}

// The first of the ranges (user unit) farther than `from`, one step apart up
// to farthestRange, at which `good` holds for the value the function gives
// for all of them at once (in feet).
template <class Values, class Good>
std::optional<double> fartherWhere(const model::State& s, double from, double step, Values values,
                                   Good good) {
  // Starts at the next multiple of step strictly beyond from: with step 50, both 300 and 320 start
  // at 350. The function values must return one entry for each distance, in order, since v[i] is
  // judged for ranges[i]. Nothing is returned when from already lies within a step of the farthest
  // range or when no range passes.
  std::vector<double> ranges, ft;
  for (double r = (std::floor(from / step) + 1) * step; r <= farthestRange(s); r += step) {
    ranges.push_back(r);
    ft.push_back(s.distFt(r));
  }
  if (ranges.empty()) return std::nullopt;
  const std::vector<double> v = values(ft);
  for (size_t i = 0; i < ranges.size(); i++)
    if (good(v[i])) return ranges[i];
  return std::nullopt;
}

// "at 50 m one click (0.1 MIL) is worth about 37 m/s, more than 2% of the
// velocity; shoot at 400 m or farther, where it is worth 2% or less"
std::string coarseClick(const model::State& s, const std::string& where, const model::turret& t,
                        const std::string& worth, const char* what,
                        const std::optional<double>& better) {
  std::string c = "at " + where + " one click (" + t.title + ") " + worth + ", more than " +
                  percent(clickResolution) + " of the " + what;
  if (better)
    return c + base::strf("; shoot at %g %s or farther, where it is worth %s or less", *better,
                          s.distUnit(), percent(clickResolution).c_str());
  return c + base::strf("; no range out to %g %s tells it that closely", farthestRange(s),
                        s.distUnit());
}

// Doubts the guard rails have about a trued value: without --write they are
// warnings; with it they refuse the write unless --force is given. True when
// the write may go ahead.
bool weigh(const std::vector<std::string>& doubts, const TrueOptions& o, std::ostream& err) {
  // Each doubt is a clause without a full stop, because the ending that fits the mode is added
  // here.
  for (const std::string& d : doubts) {
    if (!o.write)
      err << "vantrel-card: warning: " << d << "; --write stores it only with --force\n";
    else if (!o.force)
      err << "vantrel-card: not written: " << d << ", or give --force to write it\n";
    else
      err << "vantrel-card: warning: " << d << "; written as --force asks\n";
  }
  // Without --write both commands ignore this result and end after saying that nothing was
  // written.
  return doubts.empty() || o.force;
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char day[16];
  std::strftime(day, sizeof day, "%Y-%m-%d", &tm);
  return day;
}

// One observation in the forms the commands need. range and rangeFt are the same distance, the
// first for printing and stepping and the second for the solver; where is the text of range with
// its unit, used in messages and in the stored mark.
struct Observation {
  double range;    // user unit
  double rangeFt;  // feet
  double want;     // milliradians
  std::string where;
  double step;  // of the lines shown and the ranges suggested
};

// Works with two velocities: trued, the day's, goes into the card and the doubts, while stored,
// the same at the powder's reference temperature, goes into the profile. Returns the exit status.
int trueVelocityCommand(const TrueOptions& o, StateSource& src, const Observation& ob,
                        std::ostream& out, std::ostream& err) {
  model::State& s = src.State;
  const model::turret& tr = turretOf(s);
  solver::Shot before = s.shot();
  // Only velocities a profile keeps: a value it would bring into its range
  // on the next read would lose the trued mark.
  const model::FpsSpan span = model::truingVelocities(s);
  // p refers into src.State, which the write leaves alone as it takes src as const, so the name is
  // still valid for the closing message.
  const model::Profile& p = s.prof();
  const model::Muzzle m = s.muzzle();
  const std::string keeps =
      m.Powder ? " a profile keeps, at today's powder temperature" : " a profile keeps";
  auto fps = model::trueVelocity(before, ob.rangeFt, ob.want, span);
  if (!fps) {
    // No elevation at the fastest velocity means that no slower one gets there either, so naming
    // both ends would say nothing more. The slow end alone may fall short, as at 3000 m, and
    // spanEnd then says so.
    if (!fps.error().HighMil)
      err << "vantrel-card: the bullet does not reach " << ob.where << " even at "
          << s.velStr(span.Fastest) << ", the fastest" << keeps << '\n';
    else
      err << "vantrel-card: no muzzle velocity from " << s.velStr(span.Slowest) << " to "
          << s.velStr(span.Fastest) << " (those" << keeps << ") needs " << elevText(ob.want, tr)
          << " at " << ob.where << ": " << spanEnd(fps.error().LowMil, span.Slowest, s) << ", and "
          << spanEnd(fps.error().HighMil, span.Fastest, s) << ".\n";
    return 1;
  }
  // A chronograph reads whole feet per second; so does the stored velocity.
  const double trued = model::round(*fps, 1);
  // Only the velocity differs between the two shots, so every difference in the printed card comes
  // from truing.
  solver::Shot after = before;
  after.MV = trued;

  // With the powder's temperature in the solution the velocity found is the
  // day's; the profile's source must hold it at the reference temperature.
  const double stored = model::chronographFor(s, trued);
  // Tests the very number that would be written, before anything is printed on out, and --force
  // does not get past it. If the powder gives 40 ft/s less today than at its reference, 4440 found
  // is stored as 4480 and kept, while 4490 would need 4530, above the limit of 4500.
  if (!model::keepsVelocity(stored)) {
    err << "vantrel-card: the velocity found, " << s.velStr(trued) << ", would be stored as "
        << s.velStr(stored) << ", outside the "
        << s.velStr(model::limits(&model::Profile::ChronoMV).lo) << " to "
        << s.velStr(model::limits(&model::Profile::ChronoMV).hi) << " a profile keeps\n";
    return 1;
  }
  const std::string atReference = m.Powder ? " at the powder's reference of " +
                                                 s.tempStr(p.PowderRefF) + " (" + s.velStr(trued) +
                                                 " at today's " + s.tempStr(s.tempF()) + ")"
                                           : "";

  out << p.Name << '\n'
      << "Observed: " << elevInAllUnits(ob.want, tr) << " at " << ob.where << '\n'
      << "Muzzle velocity: " << s.velStr(m.FPS) << " (" << m.Source << ") before, "
      << s.velStr(trued) << " trued" << (s.Imperial ? "" : base::strf(" (%.0f fps)", trued))
      << '\n';
  if (m.Powder)
    out << "Powder at " << s.tempStr(s.tempF()) << ", " << s.powderSensStr(p.PowderSens) << " from "
        << s.tempStr(p.PowderRefF) << ": the chronograph velocity at " << s.tempStr(p.PowderRefF)
        << " is " << s.velStr(stored) << '\n';
  out << '\n';
  printComparison(s, nearby(ob.range, ob.step), before, after, out);

  std::vector<std::string> doubts;
  // Compared with m.FPS because both are velocities of the day; the stored one would add the
  // powder's shift to the change. From 2600 ft/s, values below 2340 or above 2860 are doubted.
  if (std::fabs(trued - m.FPS) > trustedChange * m.FPS)
    doubts.push_back("the trued velocity " + s.velStr(trued) + " differs from the current " +
                     s.velStr(m.FPS) + " by more than " + percent(trustedChange) +
                     "; check the range, the elevation and its unit");
  const double clickMil = toMil(1, ElevUnit::clicks, tr);
  // The unrounded *fps is the centre, as the answers for one click up and down are unrounded too.
  const double worth =
      perClick([&](double e) { return model::trueVelocity(before, ob.rangeFt, e, span); }, ob.want,
               clickMil, *fps);
  // For a trued velocity of 2500 ft/s the limit is 50 ft/s per click.
  if (worth > clickResolution * trued) {
    const auto better = fartherWhere(
        s, ob.range, ob.step,
        [&](const std::vector<double>& ft) {
          // The same test turned round: it asks how far a 2% change of velocity moves the
          // elevation at each distance. Where that is at least one click, one click is worth about
          // 2% or less.
          return model::elevationMoves(after, ft, clickResolution, &solver::Shot::MV);
        },
        [&](double moves) { return moves >= clickMil; });
    doubts.push_back(coarseClick(s, ob.where, tr,
                                 std::isfinite(worth)
                                     ? "is worth about " + s.velStr(worth)
                                     : "is more than any velocity from " + s.velStr(span.Slowest) +
                                           " to " + s.velStr(span.Fastest) + " explains",
                                 "velocity", better));
  }
  // Called before o.write is looked at, so that a dry run also prints the doubts.
  const bool go = weigh(doubts, o, err);
  if (!o.write) {
    out << "\nNothing written: --write stores " << s.velStr(stored)
        << " as the chronograph velocity" << atReference << ".\n";
    // A stream that failed while printing, for instance on a full disk, makes the status 1.
    return out ? 0 : 1;
  }
  if (!go) return 1;
  // Built once, so the file and the closing message carry the same date even if midnight passes
  // between them.
  const std::string truedAt = ob.where + " " + today();
  const auto written = writeToProfile(
      src,
      [&](model::Profile& w) -> std::expected<void, std::string> {
        // The source is switched along with the value; a profile that uses its load table would
        // otherwise keep shooting with the table's velocity.
        w.ChronoMV = stored;
        w.VelSrc = model::VelSource::chronograph;
        w.TruedMV = stored;
        w.TruedAt = truedAt;
        return {};
      },
      err);
  if (!written) return 1;
  out << "\nWritten to " << src.Path << ": " << s.velStr(stored) << " as the chronograph velocity"
      << atReference << " of " << p.Name << ", in use, marked \"trued " << truedAt << "\".\n";
  return out ? 0 : 1;
}

// Follows the same steps as trueVelocityCommand with the muzzle velocity held fixed, so an error
// left in that velocity would end up in the BC. The BC needs no conversion for temperature and is
// stored as trued.
int trueBCCommand(const TrueOptions& o, StateSource& src, const Observation& ob, std::ostream& out,
                  std::ostream& err) {
  model::State& s = src.State;
  const model::turret& tr = turretOf(s);
  const model::Profile& p = s.prof();
  const char* drag = p.G7 ? "G7" : "G1";
  solver::Shot before = s.shot();
  auto bc = model::trueBC(before, ob.rangeFt, ob.want);
  if (!bc) {
    const auto end = [&](const std::optional<double>& mil, double at) {
      const std::string what = base::strf("at BC %.3f", at);
      if (!mil) return what + " the bullet does not get there";
      return what + " it needs " + elevText(*mil, tr);
    };
    // The highest BC loses speed most slowly, so if even that one falls short no other value can
    // reach the range.
    if (!bc.error().HighMil)
      err << "vantrel-card: the bullet does not reach " << ob.where
          << base::strf(" even at BC %.3f", model::limits(&model::Profile::BC).hi)
          << ", the highest a profile keeps\n";
    else
      err << "vantrel-card: no " << drag << " BC from "
          << base::strf("%.3f", model::limits(&model::Profile::BC).lo) << " to "
          << base::strf("%.3f", model::limits(&model::Profile::BC).hi)
          << " (those a profile keeps) needs " << elevText(ob.want, tr) << " at " << ob.where
          << ": " << end(bc.error().LowMil, model::limits(&model::Profile::BC).lo) << ", and "
          << end(bc.error().HighMil, model::limits(&model::Profile::BC).hi) << ".\n";
    return 1;
  }
  // Close in, a wrong velocity and a wrong BC move the elevation alike: an
  // error in the one would be taken for the other.
  const double ranges[] = {ob.rangeFt};
  const double weight = model::bcWeight(before, ranges)[0];
  // Neither --force nor a dry run gets past this check. With the first-run profile the weight at
  // 300 m is about 0.11, under the 0.25 required, so the command ends before it prints a card.
  if (weight < leastBCWeight) {
    // Uses the before shot, as the refusal itself does, so that the range suggested passes this
    // check when the state is unchanged.
    const auto better = fartherWhere(
        s, ob.range, ob.step,
        [&](const std::vector<double>& ft) { return model::bcWeight(before, ft); },
        [](double w) { return w >= leastBCWeight; });
    err << "vantrel-card: " << ob.where << " is too short to tell the BC from the velocity: "
        << base::strf("1%% more BC moves the elevation %.2f times as far as 1%% more velocity. ",
                      weight)
        << "True the velocity at this range (without --bc) and the BC "
        << (better ? base::strf("at %g %s or farther", *better, s.distUnit())
                   : std::string("farther out"))
        << ", where the bullet nears the speed of sound\n";
    return 1;
  }
  // Rounded to the three decimals that are printed, so the BC shown is the BC stored.
  const double trued = model::round(*bc, 0.001);
  solver::Shot after = before;
  after.BC = trued;
  const model::Muzzle m = s.muzzle();
  out << p.Name << '\n'
      << "Observed: " << elevInAllUnits(ob.want, tr) << " at " << ob.where << '\n'
      << "BC (" << drag << "): " << base::strf("%.3f", p.BC) << " before, "
      << base::strf("%.3f", trued) << " trued, with the muzzle velocity " << s.velStr(m.FPS) << " ("
      << m.Source << ")\n\n";
  printComparison(s, nearby(ob.range, ob.step), before, after, out);

  std::vector<std::string> doubts;
  // From 0.243 to 0.300 is a change of 0.057, more than the 0.0243 allowed, and raises a doubt.
  if (std::fabs(trued - p.BC) > trustedChange * p.BC)
    doubts.push_back(
        base::strf("the trued BC %.3f differs from the current %.3f by more than ", trued, p.BC) +
        percent(trustedChange) +
        "; check the range, the elevation and its unit, and true the velocity first");
  const double clickMil = toMil(1, ElevUnit::clicks, tr);
  const double worth = perClick([&](double e) { return model::trueBC(before, ob.rangeFt, e); },
                                ob.want, clickMil, *bc);
  if (worth > clickResolution * trued) {
    const auto better = fartherWhere(
        s, ob.range, ob.step,
        [&](const std::vector<double>& ft) {
          // A farther range must satisfy both rules: a click has to tell the BC, and the BC has to
          // stand out from the velocity. Where the weight is too low the movement is set to 0,
          // which is below any click, so the search passes over that range however far the
          // elevation moves there.
          const std::vector<double> moves =
              model::elevationMoves(after, ft, clickResolution, &solver::Shot::BC);
          const std::vector<double> weights = model::bcWeight(after, ft);
          std::vector<double> both;
          for (size_t i = 0; i < ft.size(); i++)
            both.push_back(weights[i] >= leastBCWeight ? moves[i] : 0);
          return both;
        },
        [&](double moves) { return moves >= clickMil; });
    doubts.push_back(coarseClick(s, ob.where, tr,
                                 std::isfinite(worth)
                                     ? base::strf("moves the BC by about %.3f", worth)
                                     : base::strf("is more than any BC from %.3f to %.3f explains",
                                                  model::limits(&model::Profile::BC).lo,
                                                  model::limits(&model::Profile::BC).hi),
                                 "BC", better));
  }
  const bool go = weigh(doubts, o, err);
  if (!o.write) {
    out << "\nNothing written: --write stores " << base::strf("%.3f", trued) << " as the " << drag
        << " BC.\n";
    return out ? 0 : 1;
  }
  if (!go) return 1;
  const std::string truedAt = ob.where + " " + today();
  if (!writeToProfile(
          src,
          [&](model::Profile& w) -> std::expected<void, std::string> {
            // The mark holds only while BC equals TruedBC, so both get the same rounded number; a
            // BC later stepped by 0.001 no longer counts as trued.
            w.BC = trued;
            w.TruedBC = trued;
            w.TruedBCAt = truedAt;
            return {};
          },
          err))
    return 1;
  out << "\nWritten to " << src.Path << ": " << base::strf("%.3f", trued) << " as the " << drag
      << " BC of " << s.prof().Name << ", marked \"trued " << truedAt << "\".\n";
  return out ? 0 : 1;
}

}  // namespace

// startCommand deals with a bad command line, with help and with an unusable state, so once src
// holds a value the options in o can be used without another check.
int trueMain(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
  const auto o = parseTrueArgs(args);
  auto src = startCommand(o, "vantrel-card true", trueUsage, out, err);
  if (!src) return src.error();
  const model::State& s = src->State;
  // The values follow the order of Observation's fields. Several neighbours are doubles, so
  // reordering the fields without this list would compile and mix up the units.
  const Observation ob{o->range, s.distFt(o->range), toMil(o->elev, o->unit, turretOf(s)),
                       base::strf("%g %s", o->range, s.distUnit()),
                       o->step != 0 ? o->step : s.CardStep};
  // At the zero distance the sight setting cancels the drop whatever the velocity or BC, so there
  // is nothing to solve for. Both sides go through distFt, so equal user distances compare equal
  // exactly; a range merely close to the zero goes on and is left to the later checks.
  if (ob.rangeFt == s.distFt(s.prof().Zero)) {
    err << "vantrel-card: at the zero range every " << (o->bc ? "BC" : "velocity")
        << " needs no elevation; true at a range past it\n";
    return 1;
  }
  return o->bc ? trueBCCommand(*o, *src, ob, out, err)
               : trueVelocityCommand(*o, *src, ob, out, err);
}

}  // namespace vantrel::tools
