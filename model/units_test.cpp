/*
 * Pins the display text, the unit switch and the direction word to exact results. The State tests
 * start from defaultState, which is metric, and either set the flag by hand through imperial() or
 * call setImperial, which converts the numbers too. Switched values can be compared exactly
 * because they are rounded to whole steps.
 */
#include <gtest/gtest.h>

#include "model/state.h"

namespace vantrel::model {
namespace {

State metric() { return defaultState(); }
// Sets the flag alone: the default numbers stay as they were and now count as yards, mph and so
// on. A test that converts from here first assigns the fields it checks.
State imperial() {
  State s = defaultState();
  s.Imperial = true;
  return s;
}

TEST(Units, NamesAndDistances) {
  EXPECT_STREQ(metric().distUnit(), "m");
  EXPECT_STREQ(imperial().distUnit(), "yd");
  EXPECT_STREQ(metric().windUnit(), "km/h");
  EXPECT_STREQ(imperial().windUnit(), "mph");
  EXPECT_EQ(imperial().distFt(100), 300);
  // Exact, as it repeats the method's own division; the next check pins the factor itself.
  EXPECT_EQ(metric().distFt(100), 100 / 0.3048);
  EXPECT_NEAR(metric().distFt(100), 328.08, 0.01);
}

TEST(Units, DisplayStrings) {
  struct Case {
    std::string got, want;
  };
  // Inputs are feet, fps and ft-lb in both systems: 2600 fps is 792.48 m/s and shows as 792.
  const Case cases[] = {
      {imperial().smallLen(-0.5), "6.0 in"},
      {metric().smallLen(-0.5), "15 cm"},
      {imperial().smallLen(0), "0.0 in"},
      {metric().smallLen(0), "0 cm"},
      {imperial().smallLen(-0.1), "1.2 in"},
      {imperial().velStr(2600), "2600 fps"},
      {metric().velStr(2600), "792 m/s"},
      {imperial().energyStr(1000), "1000 ft-lb"},
      {metric().energyStr(1000), "1356 J"},
      // The formats round exact ties to the even digit.
      {imperial().velStr(2.5), "2 fps"},
      {imperial().energyStr(0.5), "0 ft-lb"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(SetImperial, FirstRunThereAndBack) {
  State s = defaultState();
  s.setImperial(true);
  EXPECT_TRUE(s.Imperial);
  EXPECT_EQ(s.Range, 328);
  EXPECT_EQ(s.WindSpeed, 6);
  EXPECT_EQ(s.Temp, 59);
  // 100 m is 328.08 ft, or 6.56 fifties, which rounds to 7 of them.
  EXPECT_EQ(s.Alt, 350);
  EXPECT_EQ(s.Angle, 0);
  EXPECT_EQ(s.CardStep, 50);
  for (const Profile& p : s.Profiles) {
    EXPECT_EQ(p.Zero, 109);
    EXPECT_EQ(p.SightH, 20 * 0.1);
  }

  // Starts from the rounded numbers, not the first ones: 350 ft is 106.68 m, 2.13 fifties, so 100.
  s.setImperial(false);
  EXPECT_FALSE(s.Imperial);
  EXPECT_EQ(s.Range, 300);
  EXPECT_EQ(s.WindSpeed, 10);
  EXPECT_EQ(s.Temp, 15);
  EXPECT_EQ(s.Alt, 100);
  for (const Profile& p : s.Profiles) {
    EXPECT_EQ(p.Zero, 100);
    // 51 tenths kept as 51 * 0.1, a hair above 5.1, not 5.1 itself.
    EXPECT_EQ(p.SightH, 51 * 0.1);
    EXPECT_NE(p.SightH, 5.1);
  }
}

TEST(SetImperial, SameSystemChangesNothing) {
  State s = defaultState();
  // Values off the usual steps, so that a stray rounding would show as well as a conversion.
  s.Range = 301.7;
  s.Temp = 14.2;
  s.prof().SightH = 4.44;
  State before = s;
  s.setImperial(false);
  EXPECT_EQ(s, before);

  State t = imperial();
  t.Range = 99.5;
  State tBefore = t;
  t.setImperial(true);
  EXPECT_EQ(t, tBefore);
}

TEST(SetImperial, OtherFieldsStay) {
  State s = defaultState();
  s.Angle = 12.5;
  s.CardPage = 3;
  s.CardStep = 25;
  s.prof().Barrel = 20.5;
  s.prof().Charge = 41.3;
  s.setImperial(true);
  EXPECT_EQ(s.Angle, 12.5);
  EXPECT_EQ(s.CardPage, 3);
  EXPECT_EQ(s.CardStep, 25);
  EXPECT_EQ(s.prof().Barrel, 20.5);
  EXPECT_EQ(s.prof().Charge, 41.3);
}

TEST(SetImperial, RoundsHalvesAwayFromZero) {
  State s = imperial();
  s.Temp = -40;    // -40 degF is -40 degC
  s.Range = 2500;  // 2286 m exactly
  s.Alt = 15000;   // 4572 m -> 91.44 fifties -> 4550
  s.WindSpeed = 0;
  s.setImperial(false);
  EXPECT_EQ(s.Temp, -40);
  EXPECT_EQ(s.Range, 2286);
  EXPECT_EQ(s.Alt, 4550);
  EXPECT_EQ(s.WindSpeed, 0);

  State m = metric();
  m.Temp = -17.5;  // 0.5 degF: a tie, away from zero
  m.setImperial(true);
  // Rounding ties to even, as the display strings do, would give 0 here.
  EXPECT_EQ(m.Temp, 1);
}

TEST(DirWord, BySign) {
  EXPECT_STREQ(dirWord(0.1, "UP", "DOWN"), "UP");
  EXPECT_STREQ(dirWord(-0.1, "UP", "DOWN"), "DOWN");
  EXPECT_STREQ(dirWord(0, "UP", "DOWN"), "");
  // -0.0 does not compare below zero, so it gets no word either.
  EXPECT_STREQ(dirWord(-0.0, "UP", "DOWN"), "");
}

}  // namespace
}  // namespace vantrel::model
