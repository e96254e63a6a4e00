/*
 * Checks where a profile's muzzle velocity comes from and how its load table is kept. The first
 * tests go through the three sources, the barrel estimate, the chronograph and the load table,
 * with the fallback and the warnings. The next ones cover the table itself: interpolation,
 * addPoint, clampCharge and the repair by tidyPoints. The last ones try extreme figures, the floor
 * under the barrel estimate and trued velocities. Most profiles come from rifle or twoPoints,
 * whose round numbers let each expected velocity be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/format.h"
#include "model/state.h"

namespace vantrel::model {
namespace {

// The barrel is 4 in shorter than the reference, so the estimate is 2700 - 4 * 25 = 2600 ft/s.
// Many tests below count on that figure.
Profile rifle() {
  Profile p = fresh(presets[6], false);  // 2700 ft/s in 24 in
  p.FpsPerIn = 25;
  p.Barrel = 20;
  return p;
}

// The slope is 100 ft/s over 2 grains, so 50 ft/s per grain. The points are set directly and not
// through addPoint, so the charge is not clamped and a test may place it outside the span.
Profile twoPoints(double charge) {
  Profile p = rifle();
  p.Points = {{40.0, 2500}, {42.0, 2600}};
  p.PointsSet = true;
  p.Charge = charge;
  return p;
}

TEST(Muzzle, BarrelEstimate) {
  Profile p = rifle();
  EXPECT_EQ(p.barrelVelocity(), 2600);
  Muzzle m = p.muzzle();
  EXPECT_EQ(m.FPS, 2600);
  EXPECT_EQ(m.Source, "20.0 in barrel");
  EXPECT_EQ(m.Warning, "");
  // Unknown sources count as the barrel estimate.
  p.VelSrc = static_cast<VelSource>(7);
  EXPECT_EQ(p.muzzle().Source, "20.0 in barrel");
  // A longer barrel gains velocity.
  p.Barrel = 26;
  // 2700 + 2 * 25 = 2750.
  EXPECT_EQ(p.barrelVelocity(), 2750);
}

TEST(Muzzle, Chronograph) {
  Profile p = rifle();
  p.VelSrc = VelSource::chronograph;
  // 2655 differs from the barrel estimate of 2600, so falling through to the estimate would be
  // noticed.
  p.ChronoMV = 2655;
  Muzzle m = p.muzzle();
  EXPECT_EQ(m.FPS, 2655);
  EXPECT_EQ(m.Source, "chronograph");
  EXPECT_EQ(m.Warning, "");
}

TEST(Muzzle, LoadTable) {
  Profile p = twoPoints(42.5);
  p.VelSrc = VelSource::loadTable;
  Muzzle m = p.muzzle();
  EXPECT_EQ(m.FPS, 2600);  // beyond the span: the nearer end
  // The text names the charge the user set, although the velocity is the one held from 42.0.
  EXPECT_EQ(m.Source, "load 42.5 gr");
  EXPECT_EQ(m.Warning, "");
}

TEST(Muzzle, LoadTableWithOnePointFallsBackWithWarning) {
  Profile p = rifle();
  p.VelSrc = VelSource::loadTable;
  // One point gives no slope. The result is the 2600 of the barrel estimate, not the 2500 in the
  // table.
  p.Points = {{40, 2500}};
  Muzzle m = p.muzzle();
  EXPECT_EQ(m.FPS, 2600);
  EXPECT_EQ(m.Source, "20.0 in barrel");
  EXPECT_EQ(m.Warning, "Load table needs 2 or more points - using the barrel estimate");
}

TEST(LoadVelocity, InterpolatesWithinTheSpanOnly) {
  struct Case {
    double charge, fps;
  };
  // Inside the span 41.0 gives 2500 + 100 * 1 / 2 = 2550 and 40.5 gives 2525. 45.0 and 38.0 take
  // the end points' velocities.
  for (Case c : {Case{41.0, 2550}, Case{45.0, 2600}, Case{38.0, 2500}, Case{40.0, 2500},
                 Case{42.0, 2600}, Case{40.5, 2525}}) {
    LoadVelocity lv = twoPoints(c.charge).loadVelocity();
    EXPECT_TRUE(lv.OK) << c.charge;
    EXPECT_EQ(lv.FPS, c.fps) << c.charge;
  }
  // 43 lies between the second and third points, so the search has to step past the first pair:
  // 2600 + 100 * 1 / 2 = 2650.
  Profile three = twoPoints(43);
  three.Points.push_back({44.0, 2700});
  EXPECT_EQ(three.loadVelocity().FPS, 2650);

  Profile one = rifle();
  one.Points = {{40, 2500}};
  EXPECT_FALSE(one.loadVelocity().OK);
  // The velocity is 0 when OK is false, so a caller has to look at OK first.
  EXPECT_EQ(one.loadVelocity().FPS, 0);
  EXPECT_FALSE(rifle().loadVelocity().OK);
}

TEST(AddPoint, ReplacesANearChargeInPlace) {
  Profile p = twoPoints(41);
  // 41.97 rounds to 42.0, which is within 0.05 of a charge already in the table, so no third point
  // appears.
  p.NewCharge = 41.97;
  p.NewFPS = 2610;
  p.addPoint();
  ASSERT_EQ(p.Points.size(), 2u);
  // The expected charge goes through the same round, because a multiple of 0.1 need not come out
  // as exactly 42.0; the next line bounds the difference.
  EXPECT_EQ(p.Points[1].Charge, round(41.97, 0.1));
  EXPECT_NEAR(p.Points[1].Charge, 42.0, 1e-12);
  EXPECT_EQ(p.Points[1].FPS, 2610);
  // Replacing a point returns before the clamp and leaves the charge in use alone.
  EXPECT_EQ(p.Charge, 41);
}

TEST(AddPoint, InsertsInOrderAndClampsCharge) {
  Profile p = twoPoints(40);
  p.NewCharge = 41.0;
  p.NewFPS = 2560;
  p.addPoint();
  ASSERT_EQ(p.Points.size(), 3u);
  EXPECT_EQ(p.Points[1], (LoadPoint{41.0, 2560}));

  Profile q = twoPoints(40);
  // A charge below the first point has to be sorted to the front. The span grows to 39 to 42, so
  // the charge of 40 stays where it is.
  q.NewCharge = 39.0;
  q.NewFPS = 2450;
  q.addPoint();
  ASSERT_EQ(q.Points.size(), 3u);
  EXPECT_EQ(q.Points[0].Charge, 39.0);
  EXPECT_EQ(q.Points[2].Charge, 42.0);
  EXPECT_EQ(q.Charge, 40.0);

  // The first point of an empty table pulls the charge in use onto it.
  Profile r = rifle();
  r.Charge = 0;
  r.NewCharge = 43.04;
  r.NewFPS = 2700;
  r.addPoint();
  ASSERT_EQ(r.Points.size(), 1u);
  EXPECT_TRUE(r.PointsSet);
  // Compared with the stored point and not with 43.0, since the clamp copies that very value.
  EXPECT_EQ(r.Charge, r.Points[0].Charge);
  EXPECT_NEAR(r.Charge, 43.0, 1e-12);
}

TEST(AddPoint, FullTableRefusesNewChargesButStillReplaces) {
  Profile p = rifle();
  // Fills the table to its limit of 7 with 40 to 46 grains, in order, so Points[3] is the 43 grain
  // one.
  for (int i = 0; i < 7; i++) {
    p.NewCharge = 40 + i;
    p.NewFPS = 2500 + 50 * i;
    p.addPoint();
  }
  ASSERT_EQ(p.Points.size(), 7u);
  std::vector<LoadPoint> before = p.Points;
  // No stored charge is near 47.5, so this would be an eighth point and is dropped without a word.
  p.NewCharge = 47.5;
  p.addPoint();
  EXPECT_EQ(p.Points, before);
  // 43.04 rounds to 43.0 and matches Points[3]. It works on a full table because addPoint looks
  // for a match before it checks the size.
  p.NewCharge = 43.04;
  p.NewFPS = 1234;
  p.addPoint();
  EXPECT_EQ(p.Points[3].FPS, 1234);
  EXPECT_EQ(p.Points.size(), 7u);
}

TEST(ClampCharge, IntoTheSpan) {
  Profile p = twoPoints(42);
  p.Points.pop_back();  // the LOAD screen removes the 42.0 point
  // Taking a point out does not move the charge by itself; whoever removes one has to call this
  // afterwards.
  p.clampCharge();
  EXPECT_EQ(p.Charge, 40);

  Profile low = twoPoints(30);
  low.clampCharge();
  EXPECT_EQ(low.Charge, 40);

  // An empty table has no span to clamp to, so the charge stays as set.
  Profile empty = rifle();
  empty.Charge = 55.5;
  empty.clampCharge();
  EXPECT_EQ(empty.Charge, 55.5);
}

// ---- Tables read from a file ------------------------------------------------

TEST(TidyPoints, MalformedTablesComeOutSortedDistinctAndBounded) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::nan("");
  struct Case {
    const char* what;
    std::vector<LoadPoint> in;
    double charge;
    std::vector<LoadPoint> want;
    double wantCharge;
  };
  // Each row gives the points as read, the charge in use, then both after tidying. In the row with
  // 40, 40.08 and 40.04, the last is 0.04 from each of the others, so both go and the charge of 40
  // is clamped up to 40.04. With seven points kept, 43 and 42 are dropped as new charges, but
  // 50.01 still gets in because it replaces 50. Velocities are brought within 300 to 4500, while
  // those that are not positive or not finite remove their point.
  const Case cases[] = {
      {"same charge twice: the later wins", {{40, 2500}, {40, 2600}}, 40, {{40, 2600}}, 40},
      {"out of order",
       {{42, 2600}, {40, 2500}, {41, 2540}},
       41,
       {{40, 2500}, {41, 2540}, {42, 2600}},
       41},
      {"within 0.05 grain",
       {{40, 2500}, {40.04, 2510}, {42, 2600}},
       41,
       {{40.04, 2510}, {42, 2600}},
       41},
      {"0.06 apart stay apart", {{40.06, 2510}, {40, 2500}}, 40, {{40, 2500}, {40.06, 2510}}, 40},
      {"a later point close to two earlier ones replaces both",
       {{40, 2500}, {40.08, 2520}, {40.04, 2510}},
       40,
       {{40.04, 2510}},
       40.04},
      {"not positive or not finite",
       {{0, 2500},
        {-1, 2500},
        {40, 0},
        {41, -5},
        {nan, 2500},
        {42, nan},
        {inf, 2500},
        {43, inf},
        {44, 2700},
        {45, 2750}},
       44.5,
       {{44, 2700}, {45, 2750}},
       44.5},
      {"at most 7, in file order",
       {{50, 2501},
        {49, 2502},
        {48, 2503},
        {47, 2504},
        {46, 2505},
        {45, 2506},
        {44, 2507},
        {43, 2508},
        {42, 2509}},
       46,
       {{44, 2507}, {45, 2506}, {46, 2505}, {47, 2504}, {48, 2503}, {49, 2502}, {50, 2501}},
       46},
      {"a full table still takes a re-measured charge",
       {{50, 2501},
        {49, 2502},
        {48, 2503},
        {47, 2504},
        {46, 2505},
        {45, 2506},
        {44, 2507},
        {50.01, 2510}},
       46,
       {{44, 2507}, {45, 2506}, {46, 2505}, {47, 2504}, {48, 2503}, {49, 2502}, {50.01, 2510}},
       46},
      {"velocities the LOAD screen cannot enter are brought to its limits",
       {{40, 1e308}, {41, 10}, {42, 299.9}, {43, 4500.5}, {44, 300}, {45, 4500}},
       41,
       {{40, 4500}, {41, 300}, {42, 300}, {43, 4500}, {44, 300}, {45, 4500}},
       41},
      {"charge outside the span", {{40, 2500}, {42, 2600}}, 50, {{40, 2500}, {42, 2600}}, 42},
      {"nothing usable", {{0, 0}, {-3, 2500}}, 41, {}, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Profile p = rifle();
    p.Points = c.in;
    p.PointsSet = true;
    p.Charge = c.charge;
    p.tidyPoints();
    EXPECT_EQ(p.Points, c.want);
    EXPECT_EQ(p.Charge, c.wantCharge);
    // Tidying a tidy table changes nothing.
    Profile again = p;
    again.tidyPoints();
    EXPECT_EQ(again, p);
    // 30 and 60 try the clamp at either end, and 40.02 falls between neighbours that lie very
    // close together.
    for (double charge : {c.charge, 30.0, 40.02, 60.0}) {
      p.Charge = charge;
      LoadVelocity v = p.loadVelocity();
      EXPECT_TRUE(std::isfinite(v.FPS)) << charge;
      // With fewer than two points left OK is false and the velocity is 0, which still passes the
      // finite check.
      EXPECT_EQ(v.OK, c.want.size() >= 2);
    }
  }
}

TEST(LoadVelocity, EqualOrUnorderedChargesNeverDivideByZero) {
  Profile p = rifle();
  // Every charge is clamped to 40, and the pair has no slope, so the second point's 2600 is
  // returned without a division.
  p.Points = {{40, 2500}, {40, 2600}};
  for (double charge : {39.0, 40.0, 41.0}) {
    p.Charge = charge;
    LoadVelocity v = p.loadVelocity();
    EXPECT_TRUE(v.OK);
    EXPECT_EQ(v.FPS, 2600) << charge;
  }
  // With front 42 and back 40 the clamp turns 41 into 42. The second point does not reach that, so
  // the loop ends and the last velocity is returned.
  p.Points = {{42, 2600}, {40, 2500}};
  p.Charge = 41;
  EXPECT_TRUE(std::isfinite(p.loadVelocity().FPS));
  // The equal pair at 40 lies below 41 and is passed over; the next pair gives 2600 + 100 * 1 / 2
  // = 2650.
  p.Points = {{40, 2500}, {40, 2600}, {42, 2700}};
  p.Charge = 41;
  EXPECT_EQ(p.loadVelocity().FPS, 2650);
  p.VelSrc = VelSource::loadTable;
  EXPECT_EQ(p.muzzle().Source, "load 41.0 gr");
}

// A table of finite points, as a hand-edited file may hold it before the
// repair pass: the velocity between two points is finite and lies between
// theirs, however large they are.
TEST(LoadVelocity, FinitePointsGiveAFiniteVelocityBetweenTheirNeighbours) {
  // These make the plain formula overflow. Halfway from 2500 to 1e308 over 5 grains the product is
  // about 2.5e308, beyond a double, so loadVelocity turns to lerp. From -big to big the difference
  // alone is infinite, and at f = 0 infinity times 0 is not a number, which the same finite check
  // catches.
  const double big = std::numeric_limits<double>::max();
  const struct {
    LoadPoint a, b;
  } cases[] = {
      {{40, 2500}, {45, 1e308}}, {{40, 1e308}, {45, 2500}},        {{40, big}, {45, big / 3}},
      {{40, big}, {45, big}},    {{1e-300, 2500}, {1e300, 1e308}}, {{40, -big}, {45, big}},
  };
  for (const auto& c : cases) {
    for (double f : {0.0, 0.25, 0.5, 0.999, 1.0}) {
      Profile p = rifle();
      p.Points = {c.a, c.b};
      p.Charge = c.a.Charge + (c.b.Charge - c.a.Charge) * f;
      const LoadVelocity v = p.loadVelocity();
      SCOPED_TRACE(testing::Message() << c.a.FPS << " to " << c.b.FPS << " at " << f);
      ASSERT_TRUE(v.OK);
      EXPECT_TRUE(std::isfinite(v.FPS)) << v.FPS;
      // Being finite is not enough: the result also has to stay between its two neighbours, even
      // by the last bit.
      EXPECT_GE(v.FPS, std::min(c.a.FPS, c.b.FPS));
      EXPECT_LE(v.FPS, std::max(c.a.FPS, c.b.FPS));
    }
  }
  // The ordinary case keeps its exact figures.
  EXPECT_EQ(twoPoints(41).loadVelocity().FPS, 2550);
  EXPECT_EQ(twoPoints(41.5).loadVelocity().FPS, 2575);
}

// The barrel estimate stops at the slowest velocity a chronograph reads and
// says so; the stored figures are left as the user set them.
TEST(Muzzle, BarrelEstimateIsRaisedToTheFloorWithAWarning) {
  const std::string warn = "Barrel estimate below 300 fps - check FPS PER INCH and BARREL";
  const double huge = std::numeric_limits<double>::max();
  // In the first row the barrel is 16 in short at 80 fps each: 1070 - 1280 = -210, raised to 300.
  // In the second 1070 - 770 is exactly 300, which meets the floor and brings no warning. In the
  // last the length difference overflows to infinity, and infinity times 0 is not a number;
  // barrelRaised negates a >= test, so that counts as below the floor too.
  struct Case {
    const char* what;
    double refMV, refBarrel, perInch, barrel;
    double want;
    bool warned;
  } cases[] = {
      {".22 LR at 80 fps per inch with a 4 in barrel", 1070, 20, 80, 4, 300, true},
      {"exactly at the floor", 1070, 20, 77, 10, 300, false},
      {"just above it", 1070, 20, 76.9, 10, 300 + 0.1 * 10, false},
      {"an ordinary barrel", 2700, 24, 25, 20, 2600, false},
      {"figures whose estimate is not a number", 2700, -huge, 0, huge, 300, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Profile p = rifle();
    p.RefMV = c.refMV;
    p.RefBarrel = c.refBarrel;
    p.FpsPerIn = c.perInch;
    p.Barrel = c.barrel;
    // The raised velocity is only returned. The copy shows that none of the three calls writes it
    // back into the profile.
    const Profile stored = p;
    EXPECT_NEAR(p.barrelVelocity(), c.want, 1e-9);
    EXPECT_EQ(p.barrelRaised(), c.warned);
    const Muzzle m = p.muzzle();
    EXPECT_NEAR(m.FPS, c.want, 1e-9);
    EXPECT_EQ(m.Warning, c.warned ? warn : "");
    EXPECT_EQ(m.Source, base::strf("%.1f in barrel", c.barrel));
    EXPECT_EQ(p, stored);
  }

  // A chronograph or load-table velocity is what the user measured: no floor.
  Profile p = rifle();
  // 2700 - 20 * 200 = -1300, well below the floor, so a floor applied to the wrong source would
  // show.
  p.FpsPerIn = 200;
  p.Barrel = 4;
  ASSERT_TRUE(p.barrelRaised());
  p.VelSrc = VelSource::chronograph;
  p.ChronoMV = 250;
  EXPECT_EQ(p.muzzle().FPS, 250);
  EXPECT_EQ(p.muzzle().Warning, "");
  // A load table that cannot be used says so first; the estimate is still raised.
  p.VelSrc = VelSource::loadTable;
  // The profile has no points, so the load table falls back to the raised estimate.
  EXPECT_EQ(p.muzzle().FPS, 300);
  EXPECT_EQ(p.muzzle().Warning, "Load table needs 2 or more points - using the barrel estimate");
}

TEST(Muzzle, ATruedVelocitySaysWhereAndWhenUntilItIsChanged) {
  Profile p = fresh(presets[14], false);
  p.VelSrc = VelSource::chronograph;
  p.ChronoMV = 2585;
  p.TruedMV = 2585;
  p.TruedAt = "800 m 2026-12-16";
  EXPECT_TRUE(p.trued());
  EXPECT_EQ(p.muzzle().Source, "trued 800 m 2026-12-16");
  EXPECT_EQ(p.muzzle().FPS, 2585);
  // Stepped on the RIFLE screen: a chronograph velocity again.
  p.ChronoMV = 2590;
  EXPECT_FALSE(p.trued());
  EXPECT_EQ(p.muzzle().Source, "chronograph");
  // Another source says its own.
  p.ChronoMV = 2585;
  p.VelSrc = VelSource::barrel;
  EXPECT_EQ(p.muzzle().Source, "24.0 in barrel");
}

}  // namespace
}  // namespace vantrel::model
