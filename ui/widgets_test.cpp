// The input widgets: step faces, stepping with snapping and clamping, and the
// geometry, faces and actions of steppers, chips, result boxes, statistic
// blocks and adjustment rows. Positions are the documented ones; where a text
// went is what the drawing context reports of its ink, and a few pixels.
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
using testkit::PanelRect;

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

// ---- Where texts went --------------------------------------------------------

// Hinting can put a glyph's ink a pixel or two before its pen or past its
// advance; layouts measure by advances.
constexpr int bearing = 2;

PanelRect box(const TextInk& t) { return {t.x0, t.y0, t.x1, t.y1}; }

// The ink lies inside r (panel pixels), give or take the bearing sideways.
::testing::AssertionResult inkInside(const TextInk& t, PanelRect r) {
  if (t.x0 >= r.x0 - bearing && t.x1 <= r.x1 + bearing && t.y0 >= r.y0 && t.y1 <= r.y1)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\"" << t.text << "\" inked " << box(t) << ", not in " << r;
}

// The text is centred across r (within a pixel or two) and inside it.
::testing::AssertionResult centredIn(const TextInk& t, PanelRect r) {
  const auto in = inkInside(t, r);
  if (!in) return in;
  if (std::abs((t.x0 + t.x1) - (r.x0 + r.x1)) <= 10) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\"" << t.text << "\" inked " << box(t) << ", not centred in " << r;
}

// A text without descenders stands on its baseline; x is where its pen
// starts, and its ink a little after that (more for a large size).
::testing::AssertionResult standsAt(const TextInk& t, int x, int base, int slack = 6) {
  if (std::abs(t.y1 - base) <= 1 + slack / 6 && t.x0 >= x - bearing && t.x0 <= x + slack)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "\"" << t.text << "\" inked " << box(t) << ", not from (" << x << ", " << base << ")";
}

// ---- stepper -----------------------------------------------------------------

// The range's row: steps 5, 25 and 100, limits 10 to 2500 m.
TEST(Stepper, ButtonsGrowOutwardsFromTheValue) {
  AppFixture f;
  f.edit([](State& st) { st.Range = 103; });
  canvas c = f.cx().newCanvas();
  f.texts.clear();
  f.app->stepper(c, stepperLayout({50, 500, 1520, 100}, 3),
                 {quantity(&State::Range), "RANGE", "to target", "SHOT:RANGE"});

  // Regions in the order plus, minus for each step; faces from the inside out.
  struct Button {
    int x;
    const char* face;
    double after;  // v after a tap, from 103
  };
  const Button order[] = {{1130, "+5", 110}, {670, "-5", 100},    {1280, "+25", 130},
                          {520, "-25", 80},  {1430, "+100", 205}, {370, "-100", 10}};
  const std::vector<TextInk> drawn = f.texts;  // before the frames the taps draw
  ASSERT_EQ(c.hits.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i) {
    const Button& b = order[i];
    SCOPED_TRACE(b.face);
    EXPECT_EQ(rectOf(c.hits[i]), (PanelRect{b.x, 500, b.x + 140, 600}));
    EXPECT_EQ(c.hits[i].name, std::string("SHOT:RANGE:") + b.face);
    f.app->Edit([](State& st) { st.Range = 103; });
    c.hits[i].fn();
    EXPECT_EQ(f.app->state().Range, b.after);
    EXPECT_TRUE(centredIn(inkOf(drawn, b.face), {b.x + 4, 504, b.x + 136, 596}));
    EXPECT_TRUE(allOf(c, {b.x, 500, b.x + 140, 504}, black)) << "outlined";
    EXPECT_TRUE(allOf(c, {b.x + 4, 504, b.x + 136, 520}, white)) << "not filled";
  }

  // The value is centred in 820..1120 without a frame.
  EXPECT_TRUE(centredIn(inkOf(drawn, "103 m"), {820, 500, 1120, 600}));
  EXPECT_TRUE(allOf(c, {820, 500, 1120, 504}, white));
  // Caption 2 above the middle, the explanatory line 40 below it in blue.
  EXPECT_TRUE(standsAt(inkOf(drawn, "RANGE"), 50, 548));
  const TextInk sub = inkOf(drawn, "to target");
  EXPECT_TRUE(inkInside(sub, {50, 590 - 28, 350, 590 + 10}));
  EXPECT_GT(sub.y1, 590) << "the g hangs below the baseline";
  EXPECT_TRUE(anyOf(c, {50, 560, 365, 600}, blue));
}

TEST(Stepper, ButtonsFindTheirFieldWhenTapped) {
  AppFixture f;
  canvas c = f.cx().newCanvas();
  f.app->stepper(c, stepperLayout({50, 500, 1520, 100}, 2),
                 {quantity(&Profile::WeightGr), "BULLET WEIGHT", "", "RIFLE:BULLET-WEIGHT"});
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
  f.app->stepper(c, stepperLayout({50, 1010, 1520, 145}, 2),
                 {quantity(&State::WindSpeed), "WIND SPEED", "", "SHOT:WIND-SPEED"});
  const int xs[] = {1280, 820, 1430, 670};
  ASSERT_EQ(c.hits.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rectOf(c.hits[i]), hitRect(xs[i], 1010, xs[i] + 140, 1010 + 145, f.metrics())) << i;
  }
  EXPECT_EQ(count(c, {0, 0, f.cx().panelW(), f.cx().panelH()}, blue), 0) << "no explanatory line";
}

TEST(Stepper, LongExplanatoryLineShrinks) {
  AppFixture f;
  const std::string sub = "Distance to the target along the line of sight";
  ASSERT_GT(f.cx().width(fontRegular, 28, sub), 600) << "too wide at 28";
  ASSERT_LT(f.cx().width(fontRegular, 18, sub), 600) << "narrow enough at 18";
  canvas c = f.cx().newCanvas();
  f.texts.clear();
  f.app->stepper(c, stepperLayout({50, 500, 1520, 100}, 2),
                 {quantity(&State::WindSpeed), "RANGE", sub, "SHOT:RANGE"});
  // 1200 less 300 a step: it ends before the first button at 670.
  const TextInk t = f.ink(sub);
  EXPECT_TRUE(inkInside(t, {50, 562, 650, 600}));
  EXPECT_LT(t.y1 - t.y0, 28) << "smaller than at 28";
  EXPECT_TRUE(standsAt(f.ink("RANGE"), 50, 548)) << "the caption keeps its size and place";
}

// ---- chips -------------------------------------------------------------------

TEST(Chips, EqualWidthsFromX0AndTheChosenOneFilled) {
  AppFixture f;
  canvas c = f.cx().newCanvas();
  f.texts.clear();
  const std::string_view options[] = {"0.1 MIL", "0.05 MIL", "1/4 MOA",
                                      "1/8 MOA", "1/2 MOA",  "1 MOA"};
  int tapped = -1;
  f.app->chips(
      c, chipsLayout({50, 1700, 1520, 100}, 340, 6), "TURRET CLICK", options, 2,
      [&](int i) { tapped = i; }, "RIFLE:TURRET-CLICK");

  ASSERT_EQ(c.hits.size(), 6u);
  const int xs[] = {340, 546, 752, 958, 1164, 1370};
  const char* names[] = {"0.1-MIL", "0.05-MIL", "1/4-MOA", "1/8-MOA", "1/2-MOA", "1-MOA"};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rectOf(c.hits[i]), (PanelRect{xs[i], 1700, xs[i] + 196, 1800}));
    EXPECT_EQ(c.hits[i].name, std::string("RIFLE:TURRET-CLICK:") + names[i]);
    c.hits[i].fn();
    EXPECT_EQ(tapped, i);
    EXPECT_TRUE(centredIn(f.ink(options[i]), {xs[i] + 4, 1704, xs[i] + 192, 1796}));
  }
  // The caption is too wide for the 290 units before the first chip at 38,
  // so it shrinks to end 10 short of it, on the line's middle plus 12.
  ASSERT_GT(f.cx().width(fontBold, 38, "TURRET CLICK"), 280);
  const TextInk caption = f.ink("TURRET CLICK");
  EXPECT_TRUE(standsAt(caption, 50, 1762));
  EXPECT_LE(caption.x1, 330 + bearing);
  EXPECT_TRUE(allOf(c, {752, 1700, 948, 1720}, blue)) << "chosen: filled";
  EXPECT_TRUE(allOf(c, {546, 1700, 550, 1800}, black)) << "others: outlined";
  EXPECT_TRUE(allOf(c, {550, 1704, 738, 1720}, white));
}

// ---- resultBox ---------------------------------------------------------------

const PanelRect boxArea{40, 230, 805, 800};

TEST(ResultBox, NotReachedShowsOnlyTheDashes) {
  AppFixture f;
  const ResultBoxLayout L = resultBoxLayout({50, 240, 745, 410});
  canvas a = f.cx().newCanvas();
  f.texts.clear();
  f.app->resultBox(a, L, "ELEVATION", "3.5", "MIL", 35, false, "UP", "note");
  ASSERT_EQ(f.texts.size(), 2u) << "the title and the dashes, nothing else";
  EXPECT_TRUE(standsAt(f.ink("ELEVATION"), 74, 294));
  EXPECT_TRUE(centredIn(f.ink("--"), {54, 316, 791, 646}));
  canvas b = f.cx().newCanvas();
  f.app->resultBox(b, L, "ELEVATION", "12.25", "MOA", 1, false, "", "");
  EXPECT_TRUE(same(a, b, boxArea)) << "whatever the other inputs";

  EXPECT_TRUE(allOf(a, {50, 240, 70, 316}, blue)) << "the band covers the frame's top";
  EXPECT_TRUE(allOf(a, {50, 316, 54, 650}, black));
  EXPECT_TRUE(allOf(a, {791, 316, 795, 650}, black));
  EXPECT_TRUE(allOf(a, {50, 646, 795, 650}, black));
  EXPECT_TRUE(allOf(a, {54, 320, 300, 440}, white)) << "nothing but the dashes inside";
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
    f.texts.clear();
    f.app->resultBox(c, resultBoxLayout({50, 240, 745, k.h}), "ELEVATION", "3.5", "MIL", k.clicks,
                     true, k.direction, note);
    // The 410-high content block is centred; the lines keep their offsets
    // from the value's baseline: unit 66 above it, clicks 86 and note 150
    // below, all 24 in from the box's left.
    const int base = k.baseline;
    const TextInk value = f.ink("3.5"), unit = f.ink("MIL");
    EXPECT_TRUE(standsAt(value, 74, base, 12));
    EXPECT_LE(std::abs(unit.y1 - (base - 66)), 1) << "the unit beside the value's top";
    EXPECT_GT(unit.x0, value.x1) << "the unit after the value";
    EXPECT_LT(unit.x0, value.x1 + 48);
    if (*k.dirShown) {
      const TextInk dir = f.ink(k.dirShown);
      EXPECT_LE(std::abs(dir.y1 - base), 1) << "the word beside the value's baseline";
      EXPECT_LE(std::abs(dir.x0 - unit.x0), 4) << "under the unit";
    }
    EXPECT_TRUE(standsAt(f.ink(k.clicksLine), 74, base + 86));
    const TextInk n = f.ink(note);
    EXPECT_TRUE(inkInside(n, {74, base + 150 - 36, 771, base + 150 + 12}));
    EXPECT_EQ(f.texts.size(), *k.dirShown ? 6u : 5u);
    // Blue beyond the band only where a direction word is shown.
    const int dirBlue = count(c, {50, 316, 795, 240 + k.h}, blue);
    EXPECT_EQ(dirBlue > 0, *k.dirShown != 0);
  }
}

// The value, unit and direction word keep their arrangement when a wide value
// makes them shrink: the unit beside the value's top, the word beside its
// baseline, the wider of the two ending at least 24 inside the box; and they
// shrink no more than that needs, so the group still nearly fills the room.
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
    const Context& cx = f.cx();
    ASSERT_GT(cx.width(fontBold, 150, k.value) + 24 +
                  std::max(cx.width(fontBold, 56, k.unit), cx.width(fontBold, 56, k.direction)),
              697)
        << "too wide at the full sizes";
    canvas c = cx.newCanvas();
    f.texts.clear();
    f.app->resultBox(c, resultBoxLayout({k.x, 240, 745, 410}), "WINDAGE", k.value, k.unit, 7, true,
                     k.direction, "note");
    const TextInk value = f.ink(k.value), unit = f.ink(k.unit), dir = f.ink(k.direction);
    EXPECT_TRUE(standsAt(value, cx.sc(k.x + 24), cx.sc(472), 20));  // a "1" stands well in
    EXPECT_GT(unit.y1, cx.sc(472 - 66) + 1) << "raised less than 66: shrunk with the value";
    EXPECT_LT(unit.y1, value.y1 - cx.sc(20)) << "still beside the value's top";
    EXPECT_LE(std::abs(dir.y1 - value.y1), 3) << "on the value's baseline";
    EXPECT_GT(unit.x0, value.x1);
    EXPECT_LE(std::abs(dir.x0 - unit.x0), 4);
    const int end = std::max(unit.x1, dir.x1);
    EXPECT_LE(end, cx.sc(k.x + 745 - 24) + bearing) << "24 inside the box";
    EXPECT_GE(end, cx.sc(k.x + 745 - 48)) << "shrunk further than needed";
    EXPECT_TRUE(
        standsAt(f.ink(std::string("7 clicks ") + k.direction), cx.sc(k.x + 24), cx.sc(558)));
    // Nothing but white between the words' end and the frame.
    EXPECT_TRUE(
        allOf(c, {cx.sc(k.x + 745 - 24) + 2, cx.sc(320), cx.sc(k.x + 741), cx.sc(646)}, white));
  }
}

// ---- stat --------------------------------------------------------------------

TEST(Stat, ThreeLinesAndAnEmptyNote) {
  AppFixture f;
  const std::string value = "2,650,000,000 ft-lb per shot";
  ASSERT_GT(f.cx().width(fontBold, 50, value), 360) << "too wide at 50";
  canvas c = f.cx().newCanvas();
  f.texts.clear();
  const StatLayout L = statLayout({50, 912, 380, 140});
  f.app->stat(c, L, "ENERGY", value, "175 gr bullet");
  // Title, value and note on baselines 30, 88 and 128 below the top; the
  // value and note fitted within 20 less than the block's width.
  EXPECT_TRUE(standsAt(f.ink("ENERGY"), 50, 942));
  const TextInk v = f.ink(value);
  EXPECT_TRUE(inkInside(v, {50, 1000 - 50, 410, 1000 + 17}));
  EXPECT_LT(v.y1 - v.y0, 50) << "shrunk";
  EXPECT_TRUE(inkInside(f.ink("175 gr bullet"), {50, 1040 - 30, 410, 1040 + 10}));
  EXPECT_TRUE(anyOf(c, {50, 1015, 430, 1050}, black)) << "the note";
  EXPECT_TRUE(anyOf(c, {50, 912, 430, 942}, blue)) << "the title";

  canvas empty = f.cx().newCanvas();
  f.texts.clear();
  f.app->stat(empty, L, "TIME OF FLIGHT", "0.45 s", "");
  EXPECT_EQ(f.texts.size(), 2u) << "an empty note draws nothing";
  EXPECT_TRUE(allOf(empty, {0, 1015, 700, 1080}, white));
  EXPECT_TRUE(empty.hits.empty());
}

// ---- stepper on a row ---------------------------------------------------------------------

TEST(Row, FourButtonsUnderTheCaption) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}}) {
    AppFixture f(defaultState(), w, h);
    const Context& cx = f.cx();
    const int b = w == 1620 ? 100 : 145;  // the button height of a 2160 and a 2880 canvas
    f.edit([](State& st) { st.Angle = 58; });
    canvas c = cx.newCanvas();
    f.texts.clear();
    f.app->stepper(c, rowLayout(1240, b),
                   {quantity(&State::Angle), "SHOT ANGLE", "", "SHOT:SHOT-ANGLE"});
    const std::vector<TextInk> drawn = f.texts;  // before the frames the taps draw
    struct Button {
      int x;
      const char* face;
      double after;  // from 58
    };
    const Button order[] = {{800, "-5", 53}, {995, "-1", 57}, {1190, "+1", 59}, {1385, "+5", 60}};
    ASSERT_EQ(c.hits.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(order[i].face);
      EXPECT_EQ(rectOf(c.hits[i]),
                hitRect(order[i].x, 1270, order[i].x + 185, 1270 + b, f.metrics()));
      f.app->Edit([](State& st) { st.Angle = 58; });
      c.hits[i].fn();
      EXPECT_EQ(f.app->state().Angle, order[i].after);
      EXPECT_TRUE(centredIn(
          inkOf(drawn, order[i].face),
          {cx.sc(order[i].x + 4), cx.sc(1274), cx.sc(order[i].x + 181), cx.sc(1266 + b)}));
    }
    // The caption from the buttons' left, the value ending at the margin 4 lower.
    EXPECT_TRUE(standsAt(inkOf(drawn, "SHOT ANGLE"), cx.sc(800), cx.sc(1240)));
    const TextInk value = inkOf(drawn, "58\u00b0");
    EXPECT_LE(value.x1, cx.sc(1570) + bearing) << "ends at the margin";
    EXPECT_GE(value.x1, cx.sc(1570) - 6);
    EXPECT_LE(std::abs(value.y1 - cx.sc(1244)), 1);
  }

  // Off the grid, every button snaps to the small step.
  AppFixture f;
  f.edit([](State& st) { st.Temp = 2.5; });
  canvas c = f.cx().newCanvas();
  f.app->stepper(c, rowLayout(1490, 100),
                 {quantity(&State::Temp), "TEMPERATURE", "", "SHOT:TEMPERATURE"});
  c.hits[3].fn();
  EXPECT_EQ(f.state().Temp, 8);  // 7.5 goes away from zero
}

}  // namespace
}  // namespace vantrel::ui
