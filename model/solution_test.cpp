#include <gtest/gtest.h>

#include "model/state.h"

namespace vantrel::model {
namespace {

TEST(Shot, ImperialConversions) {
  State s = defaultState();
  s.Imperial = true;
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
  s.Sel = 5;
  s.prof().Barrel = 20;  // 2710 - 4 * 22
  EXPECT_EQ(s.shot().MV, 2622);
  EXPECT_EQ(s.shot().BC, 0.326);
  // A load table with one point falls back to the barrel estimate.
  s.prof().VelSrc = 2;
  s.prof().Points = {{40, 3000}};
  EXPECT_EQ(s.shot().MV, 2622);
  s.prof().VelSrc = 1;
  s.prof().ChronoMV = 2690;
  EXPECT_EQ(s.shot().MV, 2690);
}

TEST(Turrets, Table) {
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
