#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "draw/draw.h"
#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using testkit::AppFixture;
using testkit::PanelRect;

constexpr const char* emptyHint = "empty: set a charge and velocity below, then ADD POINT";
constexpr const char* fullFace = "TABLE FULL: REMOVE A POINT TO ADD ANOTHER";

State loadTab(std::vector<LoadPoint> points, double charge = 0) {
  State s = defaultState();
  s.Tab = Screen::load;
  s.prof().Points = std::move(points);
  s.prof().PointsSet = !s.prof().Points.empty();
  s.prof().Charge = charge;
  return s;
}

// The cell area of table line j: from the number column to the REMOVE
// button, between the rule above it (or the head band) and its own rule.
PanelRect cells(const AppFixture& f, int j) {
  const PanelRect above =
      j == 0 ? f.rect("load.headBand") : f.rect(base::strf("load.line[%d].rule", j - 1));
  const PanelRect rule = f.rect(base::strf("load.line[%d].rule", j));
  return {f.rect(base::strf("load.line[%d].number", j)).x1, above.y1 + 1,
          f.rect(base::strf("load.line[%d].remove", j)).x0, rule.y0 - 1};
}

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
  return inkIn(f, emptyHint, cells(f, j));
}

// The only text the frame drew in rows y0 to y1 of the panel is text, inside
// the layout's text slot named slot.
::testing::AssertionResult bandShows(const AppFixture& f, int y0, int y1, std::string_view text,
                                     std::string_view slot) {
  for (const TextInk& t : f.texts)
    if (t.y1 > y0 && t.y0 < y1 && t.text != text)
      return ::testing::AssertionFailure() << "\"" << t.text << "\" is drawn there too";
  return inkIn(f, text, f.rect(slot));
}
// Between the charge-in-use caption and the use button: the hint while the
// table has fewer than two points.
::testing::AssertionResult hintShows(const AppFixture& f, std::string_view text) {
  return bandShows(f, f.rect("load.inUseCaption").y1, f.rect("LOAD:USE-TABLE").y0, text,
                   "load.hint");
}

// The full-width button of the region named name, outlined or filled, with
// the face centred.
::testing::AssertionResult buttonReads(const AppFixture& f, std::string_view name,
                                       std::string_view face, Look look) {
  const PanelRect b = f.rect(name);
  const auto in = inkIn(f, face, {b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y1 - 4});
  if (!in) return in;
  const TextInk t = f.ink(face);
  if (std::abs((t.x0 + t.x1) - (b.x0 + b.x1)) > 5)
    return ::testing::AssertionFailure() << "\"" << face << "\" is not centred";
  if (look == Look::primary) return testkit::allOf(f.frame(), {b.x0, b.y0, b.x1, b.y0 + 10}, blue);
  const auto edge = testkit::allOf(f.frame(), {b.x0, b.y0, b.x1, b.y0 + 4}, black);
  if (!edge) return edge;
  return testkit::allOf(f.frame(), {b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y0 + 10}, white);
}

::testing::AssertionResult addButtonReads(const AppFixture& f, std::string_view face) {
  return buttonReads(f, "LOAD:ADD-POINT", face, Look::outlined);
}

// How many regions of the frame have names that start with prefix.
int regionsNamed(const AppFixture& f, std::string_view prefix) {
  int n = 0;
  for (const hit& h : f.regions()) n += h.name.starts_with(prefix);
  return n;
}
int removeButtons(const AppFixture& f) { return regionsNamed(f, "LOAD:REMOVE:"); }
bool inUseStepper(const AppFixture& f) { return regionsNamed(f, "LOAD:CHARGE-IN-USE:") > 0; }
std::string removeOn(int j) { return base::strf("LOAD:REMOVE:%d", j + 1); }

TEST(LoadScreen, EmptyTable) {
  AppFixture f(loadTab({}));
  const auto frame = f.frame();
  const PanelRect band = f.rect("load.headBand");
  const PanelRect head = f.rect("load.chargeHead");
  EXPECT_TRUE(testkit::allOf(frame, {band.x0, band.y0, head.x0, band.y1}, blue));  // head band
  for (int j = 0; j < 7; ++j) {
    SCOPED_TRACE(j);
    const PanelRect rule = f.rect(base::strf("load.line[%d].rule", j));
    EXPECT_TRUE(testkit::allOf(frame, rule, black));
    EXPECT_TRUE(testkit::allOf(frame, {rule.x0, rule.y1, rule.x1, rule.y1 + 1}, white));
    EXPECT_TRUE(
        testkit::anyOf(frame, f.rect(base::strf("load.line[%d].number", j)), black));  // number
    if (j == 0) {
      EXPECT_TRUE(hintOn(f, j));
    } else {
      EXPECT_TRUE(testkit::allOf(frame, cells(f, j), white));
    }
  }
  EXPECT_EQ(removeButtons(f), 0);

  EXPECT_EQ(addPointFace(f.state().prof()), "ADD POINT: 40.0 gr = 2600 fps");
  EXPECT_TRUE(addButtonReads(f, "ADD POINT: 40.0 gr = 2600 fps"));
  EXPECT_TRUE(testkit::allOf(frame, f.rect("load.rule"), black));

  // No charge-in-use stepper, only the hint to add points.
  EXPECT_FALSE(inUseStepper(f));
  EXPECT_EQ(chargeVelocityLine(f.state().prof()), "");
  EXPECT_TRUE(hintShows(f, "Add at least two points to interpolate between them."));
}

// The red warning ends at the right margin like every other line, on either
// panel, however its hinting measures there.
TEST(LoadScreen, WarningKeepsToTheRightMargin) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}}) {
    SCOPED_TRACE(w);
    AppFixture f(loadTab({}), w, h);
    // Only the warning inks its rows.
    const PanelRect line = f.rect("load.warning");
    int last = -1;
    for (int y = line.y0; y < line.y1; ++y)
      for (int x = 0; x < w; ++x)
        if (!(testkit::pixel(f.frame(), x, y) == white)) last = std::max(last, x);
    EXPECT_GT(last, line.x1 - (line.x1 - line.x0) / 10) << "the line is drawn whole";
    EXPECT_LT(last, line.x1);
  }
}

TEST(LoadScreen, OnePointMovesTheHintToLineTwo) {
  AppFixture f(loadTab({{42.0, 2600}}, 42));
  const auto frame = f.frame();
  EXPECT_FALSE(hintOn(f, 0));
  EXPECT_TRUE(testkit::anyOf(frame, cells(f, 0), black));
  EXPECT_TRUE(hintOn(f, 1));
  EXPECT_TRUE(testkit::allOf(frame, cells(f, 2), white));
  EXPECT_EQ(removeButtons(f), 1);
  EXPECT_FALSE(inUseStepper(f));
  EXPECT_TRUE(hintShows(f, "Add at least two points to interpolate between them."));
}

TEST(LoadScreen, TwoPointsInterpolateWithinTheSpan) {
  AppFixture f(loadTab({{40.0, 2500}, {42.0, 2600}}, 41));
  const Profile& p = f.state().prof();
  EXPECT_TRUE(hintOn(f, 2));
  EXPECT_EQ(chargeVelocityLine(p), "Velocity for 41.0 gr:  2550 fps  (777 m/s)");
  // Between the charge-in-use stepper and the use button.
  EXPECT_TRUE(bandShows(f, f.rect("LOAD:CHARGE-IN-USE:+0.5").y1, f.rect("LOAD:USE-TABLE").y0,
                        "Velocity for 41.0 gr:  2550 fps  (777 m/s)", "load.velocity"));

  // The charge in use cannot leave the measured span.
  f.tap("LOAD:CHARGE-IN-USE:+0.5");
  EXPECT_DOUBLE_EQ(p.Charge, 41.5);
  f.tap("LOAD:CHARGE-IN-USE:+0.5");
  EXPECT_DOUBLE_EQ(p.Charge, 42.0);
  f.tap("LOAD:CHARGE-IN-USE:+0.1");
  EXPECT_DOUBLE_EQ(p.Charge, 42.0);
  EXPECT_EQ(chargeVelocityLine(p), "Velocity for 42.0 gr:  2600 fps  (792 m/s)");
  f.edit([](State& s) { s.prof().Charge = 40.2; });
  f.tap("LOAD:CHARGE-IN-USE:-0.5");
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
  f.tap("LOAD:CHARGE-IN-USE:-0.1");
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
}

TEST(LoadScreen, SevenPointsFillTheTable) {
  std::vector<LoadPoint> seven;
  for (int i = 0; i < 7; ++i) seven.push_back({40.0 + 0.5 * i, 2500.0 + 25 * i});
  State st = loadTab(seven, 41);
  st.prof().NewCharge = 50;  // not in the table
  AppFixture f(st);
  const Profile& p = f.state().prof();
  const PanelRect first = cells(f, 0), last = cells(f, 6);
  EXPECT_EQ(testkit::count(f.frame(), {first.x0, first.y0, last.x1, last.y1}, blue), 0);
  EXPECT_EQ(removeButtons(f), 7);
  EXPECT_EQ(addPointFace(p), fullFace);
  EXPECT_TRUE(addButtonReads(f, fullFace));

  // An eighth charge is refused; the button said so.
  f.edit([](State& s) { s.prof().NewFPS = 2900; });
  f.tap("LOAD:ADD-POINT");
  EXPECT_EQ(p.Points, seven);

  // A charge within 0.05 gr of a point is measured again and replaces it,
  // which the button says first.
  f.edit([](State& s) { s.prof().NewCharge = 41.04; });
  f.edit([](State& s) { s.prof().NewFPS = 2999; });
  EXPECT_TRUE(
      buttonReads(f, "LOAD:REPLACE", "REPLACE 41.0 gr: 2550 \u2192 2999 fps", Look::outlined));
  f.tap("LOAD:REPLACE");
  ASSERT_EQ(p.Points.size(), 7u);
  EXPECT_DOUBLE_EQ(p.Points[2].Charge, 41.0);
  EXPECT_DOUBLE_EQ(p.Points[2].FPS, 2999);
}

TEST(LoadScreen, HandEditedTableOfEightShowsSeven) {
  std::vector<LoadPoint> eight;
  for (int i = 0; i < 8; ++i) eight.push_back({40.0 + 0.5 * i, 2500.0 + 25 * i});
  State st = loadTab(eight, 41);
  st.prof().NewCharge = 50;  // not in the table
  AppFixture f(st);
  EXPECT_EQ(removeButtons(f), 7);
  EXPECT_TRUE(addButtonReads(f, fullFace));
  f.tap(removeOn(6));
  ASSERT_EQ(f.state().prof().Points.size(), 7u);
  EXPECT_DOUBLE_EQ(f.state().prof().Points[6].Charge, 43.5);
  EXPECT_TRUE(addButtonReads(f, fullFace));
}

TEST(LoadScreen, PointsAreEnteredAndAdded) {
  AppFixture f(loadTab({}));
  const Profile& p = f.state().prof();
  f.tap("LOAD:ADD-POINT");
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{40.0, 2600}}));
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);  // brought into the new span
  EXPECT_TRUE(p.PointsSet);

  f.tap("LOAD:NEW-CHARGE:+1");
  f.tap("LOAD:NEW-CHARGE:+0.1");
  f.tap("LOAD:NEW-VELOCITY:+50");
  f.tap("LOAD:NEW-VELOCITY:-5");
  EXPECT_DOUBLE_EQ(p.NewCharge, 41.1);
  EXPECT_DOUBLE_EQ(p.NewFPS, 2645);
  EXPECT_TRUE(addButtonReads(f, "ADD POINT: 41.1 gr = 2645 fps"));
  f.tap("LOAD:ADD-POINT");
  ASSERT_EQ(p.Points.size(), 2u);
  EXPECT_DOUBLE_EQ(p.Points[1].Charge, 41.1);
  EXPECT_DOUBLE_EQ(p.Points[1].FPS, 2645);
  EXPECT_TRUE(hintOn(f, 2));
  EXPECT_TRUE(inUseStepper(f));

  f.edit([](State& s) { s.prof().NewCharge = 149.5; });
  f.tap("LOAD:NEW-CHARGE:+1");
  EXPECT_DOUBLE_EQ(p.NewCharge, 150);
  f.edit([](State& s) { s.prof().NewCharge = 1.5; });
  f.tap("LOAD:NEW-CHARGE:-1");
  EXPECT_DOUBLE_EQ(p.NewCharge, 1);
  f.edit([](State& s) { s.prof().NewFPS = 4480; });
  f.tap("LOAD:NEW-VELOCITY:+50");
  EXPECT_DOUBLE_EQ(p.NewFPS, 4500);
  f.edit([](State& s) { s.prof().NewFPS = 320; });
  f.tap("LOAD:NEW-VELOCITY:-50");
  EXPECT_DOUBLE_EQ(p.NewFPS, 300);
}

TEST(LoadScreen, RemovingAPointKeepsTheChargeInTheSpan) {
  AppFixture f(loadTab({{39.0, 2450}, {40.0, 2500}, {42.0, 2600}}, 42));
  const Profile& p = f.state().prof();
  f.tap(removeOn(2));
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{39.0, 2450}, {40.0, 2500}}));
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);

  f.tap(removeOn(0));
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{40.0, 2500}}));
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
  EXPECT_EQ(chargeVelocityLine(p), "");

  // Emptied, the table has still held points: the file keeps [] rather than null.
  f.edit([](State& s) { s.prof().PointsSet = false; });
  f.tap(removeOn(0));
  EXPECT_TRUE(p.Points.empty());
  EXPECT_TRUE(p.PointsSet);
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
  EXPECT_TRUE(hintOn(f, 0));
}

TEST(LoadScreen, UseButtonTogglesBetweenLoadTableAndBarrel) {
  State s = loadTab({});
  s.prof().VelSrc = VelSource::chronograph;  // chronograph
  AppFixture f(s);
  const Profile& p = f.state().prof();
  const auto useReads = [&](std::string_view face, Look look) {
    return buttonReads(f, "LOAD:USE-TABLE", face, look);
  };
  EXPECT_TRUE(useReads("USE THIS LOAD TABLE FOR MUZZLE VELOCITY", Look::outlined));
  // Fewer than two points do not stop the choice; the velocity falls back.
  f.tap("LOAD:USE-TABLE");
  EXPECT_EQ(p.VelSrc, VelSource::loadTable);
  EXPECT_TRUE(
      useReads("IN USE FOR MUZZLE VELOCITY (TAP TO GO BACK TO BARREL LENGTH)", Look::primary));
  f.tap("LOAD:USE-TABLE");
  EXPECT_EQ(p.VelSrc, VelSource::barrel);
  EXPECT_TRUE(useReads("USE THIS LOAD TABLE FOR MUZZLE VELOCITY", Look::outlined));
}

TEST(LoadScreen, LayoutFollowsATallerCanvas) {
  // 954x1696: logical height 2880, the table's lines farther apart.
  AppFixture f(loadTab({{40.0, 2500}, {42.0, 2600}}, 41), 954, 1696);
  ASSERT_EQ(f.cx().logicalH(), 2880);
  const Profile& p = f.state().prof();
  // A rule 1 unit tall is thinner than a pixel here: it takes the pixel row
  // its top maps to.
  for (int j = 0; j < 7; ++j) {
    const PanelRect rule = f.rect(base::strf("load.line[%d].rule", j));
    EXPECT_TRUE(testkit::allOf(f.frame(), {rule.x0, rule.y0, rule.x1, rule.y0 + 1}, black)) << j;
  }
  EXPECT_TRUE(testkit::allOf(f.frame(), f.rect("load.rule"), black));
  // The red warning is wider than the canvas at 32 on this panel: it is drawn
  // smaller, whole, rather than cut off at the right edge.
  const PanelRect warning = f.rect("load.warning");
  EXPECT_TRUE(testkit::anyOf(f.frame(), warning, red));
  EXPECT_TRUE(
      testkit::allOf(f.frame(), {warning.x1 + 2, warning.y0, f.cx().panelW(), warning.y1}, white));

  f.tap("LOAD:CHARGE-IN-USE:+0.5");
  EXPECT_DOUBLE_EQ(p.Charge, 41.5);
  f.tap("LOAD:USE-TABLE");
  EXPECT_EQ(p.VelSrc, VelSource::loadTable);
  f.tap("LOAD:REPLACE");  // 40.0 gr again: replaces the first point
  EXPECT_DOUBLE_EQ(p.Points[0].FPS, 2600);
  f.tap(removeOn(1));
  EXPECT_EQ(p.Points, (std::vector<LoadPoint>{{40.0, 2600}}));
  EXPECT_DOUBLE_EQ(p.Charge, 40.0);
}

// ---- UNDO --------------------------------------------------------------------

// REMOVE acts at once; UNDO brings the point back with the charge in use and
// the state file as they were, and stays clear of every other region, which
// do not move, on each panel.
TEST(LoadScreen, UndoBringsBackARemovedPointAndTheFile) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, {1404, 1872}, {954, 1696}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    testkit::TempConfigHome home;
    const std::string path = home.statePath();
    testkit::RecordingDisplay d;
    App a(&d, {}, path, loadTab({{40, 2500}, {41, 2550}, {42, 2600}}, 42), Context(w, h));
    a.Show();
    testkit::tap(a, "LOAD:NEW-CHARGE:+1");  // a first save
    const State before = a.state();
    const std::string bytes = testkit::slurp(path);
    std::vector<testkit::PanelRect> rects;
    // The third REMOVE goes with its point; the add button leaves UNDO its
    // right end.
    const auto moves = [](const hit& r) {
      return r.name == "LOAD:REMOVE:3" || r.name == "LOAD:ADD-POINT" || r.name == "LOAD:REPLACE";
    };
    for (const hit& r : a.regions())
      if (!moves(r)) rects.push_back(testkit::rectOf(r));
    EXPECT_EQ(testkit::findRegion(a.regions(), "LOAD:UNDO"), nullptr);

    testkit::tap(a, "LOAD:REMOVE:3");
    EXPECT_EQ(a.state().prof().Points.size(), 2u) << "REMOVE still acts at once";
    EXPECT_EQ(a.state().prof().Charge, 41);
    const hit* undo = testkit::findRegion(a.regions(), "LOAD:UNDO");
    ASSERT_NE(undo, nullptr);
    std::vector<testkit::PanelRect> after;
    for (const hit& r : a.regions()) {
      if (&r == undo) continue;
      if (!moves(r)) after.push_back(testkit::rectOf(r));
      EXPECT_FALSE(testkit::shareAPixel(testkit::rectOf(r), testkit::rectOf(*undo))) << r.name;
    }
    EXPECT_EQ(after, rects) << "no control moved";
    testkit::tap(a, "LOAD:UNDO");
    EXPECT_EQ(a.state(), before);
    EXPECT_EQ(testkit::slurp(path), bytes);
    EXPECT_EQ(testkit::findRegion(a.regions(), "LOAD:UNDO"), nullptr);
    testkit::tap(a, "LOAD:REMOVE:1");
    testkit::tap(a, "LOAD:USE-TABLE");
    EXPECT_EQ(testkit::findRegion(a.regions(), "LOAD:UNDO"), nullptr)
        << "UNDO lasts until the next change to the profiles";
  }
}

// ADD POINT at a charge already in the table says first that it replaces
// that point's chronographed velocity, and UNDO takes the replacement back.
// UNDO lasts through tab and page changes (it is in the state file, so a
// restart and the tools see it too), goes at the next change to the
// profiles or the conditions, and is as tall as the add button beside it
// on every panel.
TEST(LoadScreen, ReplaceSaysSoAndUndoBringsTheVelocityBack) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, {1404, 1872}, {954, 1696}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    testkit::TempConfigHome home;
    const std::string path = home.statePath();
    State st = loadTab({{40, 2500}, {42, 2600}}, 41);
    st.prof().NewCharge = 42;
    st.prof().NewFPS = 2650;
    testkit::RecordingDisplay d;
    auto a = std::make_unique<App>(&d, std::function<void()>{}, path, st, Context(w, h));
    a->Show();
    EXPECT_EQ(testkit::findRegion(a->regions(), "LOAD:ADD-POINT"), nullptr);
    const hit* replace = testkit::findRegion(a->regions(), "LOAD:REPLACE");
    ASSERT_NE(replace, nullptr);
    testkit::tap(*a, "LOAD:NEW-VELOCITY:+5");  // a first save: 2655 fps
    const State before = a->state();

    testkit::tap(*a, "LOAD:REPLACE");
    ASSERT_EQ(a->state().prof().Points, (std::vector<LoadPoint>{{40, 2500}, {42, 2655}}));
    const hit* undo = testkit::findRegion(a->regions(), "LOAD:UNDO");
    const hit* add = testkit::findRegion(a->regions(), "LOAD:REPLACE");
    ASSERT_TRUE(undo != nullptr && add != nullptr);
    EXPECT_EQ(undo->y0, add->y0);
    EXPECT_EQ(undo->y1, add->y1) << "as tall as the add button";
    EXPECT_GE(undo->y1 - undo->y0, a->context().sc(btnH(a->context())) - 1);
    EXPECT_FALSE(testkit::shareAPixel(testkit::rectOf(*undo), testkit::rectOf(*add)));

    // A tab change, a page change and a restart keep it.
    testkit::tap(*a, "TAB:SHOT");
    testkit::tap(*a, "SHOT:AIR");
    testkit::tap(*a, "TAB:LOAD");
    a = std::make_unique<App>(&d, std::function<void()>{}, path, *readState(path), Context(w, h));
    a->Show();
    ASSERT_NE(testkit::findRegion(a->regions(), "LOAD:UNDO"), nullptr) << "kept";
    testkit::tap(*a, "LOAD:UNDO");
    EXPECT_EQ(a->state().prof().Points, before.prof().Points);
    State shown = a->state();
    shown.ShotPage = 0;  // the page opened meanwhile stays open
    EXPECT_EQ(shown, before);
    EXPECT_EQ(testkit::findRegion(a->regions(), "LOAD:UNDO"), nullptr) << "one UNDO a change";

    // A change to the conditions ends the offer.
    testkit::tap(*a, "LOAD:NEW-VELOCITY:+5");
    testkit::tap(*a, "LOAD:REPLACE");
    ASSERT_NE(testkit::findRegion(a->regions(), "LOAD:UNDO"), nullptr);
    testkit::tap(*a, "TAB:SHOT");
    testkit::tap(*a, "SHOT:BACK");
    testkit::tap(*a, "SHOT:RANGE:+25");
    testkit::tap(*a, "TAB:LOAD");
    EXPECT_EQ(testkit::findRegion(a->regions(), "LOAD:UNDO"), nullptr);
    EXPECT_EQ(a->state().UndoKind, Undo::none);
  }
}

}  // namespace
}  // namespace vantrel::ui
