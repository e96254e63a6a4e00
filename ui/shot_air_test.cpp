// SHOT's air page through its named regions: the AIR DENSITY block opens and
// closes it with the results in view, the pressure from the altitude or a
// barometer, the steppers' limits and off, and the density they give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using testkit::AppFixture;
using testkit::PanelRect;

// The region of that name in the last frame, or null.
const hit* region(const AppFixture& f, std::string_view name) {
  const auto it = std::ranges::find(f.regions(), name, &hit::name);
  return it == f.regions().end() ? nullptr : &*it;
}

State airPage(bool imperial) {
  State s = defaultState();
  s.setImperial(imperial);
  s.ShotPage = 1;
  return s;
}

TEST(ShotAir, TheAirDensityBlockOpensThePageWithTheResultsInView) {
  AppFixture f;
  // The block (1190, 672, 380 x 140) with 14 more at the left, 12 above and
  // 4 below.
  const hit* air = region(f, "SHOT:AIR");
  ASSERT_NE(air, nullptr);
  EXPECT_EQ((PanelRect{air->x0, air->y0, air->x1, air->y1}), (PanelRect{1176, 660, 1570, 816}));
  EXPECT_TRUE(f.drew("SET \u203a"));

  f.tap("SHOT:AIR");
  EXPECT_EQ(f.state().ShotPage, 1);
  for (const char* name : {"SHOT:PRESSURE-FROM:ALTITUDE", "SHOT:PRESSURE-FROM:BAROMETER",
                           "SHOT:STATION-PRESSURE:+1", "SHOT:STATION-PRESSURE:-10",
                           "SHOT:HUMIDITY:+10", "SHOT:HUMIDITY:-1", "SHOT:BACK", "SHOT:AIR"})
    EXPECT_NE(region(f, name), nullptr) << name;
  for (const char* name :
       {"SHOT:RANGE:+5", "SHOT:WIND-SPEED:+1", "SHOT:WIND-FROM:3", "SHOT:ALTITUDE:+50"})
    EXPECT_EQ(region(f, name), nullptr) << name;
  for (const char* text : {"ELEVATION", "WINDAGE", "VELOCITY AT TARGET", "AIR DENSITY",
                           "BACK TO RANGE AND WIND", "DONE"})
    EXPECT_TRUE(f.drew(text)) << text;

  f.tap("SHOT:AIR");
  EXPECT_EQ(f.state().ShotPage, 0) << "the block closes it too";
  EXPECT_NE(region(f, "SHOT:RANGE:+5"), nullptr);
  f.tap("SHOT:AIR");
  f.tap("SHOT:BACK");
  EXPECT_EQ(f.state().ShotPage, 0);
}

// The standard pressure at 100 m (328.08 ft): 29.9213 x (1 - 6.87559e-6 x
// 328.08)^5.25588 = 29.5702 inHg, 1001.4 hPa; at 1000 ft 28.8557 inHg.
TEST(ShotAir, TheBarometerStartsAtTheAltitudesPressure) {
  AppFixture metric(airPage(false));
  EXPECT_TRUE(metric.drew("off: 1001 hPa from the altitude"));
  metric.tap("SHOT:PRESSURE-FROM:BAROMETER");
  EXPECT_NEAR(metric.state().Pressure * 33.8639, 1001, 1e-9);
  EXPECT_TRUE(metric.drew("1001 hPa"));
  metric.tap("SHOT:PRESSURE-FROM:BAROMETER");
  EXPECT_NEAR(metric.state().Pressure * 33.8639, 1001, 1e-9) << "a second tap keeps the reading";
  metric.tap("SHOT:STATION-PRESSURE:+10");
  EXPECT_NEAR(metric.state().Pressure * 33.8639, 1011, 1e-9);
  metric.tap("SHOT:PRESSURE-FROM:ALTITUDE");
  EXPECT_EQ(metric.state().Pressure, 0);

  State s = airPage(true);
  s.Alt = 1000;
  AppFixture imperial(s);
  imperial.tap("SHOT:STATION-PRESSURE:+0.01");
  EXPECT_NEAR(imperial.state().Pressure, 28.86, 1e-9) << "a step from off starts it too";
  EXPECT_TRUE(imperial.drew("28.86 inHg"));
}

TEST(ShotAir, PressureAndHumidityKeepTheirLimitsAndOff) {
  State s = airPage(false);
  s.Pressure = 515 / 33.8639;
  s.Humidity = 95;
  AppFixture f(s);
  f.tap("SHOT:STATION-PRESSURE:-10");
  EXPECT_NEAR(f.state().Pressure, 15, 1e-12) << "505 hPa stops at 15 inHg, 508 hPa";
  f.tap("SHOT:STATION-PRESSURE:-1");
  EXPECT_EQ(f.state().Pressure, 0) << "below it is off";
  EXPECT_TRUE(f.drew("off"));
  f.tap("SHOT:STATION-PRESSURE:-1");
  EXPECT_EQ(f.state().Pressure, 0);
  f.edit([](State& st) { st.Pressure = 31.9; });
  f.tap("SHOT:STATION-PRESSURE:+10");
  EXPECT_NEAR(f.state().Pressure, 32, 1e-12) << "the top, 1083.6 hPa";

  f.tap("SHOT:HUMIDITY:+10");
  EXPECT_EQ(f.state().Humidity, 100);
  EXPECT_TRUE(f.drew("100%"));
  for (int i = 0; i < 11; ++i) f.tap("SHOT:HUMIDITY:-10");
  EXPECT_EQ(f.state().Humidity, 0);
  EXPECT_EQ(std::ranges::count(f.texts, std::string("off"), &TextInk::text), 1) << "humidity";
}

// At 15 degC and 100 m dry air is 29.5702 / 29.9213 = 98.8% of standard;
// saturated, Buck's 17.05 hPa of vapour (0.5035 inHg) takes 0.378 x 0.5035
// inHg off the pressure: 98.2%.
TEST(ShotAir, HumidityLowersTheDensityShownAbove) {
  AppFixture f(airPage(false));
  EXPECT_TRUE(f.drew("99%"));
  f.edit([](State& st) { st.Humidity = 100; });
  EXPECT_TRUE(f.drew("98%"));
  EXPECT_FALSE(f.drew("99%"));
}

TEST(ShotAir, TheResultNotesSayWhenSpinDriftAndPowderTemperatureCount) {
  State s = defaultState();
  AppFixture f(s);
  for (const TextInk& t : f.texts) {
    EXPECT_EQ(t.text.find("spin"), std::string::npos) << t.text;
    EXPECT_EQ(t.text.find("powder"), std::string::npos) << t.text;
  }
  f.edit([](State& st) {
    Profile& p = st.prof();
    p.TwistIn = 10;
    p.BulletLenIn = 1.24;
    p.BulletDiaIn = 0.308;
    p.PowderSens = 1;
    p.PowderRefF = 59;
  });
  int header = 0, windage = 0, elevation = 0;
  for (const TextInk& t : f.texts) {
    if (t.text.ends_with("  \u00b7  spin drift  \u00b7  powder temp."))
      ++header;
    else if (t.text.ends_with("  \u00b7  with spin"))
      ++windage;
    else if (t.text.ends_with("  \u00b7  powder temp."))
      ++elevation;
  }
  EXPECT_EQ(header, 1);
  EXPECT_EQ(windage, 1);
  EXPECT_EQ(elevation, 1);
}

}  // namespace
}  // namespace vantrel::ui
