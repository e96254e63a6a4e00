/*
 * Checks the path from a State through shot() to solved rows, then the turret and wind wording.
 * The tests start from defaultState(), which is metric with the .308 175 gr preset selected, or
 * from fieldState(), which adds a chronograph velocity and the spin inputs. solveAt() runs the
 * solver on such a state, and expectSameRows() compares two results exactly. Many tests work by
 * pairs: one input is changed and the rows are held against a baseline, often fieldState(0), where
 * spin drift is off.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/state.h"

namespace vantrel::model {
namespace {

TEST(Shot, ImperialConversions) {
  State s = defaultState();
  s.Imperial = true;
  // In imperial units the zero is in yards, so 100 becomes the 300 ft expected below; the wind's
  // 10 mph becomes about 14.67 ft/s.
  s.prof().Zero = 100;
  s.prof().SightH = 1.5;
  s.WindSpeed = 10;
  s.WindClock = 9;
  s.Angle = -12;
  s.Temp = 59;
  s.Alt = 5000;
  solver::Shot sh = s.shot();
  EXPECT_EQ(sh.BC, 0.243);
  EXPECT_TRUE(sh.G7);
  EXPECT_EQ(sh.MV, 2600);
  EXPECT_EQ(sh.SightIn, 1.5);
  EXPECT_EQ(sh.ZeroFt, 300);
  EXPECT_EQ(sh.WindFps, 10.0 * 5280 / 3600);
  EXPECT_EQ(sh.Clock, 9.0);
  EXPECT_EQ(sh.AngleDeg, -12);
  EXPECT_EQ(sh.TempF, 59);
  EXPECT_EQ(sh.AltFt, 5000);
}

TEST(Shot, MetricConversions) {
  State s = defaultState();
  s.Alt = 1000;
  solver::Shot sh = s.shot();
  // The exact comparisons hold because the expected values repeat the conversion's own operations
  // in the same order; regrouping the divisions in shot() could change the last bit. The
  // EXPECT_NEAR lines tie the same figures to values worked out by hand.
  EXPECT_EQ(sh.ZeroFt, 100 / 0.3048);
  EXPECT_NEAR(sh.ZeroFt, 328.08, 0.01);
  EXPECT_EQ(sh.WindFps, 10 / 3.6 / 0.3048);
  EXPECT_NEAR(sh.WindFps, 9.11, 0.01);
  EXPECT_EQ(sh.TempF, 59);
  EXPECT_EQ(sh.SightIn, 5 / 2.54);
  EXPECT_EQ(sh.AltFt, 1000 / 0.3048);
  EXPECT_EQ(sh.Clock, 3.0);
}

TEST(Shot, UsesTheSelectedProfilesMuzzleVelocity) {
  State s = defaultState();
  // Row 5 counting from 0 is the 6.5 Creedmoor 140 gr preset: 2710 ft/s from a 24 in barrel, 22
  // ft/s per inch. The selection has to come first, since prof() is the selected profile.
  s.Sel = 5;
  s.prof().Barrel = 20;  // 2710 - 4 * 22
  EXPECT_EQ(s.shot().MV, 2622);
  EXPECT_EQ(s.shot().BC, 0.326);
  // A load table with one point falls back to the barrel estimate.
  s.prof().VelSrc = VelSource::loadTable;
  s.prof().Points = {{40, 3000}};
  EXPECT_EQ(s.shot().MV, 2622);
  s.prof().VelSrc = VelSource::chronograph;
  s.prof().ChronoMV = 2690;
  EXPECT_EQ(s.shot().MV, 2690);
}

// ---- Field conditions ----

// The worked figures' bullet: .308 175 gr, 1.240 in long, on a chronograph
// velocity of 2600 ft/s, in 15 C (59 F) air.
State fieldState(double twistIn) {
  // The weight is not set here: it comes from the preset that defaultState() selects. A twist of 0
  // turns spin drift off and leaves the rest alike, which makes fieldState(0) the baseline for the
  // comparisons below.
  State s = defaultState();
  Profile& p = s.prof();
  p.VelSrc = VelSource::chronograph;
  p.ChronoMV = 2600;
  p.TwistIn = twistIn;
  p.BulletLenIn = 1.240;
  p.BulletDiaIn = 0.308;
  return s;
}

std::vector<solver::Point> solveAt(const State& s, std::vector<double> ranges) {
  std::vector<double> ft;
  // The ranges are in the state's own unit, metres for a metric state, and the solver wants feet.
  for (double r : ranges) ft.push_back(s.distFt(r));
  return solver::Solve(s.shot(), ft);
}

void expectSameRows(const std::vector<solver::Point>& a, const std::vector<solver::Point>& b) {
  // A size mismatch must stop here, before b is indexed past its end. ASSERT leaves only this
  // helper, so the calling test still runs on.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); i++) EXPECT_EQ(a[i], b[i]) << "row " << i;
}

TEST(Field, AllOffIsTodaysShotBitForBit) {
  // Today's record, built by the conversion table from the first-run state.
  const State s = defaultState();
  // The field inputs are left out on purpose: they take the struct's defaults, and the rows below
  // must equal those from a state whose pressure, humidity and spin are off.
  const solver::Shot today{.BC = 0.243,
                           .G7 = true,
                           .MV = 2600 + (24 - 24) * 20.0,
                           .SightIn = 5 / 2.54,
                           .ZeroFt = 100 / 0.3048,
                           .WindFps = 10 / 3.6 / 0.3048,
                           .Clock = 3,
                           .AngleDeg = 0,
                           .TempF = 9 * 15.0 / 5 + 32,
                           .AltFt = 100 / 0.3048};
  const solver::Shot sh = s.shot();
  EXPECT_EQ(sh.PressureInHg, 0);
  EXPECT_EQ(sh.HumidityPct, 0);
  EXPECT_EQ(sh.SpinSg, 0);
  EXPECT_FALSE(sh.LeftTwist);
  const std::vector<double> ft = {100 / 0.3048, 300 / 0.3048, 1000 / 0.3048};
  expectSameRows(solver::Solve(sh, ft), solver::Solve(today, ft));
  // Atmosphere() is called without pressure and humidity here, so this also pins its defaults to
  // what air() passes when both are 0.
  EXPECT_EQ(s.air().DensityRatio, solver::Atmosphere(59, 100 / 0.3048).DensityRatio);
  EXPECT_EQ(s.sg(), 0);
  EXPECT_FALSE(s.unstable());
  EXPECT_EQ(s.stabilityWarning(), "");
  const Muzzle m = s.muzzle();
  EXPECT_FALSE(m.Powder);
  EXPECT_EQ(m.FPS, s.prof().muzzle().FPS);
  EXPECT_EQ(m.Source, s.prof().muzzle().Source);
}

TEST(Field, WorkedFigures) {
  State s = fieldState(10);
  // The entered pressure overrides the default altitude of 100 m, which keeps the Sg at the worked
  // 2.40.
  s.Pressure = 29.92;
  EXPECT_TRUE(s.prof().spinOn());
  EXPECT_NEAR(s.sg(), 2.40, 0.005);
  EXPECT_FALSE(s.unstable());
  const solver::Shot sh = s.shot();
  EXPECT_EQ(sh.SpinSg, s.sg());
  EXPECT_FALSE(sh.LeftTwist);
  // About 13 in of drift where the flight takes 1.79 s (3000 ft in 59 F,
  // standard air at sea level as in the solver's worked example).
  s.Alt = 0;
  s.Pressure = 0;
  // The state is metric, so 3000 * 0.3048 metres comes back from distFt() as 3000 ft. Spin is in
  // feet, hence the 12 to reach inches.
  const solver::Point far = solveAt(s, {3000 * 0.3048})[0];
  EXPECT_NEAR(far.TOF, 1.79, 0.01);
  EXPECT_NEAR(far.Spin * 12, 13.0, 0.3);
}

TEST(Field, EachOfTheThreeTurnsSpinDriftOff) {
  for (double Profile::*m : {&Profile::TwistIn, &Profile::BulletLenIn, &Profile::BulletDiaIn}) {
    // A new state for each turn, so that exactly one of the three inputs is 0 and each is shown to
    // be enough by itself.
    State s = fieldState(10);
    s.prof().*m = 0;
    EXPECT_FALSE(s.prof().spinOn());
    EXPECT_EQ(s.sg(), 0);
    EXPECT_EQ(s.shot().SpinSg, 0);
    expectSameRows(solveAt(s, {300, 1000}), solveAt(fieldState(0), {300, 1000}));
  }
}

TEST(Field, TwistHandSetsTheDriftsSide) {
  const State right = fieldState(10), left = fieldState(-10);
  // The sign of the twist carries only the hand: Sg is the same both ways and the side travels
  // separately in LeftTwist.
  EXPECT_EQ(right.sg(), left.sg());
  EXPECT_TRUE(left.shot().LeftTwist);
  const solver::Point r = solveAt(right, {800})[0], l = solveAt(left, {800})[0];
  const solver::Point none = solveAt(fieldState(0), {800})[0];
  EXPECT_GT(r.SpinMil(), 0.1);
  EXPECT_EQ(l.SpinMil(), -r.SpinMil());
  // The wind from 3 o'clock blows the bullet left; a right twist takes some
  // of the hold back, a left one adds to it.
  EXPECT_LT(r.WindMil(), none.WindMil());
  EXPECT_GT(l.WindMil(), none.WindMil());
  // Spin moves the bullet sideways only, so the elevation has to match to the last bit.
  EXPECT_EQ(r.ElevMil(), none.ElevMil());
}

TEST(Field, UnstableBulletIsAWarningAndStillSolves) {
  State s = fieldState(20);  // a quarter of the 1:10 Sg: 0.60
  s.Pressure = 29.92;
  EXPECT_NEAR(s.sg(), 0.60, 0.005);
  EXPECT_TRUE(s.unstable());
  EXPECT_EQ(s.stabilityWarning(), "Bullet not stable in this twist: Sg 0.60, below 1.0");
  EXPECT_TRUE(solveAt(s, {300})[0].OK);
}

TEST(Field, PowderTemperatureShiftsTheVelocityAndTheElevation) {
  // 1.0 fps per degree, measured at 99 F; the day is 15 C (59 F): 40 fps less.
  State s = defaultState();
  s.prof().VelSrc = VelSource::chronograph;
  s.prof().ChronoMV = 2600;
  s.prof().PowderSens = 1.0;
  s.prof().PowderRefF = 99;
  // The correction is 1.0 * (59 - 99) = -40, and the source's 2600 is kept beside the result in
  // SourceFPS.
  const Muzzle m = s.muzzle();
  EXPECT_TRUE(m.Powder);
  EXPECT_EQ(m.SourceFPS, 2600);
  EXPECT_EQ(m.FPS, 2560);
  EXPECT_EQ(m.Source, "chronograph");
  EXPECT_EQ(m.Warning, "");
  EXPECT_EQ(s.shot().MV, 2560);
  // The profile's own velocity is the source's, unchanged.
  EXPECT_EQ(s.prof().muzzle().FPS, 2600);

  // The elevation is that of a rifle chronographed 40 fps slower: more of it.
  State slower = defaultState();
  slower.prof().VelSrc = VelSource::chronograph;
  slower.prof().ChronoMV = 2560;
  const solver::Point p = solveAt(s, {800})[0];
  // The whole point is compared, not just the elevation: once the velocity is corrected, nothing
  // else about the powder may reach the solver.
  EXPECT_EQ(p, solveAt(slower, {800})[0]);
  EXPECT_GT(p.ElevMil(), solveAt(fieldState(0), {800})[0].ElevMil());

  // Warmer than the reference: faster, in imperial units too.
  s.setImperial(true);
  // Set after the switch to imperial, so 109 is read as Fahrenheit: 10 degrees above the reference
  // gives 2600 + 10.
  s.Temp = 109;
  EXPECT_EQ(s.muzzle().FPS, 2610);
  // Metric shows per degree C: 1 fps/F = 0.54864 m/s per C.
  s.setImperial(false);
  // One degree C is 1.8 degrees F, so 1 ft/s per F is 0.3048 * 1.8 m/s per C, shown to two
  // decimals.
  EXPECT_EQ(s.powderSensStr(1.0), "0.55 m/s per \u00b0C");
}

TEST(Field, PowderVelocityHasAFloorWithAWarning) {
  State s = defaultState();
  // The state is metric, but -40 is the same in both scales, so the difference from the 120 F
  // reference is -160 degrees.
  s.Temp = -40;  // -40 F
  s.prof().PowderSens = -5;
  s.prof().PowderRefF = 120;  // 2600 + 5 x 160 is fine; -5 x -160 = +800
  EXPECT_EQ(s.muzzle().FPS, 3400);
  s.prof().PowderSens = 5;  // 2600 - 800 = 1800
  EXPECT_EQ(s.muzzle().FPS, 1800);
  s.prof().ChronoMV = 900;
  s.prof().VelSrc = VelSource::chronograph;  // 900 - 800 = 100: raised to 300
  const Muzzle m = s.muzzle();
  EXPECT_EQ(m.FPS, 300);
  EXPECT_EQ(m.Warning, "Powder temperature takes the velocity below 300 fps - check POWDER SENS");
  // The source's own warning comes first, as the barrel estimate's does.
  s.prof().VelSrc = VelSource::loadTable;
  s.prof().Points = {{40, 900}};
  EXPECT_EQ(s.muzzle().Warning, "Load table needs 2 or more points - using the barrel estimate");
}

TEST(Field, HumidityAndPressureMoveTheDensityAndTheElevation) {
  State s = defaultState();
  s.Alt = 1500;
  const double byAltitude = s.air().DensityRatio;
  const std::vector<solver::Point> altitudeRows = solveAt(s, {300, 800, 1200});
  // The altitude's own standard pressure, worked out here: the same solution.
  s.Pressure = 29.9213 * std::pow(1 - 6.87559e-6 * (1500 / 0.3048), 5.25588);
  EXPECT_NEAR(s.pressureInHg(), 24.969, 0.001);
  // A tolerance is used because the pressure is worked out separately here and may differ in its
  // last bits from the solver's own figure.
  EXPECT_NEAR(s.air().DensityRatio, byAltitude, 1e-15);
  const std::vector<solver::Point> stationRows = solveAt(s, {300, 800, 1200});
  for (size_t i = 0; i < stationRows.size(); i++)
    EXPECT_NEAR(stationRows[i].ElevMil(), altitudeRows[i].ElevMil(), 1e-9) << i;

  s.Humidity = 80;
  // Humid air is less dense than dry air at the same pressure and temperature, so drag falls and
  // the bullet needs less elevation.
  EXPECT_LT(s.air().DensityRatio, byAltitude);
  EXPECT_LT(solveAt(s, {1200})[0].ElevMil(), altitudeRows[2].ElevMil());
  // A higher pressure than the altitude's: denser air, more elevation.
  s.Humidity = 0;
  s.Pressure = 29.92;
  EXPECT_GT(s.air().DensityRatio, byAltitude);
  EXPECT_GT(solveAt(s, {1200})[0].ElevMil(), altitudeRows[2].ElevMil());
  // Pressure enters Sg: thinner air, steadier bullet.
  s.prof().TwistIn = 10;
  s.prof().BulletLenIn = 1.24;
  s.prof().BulletDiaIn = 0.308;
  const double sea = s.sg();
  // Back to the altitude's pressure, about 24.969 inHg at 1500 m. Sg goes inversely with pressure,
  // so it rises by 29.92 / 24.969, close to 1.2 times.
  s.Pressure = 0;
  EXPECT_NEAR(s.sg(), sea * 29.92 / 24.969, 0.001);
}

TEST(Field, DisplayStrings) {
  State s = defaultState();
  // These functions take inHg and Fahrenheit whatever the state's units; the unit setting changes
  // only the text.
  EXPECT_EQ(s.pressureStr(29.92), "1013 hPa");
  EXPECT_EQ(s.tempStr(59), "15 \u00b0C");
  s.setImperial(true);
  EXPECT_EQ(s.pressureStr(29.92), "29.92 inHg");
  EXPECT_EQ(s.powderSensStr(1.0), "1.0 fps per \u00b0F");
  EXPECT_EQ(s.tempStr(59), "59 \u00b0F");
  // The sign of the twist becomes the letter, so the number itself is shown without it.
  EXPECT_EQ(twistText(10), "1:10 in R");
  EXPECT_EQ(twistText(-8.5), "1:8.5 in L");
}

TEST(Turrets, Table) {
  // The rows below are indexed, so a wrong size ends the test. Their order matters beyond it: a
  // profile stores its turret as an index into this table, and moving a row would give that
  // profile another turret.
  ASSERT_EQ(turrets.size(), 6u);
  EXPECT_STREQ(turrets[0].title, "0.1 MIL");
  EXPECT_TRUE(turrets[1].mil);
  EXPECT_EQ(turrets[1].click, 0.05);
  EXPECT_EQ(turrets[1].decimals, 2);
  EXPECT_STREQ(turrets[3].title, "1/8 MOA");
  EXPECT_FALSE(turrets[3].mil);
  EXPECT_EQ(turrets[3].click, 0.125);
  EXPECT_STREQ(turrets[5].title, "1 MOA");
  EXPECT_EQ(turrets[5].click, 1.0);
  EXPECT_EQ(turrets[5].decimals, 1);
}

TEST(Correct, Cases) {
  struct Case {
    double mil;
    int turret;
    const char *value, *unit;
    std::int64_t clicks;
    const char* other;
  };
  // The second column is the index into turrets. -1.5 mil is 5.157 MOA, or 20.6 quarter clicks, so
  // 21. The -0.0 row checks that the sign is dropped before formatting, as the text would
  // otherwise read "-0.00".
  const Case cases[] = {
      {3.46, 0, "3.5", "MIL", 35, "11.9 MOA"},     {-1.5, 2, "5.16", "MOA", 21, "1.50 MIL"},
      {0.25, 0, "0.2", "MIL", 3, "0.9 MOA"},  // 2.5 clicks round away; the text ties to even
      {0.25, 1, "0.25", "MIL", 5, "0.9 MOA"},      {0, 0, "0.0", "MIL", 0, "0.0 MOA"},
      {0, 1, "0.00", "MIL", 0, "0.0 MOA"},         {-0.0, 3, "0.00", "MOA", 0, "0.00 MIL"},
      {1, 5, "3.4", "MOA", 3, "1.00 MIL"},         {1, 4, "3.4", "MOA", 7, "1.00 MIL"},
      {12.0, 3, "41.25", "MOA", 330, "12.00 MIL"},
  };
  for (const Case& c : cases) {
    Correction r = correct(c.mil, turrets[static_cast<size_t>(c.turret)]);
    EXPECT_EQ(r.Value, c.value) << c.mil << " on " << turrets[c.turret].title;
    EXPECT_EQ(r.Unit, c.unit) << c.mil;
    EXPECT_EQ(r.Clicks, c.clicks) << c.mil << " on " << turrets[c.turret].title;
    EXPECT_EQ(r.Other, c.other) << c.mil;
  }
}

TEST(WindWords, TwelveDirections) {
  // Entry 0 is a filler so that the clock hour is the index. Hours 2, 4, 8 and 10 lie 60 degrees
  // off the line of fire, and the sine of 60 degrees, 0.866, prints as 87%.
  const char* want[13] = {"",
                          "50% value from the right",
                          "87% value from the right",
                          "full value from the right",
                          "87% value from the right",
                          "50% value from the right",
                          "tail wind, no drift",
                          "50% value from the left",
                          "87% value from the left",
                          "full value from the left",
                          "87% value from the left",
                          "50% value from the left",
                          "head wind, no drift"};
  for (int c = 1; c <= 12; c++) EXPECT_EQ(windWords(c), want[c]) << c;
}

}  // namespace
}  // namespace vantrel::model
