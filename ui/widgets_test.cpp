// The input widgets: step faces, stepping with snapping and clamping, and the
// geometry, faces and actions of steppers, chips, result boxes, statistic
// blocks and adjustment rows. Expected drawings are built from the canvas
// primitives with the widgets' literal coordinates and texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw.h"
#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using namespace vantrel::testkit;

// ---- stepLabel and bump ----------------------------------------------------

TEST(StepLabel, ShortestPlainDecimalWithSign) {
  struct Case {
    double x;
    const char* want;
  };
  const Case cases[] = {
      {5, "+5"},
      {-5, "-5"},
      {0.1, "+0.1"},
      {-0.05, "-0.05"},
      {1000, "+1000"},
      {0.25, "+0.25"},
      {2.5, "+2.5"},
      {50, "+50"},
      {1e-7, "+0.0000001"},
      {1e21, "+1000000000000000000000"},
      {0.1 + 0.2, "+0.30000000000000004"},  // the shortest text that reads back exactly
  };
  for (const Case& c : cases) EXPECT_EQ(stepLabel(c.x), c.want) << c.x;
}

TEST(Bump, SnapsToTheQuantumThenClamps) {
  struct Case {
    double v, delta, quantum, lo, hi, want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {103, 5, 5, 10, 2500, 110},     // 108/5 = 21.6 -> 22
      {103, 25, 5, 10, 2500, 130},    // large steps snap to the small one
      {102, 5, 5, 10, 2500, 105},     // 107/5 = 21.4 -> 21
      {12, -5, 5, 10, 2500, 10},      // 7/5 -> 1 gives 5, raised to lo
      {2498, 5, 5, 10, 2500, 2500},   // 2503/5 -> 501 gives 2505, lowered to hi
      {2590, -5, 5, 10, 2500, 2500},  // above hi to start with
      {2.5, 0, 1, -inf, inf, 3},      // halves go away from zero
      {-2.5, 0, 1, -inf, inf, -3},   {0.3, 0.05, 0.05, 0, 1, 0.35000000000000003},  // 7 x 0.05
      {50, 5, 5, 60, 40, 60},  // lo wins over hi
      {50, -5, 5, 60, 40, 60},
  };
  for (const Case& c : cases) {
    double v = c.v;
    bump(v, c.delta, c.quantum, c.lo, c.hi);
    EXPECT_EQ(v, c.want) << c.v << " + " << c.delta << " by " << c.quantum;
  }
}

// ---- stepper -----------------------------------------------------------------

constexpr double rangeSteps[] = {5, 25, 100};

TEST(Stepper, ButtonsGrowOutwardsFromTheValue) {
  AppFixture f;
  canvas c = f.cx().newCanvas();
  f.app->stepper(c, 500, "RANGE", "to target", "103 m", rangeSteps, &State::Range, 10, 2500);

  // Regions in the order plus, minus for each step; faces from the inside out.
  struct Button {
    int x;
    const char* face;
    double after;  // v after a tap, from 103
  };
  const Button order[] = {{1130, "+5", 110}, {670, "-5", 100},    {1280, "+25", 130},
                          {520, "-25", 80},  {1430, "+100", 205}, {370, "-100", 10}};
  ASSERT_EQ(c.hits.size(), 6u);
  canvas want = f.cx().newCanvas();
  for (std::size_t i = 0; i < 6; ++i) {
    const Button& b = order[i];
    EXPECT_EQ(rectOf(c.hits[i]), hitRect(b.x, 500, b.x + 140, 600)) << b.face;
    f.edit([](State& st) { st.Range = 103; });
    c.hits[i].fn();
    EXPECT_EQ(f.state().Range, b.after) << b.face;
    want.button({b.x, 500, 140, 100}, b.face, Look::outlined);
    EXPECT_TRUE(same(c, want, {b.x - 5, 495, b.x + 145, 605})) << b.face;
  }

  // The value is centred in 820..1120 without a frame.
  want.label(fontBold, 48, black, {820, 500, 300, 100}, "103 m");
  EXPECT_TRUE(same(c, want, {815, 495, 1125, 605}));
  EXPECT_TRUE(anyOf(c, {820, 500, 1120, 600}, black));

  // Caption 2 above the middle, the explanatory line 40 below it in blue.
  want.text(fontBold, 38, black, 50, 548, "RANGE");
  want.text(fontRegular, 28, blue, 50, 590, "to target");
  EXPECT_TRUE(same(c, want, {0, 440, 365, 660}));
  EXPECT_TRUE(anyOf(c, {0, 560, 365, 600}, blue));
}

TEST(Stepper, ButtonsFindTheirFieldWhenTapped) {
  AppFixture f;
  constexpr double steps[] = {1, 10};
  canvas c = f.cx().newCanvas();
  f.app->stepper(c, 500, "BULLET WEIGHT", "", "175 gr", steps, &Profile::WeightGr, 15, 800);
  // The profile list grows, and moves, after the buttons were made.
  const Profile chosen = f.state().prof();
  f.edit([](State& st) {
    for (int i = 0; i < 64; ++i) st.Profiles.push_back(st.prof());
    st.Sel = 70;
  });
  ASSERT_EQ(c.hits.size(), 4u);
  c.hits[0].fn();  // +1
  EXPECT_EQ(f.state().Profiles[70].WeightGr, chosen.WeightGr + 1);
  EXPECT_EQ(f.state().Profiles[69].WeightGr, chosen.WeightGr);
}

TEST(Stepper, TwoStepsAndTheSmallPanel) {
  AppFixture f(defaultState(), 954, 1696);
  canvas c = f.cx().newCanvas();
  constexpr double steps[] = {1, 5};
  f.app->stepper(c, 1010, "WIND SPEED", "", "10 km/h", steps, &State::WindSpeed, 0, 100);
  const int xs[] = {1280, 820, 1430, 670};
  ASSERT_EQ(c.hits.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rectOf(c.hits[i]), hitRect(xs[i], 1010, xs[i] + 140, 1010 + 145, f.metrics())) << i;
  }
  EXPECT_EQ(count(c, {0, 0, f.cx().panelW(), f.cx().panelH()}, blue), 0) << "no explanatory line";
}

TEST(Stepper, LongExplanatoryLineShrinks) {
  AppFixture f;
  const std::string sub =
      "Distance to the target along the line of sight, as measured by the rangefinder";
  constexpr double steps[] = {1, 5};
  const int size = f.cx().fit(fontRegular, 28, 600, sub);  // 1200 - 300 x 2 steps
  ASSERT_LT(size, 28);
  canvas c = f.cx().newCanvas();
  f.app->stepper(c, 500, "RANGE", sub, "300 m", steps, &State::Range, 0, 1);
  canvas want = f.cx().newCanvas();
  want.text(fontBold, 38, black, 50, 548, "RANGE");
  want.text(fontRegular, size, blue, 50, 590, sub);
  EXPECT_TRUE(same(c, want, {0, 440, 665, 660}));
}

// ---- chips -------------------------------------------------------------------

TEST(Chips, EqualWidthsFromX0AndTheChosenOneFilled) {
  AppFixture f;
  canvas c = f.cx().newCanvas();
  const std::string_view options[] = {"0.1 MIL", "0.05 MIL", "1/4 MOA",
                                      "1/8 MOA", "1/2 MOA",  "1 MOA"};
  int tapped = -1;
  f.app->chips(c, 1700, "TURRET CLICK", 340, options, 2, [&](int i) { tapped = i; });

  ASSERT_EQ(c.hits.size(), 6u);
  const int xs[] = {340, 546, 752, 958, 1164, 1370};
  // The caption is too wide for the 290 units before the first chip at 38.
  const int captionSize = f.cx().fit(fontBold, 38, 280, "TURRET CLICK");
  EXPECT_LT(captionSize, 38);
  canvas want = f.cx().newCanvas();
  want.text(fontBold, captionSize, black, 50, 1762, "TURRET CLICK");
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(rectOf(c.hits[i]), hitRect(xs[i], 1700, xs[i] + 196, 1800)) << i;
    c.hits[i].fn();
    EXPECT_EQ(tapped, i);
    want.button({xs[i], 1700, 196, 100}, options[i], i == 2 ? Look::primary : Look::outlined);
  }
  EXPECT_TRUE(same(c, want, {0, 1650, 1620, 1850}));
  EXPECT_TRUE(allOf(c, fillRect(752, 1700, 196, 20), blue)) << "chosen: filled";
  EXPECT_TRUE(allOf(c, fillRect(546, 1700, 4, 100), black)) << "others: outlined";
  EXPECT_TRUE(allOf(c, fillRect(550, 1704, 188, 16), white));
}

// ---- resultBox ---------------------------------------------------------------

// The frame, the blue band and the title every result box starts with.
void boxShell(canvas& c, int x, int y, int w, int h, std::string_view title) {
  c.box({x, y, w, h}, 4, black);
  c.fill({x, y, w, 76}, blue);
  c.text(fontBold, 42, white, x + 24, y + 54, title);
}

const PanelRect boxArea{40, 230, 805, 800};

TEST(ResultBox, NotReachedShowsOnlyTheDashes) {
  AppFixture f;
  canvas a = f.cx().newCanvas();
  f.app->resultBox(a, 50, 240, 745, 410, "ELEVATION", "3.5", "MIL", 35, false, "UP", "note");
  canvas b = f.cx().newCanvas();
  f.app->resultBox(b, 50, 240, 745, 410, "ELEVATION", "12.25", "MOA", 1, false, "", "");
  EXPECT_TRUE(same(a, b, boxArea)) << "whatever the other inputs";

  canvas want = f.cx().newCanvas();
  boxShell(want, 50, 240, 745, 410, "ELEVATION");
  want.label(fontBold, 110, black, {50, 316, 745, 334}, "--");
  EXPECT_TRUE(same(a, want, boxArea));
  EXPECT_TRUE(allOf(a, fillRect(50, 240, 20, 76), blue)) << "the band covers the frame's top";
  EXPECT_TRUE(allOf(a, fillRect(50, 316, 4, 334), black));
  EXPECT_TRUE(allOf(a, fillRect(791, 316, 4, 334), black));
  EXPECT_TRUE(allOf(a, fillRect(50, 646, 745, 4), black));
  EXPECT_TRUE(anyOf(a, fillRect(54, 316, 737, 330), black)) << "the dashes";
  EXPECT_TRUE(a.hits.empty()) << "a result box registers no region";
}

TEST(ResultBox, LayoutOfAReachedRange) {
  AppFixture f;
  struct Case {
    int h;
    int baseline;  // of the value
    std::int64_t clicks;
    const char* direction;
    const char* dirShown;
    const char* clicksLine;
  };
  const Case cases[] = {
      {410, 240 + 232, 12, "LEFT", "LEFT", "12 clicks LEFT"},
      {528, 240 + 291, 1, "UP", "UP", "1 click UP"},
      {410, 240 + 232, 0, "UP", "", "0 clicks "},  // nothing to dial, so no direction
  };
  const std::string note = "11.9 MOA  \u00b7  bullet 52 cm low";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.clicksLine);
    canvas c = f.cx().newCanvas();
    f.app->resultBox(c, 50, 240, 745, k.h, "ELEVATION", "3.5", "MIL", k.clicks, true, k.direction,
                     note);
    // The 410-high content block is centred; the other lines keep their
    // offsets from the value's baseline.
    const int y2 = k.baseline - 232;
    const int wv = f.cx().width(fontBold, 150, "3.5");
    canvas want = f.cx().newCanvas();
    boxShell(want, 50, 240, 745, k.h, "ELEVATION");
    want.text(fontBold, 150, black, 74, y2 + 232, "3.5");
    want.text(fontBold, 56, black, 50 + wv + 48, y2 + 166, "MIL");
    want.text(fontBold, 56, blue, 50 + wv + 48, y2 + 232, k.dirShown);
    want.text(fontBold, 52, black, 74, y2 + 318, k.clicksLine);
    want.text(fontRegular, f.cx().fit(fontRegular, 36, 697, note), black, 74, y2 + 382, note);
    EXPECT_TRUE(same(c, want, {40, 230, 805, 240 + k.h + 10}));
    // Blue beyond the band only where a direction word is shown.
    const int dirBlue = count(c, {50, 316, 795, 240 + k.h}, blue);
    EXPECT_EQ(dirBlue > 0, *k.dirShown != 0);
  }
}

// The value, unit and direction word keep their arrangement when a wide value
// makes them shrink: the unit beside the value's top, the word beside its
// baseline, the gap scaled with them, the wider of the two ending at least 24
// inside the box; and they shrink no more than that needs.
TEST(ResultBox, AWideValueShrinksWithItsUnitAndWord) {
  struct Case {
    int panelW, panelH;
    int x;
    const char *value, *unit, *direction;
  };
  const Case cases[] = {
      {1620, 2160, 50, "113.33", "MOA", "UP"},
      {954, 1696, 50, "113.33", "MOA", "UP"},
      {1620, 2160, 825, "1234.50", "MOA", "LEFT"},
      {954, 1696, 825, "188.88", "MOA", "RIGHT"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.value) + " " + k.direction + " on " + std::to_string(k.panelW));
    AppFixture f(defaultState(), k.panelW, k.panelH);
    const int s = resultSize(f.cx(), k.value, k.unit, k.direction, 745 - 48);
    const auto group = [&](int vs) {
      const int us = 56 * vs / 150;
      return f.cx().width(fontBold, vs, k.value) + 24 * vs / 150 +
             std::max(f.cx().width(fontBold, us, k.unit), f.cx().width(fontBold, us, k.direction));
    };
    EXPECT_LT(s, 150);
    EXPECT_LE(group(s), 697);
    EXPECT_GT(group(s + 2), 697) << "shrunk further than needed";

    canvas c = f.cx().newCanvas();
    f.app->resultBox(c, k.x, 240, 745, 410, "WINDAGE", k.value, k.unit, 7, true, k.direction,
                     "note");
    const int us = 56 * s / 150;
    const int ux = k.x + 24 + f.cx().width(fontBold, s, k.value) + 24 * s / 150;
    canvas want = f.cx().newCanvas();
    boxShell(want, k.x, 240, 745, 410, "WINDAGE");
    want.text(fontBold, s, black, k.x + 24, 472, k.value);
    want.text(fontBold, us, black, ux, 472 - 66 * s / 150, k.unit);
    want.text(fontBold, us, blue, ux, 472, k.direction);
    want.text(fontBold, 52, black, k.x + 24, 558, std::string("7 clicks ") + k.direction);
    want.text(fontRegular, 36, black, k.x + 24, 622, "note");
    const PanelRect area{f.cx().sc(k.x - 10), f.cx().sc(230), f.cx().sc(k.x + 755), f.cx().sc(660)};
    EXPECT_TRUE(same(c, want, area));
    // Nothing but white between the words' end and the frame.
    const int edge = k.x + 745 - 24;
    EXPECT_TRUE(allOf(
        c, {f.cx().sc(edge) + 2, f.cx().sc(320), f.cx().sc(k.x + 741), f.cx().sc(646)}, white));
  }
}

// ---- stat --------------------------------------------------------------------

TEST(Stat, ThreeLinesAndAnEmptyNote) {
  AppFixture f;
  const std::string value = "2,650,000,000 ft-lb per shot";
  const int vs = f.cx().fit(fontBold, 50, 360, value);
  ASSERT_LT(vs, 50);
  canvas c = f.cx().newCanvas();
  f.app->stat(c, 50, 380, 912, "ENERGY", value, "175 gr bullet");
  canvas want = f.cx().newCanvas();
  want.text(fontBold, 30, blue, 50, 942, "ENERGY");
  want.text(fontBold, vs, black, 50, 1000, value);
  want.text(fontRegular, 30, black, 50, 1040, "175 gr bullet");
  EXPECT_TRUE(same(c, want, {0, 880, 700, 1080}));
  EXPECT_TRUE(anyOf(c, {50, 1015, 430, 1050}, black)) << "the note";

  canvas empty = f.cx().newCanvas();
  f.app->stat(empty, 50, 380, 912, "TIME OF FLIGHT", "0.45 s", "");
  EXPECT_TRUE(allOf(empty, {0, 1015, 700, 1080}, white)) << "an empty note draws nothing";
  EXPECT_TRUE(empty.hits.empty());
}

// ---- row ---------------------------------------------------------------------

TEST(Row, FourButtonsUnderTheCaption) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}}) {
    AppFixture f(defaultState(), w, h);
    const row r{"SHOT ANGLE", "58\u00b0", {1, 5}, -60, 60, &State::Angle};
    canvas c = f.cx().newCanvas();
    f.app->drawRow(c, r, 1240);
    struct Button {
      int x;
      const char* face;
      double after;  // from 58
    };
    const Button order[] = {{800, "-5", 53}, {995, "-1", 57}, {1190, "+1", 59}, {1385, "+5", 60}};
    ASSERT_EQ(c.hits.size(), 4u);
    canvas want = f.cx().newCanvas();
    want.text(fontBold, 38, black, 800, 1240, "SHOT ANGLE");
    want.textRight(fontBold, 52, black, 1570, 1244, "58\u00b0");
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(rectOf(c.hits[i]),
                hitRect(order[i].x, 1270, order[i].x + 185, 1270 + btnH(f.cx()), f.metrics()));
      f.edit([](State& st) { st.Angle = 58; });
      c.hits[i].fn();
      EXPECT_EQ(f.state().Angle, order[i].after) << order[i].face;
      want.button({order[i].x, 1270, 185, btnH(f.cx())}, order[i].face, Look::outlined);
    }
    EXPECT_TRUE(
        same(c, want, {0, f.cx().sc(1180), f.cx().panelW(), f.cx().sc(1270 + btnH(f.cx()) + 10)}));
  }

  // Off the grid, every button snaps to the small step.
  AppFixture f;
  f.edit([](State& st) { st.Temp = 2.5; });
  const row r{"TEMPERATURE", "2.5 \u00b0C", {1, 5}, -40, 50, &State::Temp};
  canvas c = f.cx().newCanvas();
  f.app->drawRow(c, r, 1490);
  c.hits[3].fn();
  EXPECT_EQ(f.state().Temp, 8);  // 7.5 goes away from zero
}

}  // namespace
}  // namespace vantrel::ui
