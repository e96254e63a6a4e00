// Truing: the muzzle velocity, or the ballistic coefficient, at which the
// solver agrees with the elevation a shooter actually needed at a known range.
// The search stays within the values a profile keeps, so that a trued value
// is stored as found.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "model/state.h"
#include "solver/solver.h"

namespace vantrel::model {

// What the two ends of the search give at the range, in milliradians;
// nothing where the bullet does not get there. The low end (the slowest
// velocity, the lowest BC) needs the most elevation.
struct TrueSpan {
  std::optional<double> LowMil;   // at the slowest velocity or the lowest BC
  std::optional<double> HighMil;  // at the fastest velocity or the highest BC
};

// The day's muzzle velocities searched for the selected profile, ft/s:
// those whose chronograph velocity a profile keeps (the slowest to
// the fastest), moved by the powder's temperature as muzzle() moves them
// when it is in the solution, and never below minBarrelFps.
struct FpsSpan {
  double Slowest, Fastest;
};
FpsSpan truingVelocities(const State& s);

// The chronograph velocity stored for a trued day's velocity: whole feet per
// second, at the powder's reference temperature when that is in the solution.
double chronographFor(const State& s, double dayFps);

// Whether a profile keeps the velocity as its chronograph's, as read.
bool keepsVelocity(double fps);

// The muzzle velocity (ft/s, to within a quarter of one) in `within` for
// which Solve gives elevMil at rangeFt, everything else in the shot as it is,
// or the span when no velocity in it gives it. Unreached ranges count as
// needing more elevation than any reached one.
std::expected<double, TrueSpan> trueVelocity(solver::Shot shot, double rangeFt, double elevMil,
                                             FpsSpan within);

// The same for the ballistic coefficient (to within 0.0002, from the lowest BC a profile keeps
// the highest), the velocity as it is.
std::expected<double, TrueSpan> trueBC(solver::Shot shot, double rangeFt, double elevMil);

// How much a change of one figure of the shot (its MV or its BC) by
// `fraction` of it, up and down, moves the elevation at each range
// (ascending, feet), in milliradians: the smaller of the two moves; 0 where a
// flight does not get there. A click no larger than this tells the figure to
// within that fraction.
std::vector<double> elevationMoves(solver::Shot shot, std::span<const double> rangesFt,
                                   double fraction, double solver::Shot::*figure);

// At each range, how far 1% more BC moves the elevation as a share of how
// far 1% more velocity does: small close in, where drag has had little time
// to act and an error in either looks the same, and larger farther out. 0
// where the bullet does not get there.
std::vector<double> bcWeight(solver::Shot shot, std::span<const double> rangesFt);

}  // namespace vantrel::model
