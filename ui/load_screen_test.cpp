#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using testkit::AppFixture;
using testkit::covered;
using testkit::hitIndex;

// Logical positions on the 2160-high canvas, where a logical unit is a pixel.
int lineTop(int j) { return 534 + 96 * j; }
constexpr int removeX = 1445;
int removeY(int j) { return lineTop(j) + 39; }
constexpr int newChargeY = 1332, newFpsY = 1452, addY = 1572, inUseY = 1766, useY = 1966;
// The four buttons of a two-step stepper.
constexpr int minusLarge = 740, minusSmall = 890, plusSmall = 1350, plusLarge = 1500;

constexpr const char* emptyHint = "empty: set a charge and velocity below, then ADD POINT";
constexpr const char* fullFace = "TABLE FULL: REMOVE A POINT TO ADD ANOTHER";

State loadTab(std::vector<LoadPoint> points, double charge = 0) {
  State s = defaultState();
  s.Tab = 3;
  s.prof().Points = std::move(points);
  s.prof().PointsSet = !s.prof().Points.empty();
  s.prof().Charge = charge;
  return s;
}

// The cell area of table line j (number column and REMOVE button left out,
// rule under the line left out).
testkit::PanelRect cells(int j) { return covered(150, lineTop(j) + 2, 1160, 84); }

// Where the last frame drew the text: inside r (panel pixels), give or take
// two pixels of glyph bearing sideways.
::testing::AssertionResult inkIn(const AppFixture& f, std::string_view text, testkit::PanelRect r) {
  if (!f.drew(text)) return ::testing::AssertionFailure() << "\"" << text << "\" not drawn";
  const TextInk t = f.ink(text);
  if (t.x0 >= r.x0 - 2 && t.x1 <= r.x1 + 2 && t.y0 >= r.y0 && t.y1 <= r.y1)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\"" << text << "\" inked at " << t.x0 << "," << t.y0
                                       << " .. " << t.x1 << "," << t.y1 << ", not in " << r;
}

// The empty-line hint is on line j's cells.
::testing::AssertionResult hintOn(const AppFixture& f, int j) {
  return inkIn(f, emptyHint, cells(j));
}

// The only text the frame drew between y and y + h (logical) is text, on
// the baseline base at x 50 at most size high.
::testing::AssertionResult bandShows(const AppFixture& f, int y, int h, std::string_view text,
                                     int base, int size) {
  for (const TextInk& t : f.texts)
    if (t.y1 > f.cx().sc(y) && t.y0 < f.cx().sc(y + h) && t.text != text)
      return ::testing::AssertionFailure() << "\"" << t.text << "\" is drawn there too";
  return inkIn(f, text, {50, base - size, 1570, base + size / 3});
}

// A full-width button at top y, outlined or filled, with the face centred.
::testing::AssertionResult buttonReads(const AppFixture& f, int y, std::string_view face,
                                       Look look) {
  const auto in = inkIn(f, face, {54, y + 4, 1566, y + 96});
  if (!in) return in;
  const TextInk t = f.ink(face);
  if (std::abs((t.x0 + t.x1) - 1620) > 5)
    return ::testing::AssertionFailure() << "\"" << face << "\" is not centred";
  if (look == Look::primary) return testkit::allOf(f.frame(), {50, y, 1570, y + 10}, blue);
  const auto edge = testkit::allOf(f.frame(), {50, y, 1570, y + 4}, black);
  if (!edge) return edge;
  return testkit::allOf(f.frame(), {54, y + 4, 1566, y + 10}, white);
}

::testing::AssertionResult addButtonReads(const AppFixture& f, std::string_view face) {
  return buttonReads(f, 1522, face, Look::outlined);
}

int removeButtons(const AppFixture& f) {
  int n = 0;
  for (const hit& h : f.regions()) n += h.x0 == f.cx().sc(1320) && h.x1 == f.cx().sc(1570);
  return n;
}

TEST(LoadScreen, EmptyTable) {
  AppFixture f(loadTab({}));
  const auto frame = f.frame();
  EXPECT_TRUE(testkit::allOf(frame, covered(50, 462, 100, 64), blue));  // head band
  for (int j = 0; j < 7; ++j) {
    SCOPED_TRACE(j);
    EXPECT_TRUE(testkit::allOf(frame, covered(50, 621 + 96 * j, 1520, 1), black));
    EXPECT_TRUE(testkit::allOf(frame, covered(50, 622 + 96 * j, 1520, 1), white));
    EXPECT_TRUE(testkit::anyOf(frame, covered(60, lineTop(j), 80, 90), black));  // number
    if (j == 0) {
      EXPECT_TRUE(hintOn(f, j));
    } else {
      EXPECT_TRUE(testkit::allOf(frame, cells(j), white));
    }
  }
  EXPECT_EQ(removeButtons(f), 0);

  EXPECT_EQ(addPointFace(f.state().prof()), "ADD POINT: 40.0 gr = 2600 fps");
  EXPECT_TRUE(addButtonReads(f, "ADD POINT: 40.0 gr = 2600 fps"));
  EXPECT_TRUE(testkit::allOf(frame, covered(50, 1640, 1520, 4), black));

  // No charge-in-use stepper, only the hint to add points.
  EXPECT_EQ(hitIndex(f.regions(), plusSmall, inUseY), -1);
  EXPECT_EQ(chargeVelocityLine(f.state().prof()), "");
  EXPECT_TRUE(
      bandShows(f, 1700, 210, "Add at least two points to interpolate between them.", 1776, 34));
}

// The red warning ends at the right margin like every other line, on either
// panel, however its hinting measures there.
TEST(LoadScreen, WarningKeepsToTheRightMargin) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}}) {
    SCOPED_TRACE(w);
    AppFixture f(loadTab({}), w, h);
    // Only the warning inks these rows.
    int last = -1;
    for (int y = f.cx().sc(390); y < f.cx().sc(440); ++y)
      for (int x = 0; x < w; ++x)
        if (!(testkit::pixel(f.frame(), x, y) == white)) last = std::max(last, x);
    EXPECT_GT(last, f.cx().sc(1400)) << "the line is drawn whole";
    EXPECT_LT(last, f.cx().sc(1570));
  }
}

TEST(LoadScreen, OnePointMovesTheHintToLineTwo) {
  AppFixture f(loadTab({{42.0, 2600}}, 42));
  const auto frame = f.frame();
  EXPECT_FALSE(hintOn(f, 0));
  EXPECT_TRUE(testkit::anyOf(frame, cells(0), black));
  EXPECT_TRUE(hintOn(f, 1));
  EXPECT_TRUE(testkit::allOf(frame, cells(2), white));
  EXPECT_EQ(removeButtons(f), 1);
  EXPECT_EQ(hitIndex(f.regions(), plusSmall, inUseY), -1);
  EXPECT_TRUE(
      bandShows(f, 1700, 210, "Add at least two points to interpolate between them.", 1776, 34));
}

TEST(LoadScreen, TwoPointsInterpolateWithinTheSpan) {
  AppFixture f(loadTab({{40.0, 2500}, {42.0, 2600}}, 41));
  const Profile& p = f.state().prof();
  EXPECT_TRUE(hintOn(f, 2));
  EXPECT_EQ(chargeVelocityLine(p), "Velocity for 41.0 gr:  2550 fps  (777 m/s)");
  EXPECT_TRUE(bandShows(f, 1820, 90, "Velocity for 41.0 gr:  2550 fps  (777 m/s)", 1882, 44));

  // The charge in use cannot leave the measured span.
  f.tap(plusLarge, inUseY);
  EXPECT_DOUBLE_EQ(p.Charge, 41.5);
  f.tap(plusLarge, inUseY);
  EXPECT_DOUBLE_EQ(p.Charge, 42.0);
  f.tap(plusSmall, inUseY);
  EXPECT_DOUBLE_EQ(p.Charge, 42.0);
  EXPECT_EQ(chargeVelocityLine(p), "Velocity for 42.0 gr:  2600 fps  (792 m/s)");
  f.edit([](State& s) { s.prof().Charge = 40.2; });
  f.tap(minusLarge, inUseY);
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
  f.tap(minusSmall, inUseY);
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
}

TEST(LoadScreen, SevenPointsFillTheTable) {
  std::vector<LoadPoint> seven;
  for (int i = 0; i < 7; ++i) seven.push_back({40.0 + 0.5 * i, 2500.0 + 25 * i});
  AppFixture f(loadTab(seven, 41));
  const Profile& p = f.state().prof();
  EXPECT_EQ(testkit::count(f.frame(), covered(150, lineTop(0), 1160, 7 * 96), blue), 0);
  EXPECT_EQ(removeButtons(f), 7);
  EXPECT_EQ(addPointFace(p), fullFace);
  EXPECT_TRUE(addButtonReads(f, fullFace));

  // An eighth charge is refused without a word.
  f.edit([](State& s) { s.prof().NewCharge = 50; });
  f.edit([](State& s) { s.prof().NewFPS = 2900; });
  f.tap(800, addY);
  EXPECT_EQ(p.Points, seven);

  // A charge within 0.05 gr of a point is measured again and replaces it.
  f.edit([](State& s) { s.prof().NewCharge = 41.04; });
  f.edit([](State& s) { s.prof().NewFPS = 2999; });
  f.tap(800, addY);
  ASSERT_EQ(p.Points.size(), 7u);
  EXPECT_DOUBLE_EQ(p.Points[2].Charge, 41.0);
  EXPECT_DOUBLE_EQ(p.Points[2].FPS, 2999);
}

TEST(LoadScreen, HandEditedTableOfEightShowsSeven) {
  std::vector<LoadPoint> eight;
  for (int i = 0; i < 8; ++i) eight.push_back({40.0 + 0.5 * i, 2500.0 + 25 * i});
  AppFixture f(loadTab(eight, 41));
  EXPECT_EQ(removeButtons(f), 7);
  EXPECT_TRUE(addButtonReads(f, fullFace));
  f.tap(removeX, removeY(6));
  ASSERT_EQ(f.state().prof().Points.size(), 7u);
  EXPECT_DOUBLE_EQ(f.state().prof().Points[6].Charge, 43.5);
  EXPECT_TRUE(addButtonReads(f, fullFace));
}

TEST(LoadScreen, PointsAreEnteredAndAdded) {
  AppFixture f(loadTab({}));
  const Profile& p = f.state().prof();
  f.tap(800, addY);
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{40.0, 2600}}));
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);  // brought into the new span
  EXPECT_TRUE(p.PointsSet);

  f.tap(plusLarge, newChargeY);
  f.tap(plusSmall, newChargeY);
  f.tap(plusLarge, newFpsY);
  f.tap(minusSmall, newFpsY);
  EXPECT_DOUBLE_EQ(p.NewCharge, 41.1);
  EXPECT_DOUBLE_EQ(p.NewFPS, 2645);
  EXPECT_TRUE(addButtonReads(f, "ADD POINT: 41.1 gr = 2645 fps"));
  f.tap(800, addY);
  ASSERT_EQ(p.Points.size(), 2u);
  EXPECT_DOUBLE_EQ(p.Points[1].Charge, 41.1);
  EXPECT_DOUBLE_EQ(p.Points[1].FPS, 2645);
  EXPECT_TRUE(hintOn(f, 2));
  EXPECT_GE(hitIndex(f.regions(), plusSmall, inUseY), 0);

  f.edit([](State& s) { s.prof().NewCharge = 149.5; });
  f.tap(plusLarge, newChargeY);
  EXPECT_DOUBLE_EQ(p.NewCharge, 150);
  f.edit([](State& s) { s.prof().NewCharge = 1.5; });
  f.tap(minusLarge, newChargeY);
  EXPECT_DOUBLE_EQ(p.NewCharge, 1);
  f.edit([](State& s) { s.prof().NewFPS = 4480; });
  f.tap(plusLarge, newFpsY);
  EXPECT_DOUBLE_EQ(p.NewFPS, 4500);
  f.edit([](State& s) { s.prof().NewFPS = 320; });
  f.tap(minusLarge, newFpsY);
  EXPECT_DOUBLE_EQ(p.NewFPS, 300);
}

TEST(LoadScreen, RemovingAPointKeepsTheChargeInTheSpan) {
  AppFixture f(loadTab({{39.0, 2450}, {40.0, 2500}, {42.0, 2600}}, 42));
  const Profile& p = f.state().prof();
  f.tap(removeX, removeY(2));
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{39.0, 2450}, {40.0, 2500}}));
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);

  f.tap(removeX, removeY(0));
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{40.0, 2500}}));
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
  EXPECT_EQ(chargeVelocityLine(p), "");

  // Emptied, the table has still held points: the file keeps [] rather than null.
  f.edit([](State& s) { s.prof().PointsSet = false; });
  f.tap(removeX, removeY(0));
  EXPECT_TRUE(p.Points.empty());
  EXPECT_TRUE(p.PointsSet);
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
  EXPECT_TRUE(hintOn(f, 0));
}

TEST(LoadScreen, UseButtonTogglesBetweenLoadTableAndBarrel) {
  State s = loadTab({});
  s.prof().VelSrc = 1;  // chronograph
  AppFixture f(s);
  const Profile& p = f.state().prof();
  const auto useReads = [&](std::string_view face, Look look) {
    return buttonReads(f, 1916, face, look);
  };
  EXPECT_TRUE(useReads("USE THIS LOAD TABLE FOR MUZZLE VELOCITY", Look::outlined));
  // Fewer than two points do not stop the choice; the velocity falls back.
  f.tap(800, useY);
  EXPECT_EQ(p.VelSrc, 2);
  EXPECT_TRUE(
      useReads("IN USE FOR MUZZLE VELOCITY (TAP TO GO BACK TO BARREL LENGTH)", Look::primary));
  f.tap(800, useY);
  EXPECT_EQ(p.VelSrc, 0);
  EXPECT_TRUE(useReads("USE THIS LOAD TABLE FOR MUZZLE VELOCITY", Look::outlined));
}

TEST(LoadScreen, LayoutFollowsATallerCanvas) {
  // 954x1696: logical height 2880; d 45, e 30, c 65, A 275, lines 126 apart.
  AppFixture f(loadTab({{40.0, 2500}, {42.0, 2600}}, 41), 954, 1696);
  ASSERT_EQ(f.cx().logicalH(), 2880);
  const Profile& p = f.state().prof();
  // A rule 1 unit tall is thinner than a pixel here: it takes the pixel row
  // its top maps to.
  const Context& cx = f.cx();
  for (int j = 0; j < 7; ++j) {
    const int y = cx.sc(651 + 126 * j);
    EXPECT_TRUE(testkit::allOf(f.frame(), {cx.sc(50), y, cx.sc(1570), y + 1}, black)) << j;
  }
  EXPECT_TRUE(
      testkit::allOf(f.frame(), covered(50, 275 + 135 + 1640, 1520, 4, f.metrics()), black));
  // The red warning is wider than the canvas at 32 on this panel: it is drawn
  // smaller, whole, rather than cut off at the right edge.
  EXPECT_TRUE(testkit::anyOf(f.frame(), covered(50, 395, 300, 40, f.metrics()), red));
  EXPECT_TRUE(testkit::allOf(f.frame(), covered(1590, 392, 30, 44, f.metrics()), white));

  f.tap(1500, 275 + 135 + 65 + 1716 + 72);  // charge in use +0.5
  EXPECT_DOUBLE_EQ(p.Charge, 41.5);
  f.tap(800, 275 + 180 + 130 + 1916 + 140);  // use button, 145 tall
  EXPECT_EQ(p.VelSrc, 2);
  f.tap(800, 275 + 90 + 1522 + 72);  // add 40.0 gr: replaces the first point
  EXPECT_DOUBLE_EQ(p.Points[0].FPS, 2600);
  f.tap(removeX, 660 + 100);  // REMOVE on line 2, 108 tall
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{40.0, 2600}}));
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
}

}  // namespace
}  // namespace vantrel::ui
