/*
 * Checks the chart's numbers without drawing: axis steps and tick labels against tables of worked
 * cases, and chart samples against the solver. The chart tests share a fixture that gives each of
 * them a fresh default state, which they alter before calling chartFor. Its helper then solves one
 * range on its own, so a chart built from a whole list of ranges is compared with separate
 * solutions.
 */
#include "tools/card/chart.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/card.h"

namespace vantrel::tools {
namespace {

TEST(NiceAxis, CoversTheSpanInRoundSteps) {
  struct tc {
    double lo, hi;
    int most;
    Axis want;
  };
  // For 0 to 1050 in at most 10 steps, the raw step of 105 gives a unit of 100. Steps of 100 would
  // need 11, so 200 is taken and the axis ends at 1200.
  const tc cases[] = {
      {0, 1050, 10, {0, 1200, 200}}, {-1631, 1, 8, {-1750, 250, 250}},  {-3.2, 7.9, 5, {-5, 10, 5}},
      {0, 2500, 10, {0, 2500, 250}}, {-0.04, 0.3, 4, {-0.1, 0.3, 0.1}}, {0, 0, 5, {0, 1, 0.2}},
      {0, 0.9, 4, {0, 1, 0.25}},
  };
  for (const tc& c : cases) {
    Axis a = niceAxis(c.lo, c.hi, c.most);
    EXPECT_NEAR(a.Lo, c.want.Lo, 1e-9) << c.lo << " " << c.hi;
    EXPECT_NEAR(a.Hi, c.want.Hi, 1e-9) << c.lo << " " << c.hi;
    EXPECT_NEAR(a.Step, c.want.Step, 1e-12) << c.lo << " " << c.hi;
    EXPECT_LE((a.Hi - a.Lo) / a.Step, c.most + 1e-9);
  }
}

TEST(NiceAxis, TickLabelsHaveTheDecimalsTheStepNeeds) {
  struct tc {
    double v, step;
    const char* want;
  };
  // The tiny values stand for rounding left by adding up steps: below half a step they count as
  // zero, so -1e-17 prints without a minus sign.
  const tc cases[] = {
      {-1750, 250, "-1750"}, {2500, 500, "2500"},  {0.25, 0.25, "0.25"}, {0.5, 0.25, "0.50"},
      {0.3, 0.1, "0.3"},     {-1e-17, 0.1, "0.0"}, {1e-13, 200, "0"},    {0.075, 0.025, "0.075"},
  };
  for (const tc& c : cases) EXPECT_EQ(tickLabel(c.v, c.step), c.want) << c.v << " " << c.step;
}

struct ChartContent : testing::Test {
  model::State s = model::defaultState();
  double len() const { return s.Imperial ? 12 : 30.48; }
  solver::Point at(double range) const {
    std::vector<double> ft = {s.distFt(range)};
    return solver::Solve(s.shot(), ft)[0];
  }
};

TEST_F(ChartContent, SamplesAreTheSolversFromTheMuzzle) {
  for (bool imperial : {false, true}) {
    s.setImperial(imperial);
    Chart c = chartFor(s, 0);
    // Must stop the test on failure, since front() and back() below need samples.
    ASSERT_GT(c.Samples.size(), 100u);
    EXPECT_EQ(c.Zero, s.prof().Zero);
    EXPECT_EQ(c.Samples.front().Range, 0);
    // The bore starts a sight height below the line of sight.
    double sightFt = (imperial ? s.prof().SightH : s.prof().SightH / 2.54) / 12;
    EXPECT_NEAR(c.Samples.front().Drop, -sightFt * len(), 1e-9);
    EXPECT_DOUBLE_EQ(c.Samples.back().Range, c.End);
    for (size_t i : {c.Samples.size() / 3, c.Samples.size() - 1}) {
      const ChartSample& p = c.Samples[i];
      solver::Point q = at(p.Range);
      EXPECT_NEAR(p.Drop, q.Y * len(), 1e-6) << p.Range;
      EXPECT_NEAR(p.Drift, q.Z * len(), 1e-6) << p.Range;
      EXPECT_NEAR(p.Mach, q.Mach, 1e-9) << p.Range;
    }
    for (size_t i = 1; i < c.Samples.size(); i++)
      ASSERT_GT(c.Samples[i].Range, c.Samples[i - 1].Range);
  }
}

TEST_F(ChartContent, EndsWhereTheBulletFallsBelowMachOne) {
  Chart c = chartFor(s, 0);
  // Below the 2,500 cap, so the Mach number must have set the end.
  ASSERT_LT(c.End, 2500);
  EXPECT_LT(at(c.End).Mach, 1.0);
  // The end is found on a 10 m grid: one grid step closer is still faster.
  EXPECT_GE(at(c.End - 10).Mach, 1.0);

  // A card that goes farther takes the chart with it.
  Chart far = chartFor(s, c.End + 400);
  // The end is held to the last sampled range the bullet reached, hence up to a grid step short of
  // the card's.
  EXPECT_NEAR(far.End, c.End + 400, 10);
  EXPECT_LE(far.End, c.End + 400);
}

TEST_F(ChartContent, StopsAt2500UnitsForABulletStillFast) {
  model::Profile& p = s.prof();
  p.ChronoMV = 4200;
  p.VelSrc = model::VelSource::chronograph;
  p.BC = 0.6;
  // Without this the cap would not be what ends the chart.
  ASSERT_GT(at(2500).Mach, 1.0);
  EXPECT_EQ(chartFor(s, 0).End, 2500);
  EXPECT_EQ(chartFor(s, 1000).End, 2500);
  EXPECT_EQ(chartFor(s, 3000).End, 3000);
}

TEST_F(ChartContent, TransonicPointIsWhereTheCardTurnsRed) {
  s.CardStep = 10;
  for (bool imperial : {false, true}) {
    s.setImperial(imperial);
    Chart c = chartFor(s, 0);
    ASSERT_GT(c.Transonic, 0);
    EXPECT_GE(at(c.Transonic - 1).Mach, 1.2);
    EXPECT_LT(at(c.Transonic + 1).Mach, 1.2);
    // Transonic is interpolated between samples, so lines within one unit of it may fall on either
    // side and are skipped.
    for (const model::CardLine& l : model::cardPage(s, 150))
      if (l.Pt.OK && std::fabs(l.Range - c.Transonic) > 1) {
        EXPECT_EQ(l.Slow, l.Range > c.Transonic) << l.Range;
      }
  }
}

TEST_F(ChartContent, BulletsThatFlyLittleOrNotAtAll) {
  // Slower than sound from the muzzle: the chart still shows its flight.
  s.prof().ChronoMV = 1000;
  s.prof().VelSrc = model::VelSource::chronograph;
  Chart slow = chartFor(s, 0);
  EXPECT_GT(slow.End, 100);
  EXPECT_FALSE(slow.Samples.empty());
  // The first sample is already below Mach 1.2 and has none before it to interpolate from, so its
  // own range, 0, is used.
  EXPECT_EQ(slow.Transonic, 0);

  s.prof().BC = 0;
  Chart none = chartFor(s, 0);
  EXPECT_TRUE(none.Samples.empty());
  // With no range reached, End falls back to at least 100, which leaves an axis something to span.
  EXPECT_GT(none.End, 0);
  EXPECT_LT(none.Transonic, 0);
}

}  // namespace
}  // namespace vantrel::tools
