/*
 * Inverts the solver by bisection: the shot is flown once for each trial velocity or ballistic
 * coefficient until the elevation seen at the range is bracketed closely enough. The velocity
 * search runs between a profile's chronograph limits shifted to the day's temperature, and
 * chronographFor undoes that shift. The last two functions fly slightly altered copies of a shot
 * to compare how strongly its figures move the elevation.
 */
#include "model/truing.h"

#include "model/quantities.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace vantrel::model {

namespace {

std::optional<double> elevAt(const solver::Shot& shot, double rangeFt) {
  std::vector<double> r = {rangeFt};
  solver::Point p = solver::Solve(shot, r)[0];
  if (!p.OK) return std::nullopt;
  return p.ElevMil();
}

// +1 when the value asks for more elevation than observed, -1 for less.
int side(const std::optional<double>& elev, double want) {
  // A flight that falls short counts as needing more elevation, so an unreached low end still has
  // a side to bisect from.
  if (!elev || *elev > want) return 1;
  return *elev < want ? -1 : 0;
}

// Bisection needs no slope and no monotony beyond the two ends disagreeing;
// it narrows to the value at which the observed elevation is crossed. A
// crossing where the bullet stops reaching the range is no answer: there the
// elevation jumps rather than passing through the observed one.
template <class Set>
std::expected<double, TrueSpan> search(solver::Shot shot, double rangeFt, double elevMil, double lo,
                                       double hi, double within, Set set) {
  auto at = [&](double v) {
    set(shot, v);
    return elevAt(shot, rangeFt);
  };
  std::optional<double> eLo = at(lo);
  std::optional<double> eHi = at(hi);
  const TrueSpan span{eLo, eHi};
  int sLo = side(eLo, elevMil), sHi = side(eHi, elevMil);
  // Equal nonzero sides bracket no crossing; two zeros pass on and give `lo`.
  if (!eHi || (sLo == sHi && sLo != 0)) return std::unexpected(span);
  if (sLo == 0) return lo;
  if (sHi == 0) return hi;
  // `lo` keeps the side sLo and `hi` the opposite one throughout, so the change of side stays
  // between them. A span of 4000 ft/s takes 14 halvings to come within 0.25.
  while (hi - lo > within) {
    double mid = (lo + hi) / 2;
    std::optional<double> e = at(mid);
    int s = side(e, elevMil);
    if (s == 0) return mid;
    if (s == sLo) {
      lo = mid;
      eLo = e;
    } else {
      hi = mid;
      eHi = e;
    }
  }
  // An end still unreached after narrowing means the sides change where the bullet starts to
  // arrive. The span returned holds the original ends' elevations, saved before the loop.
  if (!eLo || !eHi) return std::unexpected(span);
  return (lo + hi) / 2;
}

}  // namespace

FpsSpan truingVelocities(const State& s) {
  const Profile& p = s.prof();
  // With 1 ft/s per degree, a 99 F reference and a 59 F day, the shift is -40.
  const double shift = p.powderOn() ? p.PowderSens * (s.tempF() - p.PowderRefF) : 0;
  return {std::max(limits(&Profile::ChronoMV).lo + shift, minBarrelFps),
          std::max(limits(&Profile::ChronoMV).hi + shift, minBarrelFps)};
}

double chronographFor(const State& s, double dayFps) {
  const Profile& p = s.prof();
  if (!p.powderOn()) return round(dayFps, 1);
  // Takes off the shift that truingVelocities adds: 2500 on such a 59 F day becomes 2540.
  return round(dayFps - p.PowderSens * (s.tempF() - p.PowderRefF), 1);
}

bool keepsVelocity(double fps) {
  return fps >= limits(&Profile::ChronoMV).lo && fps <= limits(&Profile::ChronoMV).hi;
}

std::expected<double, TrueSpan> trueVelocity(solver::Shot shot, double rangeFt, double elevMil,
                                             FpsSpan within) {
  return search(shot, rangeFt, elevMil, within.Slowest, within.Fastest, 0.25,
                [](solver::Shot& s, double v) { s.MV = v; });
}

std::expected<double, TrueSpan> trueBC(solver::Shot shot, double rangeFt, double elevMil) {
  return search(shot, rangeFt, elevMil, limits(&Profile::BC).lo, limits(&Profile::BC).hi, 0.0002,
                [](solver::Shot& s, double v) { s.BC = v; });
}

// One flight over all the ranges for each value.
std::vector<double> elevationMoves(solver::Shot shot, std::span<const double> rangesFt,
                                   double fraction, double solver::Shot::*figure) {
  const std::vector<solver::Point> mid = solver::Solve(shot, rangesFt);
  solver::Shot less = shot, more = shot;
  less.*figure = shot.*figure * (1 - fraction);
  more.*figure = shot.*figure * (1 + fraction);
  const std::vector<solver::Point> lo = solver::Solve(less, rangesFt);
  const std::vector<solver::Point> hi = solver::Solve(more, rangesFt);
  std::vector<double> moves;
  for (size_t i = 0; i < mid.size(); i++) {
    // A move needs all three flights to arrive; pushing 0 keeps the results aligned by index with
    // rangesFt.
    if (!lo[i].OK || !mid[i].OK || !hi[i].OK) {
      moves.push_back(0);
      continue;
    }
    const double e = mid[i].ElevMil();
    moves.push_back(std::min(std::fabs(lo[i].ElevMil() - e), std::fabs(e - hi[i].ElevMil())));
  }
  return moves;
}

std::vector<double> bcWeight(solver::Shot shot, std::span<const double> rangesFt) {
  const std::vector<solver::Point> base = solver::Solve(shot, rangesFt);
  solver::Shot moreBC = shot, moreMV = shot;
  moreBC.BC = shot.BC * 1.01;
  moreMV.MV = shot.MV * 1.01;
  const std::vector<solver::Point> bc = solver::Solve(moreBC, rangesFt);
  const std::vector<solver::Point> mv = solver::Solve(moreMV, rangesFt);
  std::vector<double> w;
  for (size_t i = 0; i < base.size(); i++) {
    const double byMV = base[i].ElevMil() - mv[i].ElevMil();
    // Written as a negation so that NaN is turned away too, along with a zero or negative divisor.
    if (!base[i].OK || !bc[i].OK || !mv[i].OK || !(byMV > 0)) {
      w.push_back(0);
      continue;
    }
    // If 10.00 mil falls to 9.80 with more velocity and to 9.90 with more BC, the weight is 0.10 /
    // 0.20 = 0.5.
    w.push_back((base[i].ElevMil() - bc[i].ElevMil()) / byMV);
  }
  return w;
}

}  // namespace vantrel::model
