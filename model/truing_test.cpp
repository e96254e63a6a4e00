// Truing: the inverse solves find the value the solver agrees with, and
// search only the values a profile keeps.
#include "model/truing.h"

#include "model/quantities.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::model {
namespace {

double elevMil(solver::Shot shot, double fps, double rangeFt) {
  shot.MV = fps;
  std::vector<double> r = {rangeFt};
  return solver::Solve(shot, r)[0].ElevMil();
}

double elevWithBC(solver::Shot shot, double bc, double rangeFt) {
  shot.BC = bc;
  std::vector<double> r = {rangeFt};
  return solver::Solve(shot, r)[0].ElevMil();
}

// The first-run state in metric with a MIL turret, and imperial with a
// quarter-MOA turret and the load table's velocity in use.
std::vector<State> knownStates() {
  State metric = defaultState();
  State imperial = defaultState();
  imperial.setImperial(true);
  Profile& p = imperial.prof();
  p.Turret = 2;
  p.Points = {{42, 2550}, {44, 2650}};
  p.PointsSet = true;
  p.Charge = 43;
  p.VelSrc = VelSource::loadTable;
  return {metric, imperial};
}

// ---- The search ----------------------------------------------------------------

TEST(TrueVelocity, RecoversAKnownVelocity) {
  for (const State& s : knownStates()) {
    const double v0 = s.prof().muzzle().FPS;
    for (double change : {-83.0, -12.5, 0.0, 47.0, 140.0}) {
      for (double range : {250.0, 600.0, 1000.0}) {
        double ft = s.distFt(range);
        double seen = elevMil(s.shot(), v0 + change, ft);
        auto v = trueVelocity(s.shot(), ft, seen, truingVelocities(s));
        ASSERT_TRUE(v.has_value()) << range;
        EXPECT_NEAR(*v, v0 + change, 0.25) << s.Imperial << " " << range << " " << change;
      }
    }
  }
}

TEST(TrueVelocity, UnexplainableElevationsGiveTheSpan) {
  State s = defaultState();
  double ft = s.distFt(600);
  const FpsSpan span = truingVelocities(s);
  double fastest = elevMil(s.shot(), span.Fastest, ft);
  double slowest = elevMil(s.shot(), span.Slowest, ft);
  ASSERT_GT(slowest, fastest);

  for (double e : {fastest - 0.01, -1.0, slowest + 1}) {
    auto v = trueVelocity(s.shot(), ft, e, span);
    ASSERT_FALSE(v.has_value()) << e;
    ASSERT_TRUE(v.error().HighMil.has_value());
    EXPECT_DOUBLE_EQ(*v.error().HighMil, fastest);
    EXPECT_DOUBLE_EQ(*v.error().LowMil, slowest);
  }
  // The ends themselves are explained.
  EXPECT_EQ(trueVelocity(s.shot(), ft, fastest, span).value_or(0), span.Fastest);
  EXPECT_EQ(trueVelocity(s.shot(), ft, slowest, span).value_or(0), span.Slowest);

  // Reached only from some velocity on: an elevation steeper than that
  // velocity's is not explained by the bullet barely getting there.
  double edge = s.distFt(3000);
  solver::Shot slow = s.shot();
  slow.MV = span.Slowest;
  std::vector<double> r = {edge};
  ASSERT_FALSE(solver::Solve(slow, r)[0].OK);
  auto steep = trueVelocity(s.shot(), edge, 1500, span);
  ASSERT_FALSE(steep.has_value()) << *steep;
  EXPECT_FALSE(steep.error().LowMil.has_value());
  EXPECT_TRUE(steep.error().HighMil.has_value());

  // Beyond the flight even at the fastest.
  auto far = trueVelocity(s.shot(), s.distFt(30000), 100, span);
  ASSERT_FALSE(far.has_value());
  EXPECT_FALSE(far.error().HighMil.has_value());
}

// The velocities searched are those whose chronograph velocity a profile
// keeps as read, the powder's temperature moving them as it moves the
// velocity in use.
TEST(TrueVelocity, SearchesOnlyVelocitiesAProfileKeeps) {
  State s = defaultState();
  const FpsSpan plain = truingVelocities(s);
  EXPECT_EQ(plain.Slowest, limits(&Profile::ChronoMV).lo);
  EXPECT_EQ(plain.Fastest, limits(&Profile::ChronoMV).hi);
  EXPECT_EQ(chronographFor(s, 2600.4), 2600);

  // 15 C is 59 F; 1 ft/s per degree from 99 F takes 40 ft/s off the day's.
  s.prof().PowderSens = 1;
  s.prof().PowderRefF = 99;
  const FpsSpan cold = truingVelocities(s);
  EXPECT_EQ(cold.Fastest, limits(&Profile::ChronoMV).hi - 40);
  EXPECT_EQ(cold.Slowest, minBarrelFps);  // 260 today would be raised to 300
  EXPECT_EQ(chronographFor(s, cold.Fastest), limits(&Profile::ChronoMV).hi);
  EXPECT_EQ(chronographFor(s, 2500), 2540);
  for (double fps : {cold.Slowest, cold.Fastest})
    EXPECT_TRUE(keepsVelocity(chronographFor(s, fps)));
  EXPECT_FALSE(keepsVelocity(limits(&Profile::ChronoMV).hi + 1));
  EXPECT_FALSE(keepsVelocity(limits(&Profile::ChronoMV).lo - 1));

  // An elevation only a faster bullet than that explains is not explained.
  const double ft = s.distFt(600);
  const double faster = elevMil(s.shot(), limits(&Profile::ChronoMV).hi + 36, ft);
  EXPECT_FALSE(trueVelocity(s.shot(), ft, faster, plain).has_value());
  EXPECT_NEAR(*trueVelocity(s.shot(), ft, elevMil(s.shot(), 4480, ft), plain), 4480, 0.25);
}

TEST(TrueBC, RecoversAKnownBCWithinThoseAProfileKeeps) {
  for (const State& s : knownStates()) {
    const double ft = s.distFt(1000);
    for (double bc : {limits(&Profile::BC).lo, 0.2, 0.243, 0.6, limits(&Profile::BC).hi}) {
      auto got = trueBC(s.shot(), ft, elevWithBC(s.shot(), bc, ft));
      ASSERT_TRUE(got.has_value()) << bc;
      EXPECT_NEAR(*got, bc, 0.0002) << bc;
    }
    // A BC past either end explains an elevation no kept BC does.
    for (double bc : {limits(&Profile::BC).hi * 1.1, limits(&Profile::BC).lo * 0.8}) {
      auto got = trueBC(s.shot(), ft, elevWithBC(s.shot(), bc, ft));
      EXPECT_FALSE(got.has_value()) << bc << " gave " << got.value_or(0);
    }
  }
}

}  // namespace
}  // namespace vantrel::model
