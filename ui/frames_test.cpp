// The frames table: every page a tab can show has one row, the taps that
// open and close the second pages land on the rows they name, and each
// frame's own layout parts are where its touch regions are.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "testkit/testing.h"
#include "ui/app.h"

namespace vantrel::ui {
namespace {

using testkit::AppFixture;

TEST(Frames, EachPageATabShowsHasOneRow) {
  std::set<std::pair<Screen, std::int64_t>> seen;
  for (const App::Frame& f : App::frames()) EXPECT_TRUE(seen.insert({f.tab, f.page}).second);
  const std::set<std::pair<Screen, std::int64_t>> want{
      {Screen::shot, 0},  {Screen::shot, 1},  {Screen::shot, 2},  {Screen::shot, 3},
      {Screen::card, 0},  {Screen::rifle, 0}, {Screen::rifle, 1}, {Screen::rifle, 2},
      {Screen::rifle, 3}, {Screen::load, 0}};
  EXPECT_EQ(seen, want);
  // A page a tab does not have shows the tab's first: RANGE CARD has no
  // second page, whatever SHOT's and RIFLE's say.
  State s = defaultState();
  s.Tab = Screen::card;
  s.ShotPage = s.RiflePage = 1;
  EXPECT_EQ(App::frameOf(s).tab, Screen::card);
  EXPECT_EQ(App::frameOf(s).page, 0);
}

// Each frame's regions below the header and above the tab bar lie in its
// own layout parts (or SHOT's results, where it keeps them).
TEST(Frames, ATapOpensTheFrameWhoseLayoutHoldsItsRegions) {
  const std::pair<std::vector<const char*>, std::pair<Screen, std::int64_t>> taps[] = {
      {{}, {Screen::shot, 0}},
      {{"SHOT:AIR"}, {Screen::shot, 1}},
      {{"SHOT:AIR", "SHOT:BACK"}, {Screen::shot, 0}},
      {{"TAB:RANGE-CARD"}, {Screen::card, 0}},
      {{"TAB:RIFLE"}, {Screen::rifle, 0}},
      {{"TAB:RIFLE", "RIFLE:MORE"}, {Screen::rifle, 1}},
      {{"TAB:RIFLE", "RIFLE:MORE", "TAB:LOAD"}, {Screen::load, 0}},
      {{"TAB:RIFLE", "RIFLE:RENAME"}, {Screen::rifle, 2}},
      {{"SHOT:WIND"}, {Screen::shot, 2}},
      {{"SHOT:WIND", "SHOT:ZONE-1:ADD"}, {Screen::shot, 2}},
      {{"SHOT:WIND", "SHOT:TARGET-AND-CORIOLIS"}, {Screen::shot, 3}},
      {{"SHOT:WIND", "SHOT:TARGET-AND-CORIOLIS", "SHOT:TARGET-SPEED:+1"}, {Screen::shot, 3}},
      {{"SHOT:WIND", "SHOT:TARGET-AND-CORIOLIS", "SHOT:BACK"}, {Screen::shot, 0}},
      {{"TAB:RIFLE", "RIFLE:MORE", "RIFLE:BANDS"}, {Screen::rifle, 3}},
      {{"TAB:RIFLE", "RIFLE:MORE", "RIFLE:BANDS", "RIFLE:BANDS:3"}, {Screen::rifle, 3}},
      {{"TAB:RIFLE", "RIFLE:MORE", "RIFLE:BANDS", "RIFLE:BANDS-BACK"}, {Screen::rifle, 1}},
  };
  for (const auto& [names, want] : taps) {
    AppFixture f;
    for (const char* n : names) f.tap(n);
    const App::Frame& fr = App::frameOf(f.state());
    EXPECT_EQ(std::pair(fr.tab, fr.page), want) << (names.empty() ? "start" : names.back());
    const std::vector<Part> own =
        testkit::frameParts(parts(f.app->layouts()), static_cast<std::int64_t>(fr.tab), fr.page);
    for (const hit& h : f.regions()) {
      if (h.name == "EXIT" || h.name.starts_with("TAB:")) continue;
      bool inside = false;
      for (const Part& p : own) {
        const testkit::PanelRect r = testkit::panelRect(p.r, f.metrics());
        inside = inside || (h.x0 >= r.x0 && h.y0 >= r.y0 && h.x1 <= r.x1 && h.y1 <= r.y1);
      }
      EXPECT_TRUE(inside) << h.name << " lies in no part of " << fr.layout;
    }
  }
}

}  // namespace
}  // namespace vantrel::ui
