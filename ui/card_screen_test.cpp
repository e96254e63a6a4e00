#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "base/format.h"
#include "model/card.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using namespace vantrel::testkit;

// The first-run state on the RANGE CARD tab.
State cardState() {
  State st = defaultState();
  st.Tab = Screen::card;
  return st;
}

// Card line k, from 0 at the top, as the layout places it (a line out of
// reach has no touch region).
PanelRect line(const AppFixture& f, int k) { return f.rect(base::strf("card.line[%d]", k)); }
// Where column i's texts end.
int columnRight(const AppFixture& f, int i) {
  return f.cx().sc(f.app->layouts().card.columnRight[static_cast<std::size_t>(i)]);
}

// The touch regions of the card lines, in their order.
std::vector<PanelRect> lineRegions(const std::vector<hit>& hits) {
  std::vector<PanelRect> out;
  for (const hit& h : hits)
    if (h.name.starts_with("CARD:LINE:")) out.push_back(rectOf(h));
  return out;
}

// ---- Layout ----------------------------------------------------------------

struct CardGeometry {
  int height;
  int pitch, rows;
};

class CardLayoutTest : public ::testing::TestWithParam<CardGeometry> {};

TEST_P(CardLayoutTest, BandLinesRulesAndFooterFollowTheCanvasHeight) {
  const CardGeometry g = GetParam();
  AppFixture f(cardState(), 1620, g.height);
  EXPECT_EQ(cardLayout(f.cx()).pitch, g.pitch);
  EXPECT_EQ(cardLayout(f.cx()).rows, g.rows);
  const auto img = f.frame();

  // Header band: blue above the header texts and left of the RANGE column.
  const PanelRect band = f.rect("card.headBand");
  EXPECT_TRUE(allOf(img, {band.x0, band.y0, band.x1, band.y0 + 8}, blue));
  EXPECT_TRUE(allOf(img, {band.x0, band.y0, band.x0 + 20, band.y1}, blue));
  EXPECT_EQ(pixel(img, band.x0 + 10, band.y0 - 1), white);
  EXPECT_EQ(pixel(img, band.x0 + 10, band.y1), white);
  EXPECT_TRUE(anyOf(img, band, white));  // the header texts

  // One region per line, back to back under the band and as wide, each with a
  // rule above it but the first.
  const auto lines = lineRegions(f.regions());
  ASSERT_EQ(lines.size(), static_cast<size_t>(g.rows));
  for (int k = 0; k < g.rows; ++k) {
    const int top = k == 0 ? band.y1 : lines[k - 1].y1;
    EXPECT_EQ(lines[k], (PanelRect{band.x0, top, band.x1, top + g.pitch})) << k;
    if (k > 0) {
      EXPECT_TRUE(allOf(img, {band.x0, top, band.x1, top + 1}, black)) << k;
    }
    EXPECT_EQ(pixel(img, (band.x0 + band.x1) / 2, top + 1), white) << k;
    // Every line shows at least its range (in black or, past Mach 1.2, red).
    const PanelRect rangeCell{band.x0 + 10, top + 4, columnRight(f, 0), top + g.pitch - 4};
    EXPECT_TRUE(anyOf(img, rangeCell, black) || anyOf(img, rangeCell, red)) << k;
  }
  EXPECT_TRUE(anyOf(img, f.rect("card.footer"), black));
  EXPECT_GE(f.rect("card.footer").y0, lines.back().y1);
}

INSTANTIATE_TEST_SUITE_P(Heights, CardLayoutTest,
                         ::testing::Values(CardGeometry{2160, 70, 21}, CardGeometry{2880, 80, 25}),
                         [](const auto& info) { return std::to_string(info.param.height); });

TEST(CardScreen, AVeryShortPanelStillShowsOneLine) {
  AppFixture f(cardState(), 1620, 380);
  EXPECT_EQ(cardLayout(f.cx()).rows, 1);
  EXPECT_EQ(lineRegions(f.regions()).size(), 1u);
}

// ---- Pages and taps --------------------------------------------------------

TEST(CardScreen, LineTapCarriesItsRangeToShot) {
  struct Case {
    double step;
    std::int64_t page;
    int line;
    double want;
  } cases[] = {
      {10, 0, 0, 10},    {10, 0, 20, 210},  {25, 0, 20, 525}, {25, 1, 0, 550},
      {25, 1, 20, 1050}, {100, 1, 0, 2200}, {50, 0, 8, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " page " << c.page << " line " << c.line);
    State st = cardState();
    st.CardStep = c.step;
    st.CardPage = c.page;
    AppFixture f(st);
    f.tap(base::strf("CARD:LINE:%d", c.line + 1));
    EXPECT_EQ(f.state().Range, c.want);
    EXPECT_EQ(f.state().Tab, Screen::shot);
    // The SHOT frame goes out first, then one deep refresh for the tab change.
    EXPECT_EQ(f.display.calls, "PPD");
    // The ELEVATION band, right of its title.
    const PanelRect band = f.rect("shot.elevation.band");
    EXPECT_TRUE(allOf(f.frame(), {(band.x0 + band.x1) / 2, band.y0, band.x1, band.y1}, blue));
  }
}

TEST(CardScreen, PagingAndStepButtons) {
  AppFixture f(cardState());
  f.tap("CARD:CLOSER");  // on the first page
  EXPECT_EQ(f.state().CardPage, 0);
  f.tap("CARD:FARTHER");
  f.tap("CARD:FARTHER");
  EXPECT_EQ(f.state().CardPage, 2);
  f.tap("CARD:CLOSER");
  EXPECT_EQ(f.state().CardPage, 1);
  EXPECT_EQ(lineRegions(f.regions()).size(), 21u);

  // A new step starts again at page 0; its button turns primary.
  f.tap("CARD:STEP:25");
  EXPECT_EQ(f.state().CardStep, 25);
  EXPECT_EQ(f.state().CardPage, 0);
  const auto img = f.frame();
  const PanelRect s25 = f.rect("CARD:STEP:25"), s50 = f.rect("CARD:STEP:50");
  EXPECT_TRUE(allOf(img, {s25.x0, s25.y0, s25.x0 + 20, s25.y0 + 20}, blue));
  EXPECT_EQ(pixel(img, s50.x0 + 1, s50.y0 + 1), black);  // 50 is outlined again
  EXPECT_EQ(pixel(img, s50.x0 + 10, s50.y0 + 10), white);
  // Each new page is refreshed whole after it is drawn, as a new tab is: two
  // pages out, one back, and page 0 of the new step. CLOSER on the first
  // page changed nothing and refreshed nothing.
  EXPECT_EQ(f.display.deepRefreshes, 4);
  EXPECT_TRUE(f.display.calls.ends_with("PD")) << f.display.calls;
}

// ---- Lines ----------------------------------------------------------------

TEST(CardScreen, TheCurrentRangeIsFramedAndBold) {
  // Line 5 of step 50, page 0, is 300.
  State st = cardState();
  st.Range = 300;
  AppFixture framed(st);
  const PanelRect l5 = line(framed, 5);
  const PanelRect frameTop{l5.x0, l5.y0 + 2, l5.x1, l5.y0 + 6};
  const PanelRect frameLeft{l5.x0, l5.y0 + 2, l5.x0 + 4, l5.y1 - 2};
  const PanelRect text{l5.x0 + 10, l5.y0 + 8, l5.x1 - 10, l5.y1 - 8};
  EXPECT_TRUE(allOf(framed.frame(), frameTop, blue));
  EXPECT_TRUE(allOf(framed.frame(), frameLeft, blue));

  st.Range = 305;
  AppFixture plain(st);
  for (int k = 0; k < 21; ++k) {
    const PanelRect l = line(plain, k);
    EXPECT_EQ(count(plain.frame(), {l.x0, l.y0 + 2, l.x1, l.y0 + 6}, blue), 0) << k;
  }
  // The same cells set in the bold face cover more pixels in full.
  EXPECT_GT(count(framed.frame(), text, black), count(plain.frame(), text, black) * 5 / 4);
}

TEST(CardScreen, SlowLinesAreRedAndUnreachedLinesBlack) {
  State st = cardState();
  st.CardStep = 100;  // 100 .. 2100 m: the .308 goes transonic on this page
  const std::vector<CardLine> page = cardPage(st, 21);
  int slow = 0, fast = 0;
  for (const CardLine& ln : page) (ln.Slow ? slow : fast) += 1;
  ASSERT_GT(slow, 0);
  ASSERT_GT(fast, 0);

  AppFixture f(st);
  for (int k = 0; k < 21; ++k) {
    const PanelRect l = line(f, k);
    const PanelRect band{l.x0, l.y0 + 1, l.x1, l.y1};
    const PanelRect rangeCell{l.x0, l.y0 + 1, columnRight(f, 0), l.y1};
    if (page[k].Slow) {
      EXPECT_TRUE(anyOf(f.frame(), rangeCell, red)) << k;
      EXPECT_EQ(count(f.frame(), band, black), 0) << k;
    } else {
      EXPECT_EQ(count(f.frame(), band, red), 0) << k;
      EXPECT_TRUE(anyOf(f.frame(), rangeCell, black)) << k;
    }
  }

  // 4300 m and beyond: out of reach, black, "--" under ELEV and nothing after it.
  st.CardPage = 2;
  for (const CardLine& ln : cardPage(st, 21)) ASSERT_FALSE(ln.Pt.OK) << ln.Range;
  AppFixture far(st);
  for (int k = 0; k < 21; ++k) {
    const PanelRect l = line(far, k);
    const PanelRect band{l.x0, l.y0 + 1, l.x1, l.y1};
    EXPECT_EQ(count(far.frame(), band, red), 0) << k;
    // ELEV's cell, from RANGE's right edge to its own; then every column after it.
    const int range = columnRight(far, 0), elev = columnRight(far, 1);
    EXPECT_TRUE(anyOf(far.frame(), {range, l.y0 + 1, elev, l.y1}, black)) << k;
    EXPECT_EQ(count(far.frame(), {elev + 10, l.y0 + 1, l.x1, l.y1}, black), 0) << k;
  }
}

TEST(CardScreen, PagingAtTheEndOfThePageCounter) {
  State s = cardState();
  s.CardPage = std::numeric_limits<std::int64_t>::max();  // as an edited file may hold it
  AppFixture f(s);
  EXPECT_EQ(f.state().CardPage, maxCardPage);
  f.tap("CARD:FARTHER");
  EXPECT_EQ(f.state().CardPage, maxCardPage);
  f.tap("CARD:CLOSER");
  EXPECT_EQ(f.state().CardPage, maxCardPage - 1);
}

// ---- Transonic marker and the last page ---------------------------------------

// On every panel, and so on the greyscale 1404 x 1872 one, a line below
// Mach 1.2 carries a solid square before its range, which a line above it
// lacks, and the footer names the square.
TEST(CardScreen, SlowLinesCarryASolidSquareThatNeedsNoColour) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, {1404, 1872}, {954, 1696}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    State st = cardState();
    st.CardStep = 100;  // 100 to 2100 m: fast lines, then slow ones
    AppFixture f(st, w, h);
    const CardLayout L = cardLayout(f.cx());
    const std::vector<CardLine> lines = cardPage(f.state(), L.rows);
    int slow = 0, fast = 0;
    for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
      SCOPED_TRACE(testing::Message() << "line " << k + 1);
      const Rect m = L.lineMarker(k);
      const PanelRect r = covered(m.x, m.y, m.w, m.h, f.metrics());
      if (lines[static_cast<size_t>(k)].Slow) {
        ++slow;
        EXPECT_TRUE(allOf(f.frame(), r, red));
      } else {
        ++fast;
        EXPECT_TRUE(allOf(f.frame(), r, white));
      }
    }
    EXPECT_GT(slow, 0);
    EXPECT_GT(fast, 0);
    EXPECT_TRUE(
        f.drew("Tap a row to load that range into SHOT.  Drop and drift: minus = low / "
               "left.  Red \u25a0 = below Mach 1.2."));
  }
}

// The page whose first range the bullet still reaches, worked out with the
// solver alone, range by range.
std::int64_t lastReachedPage(const State& st, int rows) {
  std::int64_t page = 0;
  for (std::int64_t p = 1; p < 100; ++p) {
    const double first = st.CardStep * (static_cast<double>(p) * rows + 1);
    const double ft = st.distFt(first);
    if (!solver::Solve(st.shot(), {&ft, 1}).front().OK) break;
    page = p;
  }
  return page;
}

TEST(CardScreen, FartherStopsAtTheLastPageWithAReachedLine) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, {954, 1696}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    State st = cardState();
    st.CardStep = 100;
    AppFixture f(st, w, h);
    const int rows = cardLayout(f.cx()).rows;
    const std::int64_t last = lastReachedPage(f.state(), rows);
    ASSERT_GT(last, 0);
    ASSERT_LT(last, 10);
    for (int i = 0; i < 10; ++i) f.tap("CARD:FARTHER");
    EXPECT_EQ(f.state().CardPage, last);
    // The lines the bullet does not reach take no tap; the last one that has
    // a region carries a range it reaches over to SHOT.
    int lastLine = 0;
    for (int k = 1; k <= rows; ++k)
      if (findRegion(f.regions(), base::strf("CARD:LINE:%d", k)) != nullptr) lastLine = k;
    ASSERT_GT(lastLine, 0) << "the page has a reached line";
    const std::vector<CardLine> lines = cardPage(f.state(), rows);
    for (int k = 1; k <= rows; ++k)
      EXPECT_EQ(findRegion(f.regions(), base::strf("CARD:LINE:%d", k)) != nullptr,
                lines[static_cast<size_t>(k - 1)].Pt.OK)
          << "line " << k;
    f.tap(base::strf("CARD:LINE:%d", lastLine));
    EXPECT_EQ(f.state().Tab, Screen::shot);
    const double ft = f.state().distFt(f.state().Range);
    EXPECT_TRUE(solver::Solve(f.state().shot(), {&ft, 1}).front().OK) << f.state().Range;
  }
}

}  // namespace
}  // namespace vantrel::ui
