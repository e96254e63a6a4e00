/*
 * Pins the card's headings, ranges, cell texts and header lines to exact strings and figures. The
 * tests start from defaultState, which is metric, and change only the fields they need. The cell
 * tests feed hand-made solver points, so their numbers can be checked on paper, while the page
 * tests run the real solver and compare cardPage with the same steps done one by one.
 */
#include "model/card.h"

#include <gtest/gtest.h>

namespace vantrel::model {
namespace {

TEST(CardColumns, HeadersFollowUnitsAndTurret) {
  State s = defaultState();
  auto cols = cardColumns(s);
  const char* head1[] = {"RANGE", "ELEV",  "CLICKS", "WIND",   "CLICKS",
                         "DROP",  "DRIFT", "VEL",    "ENERGY", "TIME"};
  const char* metric[] = {"m", "MIL", "", "MIL", "", "cm", "cm", "m/s", "J", "s"};
  for (size_t i = 0; i < cols.size(); i++) {
    EXPECT_STREQ(cols[i].Head1, head1[i]);
    EXPECT_EQ(cols[i].Head2, metric[i]) << i;
  }

  // setImperial is used here as the user's switch would be; the headings themselves depend only on
  // the flag and the turret row.
  s.setImperial(true);
  s.prof().Turret = 2;  // 1/4 MOA
  cols = cardColumns(s);
  const char* imperial[] = {"yd", "MOA", "", "MOA", "", "in", "in", "fps", "ft-lb", "s"};
  for (size_t i = 0; i < cols.size(); i++) EXPECT_EQ(cols[i].Head2, imperial[i]) << i;
}

TEST(CardRanges, PagesStartOneStepOut) {
  State s = defaultState();
  // 25 * (0 + 1) = 25 is the first range and 20 more steps make 525; page 1 goes on at 550 with no
  // gap or overlap.
  s.CardStep = 25;
  std::vector<double> r = cardRanges(s, 21);
  ASSERT_EQ(r.size(), 21u);
  EXPECT_EQ(r.front(), 25);
  EXPECT_EQ(r.back(), 525);
  s.CardPage = 1;
  r = cardRanges(s, 21);
  EXPECT_EQ(r.front(), 550);
  EXPECT_EQ(r.back(), 1050);

  s.CardStep = 10;
  s.CardPage = 0;
  r = cardRanges(s, 21);
  for (int j = 0; j < 21; j++) EXPECT_EQ(r[j], 10 * (j + 1));

  s.CardStep = 100;
  s.CardPage = 2;
  // 100 * (2 * 21 + 1) = 4300, while 25 rows give 100 * (2 * 25 + 1) = 5100: the same page number
  // starts farther out on a longer card.
  EXPECT_EQ(cardRanges(s, 21).front(), 4300);
  EXPECT_EQ(cardRanges(s, 25).front(), 5100);
  EXPECT_TRUE(cardRanges(s, 0).empty());
}

// Y and Z are in feet at a distance of 300 ft. The other figures stay fixed, so a test varies only
// the offsets.
solver::Point reached(double y, double z) {
  return {.RangeFt = 300, .OK = true, .Y = y, .Z = z, .Vel = 2000, .TOF = 0.455, .Mach = 1.8};
}

TEST(CardCells, DropAndDriftRoundAwayFromZeroWithoutMinusZero) {
  State s = defaultState();
  // Setting the flag directly changes only the units shown. setImperial would also convert the
  // state's own figures, as the ConditionsLine tests show.
  s.Imperial = true;
  struct Case {
    double in;
    const char* want;
  };
  // 2.5 and -2.5 tell rounding away from zero from printf's ties to even, which would give 2 and
  // -2. The -0.3 case would show "-0" if the sign were kept.
  for (Case c : {Case{-0.3, "0"}, Case{-0.5, "-1"}, Case{0.5, "1"}, Case{2.5, "3"},
                 Case{-2.5, "-3"}, Case{0.49, "0"}, Case{0, "0"}, Case{-12.7, "-13"}}) {
    auto cells = cardCells(s, 100, reached(c.in / 12, c.in / 12));
    EXPECT_EQ(cells[5], c.want) << c.in;
    EXPECT_EQ(cells[6], c.want) << c.in;
  }
  s.Imperial = false;
  // Half a centimetre either way, given in feet, checks the same rule through the metric factor.
  EXPECT_EQ(cardCells(s, 100, reached(-0.5 / 30.48, 0.5 / 30.48))[5], "-1");
  EXPECT_EQ(cardCells(s, 100, reached(-0.5 / 30.48, 0.5 / 30.48))[6], "1");
}

TEST(CardCells, AllColumns) {
  State s = defaultState();
  s.Imperial = true;
  // 1 ft low and 0.5 ft left at 300 ft: dial up and right.
  solver::Point pt = reached(-1, -0.5);
  auto c = cardCells(s, 100, pt);
  EXPECT_EQ(c[0], "100");
  EXPECT_EQ(c[1], "U 3.3");  // 3.333 mil on 0.1 MIL
  EXPECT_EQ(c[2], "33");
  EXPECT_EQ(c[3], "R 1.7");
  EXPECT_EQ(c[4], "17");
  EXPECT_EQ(c[5], "-12");
  EXPECT_EQ(c[6], "-6");
  EXPECT_EQ(c[7], "2000");
  EXPECT_EQ(c[8], "1554");  // 2000 * 175 * 2000 / 450436.7
  EXPECT_EQ(c[9], "0.46");

  s.Imperial = false;
  // 1 ft at 300 ft is about 11.46 MOA, or 91.7 clicks of 1/8, so 92. The angle shown is the true
  // one, not the 11.50 that 92 clicks would dial.
  s.prof().Turret = 3;  // 1/8 MOA
  pt.Y = 1;
  pt.Z = 0;
  c = cardCells(s, 91.44, pt);
  EXPECT_EQ(c[0], "91");
  EXPECT_EQ(c[1], "D 11.46");
  EXPECT_EQ(c[2], "92");
  EXPECT_EQ(c[3], "0.00");  // no wind: no side word
  EXPECT_EQ(c[4], "0");
  EXPECT_EQ(c[5], "30");
  // 2000 * 0.3048 = 609.6 m/s, and the 1554 ft-lb above become 2107 J.
  EXPECT_EQ(c[7], "610");
  EXPECT_EQ(c[8], "2107");
}

TEST(CardCells, UnreachedRangeShowsOnlyRangeAndDashes) {
  State s = defaultState();
  solver::Point pt{.RangeFt = 30000, .OK = false, .Y = 0, .Z = 0, .Vel = 0, .TOF = 0, .Mach = 0};
  auto c = cardCells(s, 9150, pt);
  EXPECT_EQ(c[0], "9150");
  EXPECT_EQ(c[1], "--");
  for (size_t i = 2; i < c.size(); i++) EXPECT_EQ(c[i], "") << i;
}

TEST(CardPage, OneSolveForThePage) {
  State s = defaultState();
  s.CardStep = 100;
  std::vector<CardLine> lines = cardPage(s, 21);
  ASSERT_EQ(lines.size(), 21u);
  std::vector<double> ranges = cardRanges(s, 21);
  std::vector<double> feet;
  // The feet are worked out here without distFt, so a wrong conversion in cardPage would show up
  // as different points.
  for (double r : ranges) feet.push_back(r / 0.3048);
  std::vector<solver::Point> pts = solver::Solve(s.shot(), feet);
  // Both flags must end up true, or the Slow check in the loop would have covered only one of its
  // outcomes.
  bool sawSlow = false, sawFast = false;
  for (size_t k = 0; k < lines.size(); k++) {
    EXPECT_EQ(lines[k].Range, ranges[k]);
    EXPECT_EQ(lines[k].Pt, pts[k]) << k;
    EXPECT_EQ(lines[k].Cells, cardCells(s, ranges[k], pts[k])) << k;
    EXPECT_EQ(lines[k].Slow, pts[k].OK && pts[k].Mach < 1.2) << k;
    sawSlow = sawSlow || lines[k].Slow;
    sawFast = sawFast || (pts[k].OK && !lines[k].Slow);
  }
  // 100 m to 2100 m with a .308: supersonic near, subsonic far.
  EXPECT_TRUE(sawSlow);
  EXPECT_TRUE(sawFast);
  EXPECT_EQ(lines[0].Cells[0], "100");
  EXPECT_EQ(lines[2].Cells[0], "300");
}

TEST(CardPage, FarPagesAreNotReached) {
  State s = defaultState();
  s.CardStep = 100;
  // 100 * (40 * 21 + 1) = 84100 m for the first line. An unreached page still has all its lines.
  s.CardPage = 40;  // 84 km and beyond
  std::vector<CardLine> lines = cardPage(s, 21);
  ASSERT_EQ(lines.size(), 21u);
  for (const CardLine& l : lines) {
    EXPECT_FALSE(l.Pt.OK);
    EXPECT_FALSE(l.Slow);
    EXPECT_EQ(l.Cells[1], "--");
  }
  EXPECT_TRUE(cardPage(s, 0).empty());
}

TEST(ConditionsLine, BothUnitSystems) {
  State s = defaultState();
  EXPECT_EQ(conditionsLine(s),
            "Wind 10 km/h from 3 o'clock  \u00b7  angle 0\u00b0  \u00b7  15 \u00b0C  \u00b7  100 m "
            "altitude");
  s.setImperial(true);
  s.WindClock = 10;
  s.Angle = -12.5;  // ties to even
  EXPECT_EQ(conditionsLine(s),
            "Wind 6 mph from 10 o'clock  \u00b7  angle -12\u00b0  \u00b7  59 \u00b0F  \u00b7  350 "
            "ft altitude");
}

TEST(ConditionsLine, StationPressureStandsForTheAltitudeAndHumidityJoins) {
  State s = defaultState();
  // The pressure is held in inches of mercury even when the state is metric: 29.92 shows as 1013
  // hPa.
  s.Pressure = 29.92;
  s.Humidity = 60;
  EXPECT_EQ(
      conditionsLine(s),
      "Wind 10 km/h from 3 o'clock  \u00b7  angle 0\u00b0  \u00b7  15 \u00b0C  \u00b7  1013 hPa "
      "station pressure  \u00b7  60% humidity");
  s.setImperial(true);
  // Zero means no measured pressure, so the altitude comes back while the humidity stays.
  s.Pressure = 0;
  EXPECT_EQ(conditionsLine(s),
            "Wind 6 mph from 3 o'clock  \u00b7  angle 0\u00b0  \u00b7  59 \u00b0F  \u00b7  350 ft "
            "altitude  \u00b7  60% humidity");
}

TEST(FieldLine, SaysWhatTheSolutionHoldsBeyondTheStandardModel) {
  State s = defaultState();
  EXPECT_EQ(fieldLine(s), "");
  Profile& p = s.prof();
  p.TwistIn = 10;
  p.BulletLenIn = 1.24;
  p.BulletDiaIn = 0.308;
  s.Alt = 0;
  s.Pressure = 29.92;
  EXPECT_EQ(fieldLine(s), "Windage includes spin drift (1:10 in R twist, Sg 2.40)");
  // 1 fps per °F is 0.3048 * 1.8 = 0.55 m/s per °C, and 59 °F is 15 °C.
  p.PowderSens = 1;
  p.PowderRefF = 59;
  EXPECT_EQ(fieldLine(s),
            "Windage includes spin drift (1:10 in R twist, Sg 2.40)  \u00b7  powder 0.55 m/s per "
            "\u00b0C from 15 \u00b0C");
  // Without a twist the spin part goes, and the powder part must then open the line without a
  // separator.
  p.TwistIn = 0;
  s.setImperial(true);
  EXPECT_EQ(fieldLine(s), "powder 1.0 fps per \u00b0F from 59 \u00b0F");
}

TEST(SummaryLine, ShowsTheVelocityTheSolutionUses) {
  State s = defaultState();
  EXPECT_EQ(
      summaryLine(s),
      "175 gr  \u00b7  G7 0.243  \u00b7  792 m/s (24.0 in barrel)  \u00b7  zero 100 m  \u00b7  "
      "0.1 MIL clicks");
  // 15 C is 59 F: 2 fps per degree below a reference of 109 F takes 100 fps off.
  s.prof().PowderSens = 2;
  // 50 degrees at 2 fps take about 2600 fps down to 2500, or 762 m/s. The source text does not
  // change, as the powder shift is applied on top of it.
  s.prof().PowderRefF = 109;
  EXPECT_EQ(
      summaryLine(s),
      "175 gr  \u00b7  G7 0.243  \u00b7  762 m/s (24.0 in barrel)  \u00b7  zero 100 m  \u00b7  "
      "0.1 MIL clicks");
}

}  // namespace
}  // namespace vantrel::model
