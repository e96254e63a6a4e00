#include <gtest/gtest.h>

#include <limits>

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
  st.Tab = 1;
  return st;
}

// Top of card line k on a canvas (by default the 2160-high one).
int lineTop(int k, const Context& cx = Context()) {
  return extra(cx) / 16 + 504 + k * cardLayout(cx).pitch;
}

// The touch regions of the card lines: everything 50..1570 wide below the band.
std::vector<PanelRect> lineRegions(const std::vector<hit>& hits, const Context& cx) {
  std::vector<PanelRect> out;
  for (const hit& h : hits)
    if (h.x0 == cx.sc(50) && h.x1 == cx.sc(1570) && h.y0 >= cx.sc(extra(cx) / 16 + 504))
      out.push_back(rectOf(h));
  return out;
}

// ---- Layout ----------------------------------------------------------------

struct CardGeometry {
  int height;
  int pitch, rows;
  int bandY;    // header band top
  int footerY;  // footer baseline
};

class CardLayoutTest : public ::testing::TestWithParam<CardGeometry> {};

TEST_P(CardLayoutTest, BandLinesRulesAndFooterFollowTheCanvasHeight) {
  const CardGeometry g = GetParam();
  AppFixture f(cardState(), 1620, g.height);
  EXPECT_EQ(cardLayout(f.cx()).pitch, g.pitch);
  EXPECT_EQ(cardLayout(f.cx()).rows, g.rows);
  const auto img = f.frame();

  // Header band: blue above the header texts and left of the RANGE column.
  EXPECT_TRUE(allOf(img, covered(50, g.bandY, 1520, 8), blue));
  EXPECT_TRUE(allOf(img, covered(50, g.bandY, 20, 84), blue));
  EXPECT_EQ(pixel(img, 60, g.bandY - 1), white);
  EXPECT_EQ(pixel(img, 60, g.bandY + 84), white);
  EXPECT_TRUE(anyOf(img, covered(50, g.bandY, 1520, 84), white));  // the header texts

  // One region per line, back to back, each with a rule above it but the first.
  const auto lines = lineRegions(f.regions(), f.cx());
  ASSERT_EQ(lines.size(), static_cast<size_t>(g.rows));
  for (int k = 0; k < g.rows; ++k) {
    const int top = g.bandY + 84 + k * g.pitch;
    EXPECT_EQ(lines[k], hitRect(50, top, 1570, top + g.pitch)) << k;
    if (k > 0) {
      EXPECT_TRUE(allOf(img, covered(50, top, 1520, 1), black)) << k;
    }
    EXPECT_EQ(pixel(img, 1000, top + 1), white) << k;
    // Every line shows at least its range (in black or, past Mach 1.2, red).
    const PanelRect rangeCell = covered(60, top + 4, 120, g.pitch - 8);
    EXPECT_TRUE(anyOf(img, rangeCell, black) || anyOf(img, rangeCell, red)) << k;
  }
  EXPECT_TRUE(anyOf(img, covered(50, g.footerY - 20, 400, 20), black));
}

INSTANTIATE_TEST_SUITE_P(Heights, CardLayoutTest,
                         ::testing::Values(CardGeometry{2160, 70, 21, 420, 2018},
                                           CardGeometry{2880, 80, 25, 465, 2593}),
                         [](const auto& info) { return std::to_string(info.param.height); });

TEST(CardScreen, AVeryShortPanelStillShowsOneLine) {
  AppFixture f(cardState(), 1620, 380);
  EXPECT_EQ(cardLayout(f.cx()).rows, 1);
  EXPECT_EQ(lineRegions(f.regions(), f.cx()).size(), 1u);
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
      {25, 1, 20, 1050}, {100, 2, 0, 4300}, {50, 0, 8, 450},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << " page " << c.page << " line " << c.line);
    State st = cardState();
    st.CardStep = c.step;
    st.CardPage = c.page;
    AppFixture f(st);
    f.tap(800, lineTop(c.line) + 35);
    EXPECT_EQ(f.state().Range, c.want);
    EXPECT_EQ(f.state().Tab, 0);
    // The SHOT frame goes out first, then one deep refresh for the tab change.
    EXPECT_EQ(f.display.calls, "PPD");
    EXPECT_TRUE(allOf(f.frame(), covered(450, 240, 345, 76), blue));  // ELEVATION band
  }
}

TEST(CardScreen, PagingAndStepButtons) {
  AppFixture f(cardState());
  const auto press = [&](int x, int w) { f.tap(x + w / 2, 298 + 50); };
  press(1050, 250);  // CLOSER on the first page
  EXPECT_EQ(f.state().CardPage, 0);
  press(1320, 250);
  press(1320, 250);
  EXPECT_EQ(f.state().CardPage, 2);
  press(1050, 250);
  EXPECT_EQ(f.state().CardPage, 1);
  EXPECT_EQ(lineRegions(f.regions(), f.cx()).size(), 21u);

  // A new step starts again at page 0; its button turns primary.
  press(180 + 170, 160);
  EXPECT_EQ(f.state().CardStep, 25);
  EXPECT_EQ(f.state().CardPage, 0);
  const auto img = f.frame();
  EXPECT_TRUE(allOf(img, covered(350, 298, 20, 20), blue));
  EXPECT_EQ(pixel(img, 520 + 1, 298 + 1), black);  // 50 is outlined again
  EXPECT_EQ(pixel(img, 520 + 10, 298 + 10), white);
  EXPECT_EQ(f.display.deepRefreshes, 0);
}

// ---- Lines ----------------------------------------------------------------

TEST(CardScreen, TheCurrentRangeIsFramedAndBold) {
  // Line 5 of step 50, page 0, is 300.
  const PanelRect frameTop = covered(50, lineTop(5) + 2, 1520, 4);
  const PanelRect frameLeft = covered(50, lineTop(5) + 2, 4, 66);
  const PanelRect text = covered(60, lineTop(5) + 8, 1500, 54);
  State st = cardState();
  st.Range = 300;
  AppFixture framed(st);
  EXPECT_TRUE(allOf(framed.frame(), frameTop, blue));
  EXPECT_TRUE(allOf(framed.frame(), frameLeft, blue));

  st.Range = 305;
  AppFixture plain(st);
  for (int k = 0; k < 21; ++k)
    EXPECT_EQ(count(plain.frame(), covered(50, lineTop(k) + 2, 1520, 4), blue), 0) << k;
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
    const PanelRect band = covered(50, lineTop(k) + 1, 1520, 69);
    const PanelRect rangeCell = covered(50, lineTop(k) + 1, 130, 69);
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
    const PanelRect band = covered(50, lineTop(k) + 1, 1520, 69);
    EXPECT_EQ(count(far.frame(), band, red), 0) << k;
    EXPECT_TRUE(anyOf(far.frame(), covered(250, lineTop(k) + 1, 120, 69), black)) << k;
    EXPECT_EQ(count(far.frame(), covered(380, lineTop(k) + 1, 1190, 69), black), 0) << k;
  }
}

TEST(CardScreen, PagingAtTheEndOfThePageCounter) {
  State s = cardState();
  s.CardPage = std::numeric_limits<std::int64_t>::max();  // as an edited file may hold it
  AppFixture f(s);
  EXPECT_EQ(f.state().CardPage, maxCardPage);
  const auto press = [&](int x) { f.tap(x + 125, 298 + 50); };
  press(1320);  // FARTHER
  EXPECT_EQ(f.state().CardPage, maxCardPage);
  press(1050);  // CLOSER
  EXPECT_EQ(f.state().CardPage, maxCardPage - 1);
}

}  // namespace
}  // namespace vantrel::ui
