#include <cmath>

#include <gtest/gtest.h>

#include "base/format.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using namespace vantrel::testkit;

// The canvas heights: 2160, and 2880 on the 954x1696 panel (here on a panel
// 1620 wide, at scale 1).
constexpr int heights[] = {2160, 2880};

// The centre of a rectangle.
std::pair<int, int> centre(PanelRect r) { return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2}; }

// The region named name is where the layout's part of that name lies.
::testing::AssertionResult regionIsPart(const AppFixture& f, std::string_view name,
                                        std::string_view part) {
  const PanelRect r = f.rect(name), p = f.rect(part);
  if (r == p) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << " " << r << " is not " << part << " " << p;
}

// ---- Layout ----------------------------------------------------------------

class ShotLayoutTest : public ::testing::TestWithParam<int> {};

TEST_P(ShotLayoutTest, BoxesSeparatorControlsAndDialFollowTheCanvasHeight) {
  AppFixture f(defaultState(), 1620, GetParam());
  ASSERT_EQ(f.cx().logicalH(), GetParam());
  const auto img = f.frame();

  for (const char* box : {"shot.elevation", "shot.windage"}) {
    SCOPED_TRACE(box);
    const PanelRect b = f.rect(std::string(box) + ".box"),
                    band = f.rect(std::string(box) + ".band");
    // Frame all round, blue title band at the top, nothing just below.
    EXPECT_TRUE(allOf(img, {b.x0, b.y1 - 4, b.x1, b.y1}, black));
    EXPECT_TRUE(allOf(img, {b.x0, band.y1, b.x0 + 4, b.y1}, black));
    EXPECT_TRUE(allOf(img, {b.x1 - 4, band.y1, b.x1, b.y1}, black));
    EXPECT_TRUE(allOf(img, {(band.x0 + band.x1) / 2, band.y0, band.x1, band.y1}, blue));
    EXPECT_TRUE(allOf(img, {b.x0, b.y1, b.x1, b.y1 + 1}, white));
  }
  // The first run reaches its 300 m: the velocity block is there.
  EXPECT_TRUE(anyOf(img, f.rect("shot.stat[0].title"), blue));
  EXPECT_TRUE(anyOf(img, f.rect("shot.stat[3].title"), blue));

  const PanelRect sep = f.rect("shot.separator");
  EXPECT_TRUE(allOf(img, sep, black));
  EXPECT_TRUE(allOf(img, {sep.x0, sep.y0 - 1, sep.x1, sep.y0}, white));
  EXPECT_TRUE(allOf(img, {sep.x0, sep.y1, sep.x1, sep.y1 + 1}, white));

  // The controls' regions are where the layout puts their buttons.
  EXPECT_TRUE(regionIsPart(f, "SHOT:RANGE:+5", "shot.range.plus[0]"));
  EXPECT_TRUE(regionIsPart(f, "SHOT:WIND-SPEED:+1", "shot.windSpeed.plus[0]"));
  const char* const rows[3][4] = {
      {"SHOT:SHOT-ANGLE:-5", "SHOT:SHOT-ANGLE:-1", "SHOT:SHOT-ANGLE:+1", "SHOT:SHOT-ANGLE:+5"},
      {"SHOT:TEMPERATURE:-5", "SHOT:TEMPERATURE:-1", "SHOT:TEMPERATURE:+1", "SHOT:TEMPERATURE:+5"},
      {"SHOT:ALTITUDE:-500", "SHOT:ALTITUDE:-50", "SHOT:ALTITUDE:+50", "SHOT:ALTITUDE:+500"},
  };
  for (int i = 0; i < 3; ++i)
    for (int b = 0; b < 4; ++b)
      EXPECT_TRUE(regionIsPart(f, rows[i][b], base::strf("shot.row[%d].button[%d]", i, b)));

  // Twelve numeral squares in hour order, one after the other, round the
  // dial's centre: 12 above it, 3 right of it.
  const auto& hits = f.regions();
  const hit* one = regionNamed(hits, "SHOT:WIND-FROM:1");
  ASSERT_NE(one, nullptr);
  const std::size_t first = static_cast<std::size_t>(one - hits.data());
  ASSERT_LE(first + 12, hits.size());
  for (int i = 1; i <= 12; ++i) {
    EXPECT_EQ(hits[first + i - 1].name, base::strf("SHOT:WIND-FROM:%d", i));
    EXPECT_TRUE(
        regionIsPart(f, base::strf("SHOT:WIND-FROM:%d", i), base::strf("shot.dial.region[%d]", i)));
  }
  const DialLayout& dial = f.app->layouts().shot.dial;
  const int dx = f.cx().sc(dial.cx), dy = f.cx().sc(dial.cy);
  const auto [x12, y12] = centre(f.rect("shot.dial.numeral[12]"));
  const auto [x3, y3] = centre(f.rect("shot.dial.numeral[3]"));
  const auto [x9, y9] = centre(f.rect("shot.dial.numeral[9]"));
  EXPECT_EQ(x12, dx);
  EXPECT_LT(y12, dy);
  EXPECT_EQ(y3, dy);
  EXPECT_GT(x3, dx);

  // First run: wind from 3 o'clock, so numeral 3 is the blue one; 9 is ringed.
  EXPECT_EQ(pixel(img, x3 + 50, y3), blue);
  EXPECT_EQ(pixel(img, x9 - 56, y9), black);
  EXPECT_EQ(pixel(img, x9 - 45, y9), white);
  // The shot arrow points up through the centre; the wind arrow comes in
  // from the right at 10 km/h.
  EXPECT_EQ(pixel(img, dx, dy + 40), black);
  EXPECT_EQ(pixel(img, dx, dy - 72), black);
  EXPECT_EQ(pixel(img, dx, dy - 90), white);
  EXPECT_EQ(pixel(img, dx + 165, dy), red);
  // The words line under the dial.
  EXPECT_TRUE(anyOf(img, f.rect("shot.dial.words"), black));
}

INSTANTIATE_TEST_SUITE_P(Heights, ShotLayoutTest, ::testing::ValuesIn(heights),
                         [](const auto& info) { return std::to_string(info.param); });

// ---- Reach and warning -----------------------------------------------------

TEST(ShotScreen, RangeNotReachedLeavesOutTheFlightBlocksAndWarns) {
  // The clicks line of a reached box; "--" sits above it.
  const char* const boxes[] = {"shot.elevation", "shot.windage"};
  const auto clicksBand = [](const AppFixture& f, const std::string& box) {
    return f.rect(box + ".clicks");
  };
  {
    AppFixture f;  // 300 m, well supersonic: no warning
    const auto img = f.frame();
    for (const char* box : boxes) EXPECT_TRUE(anyOf(img, clicksBand(f, box), black)) << box;
    EXPECT_EQ(count(img, f.rect("shot.warning"), red), 0);
  }
  // A slow, blunt bullet runs out of flight time long before 2500 m.
  State st = defaultState();
  st.prof().BC = 0.2;
  st.prof().G7 = false;
  st.prof().VelSrc = VelSource::chronograph;
  st.prof().ChronoMV = 1000;
  st.Range = 2500;
  AppFixture f(st);
  const auto img = f.frame();
  for (const char* box : boxes) {
    EXPECT_EQ(count(img, clicksBand(f, box), black), 0) << box;
    EXPECT_TRUE(anyOf(img, f.rect(std::string(box) + ".dashes"), black)) << box;  // "--"
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(count(img, f.rect(base::strf("shot.stat[%d].title", i)), blue), 0) << i;
  EXPECT_TRUE(anyOf(img, f.rect("shot.stat[3].title"), blue));  // AIR DENSITY stays
  EXPECT_TRUE(anyOf(img, f.rect("shot.warning"), red));
}

TEST(ShotScreen, WarningPrecedence) {
  const auto pt = [](bool ok, double mach) {
    solver::Point p{};
    p.RangeFt = 900;
    p.OK = ok;
    p.Mach = mach;
    return p;
  };
  const std::string load = "Load table needs 2 or more points: using barrel estimate";
  struct Case {
    solver::Point pt;
    std::string muzzle;
    std::string want;
  } cases[] = {
      {pt(false, 0), load, "The bullet does not reach this range"},
      {pt(false, 0), "", "The bullet does not reach this range"},
      {pt(true, 0.9), load, load},
      {pt(true, 1.19), "",
       "Transonic or subsonic at the target (Mach 1.19): expect less accurate predictions"},
      {pt(true, 1.20), "", ""},
      {pt(true, 2.5), "", ""},
      {pt(true, 2.5), load, load},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shotWarning(c.pt, c.muzzle), c.want)
        << c.pt.OK << " " << c.pt.Mach << " " << c.muzzle;
  }

  // On screen: a load table chosen without points warns even at 300 m.
  State st = defaultState();
  st.prof().VelSrc = VelSource::loadTable;
  st.prof().Points.clear();
  ASSERT_FALSE(st.prof().muzzle().Warning.empty());
  AppFixture f(st);
  EXPECT_TRUE(anyOf(f.frame(), f.rect("shot.warning"), red));
}

// FPS PER INCH 80 with a 4 in barrel on the .22 LR would be a velocity below
// nothing; the estimate stops at 300 fps and the warning line names the cause.
TEST(ShotScreen, RaisedBarrelEstimateIsNamedOnTheWarningLine) {
  State st = defaultState();
  st.Sel = 0;  // .22 LR 40 gr
  st.Range = 50;
  st.prof().FpsPerIn = 80;
  st.prof().Barrel = 4;
  const Profile stored = st.prof();
  AppFixture f(st);
  const double rangeFt = st.distFt(st.Range);
  const solver::Point pt = solver::Solve(f.state().shot(), {&rangeFt, 1}).front();
  ASSERT_TRUE(pt.OK) << "at 300 fps the bullet reaches 50 m";
  EXPECT_EQ(f.state().shot().MV, 300);
  EXPECT_EQ(shotWarning(pt, f.state().prof().muzzle().Warning),
            "Barrel estimate below 300 fps - check FPS PER INCH and BARREL");
  const TextInk t = f.ink("Barrel estimate below 300 fps - check FPS PER INCH and BARREL");
  const testkit::PanelRect line = f.rect("shot.warning");
  EXPECT_TRUE(t.x0 >= line.x0 && t.x1 <= line.x1 && t.y0 >= line.y0 && t.y1 <= line.y1)
      << "the warning's ink leaves the warning line";
  EXPECT_TRUE(anyOf(f.frame(), {t.x0, t.y0, t.x1, t.y1}, red));
  EXPECT_EQ(f.state().prof(), stored) << "the stored figures are left alone";
}

// An unstable bullet comes after the muzzle warning and before transonic:
// it is said, not refused, so a bullet that is not reached still says that.
TEST(ShotScreen, UnstableBulletTakesTheWarningLineAfterTheMuzzleWarning) {
  const auto pt = [](bool ok, double mach) {
    solver::Point p{};
    p.RangeFt = 900;
    p.OK = ok;
    p.Mach = mach;
    return p;
  };
  const std::string load = "Load table needs 2 or more points: using barrel estimate";
  const std::string sg = "Bullet not stable in this twist: Sg 0.61, below 1.0";
  struct Case {
    solver::Point pt;
    std::string muzzle;
    std::string want;
  } cases[] = {
      {pt(false, 0), load, "The bullet does not reach this range"},
      {pt(true, 0.9), load, load},
      {pt(true, 0.9), "", sg},
      {pt(true, 2.5), "", sg},
  };
  for (const Case& c : cases)
    EXPECT_EQ(shotWarning(c.pt, c.muzzle, sg), c.want)
        << c.pt.OK << " " << c.pt.Mach << " " << c.muzzle;
}

// ---- Wind dial ---------------------------------------------------------------

TEST(ShotScreen, DialTapChoosesTheHour) {
  AppFixture f;
  f.tap("SHOT:WIND-FROM:9");
  EXPECT_EQ(f.state().WindClock, 9);
  EXPECT_EQ(f.display.deepRefreshes, 0);
  const auto img = f.frame();
  const auto [x9, y9] = centre(f.rect("shot.dial.numeral[9]"));
  const auto [x3, y3] = centre(f.rect("shot.dial.numeral[3]"));
  EXPECT_EQ(pixel(img, x9 + 50, y9), blue);
  EXPECT_EQ(pixel(img, x3 + 56, y3), black);  // 3 is a plain ring again
  EXPECT_EQ(pixel(img, x3 + 45, y3), white);
  // The wind now blows in from the left.
  const int dx = f.cx().sc(f.app->layouts().shot.dial.cx);
  EXPECT_EQ(pixel(img, dx - 160, y3), red);
  EXPECT_EQ(pixel(img, dx + 160, y3), white);

  // Where the squares of 1 and 2 overlap, 1 takes the touch.
  const PanelRect one = f.rect("SHOT:WIND-FROM:1"), two = f.rect("SHOT:WIND-FROM:2");
  ASSERT_TRUE(two.x0 < one.x1 && one.y0 < two.y1) << "the squares overlap";
  f.app->Touch(two.x0, one.y1 - 1);
  EXPECT_EQ(f.state().WindClock, 1);
}

TEST(ShotScreen, NoWindNoRedArrowButTheWordsStay) {
  State st = defaultState();
  st.WindSpeed = 0;
  AppFixture f(st);
  const auto img = f.frame();
  const PanelRect dial{f.rect("SHOT:WIND-FROM:9").x0, f.rect("SHOT:WIND-FROM:12").y0,
                       f.rect("SHOT:WIND-FROM:3").x1, f.rect("SHOT:WIND-FROM:6").y1};
  EXPECT_EQ(count(img, dial, red), 0);
  EXPECT_TRUE(anyOf(img, f.rect("shot.dial.words"), black));
}

TEST(ShotScreen, WordsLineStaysClearOfTheAltitudeButtons) {
  State st = defaultState();
  st.WindClock = 2;  // "87% value from the right": the longest words
  for (const int height : heights) {
    SCOPED_TRACE(height);
    AppFixture f(st, 1620, height);
    const PanelRect words = f.rect("shot.dial.words"), alt = f.rect("SHOT:ALTITUDE:-500");
    // Beside the ALTITUDE buttons on the tall canvas, it shrinks to end 30
    // before them; below them on the 2160 canvas it keeps its full size,
    // which runs well past that.
    const bool beside = f.part("shot.dial.words").base < f.part("shot.row[2].button[0]").r.bottom();
    EXPECT_EQ(beside, height == 2880);
    if (beside) {
      EXPECT_EQ(count(f.frame(), {alt.x0 - 30, words.y0, alt.x0 - 2, words.y1}, black), 0);
    } else {
      EXPECT_TRUE(anyOf(f.frame(), {alt.x0 - 30, words.y0, alt.x0 + 270, words.y1}, black));
    }
  }
}

// ---- Stepper limits ----------------------------------------------------------

TEST(ShotScreen, SteppersAndRowsKeepTheirLimitsInBothUnitSystems) {
  struct Case {
    bool imperial;
    double State::*field;
    double start;
    const char* button;
    double want;
  } cases[] = {
      {false, &State::Range, 10, "SHOT:RANGE:-5", 10},        // at the bottom
      {false, &State::Range, 2500, "SHOT:RANGE:+100", 2500},  // at the top
      {false, &State::Range, 103, "SHOT:RANGE:+25", 130},     // snaps to 5
      {true, &State::Range, 12, "SHOT:RANGE:-5", 10},
      {false, &State::WindSpeed, 0, "SHOT:WIND-SPEED:-1", 0},
      {false, &State::WindSpeed, 99, "SHOT:WIND-SPEED:+5", 100},
      {true, &State::WindSpeed, 3, "SHOT:WIND-SPEED:+1", 4},
      {false, &State::Angle, 58, "SHOT:SHOT-ANGLE:+5", 60},
      {true, &State::Angle, -59, "SHOT:SHOT-ANGLE:-5", -60},
      {false, &State::Temp, 48, "SHOT:TEMPERATURE:+5", 50},
      {true, &State::Temp, 118, "SHOT:TEMPERATURE:+5", 120},
      {true, &State::Temp, 100, "SHOT:TEMPERATURE:+5", 105},  // above the metric limit
      {false, &State::Temp, -38, "SHOT:TEMPERATURE:-5", -40},
      {true, &State::Alt, 0, "SHOT:ALTITUDE:+100", 100},
      {true, &State::Alt, 14500, "SHOT:ALTITUDE:+1000", 15000},
      {true, &State::Alt, 5000, "SHOT:ALTITUDE:+1000", 6000},  // above the metric limit
      {false, &State::Alt, 0, "SHOT:ALTITUDE:+50", 50},
      {false, &State::Alt, 0, "SHOT:ALTITUDE:+500", 500},
      {false, &State::Alt, 4400, "SHOT:ALTITUDE:+500", 4500},
      {false, &State::Alt, 1000, "SHOT:ALTITUDE:-50", 950},
      {false, &State::Alt, 300, "SHOT:ALTITUDE:-500", 0},
  };
  AppFixture f;
  for (const Case& c : cases) {
    // The buttons take their limits from the frame they belong to.
    f.edit([&c](State& st) {
      st = defaultState();
      st.Imperial = c.imperial;
      st.*c.field = c.start;
    });
    f.tap(c.button);
    EXPECT_EQ(f.state().*c.field, c.want)
        << (c.imperial ? "imperial" : "metric") << " from " << c.start << " by " << c.button;
  }
}

}  // namespace
}  // namespace vantrel::ui
