// Truing: the muzzle velocity at which the solver agrees with the elevation a
// shooter actually needed at a known range.
#pragma once

#include <expected>
#include <optional>

#include "solver/solver.h"

namespace vantrel::tools {

// The velocities searched, ft/s.
inline constexpr double slowestFps = 500;
inline constexpr double fastestFps = 5000;

// What the two ends of the search give at the range, in milliradians;
// nothing where the bullet does not get there.
struct TrueSpan {
  std::optional<double> SlowMil;  // at slowestFps
  std::optional<double> FastMil;  // at fastestFps
};

// The muzzle velocity (ft/s, to within a quarter of one) for which Solve
// gives elevMil at rangeFt, everything else in the shot as it is, or the span
// when no velocity from slowestFps to fastestFps gives it. Unreached ranges
// count as needing more elevation than any reached one.
std::expected<double, TrueSpan> trueVelocity(solver::Shot shot, double rangeFt, double elevMil);

}  // namespace vantrel::tools
