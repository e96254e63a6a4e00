// The solver's tests' shared shot and checks.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "solver/solver.h"

namespace vantrel::solver::test {

inline constexpr double mphToFps = 5280.0 / 3600;

// The worked example: a 175-grain .308 boat tail (G7 0.243) at 2600 ft/s,
// zeroed at 100 yd, in standard air, with a 10 mph wind from 3 o'clock.
inline Shot worked() {
  return Shot{.BC = 0.243,
              .G7 = true,
              .MV = 2600,
              .SightIn = 1.5,
              .ZeroFt = 300,
              .WindFps = 10 * mphToFps,
              .Clock = 3,
              .AngleDeg = 0,
              .TempF = 59,
              .AltFt = 0};
}

// The worked example without its wind.
inline Shot calm() {
  Shot s = worked();
  s.WindFps = 0;
  return s;
}

// The shot with the Earth's rotation on, fired at a latitude (north
// positive) on a bearing (degrees clockwise from true north).
inline Shot rotating(Shot s, double latDeg, double azDeg) {
  s.Coriolis = true;
  s.LatitudeDeg = latDeg;
  s.AzimuthDeg = azDeg;
  return s;
}

// Ranges in feet, every stepYd yards from the muzzle up to lastYd.
inline std::vector<double> yardRanges(double stepYd, double lastYd) {
  std::vector<double> r;
  for (double yd = 0; yd <= lastYd; yd += stepYd) r.push_back(3 * yd);
  return r;
}

inline void expectBitEqual(const std::vector<Point>& got, const std::vector<Point>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], want[i]) << "row " << i;
}

}  // namespace vantrel::solver::test
