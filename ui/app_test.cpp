// The application shell, the tab bar and the header line, checked through
// the pixels they draw, the regions they register and the state after taps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using namespace vantrel::testkit;
namespace fs = std::filesystem;

struct Panel {
  int w, h;
};
constexpr Panel panels[] = {{1620, 2160}, {954, 1696}};

// ---- Layout heights --------------------------------------------------------

TEST(Layout, HeightsFollowTheCanvasHeight) {
  struct Case {
    int w, h, extra, tabH, btnH;
  };
  const Case cases[] = {
      {1620, 2160, 0, 130, 100},
      {1404, 1872, 0, 130, 100},
      {954, 1696, 720, 220, 145},
      {1620, 2000, -160, 110, 90},  // shorter than 4/3: divisions truncate toward zero
  };
  for (const Case& c : cases) {
    const Context cx(c.w, c.h);
    EXPECT_EQ(extra(cx), c.extra) << c.w << "x" << c.h;
    EXPECT_EQ(tabH(cx), c.tabH) << c.w << "x" << c.h;
    EXPECT_EQ(btnH(cx), c.btnH) << c.w << "x" << c.h;
  }
}

// ---- Tab bar ---------------------------------------------------------------

TEST(TabBar, BlocksSeparatorsAndRegions) {
  struct Case {
    int tab;
    std::vector<int> separators;  // tabs with a separator at their left edge
  };
  const Case cases[] = {{0, {2, 3}}, {2, {1}}, {3, {1, 2}}};
  for (const Panel& pn : panels) {
    for (const Case& k : cases) {
      State s = defaultState();
      s.Tab = static_cast<Screen>(k.tab);
      AppFixture f(s, pn.w, pn.h);
      SCOPED_TRACE(testing::Message() << pn.w << "x" << pn.h << " tab " << k.tab);
      const auto img = f.frame();
      const int H = f.cx().logicalH(), th = tabH(f.cx()), y0 = H - th;

      EXPECT_TRUE(allOf(img, covered(0, y0, 1620, 4, f.metrics()), black)) << "rule";

      const auto& hits = f.regions();
      ASSERT_GE(hits.size(), 5u);
      for (int i = 0; i < 4; ++i) {
        const int x = i * 405;
        EXPECT_EQ(rectOf(hits[hits.size() - 4 + i]), hitRect(x, y0, x + 405, H, f.metrics()))
            << "tab " << i;
        if (i == k.tab) {
          // A black block whose name is white; its margins stay black.
          EXPECT_TRUE(allOf(img, covered(x, y0, 405, 30, f.metrics()), black));
          EXPECT_TRUE(allOf(img, covered(x, y0, 20, th, f.metrics()), black));
          EXPECT_TRUE(allOf(img, covered(x + 385, y0, 20, th, f.metrics()), black));
          EXPECT_TRUE(anyOf(img, covered(x, y0, 405, th, f.metrics()), white)) << "name";
          continue;
        }
        EXPECT_TRUE(allOf(img, covered(x + 5, y0 + 4, 395, 20, f.metrics()), white)) << "tab " << i;
        EXPECT_TRUE(anyOf(img, covered(x + 10, y0 + 30, 385, th - 30, f.metrics()), black))
            << "name " << i;
        const PanelRect sep = covered(x, y0 + 25, 3, th - 50, f.metrics());
        const bool want = std::ranges::find(k.separators, i) != k.separators.end();
        if (i == 0) continue;
        if (want) {
          EXPECT_TRUE(allOf(img, sep, black)) << "separator " << i;
          // 25 clear of the bar's rule at the top and of the canvas bottom.
          EXPECT_TRUE(allOf(img, covered(x, y0 + 5, 3, 19, f.metrics()), white)) << i;
          EXPECT_TRUE(allOf(img, covered(x, H - 24, 3, 23, f.metrics()), white)) << i;
        } else {
          EXPECT_TRUE(allOf(img, sep, white)) << "no separator " << i;
        }
      }
    }
  }
}

TEST(TabBar, SmallPanelRegionsInPanelPixels) {
  AppFixture f(defaultState(), 954, 1696);
  const auto& hits = f.regions();
  ASSERT_GE(hits.size(), 4u);
  const PanelRect want[] = {
      {0, 1566, 239, 1696}, {239, 1566, 477, 1696}, {477, 1566, 716, 1696}, {716, 1566, 954, 1696}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rectOf(hits[hits.size() - 4 + i]), want[i]);
}

// ---- Touch -------------------------------------------------------------------

TEST(Touch, TabTapSwitchesSavesPresentsAndRefreshesOnce) {
  TempConfigHome home;
  RecordingDisplay d;
  App a(&d, {});
  EXPECT_EQ(a.state(), defaultState()) << "no state file: first run";
  a.Show();
  EXPECT_EQ(d.calls, "P");
  EXPECT_EQ(d.w, 1620);
  EXPECT_EQ(d.h, 2160);
  EXPECT_FALSE(fs::exists(home.statePath())) << "nothing is written before the first tap";

  tap(a, "TAB:RIFLE");
  EXPECT_EQ(a.state().Tab, Screen::rifle);
  EXPECT_EQ(d.calls, "PPD") << "the new frame, then one full refresh";
  const auto saved = readState(home.statePath());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Tab, Screen::rifle);
  const PanelRect rifle = rectOf(*regionNamed(a.regions(), "TAB:RIFLE"));
  const PanelRect shot = rectOf(*regionNamed(a.regions(), "TAB:SHOT"));
  EXPECT_TRUE(allOf(d.frame, {rifle.x0, rifle.y0, rifle.x1, rifle.y0 + 30}, black))
      << "RIFLE is now the block";
  EXPECT_TRUE(allOf(d.frame, {shot.x0 + 5, shot.y0 + 4, shot.x1 - 5, shot.y0 + 24}, white))
      << "SHOT is not";

  // The active tab again: saved and presented, but no full refresh.
  fs::remove(home.statePath());
  tap(a, "TAB:RIFLE");
  EXPECT_EQ(a.state().Tab, Screen::rifle);
  EXPECT_EQ(d.calls, "PPDP");
  EXPECT_TRUE(fs::exists(home.statePath()));
}

TEST(Touch, StartsFromTheStoredState) {
  TempConfigHome home;
  State s = defaultState();
  s.Tab = Screen::load;
  s.Range = 550;
  fs::create_directories(fs::path(home.statePath()).parent_path());
  std::ofstream(home.statePath()) << encodeState(s).value();
  RecordingDisplay d;
  App a(&d, {});
  EXPECT_EQ(a.state().Tab, Screen::load);
  EXPECT_EQ(a.state().Range, 550);
  EXPECT_TRUE(a.regions().empty()) << "nothing drawn before Show";
  EXPECT_EQ(d.presents, 0);
}

TEST(Touch, RegionEdgesAndMisses) {
  TempConfigHome home;
  RecordingDisplay d;
  App a(&d, {});
  a.Show();
  const Context& cx = a.context();
  const PanelRect shot = rectOf(*regionNamed(a.regions(), "TAB:SHOT"));
  const int y = (shot.y0 + shot.y1) / 2;
  // The right edge of SHOT is the left edge of RANGE CARD.
  a.Touch(shot.x1, y);
  EXPECT_EQ(a.state().Tab, Screen::card);
  a.Touch(shot.x1 - 1, y);
  EXPECT_EQ(a.state().Tab, Screen::shot);

  // The bottom edge of the tab regions and points off the panel hit nothing:
  // no action, no save, no frame.
  fs::remove(home.statePath());
  const std::string before = d.calls;
  a.Edit([](State& st) { st.Tab = Screen::rifle; });  // would show up in a save or a frame
  ASSERT_EQ(shot.y1, cx.panelH());
  a.Touch(shot.x0 + 1, shot.y1);
  a.Touch(-1, y);
  a.Touch(cx.panelW(), y);
  EXPECT_EQ(d.calls, before);
  EXPECT_FALSE(fs::exists(home.statePath()));
  EXPECT_EQ(a.state().Tab, Screen::rifle);
}

TEST(Touch, StateIsTidiedBeforeSaving) {
  TempConfigHome home;
  App a(nullptr, {});  // no display: frames are rendered, touches still save
  a.Show();
  a.Edit([](State& st) {
    st.WindClock = 13;
    st.CardStep = 30;
  });
  tap(a, "TAB:LOAD");
  EXPECT_EQ(a.state().Tab, Screen::load);
  EXPECT_EQ(a.state().WindClock, 3);
  const auto saved = readState(home.statePath());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Tab, Screen::load);
  EXPECT_EQ(saved->WindClock, 3);
  EXPECT_EQ(saved->CardStep, 50);
}

// A save that fails leaves the state in memory and the file as they were,
// and is said: in the log, once for the reason, and on the SHOT warning line
// until a save succeeds.
TEST(Touch, AFailedSaveIsSaidUntilASaveSucceeds) {
  tempDir d;
  const std::string dir = d / "vantrel", path = dir + "/state.json";
  std::ofstream(dir) << "x";  // a file where the folder should be
  // Every text the frames draw, with where its ink went.
  std::vector<TextInk> texts;
  Context probing;
  probing.SetTextProbe([&texts](const TextInk& t) { texts.push_back(t); });
  RecordingDisplay disp;
  App a(&disp, {}, path, defaultState(), std::move(probing));
  a.Show();
  // The warning line.
  const PanelRect warnBand =
      panelRect(partNamed(a.layouts(), "shot.warning")->r, a.context().metrics());
  ASSERT_EQ(count(disp.frame, warnBand, red), 0) << "300 m on the first run: no warning";
  const std::string text = "Settings could not be saved: Not a directory";
  const auto noticeShown = [&]() -> ::testing::AssertionResult {
    const TextInk t = inkOf(texts, text);
    if (t.x0 < warnBand.x0 || t.x1 > warnBand.x1 || t.y0 < warnBand.y0 || t.y1 > warnBand.y1)
      return ::testing::AssertionFailure() << "the notice's ink leaves the warning line";
    return anyOf(disp.frame, {t.x0, t.y0, t.x1, t.y1}, red);
  };

  const char* const range = "SHOT:RANGE:+100";  // stays on SHOT
  testing::internal::CaptureStderr();
  texts.clear();
  tap(a, range);
  const double once = a.state().Range;
  EXPECT_NE(once, defaultState().Range) << "the state in memory changes all the same";
  EXPECT_TRUE(noticeShown());
  texts.clear();
  tap(a, "TAB:SHOT");  // the SHOT tab: a second failing save, the same reason
  EXPECT_TRUE(noticeShown()) << "the notice stays while saves fail";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("settings not saved to " + path + ": cannot make the folder " + dir +
                     ": Not a directory\n"),
            std::string::npos)
      << err;
  std::ifstream kept(dir);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "x");

  // Once the folder can be made, the next tap saves and the notice goes.
  fs::remove(dir);
  tap(a, range);
  EXPECT_EQ(count(disp.frame, warnBand, red), 0);
  const auto saved = readState(path);
  ASSERT_TRUE(saved) << saved.error().text();
  EXPECT_EQ(*saved, a.state());
}

TEST(Touch, ExitCallsTheCallbackThenSavesAndPresents) {
  TempConfigHome home;
  RecordingDisplay d;
  int exits = 0;
  App a(&d, [&] { ++exits; });
  a.Show();
  tap(a, "EXIT");
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(d.calls, "PP");
  EXPECT_TRUE(fs::exists(home.statePath()));

  // Without a callback EXIT still saves and presents.
  fs::remove(home.statePath());
  App b(&d, {});
  b.Show();
  tap(b, "EXIT");
  EXPECT_EQ(d.calls, "PPPP");
  EXPECT_TRUE(fs::exists(home.statePath()));
}

// ---- Header ------------------------------------------------------------------

TEST(Header, ExitButtonAndRule) {
  for (const Panel& pn : panels) {
    AppFixture f(defaultState(), pn.w, pn.h);
    SCOPED_TRACE(testing::Message() << pn.w << "x" << pn.h);
    const auto img = f.frame();
    ASSERT_FALSE(f.regions().empty());
    EXPECT_EQ(rectOf(f.regions().front()), hitRect(1370, 50, 1570, 146, f.metrics()))
        << "EXIT comes first";
    EXPECT_TRUE(allOf(img, covered(1370, 50, 200, 4, f.metrics()), black));
    EXPECT_TRUE(allOf(img, covered(1370, 142, 200, 4, f.metrics()), black));
    EXPECT_TRUE(allOf(img, covered(1370, 50, 4, 96, f.metrics()), black));
    EXPECT_TRUE(allOf(img, covered(1566, 50, 4, 96, f.metrics()), black));
    EXPECT_TRUE(allOf(img, covered(1376, 56, 20, 84, f.metrics()), white))
        << "outlined, not filled";
    EXPECT_TRUE(anyOf(img, covered(1374, 54, 192, 88, f.metrics()), black)) << "the EXIT face";

    // The rule across the margins, white round it.
    EXPECT_TRUE(allOf(img, covered(50, 212, 1520, 4, f.metrics()), black));
    EXPECT_TRUE(allOf(img, covered(50, 205, 1520, 6, f.metrics()), white)) << "above";
    EXPECT_TRUE(allOf(img, covered(50, 217, 1520, 6, f.metrics()), white)) << "below";
    EXPECT_TRUE(allOf(img, covered(40, 212, 9, 4, f.metrics()), white)) << "left";
    EXPECT_TRUE(allOf(img, covered(1571, 212, 9, 4, f.metrics()), white)) << "right";
  }
  // On the small panel the rule is exactly rows 125 and 126, x 29 to 924.
  AppFixture f(defaultState(), 954, 1696);
  EXPECT_TRUE(allOf(f.frame(), {29, 125, 925, 127}, black));
  EXPECT_TRUE(allOf(f.frame(), {29, 124, 925, 125}, white));
  EXPECT_TRUE(allOf(f.frame(), {29, 127, 925, 128}, white));
  EXPECT_EQ(pixel(f.frame(), 28, 125), white);
  EXPECT_EQ(pixel(f.frame(), 925, 126), white);
  EXPECT_EQ(rectOf(f.regions().front()), (PanelRect{807, 29, 925, 86}));
}

// The header draws exactly these texts: the name from (50, 122) within 1290
// and the blue summary from (50, 190) within the margins.
void expectHeaderTexts(const State& s, const std::string& name, const std::string& summary) {
  AppFixture f(s);
  const TextInk n = f.ink(name), l = f.ink(summary);
  EXPECT_TRUE(n.x0 >= 48 && n.x0 <= 56 && n.x1 <= 1342 && n.y0 >= 122 - 60 && n.y1 <= 122 + 20)
      << name << " inked " << PanelRect{n.x0, n.y0, n.x1, n.y1};
  EXPECT_TRUE(l.x0 >= 48 && l.x0 <= 56 && l.x1 <= 1572 && l.y0 >= 190 - 34 && l.y1 <= 190 + 12)
      << summary << " inked " << PanelRect{l.x0, l.y0, l.x1, l.y1};
  EXPECT_TRUE(anyOf(f.frame(), {0, 147, 1620, 212}, blue));
  EXPECT_EQ(count(f.frame(), {0, 0, 1365, 147}, blue), 0) << "the name is black";
}

TEST(Header, NameAndSummary) {
  State s = defaultState();
  Profile& p = s.prof();
  p.Name = "Test rifle";
  p.WeightGr = 168;
  p.BC = 0.5;
  p.G7 = false;
  p.VelSrc = VelSource::chronograph;
  p.ChronoMV = 2650;
  p.Zero = 100;
  p.Turret = 0;
  expectHeaderTexts(s, "Test rifle",
                    "168 gr  \u00b7  G1 0.500  \u00b7  808 m/s (chronograph)  \u00b7  zero 100 m  "
                    "\u00b7  0.1 MIL clicks");

  s.Imperial = true;
  p.G7 = true;
  p.BC = 0.243;
  p.WeightGr = 175;
  p.VelSrc = VelSource::barrel;
  p.RefMV = 2700;
  p.RefBarrel = 24;
  p.FpsPerIn = 25;
  p.Barrel = 20;
  p.Turret = 2;
  expectHeaderTexts(s, "Test rifle",
                    "175 gr  \u00b7  G7 0.243  \u00b7  2600 fps (20.0 in barrel)  \u00b7  zero 100 "
                    "yd  \u00b7  1/4 MOA clicks");
}

// A velocity found by truing says where and when in place of "chronograph";
// with the powder's temperature in the solution the header shows the velocity
// the solution uses.
TEST(Header, ATruedVelocityAndTheVelocityInUse) {
  State s = defaultState();
  Profile& p = s.prof();
  p.VelSrc = VelSource::chronograph;
  p.ChronoMV = 2585;
  p.TruedMV = 2585;
  p.TruedAt = "800 m 2026-12-16";
  expectHeaderTexts(s, p.Name,
                    "175 gr  \u00b7  G7 0.243  \u00b7  788 m/s (trued 800 m 2026-12-16)  \u00b7  "
                    "zero 100 m  \u00b7  0.1 MIL clicks");
  // 2 fps per degree F, measured at 109 F; 15 C is 59 F: 2485 ft/s, and the
  // line says the powder's temperature is in the solution.
  p.PowderSens = 2;
  p.PowderRefF = 109;
  expectHeaderTexts(s, p.Name,
                    "175 gr  \u00b7  G7 0.243  \u00b7  757 m/s (trued 800 m 2026-12-16)  \u00b7  "
                    "zero 100 m  \u00b7  0.1 MIL clicks  \u00b7  powder temp.");
  // Stepped since: a chronograph velocity again.
  p.ChronoMV = 2590;
  p.PowderSens = 0;
  expectHeaderTexts(s, p.Name,
                    "175 gr  \u00b7  G7 0.243  \u00b7  789 m/s (chronograph)  \u00b7  zero 100 m  "
                    "\u00b7  0.1 MIL clicks");
}

TEST(Header, LongNameShrinksAndKeepsItsBaseline) {
  State s = defaultState();
  const std::string name =
      "Custom 12: .300 Winchester Magnum 230 gr Berger Hybrid OTM Tactical, suppressed";
  s.prof().Name = name;
  // The name has the room left of REFRESH, 30 clear of it.
  ASSERT_GT(Context().width(fontBold, 60, name), 1060) << "too wide at 60";
  ASSERT_LT(Context().width(fontBold, 18, name), 1060) << "narrow enough at 18";
  AppFixture f(s);
  const TextInk n = f.ink(name);
  EXPECT_LE(n.x1, 50 + 1060 + 2) << "within 1060";
  EXPECT_GT(n.x1, 50 + 1060 - 110) << "no smaller than it needs: within a step of 2 (5%)";
  // Its capitals still stand on the baseline: "C" of Custom reaches it, "g"
  // hangs below it.
  EXPECT_GT(n.y1, 122);
  EXPECT_LT(n.y1, 122 + 15);
  EXPECT_GT(n.y0, 122 - 45) << "smaller than at 60";
}

// ---- Frames ------------------------------------------------------------------

TEST(Frames, RenderingAgainBuildsNoFaceOrGlyphAndReusesTheRaster) {
  for (const Panel& pn : panels) {
    AppFixture f(defaultState(), pn.w, pn.h);
    for (int tab = 0; tab < 4; ++tab) {
      f.app->Edit([tab](State& st) { st.Tab = static_cast<Screen>(tab); });
      f.app->RenderFrame();
    }
    const FontStats warm = f.cx().fontStats();
    const std::uint8_t* raster = f.app->RenderFrame().data();
    for (int tab = 0; tab < 4; ++tab) {
      f.app->Edit([tab](State& st) { st.Tab = static_cast<Screen>(tab); });
      const auto px = f.app->RenderFrame();
      EXPECT_EQ(px.size(), std::size_t(f.cx().panelW()) * f.cx().panelH() * 4);
      EXPECT_EQ(px.data(), raster) << "tab " << tab;
    }
    const FontStats again = f.cx().fontStats();
    EXPECT_EQ(again.faces, warm.faces) << pn.w << "x" << pn.h;
    EXPECT_EQ(again.glyphs, warm.glyphs) << pn.w << "x" << pn.h;
  }
}

TEST(Frames, AnyOtherTabValueDrawsTheShotScreen) {
  AppFixture f;
  const std::vector<std::uint8_t> shot(f.frame().px.begin(), f.frame().px.end());
  const std::size_t n = f.regions().size();
  f.app->Edit([](State& st) {
    st.Tab = static_cast<Screen>(7);
  });  // as if set from outside, before any tidying
  const auto px = f.app->RenderFrame();
  // Every tab is drawn inactive, so the bar differs; the rest is the SHOT frame.
  EXPECT_TRUE(same(px, shot, {0, 0, 1620, 2160 - 130}));
  EXPECT_EQ(f.regions().size(), n);
}

// ---- Values from a hand-edited file ----------------------------------------------

// Writes text as the state file of home.
void writeStateFile(const TempConfigHome& home, const std::string& text) {
  fs::create_directories(fs::path(home.statePath()).parent_path());
  std::ofstream(home.statePath(), std::ios::binary) << text;
}

// An App started as the program starts, on the state file where it is, and
// every text drawn from its first frame on.
struct Started {
  explicit Started(Display* display = nullptr) : app(display, {}, probing()) { app.Show(); }
  std::vector<std::string> drawn;
  App app;

 private:
  Context probing() {
    Context c(1620, 2160);
    c.SetTextProbe([this](const TextInk& t) { drawn.push_back(t.text); });
    return c;
  }
};

// Figures no screen can set are brought into the screens' ranges before
// anything is solved, the program opens on SHOT, whose warning line names
// them, and the file keeps them until the next save.
TEST(Start, ValuesBeyondTheScreensAreBroughtIntoRangeAndNamed) {
  TempConfigHome home;
  const std::string text =
      R"({"Profiles": [{"ID": "308-175", "Name": "mine", "WeightGr": 175, "BC": 0,
      "RefMV": 2600, "RefBarrel": 24, "Barrel": 24, "ChronoMV": 2600, "NewCharge": 40,
      "NewFPS": 2600, "Zero": -100, "SightH": 5}], "Tab": 3, "Range": -50, "WindSpeed": 10,
      "WindClock": 3, "Temp": 500, "Alt": 100, "CardStep": 50, "NextID": 1})";
  writeStateFile(home, text);
  RecordingDisplay d;
  Started started(&d);
  App& a = started.app;
  const std::vector<std::string>& drawn = started.drawn;
  const State& st = a.state();
  EXPECT_EQ(st.Range, 9);  // metric: the shortest range the screens make
  EXPECT_EQ(st.Temp, 50);
  EXPECT_EQ(st.prof().BC, 0.05);
  EXPECT_EQ(st.prof().Zero, 9);
  EXPECT_EQ(st.Tab, Screen::shot);
  EXPECT_NE(std::ranges::find(drawn,
                              "Out of range in the saved settings, brought into range: "
                              "Range, Temp, BC, Zero"),
            drawn.end());
  EXPECT_EQ(std::ranges::find(drawn, "--"), drawn.end()) << "the shot is solved";
  EXPECT_EQ(slurp(home.statePath()), text) << "not rewritten before a save";
  tap(a, "TAB:SHOT");
  const auto saved = readState(home.statePath());
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(saved->Range, 9);
  EXPECT_EQ(saved->prof().BC, 0.05);
}

// The field inputs of a hand-edited file are brought into their ranges like
// every other settable number, and named with them.
TEST(Start, FieldInputsBroughtIntoRangeAreNamedToo) {
  TempConfigHome home;
  writeStateFile(home, R"({"Profiles": [{"ID": "308-175", "Name": "mine", "WeightGr": 175,
      "BC": 0.243, "RefMV": 2600, "RefBarrel": 24, "Barrel": 24, "ChronoMV": 2600,
      "NewCharge": 40, "NewFPS": 2600, "Zero": 100, "SightH": 5, "TwistIn": -30,
      "BulletLenIn": 1.2, "BulletDiaIn": 0.05, "PowderRefF": 200}], "Range": 300,
      "WindSpeed": 10, "WindClock": 3, "Temp": 15, "Alt": 100, "Humidity": 150,
      "CardStep": 50, "NextID": 1})");
  Started started;
  App& a = started.app;
  const std::vector<std::string>& drawn = started.drawn;
  const Profile& p = a.state().prof();
  EXPECT_EQ(p.TwistIn, -20) << "the hand kept";
  EXPECT_EQ(p.BulletLenIn, 1.2) << "in range: left alone";
  EXPECT_EQ(p.BulletDiaIn, 0.17);
  EXPECT_EQ(p.PowderRefF, 120);
  EXPECT_EQ(a.state().Humidity, 100);
  EXPECT_NE(std::ranges::find(drawn,
                              "Out of range in the saved settings, brought into range: "
                              "Humidity, TwistIn, BulletDiaIn, PowderRefF"),
            drawn.end());
}

// A drag table that cannot be flown is dropped, bands out of range are
// brought into it, both are named, and the rest of the profile is kept.
TEST(Start, ADragTableThatCannotBeFlownIsDroppedAndNamed) {
  TempConfigHome home;
  writeStateFile(home, R"({"Profiles": [{"ID": "308-175", "Name": "mine", "WeightGr": 175,
      "BC": 0.3, "G7": true, "RefMV": 2600, "RefBarrel": 24, "Barrel": 24, "ChronoMV": 2600,
      "NewCharge": 40, "NewFPS": 2600, "Zero": 100, "SightH": 5,
      "DragTable": [{"Mach": 0, "Cd": 0.2}, {"Mach": 1.2, "Cd": 0.4}, {"Mach": 1.1, "Cd": 0.3}],
      "BCBands": [{"FPS": 9000, "BC": 0.3}, {"FPS": 0, "BC": 0.25}]}], "Range": 800,
      "WindSpeed": 10, "WindClock": 3, "Temp": 15, "Alt": 100, "CardStep": 50, "NextID": 1})");
  Started started;
  App& a = started.app;
  const std::vector<std::string>& drawn = started.drawn;
  const Profile& p = a.state().prof();
  EXPECT_TRUE(p.DragTable.empty());
  const std::vector<solver::BCBand> bands = {{0, 0.25}, {5000, 0.3}};
  EXPECT_EQ(p.BCBands, bands);
  EXPECT_EQ(p.BC, 0.3);
  EXPECT_EQ(p.Name, "mine");
  EXPECT_NE(std::ranges::find(drawn,
                              "Out of range in the saved settings, brought into range: "
                              "DragTable, BCBands"),
            drawn.end());
  EXPECT_EQ(std::ranges::find(drawn, "--"), drawn.end()) << "the shot is solved";
}

// A file the program wrote, with figures at the ends of what the steppers
// and the unit switch make, reads as it was, without a notice.
TEST(Start, AFileAtTheScreensLimitsReadsUnchanged) {
  for (bool imperial : {false, true}) {
    SCOPED_TRACE(imperial ? "imperial" : "metric");
    TempConfigHome home;
    State s = defaultState();
    s.Range = 2500;
    s.Temp = 50;
    s.Alt = 4500;
    s.WindSpeed = 100;
    s.prof().Zero = 600;
    s.prof().SightH = 15;
    s.prof().BC = 1.2;
    s.prof().ChronoMV = 300;
    s.setImperial(imperial);  // 2734 yd, 122 °F, 656 yd, 5.9 in
    s.Tab = Screen::load;
    ASSERT_TRUE(s.save(home.statePath()).has_value());
    const std::string bytes = slurp(home.statePath());
    Started started;
    App& a = started.app;
    const std::vector<std::string>& drawn = started.drawn;
    EXPECT_EQ(a.state(), s);
    for (const std::string& t : drawn) EXPECT_FALSE(t.starts_with("Out of range")) << t;
    tap(a, "TAB:LOAD");
    EXPECT_EQ(slurp(home.statePath()), bytes);
  }
}

}  // namespace
}  // namespace vantrel::ui

namespace vantrel::ui {
namespace {

// Every change of page gets the full refresh a tab change gets, after the
// new frame is in place; REFRESH, in the header on every tab, asks for one by
// hand; a control that keeps the page gets none.
TEST(Refresh, EveryNewPageAndRefreshByHandRefreshTheWholePanel) {
  State s = defaultState();
  s.Range = 1000;
  testkit::AppFixture f(s);
  struct Step {
    const char* tap;
    bool full;
  };
  const Step steps[] = {
      {"SHOT:RANGE:+25", false},
      {"SHOT:AIR", true},
      {"SHOT:BACK", true},
      {"REFRESH", true},
      {"TAB:RANGE-CARD", true},
      {"CARD:FARTHER", true},
      {"CARD:CLOSER", true},
      {"REFRESH", true},
      {"TAB:RIFLE", true},
      {"RIFLE:MORE", true},
      {"RIFLE:BACK", true},
      {"RIFLE:RENAME", true},
      {"RIFLE:KEY:A", false},
      {"RIFLE:KEY:CANCEL", true},
      {"TAB:LOAD", true},
      {"REFRESH", true},
      {"LOAD:NEW-CHARGE:+1", false},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.tap);
    f.display.calls.clear();
    f.tap(st.tap);
    EXPECT_EQ(f.display.calls, st.full ? "PD" : "P");
  }
}

// Flying the kept flights ahead between taps shows nothing and changes no
// frame, state or region: the same taps with and without it, from three wind
// zones, a spread, a moving target and Coriolis, over the card's pages (100 m
// steps, out to where the bullet no longer reaches), the SHOT tab after a
// change of the wind and the other tabs.
TEST(FlyAhead, ChangesNoFrameStateOrRegion) {
  testkit::AppFixture ahead, plain;
  ahead.app->FlyAhead();
  const char* const taps[] = {
      "SHOT:WIND",
      "SHOT:ZONE-1:ADD",
      "SHOT:ZONE-2:ADD",
      "SHOT:ZONE-3:ADD",
      "SHOT:WIND-SPREAD:+1",
      "SHOT:TARGET-AND-CORIOLIS",
      "SHOT:TARGET-SPEED:+5",
      "SHOT:CORIOLIS:ON",
      "SHOT:BACK",
      "TAB:RANGE-CARD",
      "CARD:STEP:100",
      "CARD:FARTHER",
      "CARD:FARTHER",
      "CARD:CLOSER",
      "CARD:FARTHER",
      "TAB:SHOT",
      "SHOT:WIND-SPEED:+1",
      "SHOT:RANGE:+100",
      "TAB:RANGE-CARD",
      "CARD:CLOSER",
      "CARD:STEP:50",
      "CARD:FARTHER",
      "TAB:RIFLE",
      "RIFLE:NEXT",
      "TAB:RANGE-CARD",
      "TAB:LOAD",
      "TAB:SHOT",
  };
  for (const char* t : taps) {
    SCOPED_TRACE(t);
    ahead.tap(t);
    ahead.display.calls.clear();
    ahead.app->FlyAhead();
    EXPECT_EQ(ahead.display.calls, "");
    plain.tap(t);
    EXPECT_TRUE(ahead.display.frame == plain.display.frame);
    EXPECT_TRUE(ahead.state() == plain.state());
    ASSERT_EQ(ahead.regions().size(), plain.regions().size());
    for (std::size_t i = 0; i < plain.regions().size(); ++i) {
      const hit &a = ahead.regions()[i], &b = plain.regions()[i];
      EXPECT_TRUE(a.name == b.name && a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1)
          << b.name;
    }
  }
}

}  // namespace
}  // namespace vantrel::ui
