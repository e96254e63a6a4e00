// Truing: the muzzle velocity, or the ballistic coefficient, at which the
// solver agrees with the elevation a shooter actually needed at a known range.
#pragma once

#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "solver/solver.h"

namespace vantrel::tools {

// The velocities searched, ft/s.
inline constexpr double slowestFps = 500;
inline constexpr double fastestFps = 5000;
// The ballistic coefficients searched: those the RIFLE screen can set.
inline constexpr double lowestBC = 0.05;
inline constexpr double highestBC = 1.2;

// What the two ends of the search give at the range, in milliradians;
// nothing where the bullet does not get there. The low end (the slowest
// velocity, the lowest BC) needs the most elevation.
struct TrueSpan {
  std::optional<double> LowMil;   // at slowestFps or lowestBC
  std::optional<double> HighMil;  // at fastestFps or highestBC
};

// The muzzle velocity (ft/s, to within a quarter of one) for which Solve
// gives elevMil at rangeFt, everything else in the shot as it is, or the span
// when no velocity from slowestFps to fastestFps gives it. Unreached ranges
// count as needing more elevation than any reached one.
std::expected<double, TrueSpan> trueVelocity(solver::Shot shot, double rangeFt, double elevMil);

// The same for the ballistic coefficient (to within 0.0002), the velocity
// as it is.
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

}  // namespace vantrel::tools
