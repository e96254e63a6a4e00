// SHOT's wind page and its target and Coriolis page through their named
// regions: WIND SPEED's caption opens them with the results in view, zones
// are added, stepped and stepped off, the hours turn round the dial, and
// SHOT shows the lead and the bracket the model gives for the state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/format.h"
#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using testkit::AppFixture;

// A text the last frame drew that starts with the prefix.
bool drewStarting(const AppFixture& f, std::string_view prefix) {
  return std::ranges::any_of(f.texts, [&](const TextInk& t) { return t.text.starts_with(prefix); });
}

const hit* region(const AppFixture& f, std::string_view name) {
  const auto it = std::ranges::find(f.regions(), name, &hit::name);
  return it == f.regions().end() ? nullptr : &*it;
}

TEST(ShotWind, WindSpeedsCaptionOpensThePageAndSaysWhatIsSet) {
  for (const auto& [w, h] : knownPanels) {
    SCOPED_TRACE(base::strf("%dx%d", w, h));
    AppFixture f(defaultState(), w, h);
    EXPECT_TRUE(f.drew("zones, bracket, target, Coriolis \u203a"));
    f.tap("SHOT:WIND");
    EXPECT_EQ(f.state().ShotPage, 2);
    for (const char* text : {"ELEVATION", "WINDAGE", "ZONE 1 FROM", "WIND SPREAD"})
      EXPECT_TRUE(f.drew(text)) << text;
    for (const char* name :
         {"SHOT:ZONE-1:ADD", "SHOT:WIND-SPREAD:+1", "SHOT:BACK", "SHOT:TARGET-AND-CORIOLIS"})
      EXPECT_NE(region(f, name), nullptr) << name;
    EXPECT_EQ(region(f, "SHOT:ZONE-2:ADD"), nullptr) << "one zone at a time";
    EXPECT_EQ(region(f, "SHOT:RANGE:+5"), nullptr);

    // The first zone starts 100 m out with the main wind (10 km/h is 6 mph).
    f.tap("SHOT:ZONE-1:ADD");
    ASSERT_EQ(f.state().Zones.size(), 1u);
    EXPECT_NEAR(f.state().Zones[0].FromFt, 100 / 0.3048, 1e-9);
    EXPECT_EQ(f.state().Zones[0].SpeedMph, 6);
    EXPECT_EQ(f.state().Zones[0].Clock, 3);
    f.tap("SHOT:ZONE-1-FROM:+100");
    f.tap("SHOT:ZONE-1-CLOCK:PREV");
    f.tap("SHOT:ZONE-1-CLOCK:PREV");
    f.tap("SHOT:ZONE-2:ADD");
    ASSERT_EQ(f.state().Zones.size(), 2u);
    EXPECT_NEAR(f.state().Zones[1].FromFt, 300 / 0.3048, 1e-9);
    EXPECT_EQ(f.state().Zones[0].Clock, 1);
    f.tap("SHOT:WIND-SPREAD:+5");
    f.tap("SHOT:BACK");
    EXPECT_EQ(f.state().ShotPage, 0);
    EXPECT_TRUE(f.drew("2 zones  \u00b7  \u00b15 km/h \u203a"));

    // Stepped below its first step, zone 1 is off and zone 2 takes its place.
    f.tap("SHOT:WIND");
    for (int i = 0; i < 3; ++i) f.tap("SHOT:ZONE-1-FROM:-100");
    ASSERT_EQ(f.state().Zones.size(), 1u);
    EXPECT_NEAR(f.state().Zones[0].FromFt, 300 / 0.3048, 1e-9);
  }
}

TEST(ShotWind, HoursGoRoundTheDial) {
  State s = defaultState();
  s.ShotPage = 2;
  s.Zones = {{600, 10, 12}};
  AppFixture f(s);
  f.tap("SHOT:ZONE-1-CLOCK:NEXT");
  EXPECT_EQ(f.state().Zones[0].Clock, 1);
  f.tap("SHOT:ZONE-1-CLOCK:PREV");
  f.tap("SHOT:ZONE-1-CLOCK:PREV");
  EXPECT_EQ(f.state().Zones[0].Clock, 11);
  EXPECT_TRUE(f.drew("from 11 o'clock"));
}

TEST(ShotTarget, TargetCoriolisLatitudeAndBearing) {
  State s = defaultState();
  s.ShotPage = 2;
  AppFixture f(s);
  f.tap("SHOT:TARGET-AND-CORIOLIS");
  EXPECT_EQ(f.state().ShotPage, 3);
  EXPECT_EQ(region(f, "SHOT:TARGET-CLOCK:NEXT"), nullptr) << "no direction without a speed";
  EXPECT_TRUE(f.drew("No target speed: no lead"));
  f.tap("SHOT:TARGET-SPEED:+5");
  EXPECT_NEAR(f.state().TargetMph, 5 / 1.609344, 1e-12);
  EXPECT_EQ(f.state().TargetClock, 3) << "a target starts moving to the right";
  f.tap("SHOT:TARGET-CLOCK:NEXT");
  EXPECT_EQ(f.state().TargetClock, 4);
  f.tap("SHOT:CORIOLIS:ON");
  EXPECT_TRUE(f.state().Coriolis);
  f.tap("SHOT:LATITUDE:+10");
  f.tap("SHOT:LATITUDE:+1");
  EXPECT_EQ(f.state().LatitudeDeg, 11);
  EXPECT_TRUE(f.drew("11\u00b0 N"));
  for (int i = 0; i < 11; ++i) f.tap("SHOT:LATITUDE:-10");
  EXPECT_EQ(f.state().LatitudeDeg, -90);
  f.tap("SHOT:BEARING:-1");
  EXPECT_EQ(f.state().AzimuthDeg, 0) << "the bearing stops at north";
  f.tap("SHOT:BEARING:+10");
  EXPECT_TRUE(f.drew("10\u00b0 N"));
  f.tap("SHOT:CORIOLIS:OFF");
  EXPECT_FALSE(f.state().Coriolis);
  EXPECT_EQ(f.state().LatitudeDeg, -90) << "kept while off";
  f.tap("SHOT:WIND-ZONES");
  EXPECT_EQ(f.state().ShotPage, 2);
}

// SHOT's lead and bracket are the model's for the state, in the turret's unit.
TEST(ShotTarget, TheMainPageShowsTheLeadAndTheBracket) {
  State s = defaultState();
  s.Range = 800;
  s.TargetMph = 3;
  s.TargetClock = 9;
  s.WindSpreadMph = 2;
  AppFixture f(s);
  const double ft = s.distFt(s.Range);
  const solver::Point pt = solver::Solve(s.shot(), {&ft, 1})[0];
  const double lead = s.leadMil(pt);
  ASSERT_LT(lead, 0);
  const solver::Point lo = solver::Solve(s.bracketShot(-1), {&ft, 1})[0];
  const solver::Point hi = solver::Solve(s.bracketShot(1), {&ft, 1})[0];
  EXPECT_TRUE(
      f.drew(base::strf("lead %.1f MIL LEFT  \u00b7  %.1f MOA", -lead, solver::MilToMOA(-lead))));
  EXPECT_TRUE(drewStarting(f, base::strf("W1 R %.1f  \u00b7  W2 R %.1f MIL  \u00b7  drift ",
                                         lo.WindMil(), hi.WindMil())));
  EXPECT_LT(lo.WindMil(), hi.WindMil());
}

}  // namespace
}  // namespace vantrel::ui
