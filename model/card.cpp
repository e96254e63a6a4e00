/*
 * Turns a shooter's state and solved trajectory points into the text of a range card and the
 * summary lines that go with it. For a page, the ranges come from the step and page number, are
 * converted to feet and solved in one go, and each point then becomes a row of cells plus optional
 * lead and wind bracket cells. Headings and cells are built by separate functions that must agree
 * on order and on the conditions for optional columns. Solver caches are passed as pointers, and a
 * null one means solving directly.
 */
#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "model/card.h"

namespace vantrel::model {

// The order here must match the indices filled in cardCells(), which writes its cells by position.
std::array<CardColumn, 10> cardColumns(const State& s) {
  bool imp = s.Imperial;
  std::string angle = s.prof().turretRow().mil ? "MIL" : "MOA";
  return {{
      {"RANGE", s.distUnit()},
      {"ELEV", angle},
      {"CLICKS", ""},
      {"WIND", angle},
      {"CLICKS", ""},
      {"DROP", imp ? "in" : "cm"},
      {"DRIFT", imp ? "in" : "cm"},
      {"VEL", imp ? "fps" : "m/s"},
      {"ENERGY", imp ? "ft-lb" : "J"},
      {"TIME", "s"},
  }};
}

// The page number is taken as a float so that a far page (from an edited
// state file) cannot overflow the integer product.
std::vector<double> cardRanges(const State& s, int rows) {
  // The first page starts one step out, not at zero. With a step of 50 and 10 rows, page 2 starts
  // at 50 x 21 = 1050 and ends at 1500.
  std::vector<double> r;
  for (int j = 0; j < rows; j++)
    r.push_back(s.CardStep * (static_cast<double>(s.CardPage) * rows + 1) + j * s.CardStep);
  return r;
}

namespace {

// Drop and drift round halves away from zero, and a zero never shows a sign.
std::string signedWhole(double v) {
  double r = std::round(v);
  // Rounding -0.3 gives negative zero, which compares equal to 0; assigning plain 0 drops the sign
  // that would print as "-0".
  if (r == 0) r = 0;
  return base::strf("%.0f", r);
}

}  // namespace

// A point without a solution gives zero corrections, so its values are never read here.
Aim aimAt(const solver::Point& pt, const turret& t) {
  const double elev = pt.OK ? pt.ElevMil() : 0;
  const double wind = pt.OK ? pt.WindMil() : 0;
  return {elev, wind, correct(elev, t), correct(wind, t)};
}

std::array<std::string, 10> cardCells(const State& s, double range, const solver::Point& pt) {
  std::array<std::string, 10> c;
  c[0] = base::strf("%.0f", range);
  // Without a solution the row keeps its range and a dash, and the remaining cells stay empty.
  if (!pt.OK) {
    c[1] = "--";
    return c;
  }
  const Profile& p = s.prof();
  const turret& tr = p.turretRow();
  const Aim aim = aimAt(pt, tr);
  const double elev = aim.ElevMil, wind = aim.WindMil;
  const Correction &ce = aim.Elev, &cw = aim.Wind;
  // Drop and drift are held in feet, so this is inches or centimetres per foot: a drop of -2
  // prints as -24 or -61.
  double len = s.Imperial ? 12 : 30.48;
  double energy = solver::EnergyFtLb(p.WeightGr, pt.Vel);
  if (pastTravel(p, pt)) {
    // More than the turret dials: its travel, passed, and no clicks.
    c[1] = base::strf(">%.*f", tr.decimals, p.TurretTravel);
  } else {
    c[1] = dirWord(elev, "U ", "D ") + ce.Value;
    c[2] = base::strf("%lld", static_cast<long long>(ce.Clicks));
  }
  c[3] = dirWord(wind, "R ", "L ") + cw.Value;
  c[4] = base::strf("%lld", static_cast<long long>(cw.Clicks));
  c[5] = signedWhole(pt.Y * len);
  c[6] = signedWhole(pt.Z * len);
  c[7] = base::strf("%.0f", s.Imperial ? pt.Vel : pt.Vel * 0.3048);
  c[8] = base::strf("%.0f", s.Imperial ? energy : energy * 1.3558179);
  c[9] = base::strf("%.2f", pt.TOF);
  return c;
}

// A travel of zero means no limit is set. A correction equal to the travel can still be dialled;
// only a larger one is past it.
bool pastTravel(const Profile& p, const solver::Point& pt) {
  const double travel = p.travelMil();
  return travel != 0 && pt.OK && pt.ElevMil() > travel;
}

// Solves only the page's first range, which decides for the whole page: it must have a solution
// within the turret's travel. A page without rows is not reached.
bool pageReached(const State& s, int rows, solver::SolveCache* solved) {
  const std::vector<double> ranges = cardRanges(s, rows);
  if (ranges.empty()) return false;
  const double feet = s.distFt(ranges.front());
  const std::span<const double> one{&feet, 1};
  const solver::Point pt =
      (solved ? solved->Solve(s.shot(), one) : solver::Solve(s.shot(), one)).front();
  return pt.OK && !pastTravel(s.prof(), pt);
}

// These headings must keep the order in which addExtras() appends its cells: lead first, then the
// low and high wind.
std::vector<CardColumn> cardExtraColumns(const State& s) {
  const std::string angle = s.prof().turretRow().mil ? "MIL" : "MOA";
  std::vector<CardColumn> out;
  if (s.TargetMph != 0) out.push_back({"LEAD", angle});
  if (s.WindSpreadMph != 0) {
    out.push_back({"W1", angle});
    out.push_back({"W2", angle});
  }
  return out;
}

Bracket bracketRows(const State& s, std::span<const double> rangesFt, solver::SolveCache* low,
                    solver::SolveCache* high) {
  // With no wind spread both lists stay empty, which cardPage() reads as having no bracket cells
  // to add.
  if (s.WindSpreadMph == 0) return {};
  const solver::Shot lo = s.bracketShot(-1), hi = s.bracketShot(1);
  return {low ? low->Solve(lo, rangesFt) : solver::Solve(lo, rangesFt),
          high ? high->Solve(hi, rangesFt) : solver::Solve(hi, rangesFt)};
}

// Expects line.Pt to be set already. Where a solution is missing it appends an empty string rather
// than nothing, so later cells stay under their headings.
void addExtras(const State& s, CardLine& line, const solver::Point* low,
               const solver::Point* high) {
  const turret& tr = s.prof().turretRow();
  const auto held = [&](double mil) {
    return std::string(dirWord(mil, "R ", "L ")) + correct(mil, tr).Value;
  };
  const bool ok = line.Pt.OK;
  line.LeadMil = s.leadMil(line.Pt);
  if (s.TargetMph != 0) line.Extra.push_back(ok ? held(line.LeadMil) : "");
  if (low != nullptr && high != nullptr) {
    line.WindLowMil = low->OK ? low->WindMil() : 0;
    line.WindHighMil = high->OK ? high->WindMil() : 0;
    line.Extra.push_back(ok && low->OK ? held(line.WindLowMil) : "");
    line.Extra.push_back(ok && high->OK ? held(line.WindHighMil) : "");
  }
}

// Each part starts with its own separator, so the result is meant to be appended to a line that
// already has text; it is empty when no option is set.
std::string windLine(const State& s) {
  std::string line;
  const char* const dot = "  \u00b7  ";
  if (!s.Zones.empty())
    line += base::strf("%s%zu zone%s", dot, s.Zones.size(), s.Zones.size() == 1 ? "" : "s");
  if (s.WindSpreadMph != 0) line += dot + ("\u00b1" + s.windStr(s.WindSpreadMph));
  if (s.TargetMph != 0) line += dot + ("target " + s.windStr(s.TargetMph));
  if (s.Coriolis)
    line += base::strf("%sCoriolis %.0f\u00b0 %s", dot, std::fabs(s.LatitudeDeg),
                       s.LatitudeDeg < 0 ? "S" : "N");
  return line;
}

std::vector<CardLine> cardPage(const State& s, int rows, solver::SolveCache* solved,
                               solver::SolveCache* low, solver::SolveCache* high) {
  std::vector<double> ranges = cardRanges(s, rows);
  if (ranges.empty()) return {};
  std::vector<double> feet;
  for (double r : ranges) feet.push_back(s.distFt(r));
  std::vector<solver::Point> pts =
      solved ? solved->Solve(s.shot(), feet) : solver::Solve(s.shot(), feet);
  const Bracket b = bracketRows(s, feet, low, high);

  std::vector<CardLine> lines;
  // Points and bracket rows are matched to ranges by index, so the solver has to return one point
  // per range in the same order.
  for (size_t k = 0; k < ranges.size(); k++) {
    const solver::Point& pt = pts[k];
    lines.push_back({.Range = ranges[k],
                     .Pt = pt,
                     .Slow = pt.OK && pt.Mach < 1.2,
                     .Cells = cardCells(s, ranges[k], pt)});
    addExtras(s, lines.back(), b.Low.empty() ? nullptr : &b.Low[k],
              b.High.empty() ? nullptr : &b.High[k]);
  }
  return lines;
}

std::string dragText(const Profile& p) {
  if (!p.banded()) return base::strf("%s %.3f", p.dragName().c_str(), p.BC);
  // The lowest and highest coefficients are picked by value, whatever the order of the bands.
  const auto [lo, hi] = std::ranges::minmax(p.BCBands, {}, &solver::BCBand::BC);
  return base::strf("%s %.3f-%.3f", p.dragName().c_str(), lo.BC, hi.BC);
}

std::string dragLine(const State& s) {
  const Profile& p = s.prof();
  if (!p.ownDrag() && !p.banded()) return "";
  std::string line = "Drag: ";
  if (p.ownDrag())
    line += base::strf("own table, %zu rows", p.DragTable.size());
  else
    line += p.G7 ? "G7" : "G1";
  if (!p.banded()) return line + base::strf(", BC %.3f", p.BC);
  line += ", BC bands ";
  // Walks from the last band to the first, testing before the decrement takes effect so the
  // unsigned index cannot wrap. Each band is given its starting speed except the first, which
  // covers what lies below.
  for (std::size_t i = p.BCBands.size(); i-- > 0;) {
    const solver::BCBand& b = p.BCBands[i];
    line += base::strf("%.3f ", b.BC);
    line += i > 0 ? "from " + s.velStr(b.FPS) + ", " : std::string("below");
  }
  return line;
}

std::string summaryLine(const State& s) {
  const Profile& p = s.prof();
  const Muzzle mv = s.muzzle();
  // A BC truing wrote is marked as a trued velocity is.
  std::string drag = dragText(p);
  // The first three characters of the trued text are cut off, so that text must be at least three
  // long or substr throws.
  if (p.bcTrued()) drag += " (" + p.bcTruedText().substr(3) + ")";
  return base::strf("%.0f gr  \u00b7  %s  \u00b7  %s (%s)  \u00b7  zero %.0f %s  \u00b7  %s clicks",
                    p.WeightGr, drag.c_str(), s.velStr(mv.FPS).c_str(), mv.Source.c_str(), p.Zero,
                    s.distUnit(), p.turretRow().title);
}

std::string conditionsLine(const State& s) {
  const bool mps = !s.Imperial && s.WindMps;
  std::string line = base::strf(
      mps ? "Wind %.1f %s from %d o'clock  \u00b7  angle %.0f\u00b0  \u00b7  %.0f %s  \u00b7  "
          : "Wind %.0f %s from %d o'clock  \u00b7  angle %.0f\u00b0  \u00b7  %.0f %s  \u00b7  ",
      mps ? s.WindSpeed / 3.6 : s.WindSpeed, s.windUnit(), static_cast<int>(s.WindClock), s.Angle,
      s.Temp, s.Imperial ? "\u00b0F" : "\u00b0C");
  // A measured pressure replaces the altitude's in the solution.
  if (s.Pressure != 0)
    line += s.pressureStr(s.Pressure) + " station pressure";
  else
    line += base::strf("%.0f %s altitude", s.Alt, s.Imperial ? "ft" : "m");
  if (s.Humidity != 0) line += base::strf("  \u00b7  %.0f%% humidity", s.Humidity);
  return line + windLine(s);
}

std::string fieldLine(const State& s) {
  const Profile& p = s.prof();
  std::string line;
  // Either part may be missing; the separator is added only when the spin part came first, and the
  // line is empty when neither applies.
  if (p.spinOn())
    line = base::strf("Windage includes spin drift (%s twist, Sg %.2f)",
                      twistText(p.TwistIn).c_str(), s.sg());
  if (p.powderOn()) {
    if (!line.empty()) line += "  \u00b7  ";
    line += "powder " + s.powderSensStr(p.PowderSens) + " from " + s.tempStr(p.PowderRefF);
  }
  return line;
}

}  // namespace vantrel::model
