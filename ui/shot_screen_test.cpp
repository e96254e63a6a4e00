#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using namespace vantrel::testkit;

// Where the SHOT screen puts its parts on a canvas of the given height.
struct ShotGeometry {
  int height;   // logical canvas height (the panel is 1620 wide: scale 1)
  int boxH;     // result boxes, top 240
  int statY;    // statistic blocks' top
  int warnY;    // warning baseline
  int sepY;     // separator bar's top
  int rangeY;   // RANGE stepper's top
  int windY;    // WIND SPEED stepper's top
  int dialY;    // dial centre's y (x is 395)
  int rowY[3];  // row caption baselines
  int btnH;
};

const ShotGeometry geometries[] = {
    {2160, 410, 672, 846, 866, 890, 1010, 1560, {1240, 1490, 1740}, 100},
    {2880, 528, 790, 964, 984, 1126, 1291, 2063, {1684, 2038, 2392}, 145},
};

// The centre of hour i's numeral on a dial centred at (cx, cy).
std::pair<int, int> numeral(int i, int cx, int cy) {
  const double th = std::numbers::pi * i / 6;
  return {cx + nearest(275 * std::sin(th)), cy - nearest(275 * std::cos(th))};
}

bool hasRegion(const std::vector<hit>& hits, PanelRect r) {
  for (const hit& h : hits)
    if (rectOf(h) == r) return true;
  return false;
}

// ---- Layout ----------------------------------------------------------------

class ShotLayoutTest : public ::testing::TestWithParam<ShotGeometry> {};

TEST_P(ShotLayoutTest, BoxesSeparatorControlsAndDialFollowTheCanvasHeight) {
  const ShotGeometry g = GetParam();
  AppFixture f(defaultState(), 1620, g.height);
  ASSERT_EQ(f.cx().logicalH(), g.height);
  const auto img = f.frame();

  for (int x : {50, 825}) {
    SCOPED_TRACE(x);
    // Frame all round, blue title band at the top, nothing just below.
    EXPECT_TRUE(allOf(img, covered(x, 240 + g.boxH - 4, 745, 4), black));
    EXPECT_TRUE(allOf(img, covered(x, 240 + 76, 4, g.boxH - 76), black));
    EXPECT_TRUE(allOf(img, covered(x + 745 - 4, 240 + 76, 4, g.boxH - 76), black));
    EXPECT_TRUE(allOf(img, covered(x + 400, 240, 345, 76), blue));
    EXPECT_TRUE(allOf(img, covered(x, 240 + g.boxH, 745, 1), white));
  }
  // The first run reaches its 300 m: the velocity block is there.
  EXPECT_TRUE(anyOf(img, covered(50, g.statY, 380, 30), blue));
  EXPECT_TRUE(anyOf(img, covered(1190, g.statY, 380, 30), blue));

  EXPECT_TRUE(allOf(img, covered(50, g.sepY, 1520, 4), black));
  EXPECT_TRUE(allOf(img, covered(50, g.sepY - 1, 1520, 1), white));
  EXPECT_TRUE(allOf(img, covered(50, g.sepY + 4, 1520, 1), white));

  const auto& hits = f.regions();
  // RANGE: +5 is the first plus button; WIND SPEED: +1.
  EXPECT_TRUE(hasRegion(hits, hitRect(1130, g.rangeY, 1270, g.rangeY + g.btnH)));
  EXPECT_TRUE(hasRegion(hits, hitRect(1280, g.windY, 1420, g.windY + g.btnH)));
  for (int y : g.rowY) {
    SCOPED_TRACE(y);
    for (int b = 0; b < 4; ++b) {
      const int x = 800 + 195 * b;
      EXPECT_TRUE(hasRegion(hits, hitRect(x, y + 30, x + 185, y + 30 + g.btnH)));
    }
  }

  // Twelve numeral squares in hour order, one after the other.
  const auto [x1, y1] = numeral(1, 395, g.dialY);
  size_t first = 0;
  while (first < hits.size() &&
         !(rectOf(hits[first]) == hitRect(x1 - 66, y1 - 66, x1 + 66, y1 + 66)))
    ++first;
  ASSERT_LE(first + 12, hits.size());
  for (int i = 1; i <= 12; ++i) {
    const auto [px, py] = numeral(i, 395, g.dialY);
    EXPECT_EQ(rectOf(hits[first + i - 1]), hitRect(px - 66, py - 66, px + 66, py + 66)) << i;
  }
  EXPECT_EQ(numeral(12, 395, g.dialY), std::make_pair(395, g.dialY - 275));
  EXPECT_EQ(numeral(3, 395, g.dialY), std::make_pair(670, g.dialY));

  // First run: wind from 3 o'clock, so numeral 3 is the blue one; 9 is ringed.
  EXPECT_EQ(pixel(img, 670 + 50, g.dialY), blue);
  EXPECT_EQ(pixel(img, 120 - 56, g.dialY), black);
  EXPECT_EQ(pixel(img, 120 - 45, g.dialY), white);
  // The shot arrow points up through the centre; the wind arrow comes in
  // from the right at 10 km/h.
  EXPECT_EQ(pixel(img, 395, g.dialY + 40), black);
  EXPECT_EQ(pixel(img, 395, g.dialY - 72), black);
  EXPECT_EQ(pixel(img, 395, g.dialY - 90), white);
  EXPECT_EQ(pixel(img, 560, g.dialY), red);
  // The words line under the dial.
  EXPECT_TRUE(anyOf(img, covered(50, g.dialY + 393 - 24, 500, 24), black));
}

INSTANTIATE_TEST_SUITE_P(Heights, ShotLayoutTest, ::testing::ValuesIn(geometries),
                         [](const auto& info) { return std::to_string(info.param.height); });

// ---- Reach and warning -----------------------------------------------------

TEST(ShotScreen, RangeNotReachedLeavesOutTheFlightBlocksAndWarns) {
  const ShotGeometry& g = geometries[0];
  // The clicks line of a reached box sits in this band; "--" sits above it.
  const auto clicksBand = [&](int x) { return covered(x + 8, 240 + 280, 745 - 16, 40); };
  const auto warnBand = covered(50, g.warnY - 30, 1520, 34);
  {
    AppFixture f;  // 300 m, well supersonic: no warning
    const auto img = f.frame();
    EXPECT_TRUE(anyOf(img, clicksBand(50), black));
    EXPECT_TRUE(anyOf(img, clicksBand(825), black));
    EXPECT_EQ(count(img, warnBand, red), 0);
  }
  // A slow, blunt bullet runs out of flight time long before 2500 m.
  State st = defaultState();
  st.prof().BC = 0.2;
  st.prof().G7 = false;
  st.prof().VelSrc = 1;
  st.prof().ChronoMV = 1000;
  st.Range = 2500;
  AppFixture f(st);
  const auto img = f.frame();
  for (int x : {50, 825}) {
    EXPECT_EQ(count(img, clicksBand(x), black), 0) << x;
    EXPECT_TRUE(anyOf(img, covered(x + 8, 240 + 80, 745 - 16, 200), black)) << x;  // "--"
  }
  EXPECT_EQ(count(img, covered(50, g.statY, 1140, 30), blue), 0);
  EXPECT_TRUE(anyOf(img, covered(1190, g.statY, 380, 30), blue));  // AIR DENSITY stays
  EXPECT_TRUE(anyOf(img, warnBand, red));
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
  st.prof().VelSrc = 2;
  st.prof().Points.clear();
  ASSERT_FALSE(st.prof().muzzle().Warning.empty());
  AppFixture f(st);
  EXPECT_TRUE(anyOf(f.frame(), covered(50, 846 - 30, 1520, 34), red));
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
  const testkit::PanelRect line = covered(50, 846 - 34, 1520, 44);
  EXPECT_TRUE(t.x0 >= line.x0 && t.x1 <= line.x1 && t.y0 >= line.y0 && t.y1 <= line.y1)
      << "the warning's ink leaves the warning line";
  EXPECT_TRUE(anyOf(f.frame(), {t.x0, t.y0, t.x1, t.y1}, red));
  EXPECT_EQ(f.state().prof(), stored) << "the stored figures are left alone";
}

// ---- Wind dial ---------------------------------------------------------------

TEST(ShotScreen, DialTapChoosesTheHour) {
  AppFixture f;
  const auto [x9, y9] = numeral(9, 395, 1560);
  f.tap(x9, y9);
  EXPECT_EQ(f.state().WindClock, 9);
  EXPECT_EQ(f.display.deepRefreshes, 0);
  const auto img = f.frame();
  EXPECT_EQ(pixel(img, x9 + 50, y9), blue);
  EXPECT_EQ(pixel(img, 670 + 56, 1560), black);  // 3 is a plain ring again
  EXPECT_EQ(pixel(img, 670 + 45, 1560), white);
  // The wind now blows in from the left.
  EXPECT_EQ(pixel(img, 395 - 160, 1560), red);
  EXPECT_EQ(pixel(img, 395 + 160, 1560), white);

  // Where the squares of 1 and 2 overlap, 1 takes the touch.
  f.tap(580, 1370);
  EXPECT_EQ(f.state().WindClock, 1);
}

TEST(ShotScreen, NoWindNoRedArrowButTheWordsStay) {
  State st = defaultState();
  st.WindSpeed = 0;
  AppFixture f(st);
  const auto img = f.frame();
  EXPECT_EQ(count(img, covered(50, 1200, 700, 700), red), 0);
  EXPECT_TRUE(anyOf(img, covered(50, 1560 + 393 - 24, 500, 24), black));
}

TEST(ShotScreen, WordsLineStaysClearOfTheAltitudeButtons) {
  State st = defaultState();
  st.WindClock = 2;  // "87% value from the right": the longest words
  for (const ShotGeometry& g : geometries) {
    SCOPED_TRACE(g.height);
    AppFixture f(st, 1620, g.height);
    const int y = g.dialY + 393;
    // Beside the ALTITUDE buttons (x from 800) on the tall canvas, it
    // shrinks to end before x 770; below them on the 2160 canvas it keeps its
    // full size, which runs well past that.
    const bool beside = y < g.rowY[2] + 30 + g.btnH;
    EXPECT_EQ(beside, g.height == 2880);
    if (beside) {
      EXPECT_EQ(count(f.frame(), covered(770, y - 30, 28, 40), black), 0);
    } else {
      EXPECT_TRUE(anyOf(f.frame(), covered(770, y - 30, 300, 40), black));
    }
  }
}

// ---- Stepper limits ----------------------------------------------------------

TEST(ShotScreen, SteppersAndRowsKeepTheirLimitsInBothUnitSystems) {
  // Button tops and lefts at H = 2160 (buttons 100 tall).
  constexpr int rangeY = 890, windY = 1010, angleY = 1270, tempY = 1520, altY = 1770;
  constexpr int rowMinusBig = 800, rowMinus = 995, rowPlus = 1190, rowPlusBig = 1385;
  struct Case {
    bool imperial;
    double State::*field;
    double start;
    int x, y;  // button's top left
    double want;
  } cases[] = {
      {false, &State::Range, 10, 670, rangeY, 10},       // -5 at the bottom
      {false, &State::Range, 2500, 1430, rangeY, 2500},  // +100 at the top
      {false, &State::Range, 103, 1280, rangeY, 130},    // +25 snaps to 5
      {true, &State::Range, 12, 670, rangeY, 10},
      {false, &State::WindSpeed, 0, 820, windY, 0},
      {false, &State::WindSpeed, 99, 1430, windY, 100},
      {true, &State::WindSpeed, 3, 1280, windY, 4},
      {false, &State::Angle, 58, rowPlusBig, angleY, 60},
      {true, &State::Angle, -59, rowMinusBig, angleY, -60},
      {false, &State::Temp, 48, rowPlusBig, tempY, 50},
      {true, &State::Temp, 118, rowPlusBig, tempY, 120},
      {true, &State::Temp, 100, rowPlusBig, tempY, 105},  // above the metric limit
      {false, &State::Temp, -38, rowMinusBig, tempY, -40},
      {true, &State::Alt, 0, rowPlus, altY, 100},
      {true, &State::Alt, 14500, rowPlusBig, altY, 15000},
      {true, &State::Alt, 5000, rowPlusBig, altY, 6000},  // above the metric limit
      {false, &State::Alt, 0, rowPlus, altY, 50},
      {false, &State::Alt, 0, rowPlusBig, altY, 500},
      {false, &State::Alt, 4400, rowPlusBig, altY, 4500},
      {false, &State::Alt, 1000, rowMinus, altY, 950},
      {false, &State::Alt, 300, rowMinusBig, altY, 0},
  };
  AppFixture f;
  for (const Case& c : cases) {
    // The buttons take their limits from the frame they belong to.
    f.edit([&c](State& st) {
      st = defaultState();
      st.Imperial = c.imperial;
      st.*c.field = c.start;
    });
    f.tap(c.x + 70, c.y + 50);
    EXPECT_EQ(f.state().*c.field, c.want) << (c.imperial ? "imperial" : "metric") << " from "
                                          << c.start << " at " << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace vantrel::ui
