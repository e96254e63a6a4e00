#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <set>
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
using testkit::hitIndex;

State rifleState() {
  State s = defaultState();
  s.Tab = Screen::rifle;
  return s;
}

// The label box of the layout's part named box shows text in font and col,
// centred across it and inside it (give or take two pixels of bearing), at
// most size high.
::testing::AssertionResult labelShows(const AppFixture& f, fontKind font, int size, Color col,
                                      std::string_view part, std::string_view text) {
  if (!f.drew(text)) return ::testing::AssertionFailure() << "\"" << text << "\" not drawn";
  const TextInk t = f.ink(text);
  if (t.kind != font)
    return ::testing::AssertionFailure()
           << "\"" << text << "\" is drawn in font " << t.kind << ", not " << font;
  const testkit::PanelRect box = f.rect(part);
  if (t.x0 < box.x0 - 2 || t.x1 > box.x1 + 2 || t.y0 < box.y0 || t.y1 > box.y1)
    return ::testing::AssertionFailure() << "\"" << text << "\" leaves " << box;
  if (std::abs((t.x0 + t.x1) - (box.x0 + box.x1)) > 10)
    return ::testing::AssertionFailure() << "\"" << text << "\" is not centred in " << box;
  if (t.size > size || t.y1 - t.y0 > f.cx().sc(size))
    return ::testing::AssertionFailure() << "\"" << text << "\" is larger than size " << size;
  return testkit::anyOf(f.frame(), {t.x0, t.y0, t.x1, t.y1}, col);
}

TEST(RifleScreen, PrevAndNextWrapAround) {
  State s = rifleState();
  s.Sel = 0;
  AppFixture f(s);
  f.tap("RIFLE:PREV");
  EXPECT_EQ(f.state().Sel, 18);
  f.tap("RIFLE:PREV");
  EXPECT_EQ(f.state().Sel, 17);
  f.tap("RIFLE:NEXT");
  f.tap("RIFLE:NEXT");
  EXPECT_EQ(f.state().Sel, 0);
}

TEST(RifleScreen, FirstRunShowsThePresetAndTheResetButton) {
  AppFixture f(rifleState());
  EXPECT_TRUE(labelShows(f, fontBold, 46, black, "rifle.name", ".308 Win 175 gr SMK"));
  EXPECT_TRUE(labelShows(f, fontRegular, 30, blue, "rifle.status", "preset 15 of 19"));
  // Both buttons of line 1 are outlined, never drawn selected.
  const testkit::PanelRect copy = f.rect("RIFLE:COPY"), reset = f.rect("RIFLE:RESET");
  EXPECT_TRUE(testkit::allOf(f.frame(), {copy.x0, copy.y0, copy.x1, copy.y0 + 4}, black));
  EXPECT_TRUE(testkit::allOf(f.frame(), {reset.x0, reset.y0, reset.x1, reset.y0 + 4}, black));
  EXPECT_TRUE(
      testkit::allOf(f.frame(), {reset.x0 + 5, reset.y0 + 6, reset.x0 + 45, reset.y0 + 26}, white));

  // The right-hand button resets: an edit is undone and nothing is deleted.
  f.edit([](State& st) {
    st.prof().BC = 0.5;
    st.prof().Turret = 3;
  });
  f.tap("RIFLE:RESET");
  EXPECT_EQ(f.state().Profiles.size(), 19u);
  EXPECT_EQ(f.state().Sel, 14);
  EXPECT_EQ(f.state().prof(), fresh(*presetByID("308-175"), false));
}

TEST(RifleScreen, CopyMakesAnIndependentCustomProfile) {
  State s = rifleState();
  s.prof().Points = {{40.0, 2500}, {42.0, 2600}};
  s.prof().PointsSet = true;
  s.prof().Charge = 41;
  s.prof().VelSrc = VelSource::loadTable;
  s.prof().Zero = 200;
  const Profile original = s.prof();
  AppFixture f(s);

  f.tap("RIFLE:COPY");
  const State& st = f.state();
  ASSERT_EQ(st.Profiles.size(), 20u);
  EXPECT_EQ(st.Sel, 19);
  EXPECT_EQ(st.NextID, 2);
  Profile expected = original;
  expected.ID = "custom-1";
  expected.Name = "Custom 1: .308 Win 175 gr SMK";
  expected.Custom = true;
  EXPECT_EQ(st.prof(), expected);
  EXPECT_TRUE(labelShows(f, fontRegular, 30, blue, "rifle.status", "custom 20 of 20"));
  EXPECT_TRUE(labelShows(f, fontBold, 46, black, "rifle.name", "Custom 1: .308 Win 175 gr SMK"));

  // Removing a point of the copy on the LOAD tab leaves the preset's table alone.
  f.edit([](State& s) { s.Tab = Screen::load; });
  f.app->RenderFrame();
  f.tap("LOAD:REMOVE:1");
  EXPECT_EQ(st.prof().Points, (std::vector<LoadPoint>{{42.0, 2600}}));
  EXPECT_EQ(st.Profiles[14], original);

  // A copy of a copy takes the new number and keeps a single prefix.
  f.edit([](State& s) { s.Tab = Screen::rifle; });
  f.app->RenderFrame();
  f.tap("RIFLE:COPY");
  EXPECT_EQ(st.prof().ID, "custom-2");
  EXPECT_EQ(st.prof().Name, "Custom 2: .308 Win 175 gr SMK");
  EXPECT_EQ(st.NextID, 3);
}

TEST(RifleScreen, BaseName) {
  struct Case {
    const char* name;
    const char* want;
  };
  const Case cases[] = {
      {"Custom 2: .308 Win 175 gr SMK", ".308 Win 175 gr SMK"},
      {"Custom 12:    x", "x"},    // every blank after the colon goes
      {"Custom   7: x", "x"},      // several blanks before the number
      {"Custom -3: x", "x"},       // a negative number
      {"Custom +3: x", "x"},       // an explicit plus sign
      {"Custom 4:", ""},           // nothing after the colon
      {"Custom 5: a: b", "a: b"},  // only the first colon ends the prefix
      {"Custom 1: Custom 2: x", "Custom 2: x"},
      {"custom 2: x", "custom 2: x"},    // lower case
      {"Custom2: x", "Custom2: x"},      // no blank before the number
      {"Custom 2 : x", "Custom 2 : x"},  // blank before the colon
      {"Custom 2 x", "Custom 2 x"},      // no colon
      {"Custom : x", "Custom : x"},      // no number
      {"Custom -: x", "Custom -: x"},    // a sign without digits
      {"Custom 2", "Custom 2"},
      {".308 Win 175 gr SMK", ".308 Win 175 gr SMK"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(baseName(c.name), c.want) << "name: " << c.name;
}

TEST(RifleScreen, DeleteSelectsTheFollowingOrTheNewLastProfile) {
  AppFixture f(rifleState());
  const State& st = f.state();
  f.tap("RIFLE:COPY");  // custom-1 at 19
  f.edit([](State& s) { s.Sel = 14; });
  f.app->RenderFrame();
  f.tap("RIFLE:COPY");  // custom-2 at 20
  f.tap("RIFLE:PREV");  // back to custom-1
  ASSERT_EQ(st.prof().ID, "custom-1");

  f.tap("RIFLE:DELETE");
  ASSERT_EQ(st.Profiles.size(), 20u);
  EXPECT_EQ(st.Sel, 19);
  EXPECT_EQ(st.prof().ID, "custom-2");

  // The only custom profile, last in the list: the one before it is chosen,
  // and it is a preset, so the reset button is back.
  f.tap("RIFLE:DELETE");
  ASSERT_EQ(st.Profiles.size(), 19u);
  EXPECT_EQ(st.Sel, 18);
  EXPECT_EQ(st.prof().ID, "338lm-250");
  // UNDO is offered beside the status meanwhile.
  EXPECT_TRUE(labelShows(f, fontRegular, 30, blue, "rifle.statusBeside", "preset 19 of 19"));
  f.edit([](State& s) { s.prof().BC = 0.5; });
  f.tap("RIFLE:RESET");
  EXPECT_EQ(st.Profiles.size(), 19u);
  EXPECT_DOUBLE_EQ(st.prof().BC, 0.322);
}

TEST(RifleScreen, DeletingTheOnlyProfileIsRefused) {
  // Only a state built by hand can get here: loading always adds the presets.
  State s = rifleState();
  Profile own = s.prof();
  own.ID = "custom-1";
  own.Name = "Custom 1: mine";
  own.Custom = true;
  s.Profiles = {own};
  s.Sel = 0;
  AppFixture f(s);
  f.tap("RIFLE:DELETE");
  ASSERT_EQ(f.state().Profiles.size(), 1u);
  EXPECT_EQ(f.state().prof(), own);
}

TEST(RifleScreen, ResetOfAPresetNoLongerInTheTableChangesNothing) {
  State s = rifleState();
  s.prof().ID = "308-190-retired";
  s.prof().BC = 0.7;
  s.prof().Points = {{40.0, 2500}};
  const State before = s;
  AppFixture f(s);
  f.tap("RIFLE:RESET");
  EXPECT_EQ(f.state(), before);
}

TEST(RifleScreen, ResetUsesTheCurrentUnitSystem) {
  State s = rifleState();
  s.setImperial(true);
  s.prof().Points = {{40.0, 2500}, {42.0, 2600}};
  s.prof().PointsSet = true;
  s.prof().VelSrc = VelSource::loadTable;
  s.prof().Charge = 41;
  s.prof().Turret = 4;
  AppFixture f(s);
  f.tap("RIFLE:RESET");
  const Profile& p = f.state().prof();
  EXPECT_EQ(p, fresh(*presetByID("308-175"), true));
  EXPECT_DOUBLE_EQ(p.SightH, 2.0);
  EXPECT_DOUBLE_EQ(p.Zero, 100);
  EXPECT_TRUE(p.Points.empty());
}

TEST(RifleScreen, SteppersStepAndStopAtTheirLimits) {
  struct Case {
    const char* stepper;
    double Profile::*field;
    double afterSmallThenLarge;  // from the ".308 Win 175 gr SMK" preset
    double lo, hi, small, large;
  };
  const Case cases[] = {
      {"RIFLE:BULLET-WEIGHT", &Profile::WeightGr, 186, 15, 800, 1, 10},
      {"RIFLE:BALLISTIC-COEFF", &Profile::BC, 0.254, 0.05, 1.2, 0.001, 0.01},
      {"RIFLE:BARREL-LENGTH", &Profile::Barrel, 26.5, 4, 40, 0.5, 2},
      {"RIFLE:FPS-PER-INCH", &Profile::FpsPerIn, 26, 0, 80, 1, 5},
      {"RIFLE:CHRONOGRAPH", &Profile::ChronoMV, 2655, 300, 4500, 5, 50},
      {"RIFLE:ZERO-RANGE", &Profile::Zero, 130, 10, 600, 5, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stepper);
    // The stepper's button that moves by step.
    const auto button = [&c](double step) { return base::strf("%s:%+g", c.stepper, step); };
    AppFixture f(rifleState());
    const double& v = f.state().prof().*c.field;
    f.tap(button(c.small));
    f.tap(button(c.large));
    EXPECT_DOUBLE_EQ(v, c.afterSmallThenLarge);
    f.edit([&c](State& s) { s.prof().*c.field = c.hi - c.small; });
    f.tap(button(c.large));
    EXPECT_DOUBLE_EQ(v, c.hi);
    f.edit([&c](State& s) { s.prof().*c.field = c.lo + c.small; });
    f.tap(button(-c.large));
    EXPECT_DOUBLE_EQ(v, c.lo);
    f.tap(button(-c.small));
    EXPECT_DOUBLE_EQ(v, c.lo);
  }
}

TEST(RifleScreen, SightHeightFollowsTheUnitSystem) {
  {
    SCOPED_TRACE("imperial");
    State s = rifleState();
    s.setImperial(true);
    AppFixture f(s);
    const double& h = f.state().prof().SightH;
    ASSERT_DOUBLE_EQ(h, 2.0);
    f.tap("RIFLE:SIGHT-HEIGHT:+0.5");
    EXPECT_DOUBLE_EQ(h, 2.5);
    f.tap("RIFLE:SIGHT-HEIGHT:+0.1");
    EXPECT_DOUBLE_EQ(h, 2.6);
    f.edit([](State& s) { s.prof().SightH = 5.8; });
    f.tap("RIFLE:SIGHT-HEIGHT:+0.5");
    EXPECT_DOUBLE_EQ(h, 6.0);
    f.tap("RIFLE:SIGHT-HEIGHT:+0.1");
    EXPECT_DOUBLE_EQ(h, 6.0);
    f.edit([](State& s) { s.prof().SightH = 0.3; });
    f.tap("RIFLE:SIGHT-HEIGHT:-0.5");
    EXPECT_DOUBLE_EQ(h, 0.0);
  }
  {
    SCOPED_TRACE("metric");
    AppFixture f(rifleState());
    const double& h = f.state().prof().SightH;
    ASSERT_DOUBLE_EQ(h, 5.0);
    f.tap("RIFLE:SIGHT-HEIGHT:+1");
    EXPECT_DOUBLE_EQ(h, 6.0);
    f.tap("RIFLE:SIGHT-HEIGHT:-0.1");
    EXPECT_DOUBLE_EQ(h, 5.9);
    f.edit([](State& s) { s.prof().SightH = 14.5; });
    f.tap("RIFLE:SIGHT-HEIGHT:+1");
    EXPECT_DOUBLE_EQ(h, 15.0);
    f.tap("RIFLE:SIGHT-HEIGHT:+1");
    EXPECT_DOUBLE_EQ(h, 15.0);
  }
}

TEST(RifleScreen, UnitsChipsSwitchTheSystem) {
  State s = rifleState();
  s.setImperial(true);
  ASSERT_DOUBLE_EQ(s.prof().SightH, 2.0);
  AppFixture f(s);
  const testkit::PanelRect m = f.rect("RIFLE:UNITS:M"), yd = f.rect("RIFLE:UNITS:YD");
  // The chosen system is the filled chip.
  EXPECT_TRUE(testkit::allOf(f.frame(), {yd.x0, yd.y0, yd.x0 + 20, yd.y0 + 10}, blue));
  EXPECT_TRUE(testkit::allOf(f.frame(), {m.x0 + 10, m.y0 + 10, m.x0 + 30, m.y0 + 20}, white));

  f.tap("RIFLE:UNITS:M");  // "m · km/h · °C"
  const State& st = f.state();
  EXPECT_FALSE(st.Imperial);
  EXPECT_EQ(st.prof().SightH, 51 * 0.1);  // shown as 5.1 cm
  EXPECT_DOUBLE_EQ(st.Profiles[0].Zero, 100);
  EXPECT_TRUE(testkit::allOf(f.frame(), {m.x0, m.y0, m.x0 + 20, m.y0 + 10}, blue));
  // Metric steps now apply to the converted value.
  f.tap("RIFLE:SIGHT-HEIGHT:+1");
  EXPECT_DOUBLE_EQ(st.prof().SightH, 6.1);

  // Tapping the active system changes nothing, even values off the grid.
  f.edit([](State& s) { s.Range = 301.7; });
  const State before = st;
  f.tap("RIFLE:UNITS:M");
  EXPECT_EQ(st, before);
}

TEST(RifleScreen, ChipsSetTheirFields) {
  AppFixture f(rifleState());
  const Profile& p = f.state().prof();
  ASSERT_TRUE(p.G7);
  f.tap("RIFLE:DRAG-MODEL:G1");  // "G1 (flat base)"
  EXPECT_FALSE(p.G7);
  f.tap("RIFLE:DRAG-MODEL:G7");
  EXPECT_TRUE(p.G7);

  f.tap("RIFLE:VELOCITY-FROM:CHRONOGRAPH");
  EXPECT_EQ(p.VelSrc, VelSource::chronograph);
  f.tap("RIFLE:VELOCITY-FROM:LOAD-TABLE");
  EXPECT_EQ(p.VelSrc, VelSource::loadTable);
  f.tap("RIFLE:VELOCITY-FROM:BARREL-LENGTH");
  EXPECT_EQ(p.VelSrc, VelSource::barrel);

  // The turret chips, in the click table's order.
  f.tap("RIFLE:TURRET-CLICK:1/8-MOA");
  EXPECT_EQ(p.Turret, 3);
  f.tap("RIFLE:TURRET-CLICK:1-MOA");
  EXPECT_EQ(p.Turret, 5);
}

TEST(RifleScreen, BarrelEstimateLine) {
  AppFixture f(rifleState());
  const Profile& p = f.state().prof();
  EXPECT_EQ(barrelEstimate(p), "estimate 2600 fps (2600 fps at 24 in)");
  f.tap("RIFLE:BARREL-LENGTH:-2");
  f.tap("RIFLE:BARREL-LENGTH:-2");
  EXPECT_DOUBLE_EQ(p.Barrel, 20);
  EXPECT_EQ(barrelEstimate(p), "estimate 2520 fps (2600 fps at 24 in)");

  // The .22 LR gains nothing from a longer barrel.
  Profile lr = fresh(*presetByID("22lr-40"), false);
  lr.Barrel = 26.5;
  EXPECT_EQ(barrelEstimate(lr), "estimate 1070 fps (1070 fps at 20 in)");
}

TEST(RifleScreen, LayoutFollowsATallerCanvas) {
  // 954x1696: logical height 2880, buttons a taller button line high, with
  // room between the lines.
  AppFixture f(rifleState(), 954, 1696);
  ASSERT_EQ(f.cx().logicalH(), 2880);
  EXPECT_TRUE(labelShows(f, fontRegular, 30, blue, "rifle.status", "preset 15 of 19"));
  EXPECT_EQ(f.part("rifle.next").r.h, btnH(f.cx()));
  EXPECT_EQ(f.rect("RIFLE:NEXT"), testkit::panelRect(f.part("rifle.next").r, f.metrics()));
  const testkit::PanelRect copy = f.rect("RIFLE:COPY");
  EXPECT_EQ(hitIndex(f.regions(), (copy.x0 + copy.x1) / 2, copy.y0 - 1), -1)
      << "a gap above line 1";

  f.tap("RIFLE:NEXT");
  EXPECT_EQ(f.state().Sel, 15);
  f.tap("RIFLE:UNITS:YD");  // "yd · mph · °F"
  EXPECT_TRUE(f.state().Imperial);
  f.tap("RIFLE:SIGHT-HEIGHT:+0.5");
  EXPECT_DOUBLE_EQ(f.state().prof().SightH, 2.5);
}

TEST(RifleScreen, CopyAtTheEndOfTheCopyCounter) {
  State s = defaultState();
  s.NextID = std::numeric_limits<std::int64_t>::max();  // as an edited file may hold it
  s.Tab = Screen::rifle;
  AppFixture f(s);
  f.tap("RIFLE:COPY");
  const State& st = f.state();
  EXPECT_EQ(st.prof().ID, "custom-1000000000000");
  EXPECT_EQ(st.NextID, maxNextID);

  // The counter stays at its ceiling; the copies still get IDs of their own.
  f.tap("RIFLE:COPY");
  f.tap("RIFLE:COPY");
  ASSERT_EQ(st.Profiles.size(), 22u);
  EXPECT_EQ(st.prof().Name, "Custom 2: .308 Win 175 gr SMK");
  std::set<std::string> ids;
  for (const Profile& p : st.Profiles) ids.insert(p.ID);
  EXPECT_EQ(ids.size(), st.Profiles.size()) << "every ID once";
}

// Near the size the state file may have, a copy that would pass it is not
// made: the file stays readable at the next start, and the status line says
// why. A copy that fits is made as ever.
TEST(RifleScreen, CopyThatWouldPassTheStateFileLimitIsRefused) {
  testkit::tempDir d;
  const std::string path = d / "state.json";
  const auto nearTheLimit = [](std::size_t room) {
    State s = rifleState();
    Profile filler = s.prof();
    filler.ID = "custom-1";
    filler.Custom = true;
    filler.Name.clear();
    s.Profiles.push_back(filler);
    s.NextID = 2;
    const std::size_t size = encodeState(s)->size();
    s.Profiles.back().Name.assign(maxStateBytes - room - size, 'n');
    return s;
  };
  const std::size_t copyBytes = 700;  // a preset's copy takes about 650 bytes
  {
    SCOPED_TRACE("room for the copy");
    testkit::RecordingDisplay disp;
    App a(&disp, {}, path, nearTheLimit(copyBytes + 100), Context());
    a.Show();
    testkit::tap(a, "RIFLE:COPY");
    EXPECT_EQ(a.state().Profiles.size(), 21u);
    EXPECT_EQ(a.state().prof().ID, "custom-2");
    auto saved = readState(path);
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(*saved, a.state());
  }
  {
    SCOPED_TRACE("no room");
    const State s = nearTheLimit(copyBytes / 2);
    std::vector<TextInk> texts;
    Context probing;
    probing.SetTextProbe([&texts](const TextInk& t) { texts.push_back(t); });
    testkit::RecordingDisplay disp;
    App a(&disp, {}, path, s, std::move(probing));
    a.Show();
    testkit::tap(a, "RIFLE:COPY");
    EXPECT_EQ(a.state(), s) << "nothing copied";
    auto saved = readState(path);
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(*saved, s) << "the file holds the state without the copy";
    // The notice takes the status line's box below the name.
    const testkit::PanelRect status = testkit::panelRect(
        testkit::partNamed(a.layouts(), "rifle.status")->r, a.context().metrics());
    const TextInk t =
        testkit::inkOf(texts, "Not done: the settings would pass the state file's 4 MiB limit");
    EXPECT_TRUE(t.x0 >= status.x0 && t.x1 <= status.x1 && t.y0 >= status.y0 && t.y1 <= status.y1)
        << "the notice's ink leaves the status line";
    EXPECT_TRUE(testkit::anyOf(disp.frame, {t.x0, t.y0, t.x1, t.y1}, red));
    testkit::tap(a, "RIFLE:NEXT");
    EXPECT_EQ(testkit::count(disp.frame, status, red), 0) << "the notice lasts until the next tap";
  }
}

// ---- UNDO --------------------------------------------------------------------

// The rectangles of a frame's regions other than UNDO and RENAME, whose
// box gives UNDO its room, in order.
std::vector<testkit::PanelRect> rectsBesideUndo(const std::vector<hit>& hits) {
  std::vector<testkit::PanelRect> out;
  for (const hit& h : hits)
    if (!h.name.ends_with(":UNDO") && h.name != "RIFLE:RENAME") out.push_back(testkit::rectOf(h));
  return out;
}

// DELETE and RESET act at once, and UNDO, offered until the next action,
// brings back exactly what was there: the profiles, the selection and the
// state file's bytes. UNDO sits clear of every other region, which stay
// where they were, on each panel.
TEST(RifleScreen, UndoBringsBackADeletedOrResetProfileAndTheFile) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, {1404, 1872}, {954, 1696}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    testkit::TempConfigHome home;
    const std::string path = home.statePath();
    testkit::RecordingDisplay d;
    App a(&d, {}, path, rifleState(), Context(w, h));
    a.Show();
    testkit::tap(a, "RIFLE:COPY");  // custom-1, selected, last
    testkit::tap(a, "RIFLE:PREV");
    testkit::tap(a, "RIFLE:COPY");  // custom-2 from the preset before it, last
    testkit::tap(a, "RIFLE:PREV");  // custom-1, with custom-2 after it
    ASSERT_EQ(a.state().prof().ID, "custom-1");
    const State before = a.state();
    const std::string bytes = testkit::slurp(path);
    const std::vector<testkit::PanelRect> rects = rectsBesideUndo(a.regions());
    EXPECT_EQ(testkit::findRegion(a.regions(), "RIFLE:UNDO"), nullptr);

    testkit::tap(a, "RIFLE:DELETE");
    EXPECT_EQ(a.state().prof().ID, "custom-2") << "DELETE still acts at once";
    EXPECT_EQ(a.state().Profiles.size(), before.Profiles.size() - 1);
    const hit* undo = testkit::findRegion(a.regions(), "RIFLE:UNDO");
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(rectsBesideUndo(a.regions()), rects) << "no control moved";
    // UNDO takes RENAME's right end, as tall as PREV beside it.
    const hit* rename = testkit::findRegion(a.regions(), "RIFLE:RENAME");
    const hit* prev = testkit::findRegion(a.regions(), "RIFLE:PREV");
    ASSERT_TRUE(rename != nullptr && prev != nullptr);
    EXPECT_LT(rename->x1, undo->x0);
    EXPECT_EQ(undo->y0, prev->y0);
    EXPECT_EQ(undo->y1, prev->y1);
    for (const hit& r : a.regions()) {
      if (&r == undo) continue;
      EXPECT_FALSE(testkit::shareAPixel(testkit::rectOf(r), testkit::rectOf(*undo))) << r.name;
    }
    testkit::tap(a, "RIFLE:UNDO");
    EXPECT_EQ(a.state(), before);
    EXPECT_EQ(testkit::slurp(path), bytes);
    EXPECT_EQ(testkit::findRegion(a.regions(), "RIFLE:UNDO"), nullptr) << "one UNDO a delete";

    // RESET of an edited preset, then another action: UNDO is gone.
    testkit::tap(a, "RIFLE:NEXT");
    testkit::tap(a, "RIFLE:NEXT");  // a preset
    ASSERT_FALSE(a.state().prof().Custom);
    testkit::tap(a, "RIFLE:BALLISTIC-COEFF:+0.01");
    const State edited = a.state();
    const std::string editedBytes = testkit::slurp(path);
    testkit::tap(a, "RIFLE:RESET");
    EXPECT_NE(a.state().prof().BC, edited.prof().BC) << "RESET still acts at once";
    ASSERT_NE(testkit::findRegion(a.regions(), "RIFLE:UNDO"), nullptr);
    testkit::tap(a, "RIFLE:UNDO");
    EXPECT_EQ(a.state(), edited);
    EXPECT_EQ(testkit::slurp(path), editedBytes);
    testkit::tap(a, "RIFLE:RESET");
    testkit::tap(a, "RIFLE:BALLISTIC-COEFF:+0.01");
    EXPECT_EQ(testkit::findRegion(a.regions(), "RIFLE:UNDO"), nullptr)
        << "UNDO lasts until the next change to the profiles";
  }
}

}  // namespace
}  // namespace vantrel::ui

namespace vantrel::ui {
namespace {

// UNDO of a DELETE brings the profile back even where the state file's limit
// is near: the limit bounds growth, not a return to what was there. The
// DELETE's own save, which would hold the deleted profile for UNDO besides,
// gives up that copy in the file rather than the DELETE. And a state larger
// than the limit (a file without the presets, which loading adds) gets its
// profile back too, though it cannot be saved until something goes.
TEST(RifleScreen, UndoOfADeleteNearTheStateFileLimit) {
  for (const std::size_t over : {0, 300}) {
    SCOPED_TRACE(over ? "over the limit" : "just under it");
    testkit::TempConfigHome home;
    const std::string path = home.statePath();
    State s = rifleState();
    Profile filler = s.prof();
    filler.ID = "custom-1";
    filler.Custom = true;
    filler.Name = "Custom 1: filler";
    s.Profiles.push_back(filler);
    s.copyProfile();  // custom-2, selected, last: the one deleted
    // The bulk in a text no screen draws.
    s.Profiles[19].TruedAt.assign(maxStateBytes + over - 40 - encodeState(s)->size(), 'n');
    testkit::RecordingDisplay d;
    std::vector<TextInk> texts;
    Context probing;
    probing.SetTextProbe([&texts](const TextInk& t) { texts.push_back(t); });
    App a(&d, {}, path, s, std::move(probing));
    a.Show();
    if (!over) testkit::tap(a, "RIFLE:BULLET-WEIGHT:+1");  // a first save, near the limit
    const State before = a.state();
    const std::string bytes = testkit::slurp(path);
    testkit::tap(a, "RIFLE:DELETE");
    ASSERT_EQ(a.state().Profiles.size(), before.Profiles.size() - 1) << "the delete is done";
    ASSERT_TRUE(readState(path).has_value());
    testkit::tap(a, "RIFLE:UNDO");
    EXPECT_TRUE(a.state() == before) << "the profile is back";
    if (!over) {
      EXPECT_TRUE(testkit::slurp(path) == bytes) << "and the file as it was";
    } else {
      EXPECT_TRUE(readState(path).has_value()) << "the file stays readable";
      EXPECT_TRUE(
          testkit::inkOf(texts, "Settings could not be saved: over the state file's 4 MiB limit")
              .x1 > 0);
    }
  }
}

}  // namespace
}  // namespace vantrel::ui
