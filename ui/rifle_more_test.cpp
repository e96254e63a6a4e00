// RIFLE's second page through its named regions: MORE and BACK, the twist
// and the bullet's size and the powder in the user's units with their
// limits and off, and the stability said here, on SHOT and in the header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/format.h"
#include "model/card.h"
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

State secondPage(bool imperial) {
  State s = defaultState();
  s.setImperial(imperial);
  s.Tab = Screen::rifle;
  s.RiflePage = 1;
  return s;
}

int drawnCount(const AppFixture& f, std::string_view text) {
  return static_cast<int>(std::ranges::count(f.texts, text, &TextInk::text));
}

TEST(RifleMore, MoreOpensTheSecondPageInItsBandAndBackLeavesIt) {
  State s = defaultState();
  s.Tab = Screen::rifle;
  AppFixture f(s);
  // MORE fills the band between UNITS (ending at 1932) and the tab bar
  // (from 2030), 14 clear of each.
  const hit* more = region(f, "RIFLE:MORE");
  ASSERT_NE(more, nullptr);
  EXPECT_EQ((PanelRect{more->x0, more->y0, more->x1, more->y1}), (PanelRect{50, 1946, 1570, 2016}));
  EXPECT_TRUE(f.drew("MORE: TWIST, BULLET SIZE, POWDER TEMPERATURE"));

  f.tap("RIFLE:MORE");
  EXPECT_EQ(f.state().RiflePage, 1);
  EXPECT_EQ(f.state().Tab, Screen::rifle);
  for (const char* name : {"RIFLE:TWIST:+0.25", "RIFLE:TWIST:-1", "RIFLE:BULLET-LENGTH:+1",
                           "RIFLE:BULLET-DIAMETER:-0.01", "RIFLE:POWDER-SENS:+0.05",
                           "RIFLE:POWDER-TEMP:-5", "RIFLE:BACK", "TAB:SHOT", "EXIT"})
    EXPECT_NE(region(f, name), nullptr) << name;
  for (const char* name : {"RIFLE:MORE", "RIFLE:COPY", "RIFLE:PREV", "RIFLE:UNITS:YD"})
    EXPECT_EQ(region(f, name), nullptr) << name;
  // BACK takes MORE's place, and says where it goes.
  const hit* back = region(f, "RIFLE:BACK");
  EXPECT_EQ((PanelRect{back->x0, back->y0, back->x1, back->y1}), (PanelRect{50, 1946, 1570, 2016}));
  EXPECT_TRUE(f.drew("BACK TO THE FIRST PAGE"));
  // Every input starts off and says so; the profile's name stays in view.
  EXPECT_EQ(drawnCount(f, "off"), 5);
  EXPECT_TRUE(f.drew(".308 Win 175 gr SMK"));

  f.tap("RIFLE:BACK");
  EXPECT_EQ(f.state().RiflePage, 0);
  EXPECT_NE(region(f, "RIFLE:COPY"), nullptr);
  // A tab change leaves the page as it was.
  f.tap("RIFLE:MORE");
  f.tap("TAB:SHOT");
  f.tap("TAB:RIFLE");
  EXPECT_NE(region(f, "RIFLE:BACK"), nullptr);
}

TEST(RifleMore, TwistStepsFromOffThroughItsRangeAndTakesAHand) {
  AppFixture f(secondPage(false));
  // No hand to choose while the twist is off.
  EXPECT_EQ(region(f, "RIFLE:TWIST-DIRECTION:LEFT"), nullptr);
  EXPECT_TRUE(f.drew("once the twist is set"));
  f.tap("RIFLE:TWIST:-1");
  EXPECT_EQ(f.state().prof().TwistIn, 0);
  f.tap("RIFLE:TWIST:+0.25");
  EXPECT_EQ(f.state().prof().TwistIn, 5);
  EXPECT_TRUE(f.drew("1:5 in R"));
  for (int i = 0; i < 5; ++i) f.tap("RIFLE:TWIST:+1");
  EXPECT_EQ(f.state().prof().TwistIn, 10);
  f.tap("RIFLE:TWIST-DIRECTION:LEFT");
  EXPECT_EQ(f.state().prof().TwistIn, -10);
  EXPECT_TRUE(f.drew("1:10 in L"));
  f.tap("RIFLE:TWIST:+0.25");
  EXPECT_EQ(f.state().prof().TwistIn, -10.25);
  for (int i = 0; i < 12; ++i) f.tap("RIFLE:TWIST:+1");
  EXPECT_EQ(f.state().prof().TwistIn, -20) << "the top of the range";
  f.tap("RIFLE:TWIST-DIRECTION:RIGHT");
  EXPECT_EQ(f.state().prof().TwistIn, 20);
  for (int i = 0; i < 15; ++i) f.tap("RIFLE:TWIST:-1");
  EXPECT_EQ(f.state().prof().TwistIn, 5) << "a step stops at the bottom";
  f.tap("RIFLE:TWIST:-0.25");
  EXPECT_EQ(f.state().prof().TwistIn, 0) << "one more turns it off";
  EXPECT_EQ(drawnCount(f, "off"), 5);
}

TEST(RifleMore, BulletSizeIsSteppedInTheUsersUnits) {
  AppFixture metric(secondPage(false));
  metric.tap("RIFLE:BULLET-DIAMETER:+0.01");
  // From off, the .308 Win's own 0.308 in (7.82 mm), not the bottom of the range.
  EXPECT_NEAR(metric.state().prof().BulletDiaIn, 7.82 / 25.4, 1e-12);
  EXPECT_TRUE(metric.drew("7.82 mm"));
  metric.tap("RIFLE:BULLET-LENGTH:+1");
  // A 175 gr .308 bullet is about 1.24 in long (the SMK is 1.240 in).
  EXPECT_NEAR(metric.state().prof().BulletLenIn, 1.24, 0.03);
  const double len = metric.state().prof().BulletLenIn * 25.4;
  EXPECT_NEAR(len, std::round(len * 10) / 10, 1e-9) << "on the 0.1 mm grid";
  metric.tap("RIFLE:BULLET-LENGTH:+1");
  EXPECT_NEAR(metric.state().prof().BulletLenIn * 25.4, len + 1, 1e-9);
  // 7.82 mm down by 0.1 mm: 35 taps to 4.32 mm, the 36th stops at the bottom.
  for (int i = 0; i < 36; ++i) metric.tap("RIFLE:BULLET-DIAMETER:-0.1");
  EXPECT_NEAR(metric.state().prof().BulletDiaIn, 0.17, 1e-12) << "stops at 4.318 mm";
  EXPECT_TRUE(metric.drew("4.32 mm"));
  metric.tap("RIFLE:BULLET-DIAMETER:-0.01");
  EXPECT_EQ(metric.state().prof().BulletDiaIn, 0) << "below it is off";

  AppFixture imperial(secondPage(true));
  imperial.tap("RIFLE:BULLET-DIAMETER:+0.01");
  EXPECT_NEAR(imperial.state().prof().BulletDiaIn, 0.308, 1e-12);
  EXPECT_TRUE(imperial.drew("0.308 in"));
  for (int i = 0; i < 40; ++i) imperial.tap("RIFLE:BULLET-DIAMETER:+0.01");
  EXPECT_NEAR(imperial.state().prof().BulletDiaIn, 0.51, 1e-12) << "the top";
  for (int i = 0; i < 40; ++i) imperial.tap("RIFLE:BULLET-LENGTH:+0.1");
  EXPECT_NEAR(imperial.state().prof().BulletLenIn, 3.0, 1e-12) << "the top";
  for (int i = 0; i < 27; ++i) imperial.tap("RIFLE:BULLET-LENGTH:-0.1");
  EXPECT_NEAR(imperial.state().prof().BulletLenIn, 0.3, 1e-12) << "the bottom";
  EXPECT_TRUE(imperial.drew("0.30 in"));
}

// The diameter a bullet size starts at comes from the calibre the profile's
// name gives, or its preset's name after a rename; a common one otherwise.
TEST(RifleMore, BulletSizeStartsAtTheProfilesCalibre) {
  struct Case {
    const char* id;
    const char* name;
    double dia;  // inches
  };
  const Case cases[] = {
      {"65cm-140", "6.5 Creedmoor 140 gr ELD-M", 0.264},
      {"223-77", ".223 Rem 77 gr SMK", 0.224},
      {"338lm-250", ".338 Lapua Mag 250 gr Scenar", 0.338},
      {"custom-4", "Custom 4: 6mm Creedmoor 108 gr ELD-M", 0.243},
      {"303-174", "Grandpa's rifle", 0.311},  // a preset renamed
      {"custom-5", "My rifle", 0.308},        // nothing names one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    State s = secondPage(true);
    s.prof().ID = c.id;
    s.prof().Name = c.name;
    AppFixture f(s);
    f.tap("RIFLE:BULLET-DIAMETER:+0.01");
    EXPECT_NEAR(f.state().prof().BulletDiaIn, c.dia, 1e-12);
  }
}

TEST(RifleMore, PowderIsSteppedInTheUsersUnits) {
  AppFixture metric(secondPage(false));
  EXPECT_TRUE(metric.drew("-18 \u00b0C")) << "a reference of 0 degF";
  metric.tap("RIFLE:POWDER-SENS:+0.5");
  // 0.5 m/s per degC is 0.5 / 0.3048 ft/s per 1.8 degF.
  EXPECT_NEAR(metric.state().prof().PowderSens, 0.5 / 0.3048 / 1.8, 1e-9);
  EXPECT_TRUE(metric.drew("0.50 m/s per \u00b0C"));
  // Turned on, the velocities count as measured at the day's 15 degC.
  EXPECT_EQ(metric.state().prof().PowderRefF, 59);
  metric.tap("RIFLE:POWDER-TEMP:+5");
  EXPECT_NEAR(metric.state().prof().PowderRefF, 20 * 1.8 + 32, 1e-9) << "15 degC, +5: 20";
  for (int i = 0; i < 20; ++i) metric.tap("RIFLE:POWDER-SENS:-0.5");
  EXPECT_NEAR(metric.state().prof().PowderSens, -5, 1e-9) << "the bottom, -2.74 m/s per degC";

  AppFixture imperial(secondPage(true));
  imperial.tap("RIFLE:POWDER-SENS:+1");
  EXPECT_EQ(imperial.state().prof().PowderSens, 1);
  EXPECT_TRUE(imperial.drew("1.0 fps per \u00b0F"));
  imperial.tap("RIFLE:POWDER-SENS:-1");
  EXPECT_EQ(imperial.state().prof().PowderSens, 0);
  EXPECT_EQ(drawnCount(imperial, "off"), 5);
  for (int i = 0; i < 30; ++i) imperial.tap("RIFLE:POWDER-TEMP:+5");
  EXPECT_EQ(imperial.state().prof().PowderRefF, 120);
}

// With 1 fps per degF measured at 59 degF, a morning at 23 degF takes 36 fps
// off the barrel estimate, and the page says both velocities.
TEST(RifleMore, TheVelocityLineShowsThePowdersShift) {
  State s = secondPage(true);
  s.Temp = 23;
  s.prof().PowderSens = 1;
  s.prof().PowderRefF = 59;
  AppFixture f(s);
  const double source = s.prof().barrelVelocity();
  EXPECT_TRUE(f.drew(base::strf(
      "Muzzle velocity %.0f fps at 23 \u00b0F today; %.0f fps counts as measured at 59 \u00b0F",
      source - 36, source)));
}

// The .308 175 gr SMK (1.240 in, 0.308 in) from its 24 in barrel at 2600
// fps, 59 degF and the 100 m altitude's 29.5702 inHg: Sg = 2.400 x 29.92 /
// 29.5702 = 2.43 with a 1:10 twist, and a quarter of that, 0.61, with 1:20.
TEST(RifleMore, StabilityIsSaidWhereTheTwistIsSetOnShotAndSpinDriftInTheHeader) {
  State s = secondPage(false);
  Profile& p = s.prof();
  p.BulletLenIn = 1.24;
  p.BulletDiaIn = 0.308;
  p.TwistIn = 10;
  AppFixture f(s);
  EXPECT_TRUE(f.drew("Sg 2.43: stable; windage includes spin drift"));
  const std::string summary = summaryLine(f.state());
  EXPECT_TRUE(f.drew(summary + "  \u00b7  spin drift"));

  // Ten steps of 1 take the twist to 1:20, where the page says the bullet
  // is unstable, in red.
  for (int i = 0; i < 10; ++i) f.tap("RIFLE:TWIST:+1");
  EXPECT_EQ(f.state().prof().TwistIn, 20);
  const std::string warning = f.state().stabilityWarning();
  ASSERT_NE(warning.find("0.61"), std::string::npos) << warning;
  ASSERT_TRUE(f.drew(warning));
  const TextInk t = f.ink(warning);
  EXPECT_TRUE(testkit::anyOf(f.frame(), {t.x0, t.y0, t.x1, t.y1}, red));

  f.tap("TAB:SHOT");
  ASSERT_TRUE(f.drew(warning)) << "on SHOT's warning line";
  const TextInk w = f.ink(warning);
  EXPECT_TRUE(testkit::anyOf(f.frame(), {w.x0, w.y0, w.x1, w.y1}, red));
  // Unstable is a warning, not a refusal: the solution still shows.
  EXPECT_FALSE(f.drew("--"));

  // With spin drift and powder both off the header says neither.
  f.edit([](State& st) {
    st.prof().TwistIn = 0;
    st.prof().PowderSens = 0;
  });
  EXPECT_TRUE(f.drew(summaryLine(f.state())));
  f.edit([](State& st) { st.prof().PowderSens = 1; });
  EXPECT_TRUE(f.drew(summaryLine(f.state()) + "  \u00b7  powder temp."));
}

}  // namespace
}  // namespace vantrel::ui
