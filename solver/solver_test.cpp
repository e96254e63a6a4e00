#include "solver/solver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "solver/solver_testing.h"

namespace vantrel::solver {
namespace {

using test::expectBitEqual;
using test::mphToFps;
using test::worked;

// What a row the flight did not reach holds.
Point unreached(double rangeFt) {
  Point p{};
  p.RangeFt = rangeFt;
  return p;
}

// ---- Atmosphere ----

TEST(Atmosphere, FollowsTemperatureAndAltitude) {
  struct Case {
    double tempF, altFt, density, sound, tol;
  };
  const double sea = 49.0223 * std::sqrt(518.67);
  for (const Case& c : {
           Case{59, 0, 1.0, sea, 1e-12},
           Case{32, 0, 518.67 / (32 + 459.67), 49.0223 * std::sqrt(491.67), 1e-12},
           Case{90, 5000, 0.79, 49.0223 * std::sqrt(549.67), 0.005},
           // Colder than 300 degrees Rankine counts as 300.
           Case{-200, 0, 518.67 / 300, 49.0223 * std::sqrt(300.0), 1e-12},
           // Above 0.9 / 6.87559e-6 ft the pressure stops falling.
           Case{59, 200000, std::pow(0.1, 5.25588), sea, 1e-12},
       }) {
    const Air a = Atmosphere(c.tempF, c.altFt);
    EXPECT_NEAR(a.DensityRatio, c.density, c.tol) << c.tempF << " F, " << c.altFt << " ft";
    EXPECT_NEAR(a.SoundFps, c.sound, 1e-9) << c.tempF << " F, " << c.altFt << " ft";
  }
  EXPECT_GT(sea, 1116);
  EXPECT_LT(sea, 1117);
  const double ceiling = 0.9 / 6.87559e-6;
  EXPECT_EQ(Atmosphere(59, ceiling + 1).DensityRatio, Atmosphere(59, 1e6).DensityRatio);
  EXPECT_GT(Atmosphere(59, ceiling - 1000).DensityRatio, Atmosphere(59, 1e6).DensityRatio);
}

// ---- Helpers ----

TEST(Helpers, MilToMOAUsesTrueMinutes) {
  EXPECT_DOUBLE_EQ(MilToMOA(1), 10.8 / std::numbers::pi);
  EXPECT_DOUBLE_EQ(MilToMOA(-2.5), -2.5 * 10.8 / std::numbers::pi);
  EXPECT_EQ(MilToMOA(0), 0);
}

TEST(Helpers, EnergyFtLb) {
  EXPECT_DOUBLE_EQ(EnergyFtLb(175, 2600), 175.0 * 2600 * 2600 / 450436.7);
  EXPECT_NEAR(EnergyFtLb(150, 2820), 2649, 1);
  EXPECT_EQ(EnergyFtLb(175, 0), 0);
}

TEST(Helpers, CorrectionsPointAgainstTheMiss) {
  const Point low{.RangeFt = 1000, .OK = true, .Y = -1, .Z = 0.5, .Vel = 0, .TOF = 0, .Mach = 0};
  EXPECT_NEAR(low.ElevMil(), 1.0, 1e-6);   // strikes low: dial up
  EXPECT_NEAR(low.WindMil(), -0.5, 1e-6);  // strikes right: dial left
}

// ---- The worked example ----

TEST(Solve, WorkedExample) {
  const double ranges[] = {300, 1500, 3000};
  const std::vector<Point> p = Solve(worked(), ranges);
  ASSERT_EQ(p.size(), 3u);
  for (const Point& q : p) EXPECT_TRUE(q.OK) << q.RangeFt;

  EXPECT_EQ(p[0].RangeFt, 300);
  EXPECT_NEAR(p[0].Y, 0, 1e-6);  // a wind from 3 o'clock does not move the zero
  EXPECT_NEAR(p[0].TOF, 0.12, 0.005);

  EXPECT_NEAR(p[1].Y, -5.37, 0.005);
  EXPECT_NEAR(p[1].Z, -1.83, 0.005);
  EXPECT_NEAR(p[1].Mach, 1.58, 0.005);

  const Point& far = p[2];
  EXPECT_NEAR(far.Y, -36.0, 0.05);
  EXPECT_NEAR(far.Z, -9.35, 0.01);
  EXPECT_NEAR(far.TOF, 1.79, 0.005);
  EXPECT_LT(far.Mach, 1);
  EXPECT_GT(far.Mach, 0.97);
  EXPECT_NEAR(far.Mach, far.Vel / Atmosphere(59, 0).SoundFps, 1e-12);
  EXPECT_NEAR(far.ElevMil(), 12.0, 0.05);
  EXPECT_NEAR(MilToMOA(far.ElevMil()), 41.3, 0.05);
  EXPECT_NEAR(far.WindMil(), 3.11, 0.005);
  EXPECT_NEAR(EnergyFtLb(175, far.Vel), 460, 1);
}

TEST(Solve, WorkedExampleZeroAngleIsAbout1_17Mil) {
  // The level, windless flight to the zero crosses the line of sight there
  // only for a bore angle between these two.
  const Shot s = worked();
  const double zero[] = {300};
  const vec calm{0, 0, 0}, level{0, -32.174, 0};
  EXPECT_LT(fly(s, zero, 1.165e-3, calm, level)[0].Y, 0);
  EXPECT_GT(fly(s, zero, 1.175e-3, calm, level)[0].Y, 0);
}

TEST(Solve, InclinedShotsDropLessDownhill) {
  Shot s = worked();
  s.WindFps = 0;
  const double ranges[] = {3000};
  s.AngleDeg = 30;
  const Point up = Solve(s, ranges)[0];
  s.AngleDeg = -30;
  const Point down = Solve(s, ranges)[0];
  ASSERT_TRUE(up.OK);
  ASSERT_TRUE(down.OK);
  EXPECT_NEAR(up.Y, -31.3, 0.05);
  EXPECT_NEAR(down.Y, -30.2, 0.05);
  EXPECT_GT(down.Vel, up.Vel);
  EXPECT_LT(down.TOF, up.TOF);
  EXPECT_EQ(up.Z, 0);
  EXPECT_EQ(down.Z, 0);
}

TEST(Solve, HeadWindSlowsTailWindSpeeds) {
  Shot s = worked();
  const double ranges[] = {3000};
  s.Clock = 12;
  const Point head = Solve(s, ranges)[0];
  s.Clock = 6;
  const Point tail = Solve(s, ranges)[0];
  s.WindFps = 0;
  const Point calm = Solve(s, ranges)[0];
  EXPECT_GT(head.TOF, calm.TOF);
  EXPECT_LT(tail.TOF, calm.TOF);
  // Clock 9 pushes right as far as clock 3 pushes left.
  s = worked();
  const Point fromRight = Solve(s, ranges)[0];
  s.Clock = 9;
  const Point fromLeft = Solve(s, ranges)[0];
  EXPECT_LT(fromRight.Z, 0);
  EXPECT_NEAR(fromLeft.Z, -fromRight.Z, 1e-9);
}

// ---- Edge cases ----

TEST(Solve, RangesAtOrBelowZeroAreTheMuzzle) {
  Shot s = worked();
  const double ranges[] = {-10, 0, 300};
  const std::vector<Point> p = Solve(s, ranges);
  ASSERT_EQ(p.size(), 3u);
  for (int i : {0, 1}) {
    EXPECT_EQ(p[i], (Point{.RangeFt = ranges[i],
                           .OK = true,
                           .Y = -0.125,
                           .Z = 0,
                           .Vel = 2600,
                           .TOF = 0,
                           .Mach = 2600 / Atmosphere(59, 0).SoundFps}));
  }
  EXPECT_TRUE(p[2].OK);
  EXPECT_GT(p[2].TOF, 0);
}

TEST(Solve, ZeroBelowThirtyFeetZeroesAtThirty) {
  Shot s = worked();
  const double ranges[] = {100, 1000};
  s.ZeroFt = 30;
  const std::vector<Point> at30 = Solve(s, ranges);
  for (double z : {0.0, -5.0, 10.0, 29.99}) {
    s.ZeroFt = z;
    expectBitEqual(Solve(s, ranges), at30);
  }
  s.ZeroFt = 31;
  EXPECT_NE(Solve(s, ranges)[1].Y, at30[1].Y);
}

TEST(Solve, NoBulletFliesWithoutBCOrVelocity) {
  struct Case {
    double bc, mv;
  };
  const double ranges[] = {-1, 0, 300, 1000};
  for (const Case& c : {Case{0, 2600}, Case{-0.2, 2600}, Case{0.243, 0}, Case{0.243, -100}}) {
    Shot s = worked();
    s.BC = c.bc;
    s.MV = c.mv;
    const std::vector<Point> p = Solve(s, ranges);
    ASSERT_EQ(p.size(), 4u);
    for (std::size_t i = 0; i < p.size(); ++i)
      EXPECT_EQ(p[i], unreached(ranges[i])) << "BC " << c.bc << " MV " << c.mv;
  }
}

TEST(Solve, NoRangesNoRows) {
  EXPECT_TRUE(Solve(worked(), {}).empty());
  EXPECT_TRUE(fly(worked(), {}, 0, {0, 0, 0}, {0, -32.174, 0}).empty());
}

TEST(Solve, EqualRangesGetEqualRows) {
  const double ranges[] = {500, 1200, 1200, 1200, 2000};
  const std::vector<Point> p = Solve(worked(), ranges);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_TRUE(p[1].OK);
  EXPECT_EQ(p[1], p[2]);
  EXPECT_EQ(p[1], p[3]);
  // Asking for a page at once gives the same rows as one range at a time.
  for (std::size_t i = 0; i < p.size(); ++i) {
    const double one[] = {ranges[i]};
    EXPECT_EQ(Solve(worked(), one)[0], p[i]) << "range " << ranges[i];
  }
}

TEST(Solve, TwelveSecondLimitEndsAFlyingBullet) {
  const Shot s{.BC = 0.2,
               .G7 = false,
               .MV = 1000,
               .SightIn = 1.5,
               .ZeroFt = 300,
               .WindFps = 0,
               .Clock = 12,
               .AngleDeg = 0,
               .TempF = 59,
               .AltFt = 0};
  const double ranges[] = {5700, 6000};
  const std::vector<Point> p = Solve(s, ranges);
  ASSERT_TRUE(p[0].OK);
  EXPECT_GT(p[0].TOF, 11.5);
  EXPECT_LT(p[0].TOF, 12);
  EXPECT_GT(p[0].Vel, 200);  // still well above the lowest speed when time runs out
  EXPECT_EQ(p[1], unreached(6000));
}

// So slow that drag takes the speed along the line of sight under 50 ft/s
// within a few dozen feet, long before the time limit.
Shot slow() {
  return Shot{.BC = 0.01,
              .G7 = false,
              .MV = 60,
              .SightIn = 1.5,
              .ZeroFt = 10,
              .WindFps = 0,
              .Clock = 12,
              .AngleDeg = 0,
              .TempF = 59,
              .AltFt = 0};
}

TEST(Solve, SlowBulletEndsBelowFiftyFeetPerSecond) {
  // Without that end it would pass 100 ft within the time limit.
  const double ranges[] = {10, 100};
  const std::vector<Point> p = Solve(slow(), ranges);
  ASSERT_TRUE(p[0].OK);
  EXPECT_GT(p[0].Vel, 50);
  EXPECT_LT(p[0].TOF, 0.5);
  EXPECT_EQ(p[1], unreached(100));
}

// Rows alike to within rounding: the same reach, and figures a few ulps apart.
void expectClose(const std::vector<Point>& got, const std::vector<Point>& want, double tol) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i);
    EXPECT_EQ(got[i].OK, want[i].OK);
    EXPECT_EQ(got[i].RangeFt, want[i].RangeFt);
    EXPECT_NEAR(got[i].Y, want[i].Y, tol);
    EXPECT_NEAR(got[i].Z, want[i].Z, tol);
    EXPECT_NEAR(got[i].Vel, want[i].Vel, tol);
    EXPECT_NEAR(got[i].TOF, want[i].TOF, tol);
    EXPECT_NEAR(got[i].Mach, want[i].Mach, tol);
  }
}

// A zero the bullet never reaches raises the bore by 0.002 rad on each of
// the eight passes: the shot is flown at 0.016 rad.
TEST(Solve, UnreachableZeroRaisesTheBoreEachPass) {
  Shot s = slow();
  s.ZeroFt = 100;
  const double ranges[] = {5, 20};
  ASSERT_FALSE(fly(s, std::vector<double>{100}, 0.016, {0, 0, 0}, {0, -32.174, 0})[0].OK);
  const std::vector<Point> want = fly(s, ranges, 0.016, {0, 0, 0}, {0, -32.174, 0});
  ASSERT_TRUE(want[1].OK);
  expectClose(Solve(s, ranges), want, 1e-12);
}

// ---- Against a plain transcription ----

// The flight written out plainly, step for step as the algorithm reads: a
// bisection per table lookup, -(k Cd) s r + gravity as written. The
// solver's own faster flight must give the same bits at any bore angle, and
// its zeroing must land on the angle at which this flight crosses the line
// of sight at the zero range.
std::vector<Point> plainFly(const Shot& s, std::span<const double> ranges, double e, vec wind,
                            vec gravity) {
  std::vector<Point> rows;
  for (double r : ranges) rows.push_back(unreached(r));
  if (s.BC <= 0 || s.MV <= 0 || ranges.empty()) return rows;
  const Air air = Atmosphere(s.TempF, s.AltFt);
  const DragTable table = s.G7 ? DragTable(g7Table) : DragTable(g1Table);
  const double k = 0.000208551 * air.DensityRatio / s.BC;
  const auto A = [&](vec v) {
    const vec r = sub(v, wind);
    const double speed = norm(r);
    const double c = cd(table, speed / air.SoundFps);
    return add(mul(r, -(k * c) * speed), gravity);
  };
  const double dt = 0.0005;
  double t = 0;
  vec pos{0, -s.SightIn / 12, 0};
  vec v{s.MV * std::cos(e), s.MV * std::sin(e), 0};
  std::size_t i = 0;
  for (; i < rows.size() && ranges[i] <= 0; ++i)
    rows[i] = {ranges[i], true, -s.SightIn / 12, 0, s.MV, 0, s.MV / air.SoundFps};
  while (i < rows.size() && t < 12) {
    const vec a1 = A(v);
    const vec u2 = add(v, mul(a1, dt / 2));
    const vec a2 = A(u2);
    const vec u3 = add(v, mul(a2, dt / 2));
    const vec a3 = A(u3);
    const vec u4 = add(v, mul(a3, dt));
    const vec a4 = A(u4);
    const vec p2 = add(pos, mul(add(add(add(v, mul(u2, 2)), mul(u3, 2)), u4), dt / 6));
    const vec v2 = add(v, mul(add(add(add(a1, mul(a2, 2)), mul(a3, 2)), a4), dt / 6));
    for (; i < rows.size() && ranges[i] <= p2.x; ++i) {
      const double f = (ranges[i] - pos.x) / (p2.x - pos.x);
      const vec vi = add(v, mul(sub(v2, v), f));
      const double vel = norm(vi);
      rows[i] = {ranges[i], true,       pos.y + (p2.y - pos.y) * f, pos.z + (p2.z - pos.z) * f,
                 vel,       t + f * dt, vel / air.SoundFps};
    }
    t = t + dt;
    pos = p2;
    v = v2;
    if (v.x < 50) break;
  }
  return rows;
}

// The wind and gravity a shot flies in, as the algorithm reads: the wind
// from its clock hour, both tilted by the shot angle.
struct Conditions {
  vec wind, gravity;
};
Conditions conditions(const Shot& s) {
  const double c = s.Clock * std::numbers::pi / 6;
  const double th = s.AngleDeg * std::numbers::pi / 180;
  const double h = s.WindFps * std::cos(c), w = s.WindFps * std::sin(c);
  return {{-h * std::cos(th), h * std::sin(th), -w},
          {-32.174 * std::sin(th), -32.174 * std::cos(th), 0}};
}

// The bore angle at which the level, windless flight crosses the line of
// sight at the zero range (30 ft at the least), by bisection: what zeroing
// means, whatever way the solver gets there.
double zeroAngle(const Shot& s) {
  const double zero[] = {s.ZeroFt < 30 ? 30 : s.ZeroFt};
  double lo = -0.05, hi = 0.05;
  for (int i = 0; i < 60; ++i) {
    const double mid = (lo + hi) / 2;
    const Point p = plainFly(s, zero, mid, {0, 0, 0}, {0, -32.174, 0})[0];
    (p.OK && p.Y > 0 ? hi : lo) = mid;
  }
  return (lo + hi) / 2;
}

TEST(Solve, AgreesWithAPlainTranscription) {
  const Shot firstRun{.BC = 0.243,
                      .G7 = true,
                      .MV = 2600,
                      .SightIn = 5 / 2.54,
                      .ZeroFt = 100 / 0.3048,
                      .WindFps = 10 / 3.6 / 0.3048,
                      .Clock = 3,
                      .AngleDeg = 0,
                      .TempF = 59,
                      .AltFt = 100 / 0.3048};
  std::vector<double> page;
  for (int i = 1; i <= 21; ++i) page.push_back(i * 50 / 0.3048);
  std::vector<double> mixed = {-3, 0, 0, 150, 150, 1000, 2345.678, 4000};

  std::vector<Shot> shots = {worked(), firstRun, slow()};
  // Every clock hour, uphill and downhill, cold and thin air, G1.
  for (int clock = 1; clock <= 12; ++clock) {
    Shot s = worked();
    s.Clock = clock;
    s.AngleDeg = clock * 7.5 - 45;
    shots.push_back(s);
  }
  Shot cold = firstRun;
  cold.TempF = -40;
  cold.AltFt = 9000;
  shots.push_back(cold);
  Shot g1 = firstRun;
  g1.G7 = false;
  g1.BC = 0.45;
  g1.MV = 3200;
  g1.ZeroFt = 20;
  shots.push_back(g1);

  for (const Shot& s : shots) {
    SCOPED_TRACE(testing::Message() << "G7 " << s.G7 << " clock " << s.Clock << " angle "
                                    << s.AngleDeg << " temp " << s.TempF);
    const Conditions c = conditions(s);
    const double e = zeroAngle(s);
    expectBitEqual(fly(s, mixed, e, c.wind, c.gravity), plainFly(s, mixed, e, c.wind, c.gravity));
    // Zeroed, the shot is the plain flight at the zero angle.
    expectClose(Solve(s, mixed), plainFly(s, mixed, e, c.wind, c.gravity), 1e-6);
  }
  const Conditions c = conditions(firstRun);
  const double e = zeroAngle(firstRun);
  expectBitEqual(fly(firstRun, page, e, c.wind, c.gravity),
                 plainFly(firstRun, page, e, c.wind, c.gravity));
  expectClose(Solve(firstRun, page), plainFly(firstRun, page, e, c.wind, c.gravity), 1e-6);

  // Into the time limit and below the transonic band, past the end of the
  // drag table's speeds and back.
  const Shot limit{.BC = 0.2,
                   .G7 = false,
                   .MV = 6000,
                   .SightIn = 1.5,
                   .ZeroFt = 300,
                   .WindFps = 30,
                   .Clock = 10,
                   .AngleDeg = 10,
                   .TempF = 59,
                   .AltFt = 0};
  const double far[] = {3000, 6000, 9000, 12000, 30000};
  const Conditions lc = conditions(limit);
  const double le = zeroAngle(limit);
  expectBitEqual(fly(limit, far, le, lc.wind, lc.gravity),
                 plainFly(limit, far, le, lc.wind, lc.gravity));
  expectClose(Solve(limit, far), plainFly(limit, far, le, lc.wind, lc.gravity), 1e-6);
}

// ---- Field conditions ----

TEST(FieldAir, OffIsTheStandardAtmosphereBitForBit) {
  for (double tempF : {-200.0, -40.0, 32.0, 59.0, 120.0})
    for (double altFt : {0.0, 5000.0, 15000.0, 200000.0}) {
      const Air a = Atmosphere(tempF, altFt);
      const Air b = Atmosphere(tempF, altFt, 0, 0);
      EXPECT_EQ(a.DensityRatio, b.DensityRatio) << tempF << " F, " << altFt << " ft";
      EXPECT_EQ(a.SoundFps, b.SoundFps) << tempF << " F, " << altFt << " ft";
    }
}

TEST(FieldAir, StationPressureOfTheAltitudeGivesTheAltitudesAir) {
  // 1500 m: 29.9213 (1 - 6.87559e-6 x 4921.26)^5.25588 = 24.969 inHg.
  const double altFt = 1500 / 0.3048;
  const double standard = 29.9213 * std::pow(1 - 6.87559e-6 * altFt, 5.25588);
  EXPECT_NEAR(standard, 24.969, 0.001);
  EXPECT_EQ(StandardPressureInHg(altFt), standard);
  const Air byAltitude = Atmosphere(41, altFt);
  const Air measured = Atmosphere(41, altFt, standard, 0);
  EXPECT_NEAR(measured.DensityRatio, byAltitude.DensityRatio, 1e-15);
  // Where the pressure is measured the altitude no longer matters.
  EXPECT_EQ(Atmosphere(41, 0, standard, 0).DensityRatio, measured.DensityRatio);
  EXPECT_EQ(measured.SoundFps, byAltitude.SoundFps);
  // 29.92 inHg at 59 F is the standard sea-level air.
  EXPECT_NEAR(Atmosphere(59, 8000, 29.9213, 0).DensityRatio, 1.0, 1e-12);
}

TEST(FieldAir, HumidityLowersTheDensityByItsVapourPressure) {
  // Saturation vapour pressure from the tables: 23.39 hPa at 20 C (68 F),
  // 42.46 hPa at 30 C (86 F). The vapour takes 0.378 of its pressure off the
  // dry air's.
  struct Case {
    double tempF, humidity, saturatedHPa;
  };
  for (const Case& c : {Case{68, 50, 23.39}, Case{86, 100, 42.46}, Case{86, 30, 42.46}}) {
    const double dry = Atmosphere(c.tempF, 0, 29.92, 0).DensityRatio;
    const double moist = Atmosphere(c.tempF, 0, 29.92, c.humidity).DensityRatio;
    const double vapourInHg = c.humidity / 100 * c.saturatedHPa / 33.8639;
    const double drop = 0.378 * vapourInHg / 29.9213 * 518.67 / (c.tempF + 459.67);
    EXPECT_LT(moist, dry) << c.tempF;
    EXPECT_NEAR(dry - moist, drop, drop * 0.002) << c.tempF << " F, " << c.humidity << " %";
    // Humidity changes the density only, never the speed of sound.
    EXPECT_EQ(Atmosphere(c.tempF, 0, 29.92, c.humidity).SoundFps, Atmosphere(c.tempF, 0).SoundFps);
  }
}

TEST(FieldAir, ExtremeTemperaturesStayFiniteAndPositive) {
  // Buck's formula has a pole at -257.14 C, and past boiling the vapour would
  // outweigh the air: the floored temperature and the whole pressure bound it.
  for (double tempF : {-600.0, -430.9, -200.0, 212.0, 500.0, 1e6})
    for (double humidity : {1.0, 100.0}) {
      const Air a = Atmosphere(tempF, 0, 29.92, humidity);
      EXPECT_TRUE(std::isfinite(a.DensityRatio)) << tempF << " F, " << humidity << " %";
      EXPECT_GT(a.DensityRatio, 0) << tempF << " F, " << humidity << " %";
      EXPECT_LE(a.DensityRatio, Atmosphere(tempF, 0, 29.92, 0).DensityRatio);
    }
}

TEST(FieldSpin, MillerAndLitzByHand) {
  struct Case {
    const char* what;
    double weightGr, diaIn, lenIn, twistIn, mvFps, tempF, pressureInHg;
    double sg, tofS, driftIn;
  };
  const Case cases[] = {
      // t = 10 / 0.308 = 32.468, l = 1.240 / 0.308 = 4.026:
      // 30 x 175 / (32.468^2 x 0.308^3 x 4.026 x 17.209) = 2.460, x (2600/2800)^(1/3) = 2.40;
      // 1.25 x 3.60 x 1.79^1.83 = 13.06 in.
      {".308 175 gr, 1:10", 175, 0.308, 1.240, 10, 2600, 59, 29.92, 2.40, 1.79, 13.06},
      // t = 8 / 0.264 = 30.303, l = 1.37 / 0.264 = 5.189:
      // 30 x 140 / (30.303^2 x 0.264^3 x 5.189 x 27.93) = 1.715, x (2710/2800)^(1/3) = 1.696;
      // 1.25 x 2.896 x 1.5^1.83 = 7.60 in.
      {"6.5 mm 140 gr, 1:8", 140, 0.264, 1.37, 8, 2710, 59, 29.92, 1.696, 1.5, 7.60},
      // Warm thin air steadies it: x (555 / 519) x (29.92 / 25) = x 1.280;
      // 1.25 x 3.371 x 1.5^1.83 = 8.85 in.
      {"6.5 mm 140 gr, 95 F, 25 inHg", 140, 0.264, 1.37, 8, 2710, 95, 25, 2.171, 1.5, 8.85},
      // The hand does not matter; half the twist rate quarters Sg:
      // 1.25 x 1.800 x 1.79^1.83 = 6.53 in.
      {".308 175 gr, 1:20 left", 175, 0.308, 1.240, -20, 2600, 59, 29.92, 0.600, 1.79, 6.53},
  };
  for (const Case& c : cases) {
    const double sg =
        MillerSg(c.weightGr, c.diaIn, c.lenIn, c.twistIn, c.mvFps, c.tempF, c.pressureInHg);
    EXPECT_NEAR(sg, c.sg, 0.005) << c.what;
    EXPECT_NEAR(SpinDriftIn(sg, c.tofS), c.driftIn, 0.02) << c.what;
  }
  EXPECT_EQ(SpinDriftIn(2.4, 0), 0);
}

// The worked example's bullet with a twist: Sg 2.40.
Shot spinning(bool left) {
  Shot s = worked();
  s.SpinSg = MillerSg(175, 0.308, 1.240, left ? -10 : 10, 2600, 59, 29.92);
  s.LeftTwist = left;
  return s;
}

TEST(FieldSpin, RightTwistDriftsRightLeftTwistLeftAndNothingElseMoves) {
  const double ranges[] = {0, 300, 1500, 3000};
  const std::vector<Point> plain = Solve(worked(), ranges);
  const std::vector<Point> right = Solve(spinning(false), ranges);
  const std::vector<Point> left = Solve(spinning(true), ranges);
  ASSERT_EQ(right.size(), 4u);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(plain[i].RangeFt);
    EXPECT_EQ(plain[i].Spin, 0);
    // The flight itself is the same: the drift is added to it.
    for (const std::vector<Point>* p : {&right, &left}) {
      EXPECT_EQ((*p)[i].Y, plain[i].Y);
      EXPECT_EQ((*p)[i].TOF, plain[i].TOF);
      EXPECT_EQ((*p)[i].Vel, plain[i].Vel);
      EXPECT_EQ((*p)[i].Z, plain[i].Z + (*p)[i].Spin);
    }
    EXPECT_EQ(left[i].Spin, -right[i].Spin);
  }
  EXPECT_EQ(right[0].Spin, 0);  // at the muzzle
  // Not zeroed: it is there at the zero range too.
  EXPECT_GT(right[1].Spin, 0);
  // About 13 in at 3000 ft, 1.79 s out.
  EXPECT_NEAR(right[3].Spin * 12, 13.06, 0.1);
  EXPECT_NEAR(right[3].SpinMil(), 1000 * std::atan(13.06 / 12 / 3000), 0.01);
  EXPECT_LT(left[3].SpinMil(), 0);
  // The wind from 3 o'clock pushes left; a right twist takes some of it back.
  EXPECT_NEAR(right[3].WindMil(), plain[3].WindMil() - right[3].SpinMil(), 1e-3);
  EXPECT_NEAR(left[3].WindMil(), plain[3].WindMil() - left[3].SpinMil(), 1e-3);
}

TEST(FieldSpin, UnreachedRowsStayZero) {
  const double far[] = {3000, 60000};
  const std::vector<Point> p = Solve(spinning(false), far);
  EXPECT_TRUE(p[0].OK);
  EXPECT_EQ(p[1], unreached(60000));
}

TEST(FieldAir, MeasuredAirEntersTheFlight) {
  const double ranges[] = {3000};
  Shot thin = worked();
  thin.PressureInHg = 25;
  Shot moist = worked();
  moist.HumidityPct = 100;
  const double base = Solve(worked(), ranges)[0].ElevMil();
  // Thinner air drags less: less drop, less elevation.
  EXPECT_LT(Solve(thin, ranges)[0].ElevMil(), base - 0.5);
  EXPECT_LT(Solve(moist, ranges)[0].ElevMil(), base);
  EXPECT_GT(Solve(moist, ranges)[0].ElevMil(), base - 0.2);
}

}  // namespace
}  // namespace vantrel::solver
