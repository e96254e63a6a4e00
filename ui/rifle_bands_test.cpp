// The bullet's own drag and the BC's velocity bands on the tablet, through
// named regions: the own drag's chip on RIFLE, turned off and on without
// losing the table; the bands page reached from the second page, its count
// and its steppers in the user's units; and the header saying the drag in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "model/card.h"
#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"

namespace vantrel::ui {
namespace {

using testkit::AppFixture;

bool has(const AppFixture& f, std::string_view name) {
  return std::ranges::find(f.regions(), name, &hit::name) != f.regions().end();
}

std::vector<solver::DragRow> g7Rows() { return {solver::g7Table.begin(), solver::g7Table.end()}; }

TEST(OwnDrag, RifleShowsTheTableAndTurnsItOffAndOnKeepingIt) {
  State s = defaultState();
  s.Tab = Screen::rifle;
  {
    // Without a table the line is today's two chips.
    AppFixture plain(s);
    EXPECT_TRUE(has(plain, "RIFLE:DRAG-MODEL:G7"));
    EXPECT_FALSE(has(plain, "RIFLE:DRAG-MODEL:OWN-DRAG"));
    EXPECT_FALSE(plain.drew("own drag, 84 rows"));
  }
  s.prof().DragTable = g7Rows();
  AppFixture f(s);
  EXPECT_TRUE(f.drew("own drag, 84 rows"));
  EXPECT_TRUE(f.drew("the coefficient for the own drag below"));
  EXPECT_TRUE(f.drew(".308 Win 175 gr SMK"));
  const std::string header = "175 gr  \u00b7  own drag 0.243  \u00b7  ";
  EXPECT_TRUE(std::ranges::any_of(f.texts, [&](const TextInk& t) {
    return t.text.starts_with(header);
  })) << "the header names the own drag";

  f.tap("RIFLE:DRAG-MODEL:G1");
  EXPECT_TRUE(f.state().prof().DragOff);
  EXPECT_FALSE(f.state().prof().G7);
  EXPECT_EQ(f.state().prof().DragTable, g7Rows());  // kept
  EXPECT_TRUE(f.state().shot().Drag.empty());
  EXPECT_TRUE(f.drew("own drag, 84 rows"));  // still offered
  EXPECT_TRUE(f.drew(summaryLine(f.state())));
  EXPECT_NE(summaryLine(f.state()).find("  \u00b7  G1 0.243  \u00b7  "), std::string::npos);

  f.tap("RIFLE:DRAG-MODEL:OWN-DRAG");
  EXPECT_FALSE(f.state().prof().DragOff);
  EXPECT_EQ(f.state().shot().Drag, g7Rows());
  f.tap("RIFLE:DRAG-MODEL:G7");
  EXPECT_TRUE(f.state().prof().G7);
  EXPECT_TRUE(f.state().prof().DragOff);
}

TEST(BCBandsPage, ReachedFromTheSecondPageAndBack) {
  State s = defaultState();
  s.Tab = Screen::rifle;
  AppFixture f(s);
  f.tap("RIFLE:MORE");
  EXPECT_TRUE(f.drew("BC BY VELOCITY: OFF"));
  f.tap("RIFLE:BANDS");
  EXPECT_EQ(f.state().RiflePage, bandsPage);
  EXPECT_TRUE(f.drew("Off: the BC on the first page holds at every velocity"));
  EXPECT_FALSE(has(f, "RIFLE:BAND-1-FROM:+1"));
  f.tap("RIFLE:BANDS-BACK");
  EXPECT_EQ(f.state().RiflePage, riflePageMore);
}

TEST(BCBandsPage, CountAndStepsInTheUsersUnits) {
  for (const bool imperial : {false, true}) {
    SCOPED_TRACE(imperial ? "imperial" : "metric");
    State s = defaultState();
    s.setImperial(imperial);
    s.Tab = Screen::rifle;
    s.RiflePage = bandsPage;
    AppFixture f(s);
    f.tap("RIFLE:BANDS:4");
    const std::vector<solver::BCBand> four = {
        {0, 0.243}, {1600, 0.243}, {2100, 0.243}, {2600, 0.243}};
    EXPECT_EQ(f.state().prof().BCBands, four);
    // Band 1 is the fastest: 2600 fps, 792 m/s.
    EXPECT_TRUE(f.drew(imperial ? "2600 fps" : "792 m/s"));
    EXPECT_TRUE(f.drew(imperial ? "from 2600 fps up" : "from 792 m/s up"));
    EXPECT_TRUE(f.drew(imperial ? "below 1600 fps" : "below 488 m/s"));
    for (int k = 1; k <= 4; ++k)
      for (const char* face : {imperial ? "+5" : "+1", imperial ? "-50" : "-10"})
        EXPECT_TRUE(has(f, "RIFLE:BAND-" + std::to_string(k) + "-FROM:" + face)) << k << face;
    EXPECT_FALSE(has(f, "RIFLE:BAND-5-FROM:+1"));

    // +50 fps, or +10 m/s: 2600 fps is 792.48 m/s, and a step lands on the
    // whole m/s (802 m/s).
    f.tap(imperial ? "RIFLE:BAND-1-FROM:+50" : "RIFLE:BAND-1-FROM:+10");
    EXPECT_NEAR(f.state().prof().BCBands[3].FPS, imperial ? 2650 : 802 / 0.3048, 1e-9);
    f.tap("RIFLE:BAND-1-BC:+0.01");
    f.tap("RIFLE:BAND-1-BC:+0.01");
    EXPECT_NEAR(f.state().prof().BCBands[3].BC, 0.263, 1e-12);
    EXPECT_NE(summaryLine(f.state()).find("G7 bands 0.243-0.263"), std::string::npos);

    // A band's velocity stops a step short of the one below it.
    for (int i = 0; i < 20; ++i)
      f.tap(imperial ? "RIFLE:BAND-3-FROM:+50" : "RIFLE:BAND-3-FROM:+10");
    const std::vector<solver::BCBand>& b = f.state().prof().BCBands;
    if (imperial)
      EXPECT_EQ(b[1].FPS, 2095);
    else
      EXPECT_NEAR(b[1].FPS * 0.3048, 2100 * 0.3048 - 1, 1e-9);

    // The state file reads it back unchanged, without a notice.
    std::vector<std::string> changed;
    auto back = parseState(*encodeState(f.state()), &changed);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->prof().BCBands, f.state().prof().BCBands);
    EXPECT_TRUE(changed.empty());

    f.tap("RIFLE:BANDS:2");
    EXPECT_EQ(f.state().prof().BCBands.size(), 2u);
    f.tap("RIFLE:BANDS:OFF");
    EXPECT_TRUE(f.state().prof().BCBands.empty());
    State plain = defaultState();
    plain.setImperial(imperial);
    EXPECT_EQ(f.state().shot(), plain.shot());
  }
}

}  // namespace
}  // namespace vantrel::ui
