// Wind zones and the Earth's rotation in the flight, against facts worked
// out apart from the solver: a zone from the muzzle is the main wind, one
// past the target is nothing, and the Coriolis deflection of a flat shot is
// 2 Omega sin(lat) times the time integral of the distance flown.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "solver/solver.h"
#include "solver/solver_testing.h"

namespace vantrel::solver {
namespace {

using test::expectBitEqual;
using test::mphToFps;
using test::worked;

constexpr double earthOmega = 7.2921159e-5;  // rad/s

const std::vector<double> ranges{300, 1500, 3000};

TEST(WindZones, AZoneFromTheMuzzleIsTheMainWind) {
  Shot one = worked();
  one.WindFps = 12 * mphToFps;
  one.Clock = 2;
  Shot zoned = worked();  // 10 mph from 3, overridden from the first step on
  zoned.Zones = {{0, 12 * mphToFps, 2}};
  expectBitEqual(Solve(zoned, ranges), Solve(one, ranges));
  SolveCache cache;
  expectBitEqual(cache.Solve(zoned, ranges), Solve(one, ranges));
}

TEST(WindZones, AZonePastTheTargetChangesNothing) {
  Shot zoned = worked();
  zoned.Zones = {{3001, 30 * mphToFps, 9}, {4000, 50 * mphToFps, 12}};
  expectBitEqual(Solve(zoned, ranges), Solve(worked(), ranges));
}

TEST(WindZones, AStrongerWindFartherOutDriftsBetweenTheTwoWinds) {
  Shot weak = worked(), strong = worked(), zoned = worked();
  strong.WindFps = 20 * mphToFps;
  zoned.Zones = {{1500, 20 * mphToFps, 3}};
  const std::vector<double> at{1200, 3000};
  const auto w = Solve(weak, at), s = Solve(strong, at), z = Solve(zoned, at);
  // Before the zone starts the flight is the main wind's.
  EXPECT_EQ(z[0], w[0]);
  EXPECT_GT(z[1].WindMil(), w[1].WindMil());
  EXPECT_LT(z[1].WindMil(), s[1].WindMil());
  // The zeroing stays windless: elevation barely moves with a cross wind.
  EXPECT_NEAR(z[1].ElevMil(), w[1].ElevMil(), 0.05);
}

TEST(WindZones, ZonesAreRemeasuredAfterTheCacheResumes) {
  Shot zoned = worked();
  zoned.Zones = {{900, 15 * mphToFps, 4}, {2100, 5 * mphToFps, 10}};
  SolveCache cache;
  const std::vector<double> near{600}, far{600, 2400, 3000};
  cache.Solve(zoned, near);
  expectBitEqual(cache.Solve(zoned, far), Solve(zoned, far));
}

Shot still() { return test::calm(); }

Shot rotating(double lat, double az) { return test::rotating(still(), lat, az); }

constexpr double yard = 3;

TEST(Coriolis, NorthGoesRightSouthLeftAtEveryBearing) {
  const std::vector<double> at{1000 * yard};
  const Point calm = Solve(still(), at)[0];
  for (double az = 0; az < 360; az += 45) {
    for (double lat : {20.0, 45.0, 70.0}) {
      const Point n = Solve(rotating(lat, az), at)[0];
      const Point s = Solve(rotating(-lat, az), at)[0];
      // Drifting right needs a correction to the left: WindMil falls.
      EXPECT_LT(n.WindMil(), calm.WindMil() - 0.01) << lat << " N, bearing " << az;
      EXPECT_GT(s.WindMil(), calm.WindMil() + 0.01) << lat << " S, bearing " << az;
    }
  }
}

TEST(Coriolis, EastHighWestLowNorthAndSouthLevel) {
  const std::vector<double> at{1000 * yard};
  const Point calm = Solve(still(), at)[0];
  for (double lat : {-45.0, 0.0, 30.0, 60.0}) {
    const double east = Solve(rotating(lat, 90), at)[0].ElevMil() - calm.ElevMil();
    const double west = Solve(rotating(lat, 270), at)[0].ElevMil() - calm.ElevMil();
    const double north = Solve(rotating(lat, 0), at)[0].ElevMil() - calm.ElevMil();
    const double south = Solve(rotating(lat, 180), at)[0].ElevMil() - calm.ElevMil();
    EXPECT_LT(east, -0.03) << lat;  // strikes high: less to dial up
    EXPECT_GT(west, 0.03) << lat;
    EXPECT_NEAR(north, 0, 0.001) << lat;
    EXPECT_NEAR(south, 0, 0.001) << lat;
  }
  // At the pole the rotation is all about the vertical: no bearing lifts.
  EXPECT_NEAR(Solve(rotating(90, 90), at)[0].ElevMil(), calm.ElevMil(), 0.001);
}

TEST(Coriolis, TheZeroIsFoundWithoutIt) {
  // Zeroed in still air, the shot at the zero range flies high fired east by
  // the Eotvos lift alone: the rifle is not zeroed again with the rotation.
  const std::vector<double> zero{300};
  EXPECT_NEAR(Solve(still(), zero)[0].Y, 0, 1e-6);
  EXPECT_GT(Solve(rotating(45, 90), zero)[0].Y, 1e-3);
  EXPECT_LT(Solve(rotating(45, 270), zero)[0].Y, -1e-3);
}

// For a flat shot the sideways Coriolis acceleration is 2 Omega sin(lat)
// times the speed down range vx (north), and the lift 2 Omega cos(lat) times
// it (east). The drag slows every part of the velocity by the same factor D
// (dvx/dt = -D vx), so dvz/dt = 2 Omega sin(lat) vx - D vz is solved by
// vz = 2 Omega sin(lat) t vx(t), and the offset at the target is 2 Omega
// sin(lat) times the integral of t vx dt, that is of t(x) dx over the range:
// taken here from the still flight's times of flight, foot by foot.
TEST(Coriolis, MagnitudeMatchesTheHandIntegral) {
  const double R = 1000 * yard;
  std::vector<double> xs;
  for (double x = 0; x <= R; x += 1) xs.push_back(x);
  const std::vector<Point> path = Solve(still(), xs);
  double tdx = 0;  // the integral of t(x) dx, by trapezoids
  for (std::size_t i = 1; i < path.size(); ++i)
    tdx += (path[i - 1].TOF + path[i].TOF) / 2 * (xs[i] - xs[i - 1]);
  const double T = path.back().TOF;
  const double lat = 45 * std::numbers::pi / 180;
  const double sideMil = 1000 * 2 * earthOmega * std::sin(lat) * tdx / R;
  const double liftMil = 1000 * 2 * earthOmega * std::cos(lat) * tdx / R;

  const std::vector<double> at{R};
  const Point calm = Solve(still(), at)[0];
  const Point north = Solve(rotating(45, 0), at)[0];
  const Point east = Solve(rotating(45, 90), at)[0];
  EXPECT_NEAR(calm.WindMil() - north.WindMil(), sideMil, 0.005);
  EXPECT_NEAR(calm.ElevMil() - east.ElevMil(), liftMil, 0.005);
  // Both about 0.08 mrad, near Omega sin(lat) R T / R of the rough rule.
  EXPECT_NEAR(sideMil, 0.08, 0.01);
  EXPECT_NEAR(sideMil, 1000 * earthOmega * std::sin(lat) * T, 0.02);
}

TEST(Coriolis, TiltedWithTheLineOfSight) {
  // At the pole the rotation is about the vertical: fired up a 30 degree
  // slope, part of it lies along the line of sight and the sideways push is
  // cos 30 of the level shot's, to within what the slope's own flight changes.
  const std::vector<double> at{1000 * yard};
  Shot level = rotating(90, 0), up = rotating(90, 0), flatUp = still();
  up.AngleDeg = flatUp.AngleDeg = 30;
  const double side = Solve(still(), at)[0].WindMil() - Solve(level, at)[0].WindMil();
  const double sideUp = Solve(flatUp, at)[0].WindMil() - Solve(up, at)[0].WindMil();
  EXPECT_GT(sideUp, 0);
  EXPECT_LT(sideUp, side);
}

}  // namespace
}  // namespace vantrel::solver
