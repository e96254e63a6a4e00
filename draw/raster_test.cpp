// The raster kept from frame to frame: after every frame the rows it handed
// on, put over the last frame's, are the same frame drawn on a fresh canvas,
// a change anywhere in a row redraws that row, and a row whose drawing did
// not change is left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <vector>

#include "draw/draw.h"

namespace vantrel::draw {
namespace {

using Scene = std::function<void(canvas&)>;

class RasterTest : public ::testing::Test {
 protected:
  Context cx{954, 1696};
  Raster r;
  std::vector<std::uint8_t> shownPx;  // the rows handed on so far, over white

  // Draws the scene into the raster and puts the rows it hands on into
  // shownPx; returns the rows whose pixels that changed.
  std::vector<int> show(const Scene& s) {
    const std::size_t stride = 4 * std::size_t(cx.panelW());
    if (shownPx.size() != stride * std::size_t(cx.panelH()))
      shownPx.assign(stride * cx.panelH(), 0xff);
    std::vector<int> changed;
    int last = -1;
    canvas c = r.begin(cx);
    s(c);
    r.finish(c, [&](int y, std::span<const std::uint8_t> row) {
      EXPECT_GT(y, last);  // ascending, each row once
      last = y;
      EXPECT_EQ(row.size(), stride);
      std::uint8_t* at = shownPx.data() + stride * std::size_t(y);
      if (std::memcmp(at, row.data(), stride) != 0) changed.push_back(y);
      std::memcpy(at, row.data(), stride);
    });
    return changed;
  }

  // The scene's pixels drawn afresh, with no history.
  std::vector<std::uint8_t> fresh(const Scene& s) {
    canvas c = cx.newCanvas();
    s(c);
    return c.img;
  }

  bool sameAsFresh(const Scene& s) {
    const std::vector<std::uint8_t> want = fresh(s);
    return want == shownPx;
  }
};

// A page with a little of everything: fills, a frame, text over a fill,
// a disc and an arrow.
void page(canvas& c) {
  c.fill({0, 0, 1620, 200}, blue);
  c.text(fontBold, 60, white, 50, 130, "ELEVATION 3.5 MIL");
  c.box({50, 400, 700, 300}, 4, black);
  c.label(fontBold, 38, black, {50, 400, 700, 300}, "RANGE 300 m");
  c.disc(1200, 1000, 80, red);
  c.arrow(1000, 1400, 1300, 1600, 6, black);
  c.text(fontMono, 32, black, 100, 2500, "  300   U 1.2    12");
}

TEST_F(RasterTest, FirstFrameDrawsEveryRow) {
  EXPECT_FALSE(show(page).empty());
  EXPECT_EQ(r.redrawnRows().size(), std::size_t(cx.panelH()));
  EXPECT_TRUE(sameAsFresh(page));
}

TEST_F(RasterTest, SameFrameAgainTouchesNoRow) {
  show(page);
  EXPECT_TRUE(show(page).empty());
  EXPECT_TRUE(r.redrawnRows().empty());
  EXPECT_TRUE(sameAsFresh(page));
}

// Each case changes one thing; the rows redrawn are exactly those the old
// or the new primitive covers, in panel pixels worked out by hand on the
// 954-wide panel (scale 954/1620).
TEST_F(RasterTest, AChangeAnywhereInARowRedrawsThatRow) {
  struct Case {
    const char* what;
    Scene change;  // drawn after the page
    int y0, y1;    // panel rows it covers, y1 excluded
  } cases[] = {
      // A 1-unit fill at the row's left end, in the middle, at the right end.
      {"left end", [](canvas& c) { c.raw(0, 900, 1, 901, black); }, 900, 901},
      {"middle", [](canvas& c) { c.raw(477, 901, 478, 902, black); }, 901, 902},
      {"right end", [](canvas& c) { c.raw(953, 902, 954, 903, black); }, 902, 903},
      // Off the raster to the right: clipped away, nothing changes.
      {"clipped away", [](canvas& c) { c.raw(954, 903, 990, 904, black); }, 0, 0},
      // White on white draws the same pixels: redrawn, not changed.
      {"white on white", [](canvas& c) { c.raw(10, 1690, 20, 1692, white); }, 1690, 1692},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Raster fresh;
    r = std::move(fresh);
    shownPx.clear();
    show(page);
    const Scene changed = [&](canvas& c) {
      page(c);
      k.change(c);
    };
    const std::vector<int> rows = show(changed);
    std::vector<int> want;
    for (int y = k.y0; y < k.y1; ++y) want.push_back(y);
    EXPECT_EQ(std::vector<int>(r.redrawnRows().begin(), r.redrawnRows().end()), want);
    if (std::string(k.what) == "white on white")
      EXPECT_TRUE(rows.empty());
    else
      EXPECT_EQ(rows, want);
    EXPECT_TRUE(sameAsFresh(changed));
  }
}

// A text moved by one pixel across (two units on this panel), its colour
// changed, then one of its digits: each redraws the rows of that text only,
// and the pixels match a fresh drawing.
TEST_F(RasterTest, ChangedTextRedrawsItsRowsOnly) {
  const auto textAt = [](int x, Color col, const char* s) {
    return [=](canvas& c) {
      page(c);
      c.text(fontBold, 38, col, x, 1200, s);  // baseline at panel row 707
    };
  };
  const Scene steps[] = {textAt(100, black, "300 m"), textAt(102, black, "300 m"),
                         textAt(102, red, "300 m"), textAt(102, red, "305 m")};
  show(steps[0]);
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::vector<int> rows = show(steps[i]);
    ASSERT_FALSE(rows.empty());
    // Bold 38 on this panel is about 22 pixels: every redrawn row lies
    // within 30 rows of the baseline.
    for (int y : r.redrawnRows()) {
      EXPECT_GE(y, 707 - 30);
      EXPECT_LE(y, 707 + 10);
    }
    EXPECT_TRUE(sameAsFresh(steps[i]));
  }
}

// A text moved up or down by a row or a few, on the full-size panel (one
// unit a pixel): the rows it left are whitened and the rows it entered
// inked, including the rows both positions cover, where the same glyphs sit
// at another height. The rows whose pixels changed are those where the two
// frames drawn afresh differ, and the result is the fresh frame.
TEST_F(RasterTest, TextMovedUpOrDownRedrawsTheRowsItLeftAndEntered) {
  cx.SetPanel(1620, 2160);
  const auto textAt = [](int y) {
    return [=](canvas& c) {
      page(c);
      c.fill({0, 1500, 1620, 40}, blue);  // a band the text crosses
      c.text(fontBold, 60, black, 300, y, "ELEV 3.5 MIL");
    };
  };
  const int stride = 4 * 1620;
  // The rows where two fresh frames differ.
  const auto differ = [&](const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    std::vector<int> rows;
    for (int y = 0; y < 2160; ++y)
      if (std::memcmp(a.data() + std::size_t(y) * stride, b.data() + std::size_t(y) * stride,
                      stride) != 0)
        rows.push_back(y);
    return rows;
  };
  const int from = 1530;
  for (const int dy : {1, -1, 3, -4, 12}) {
    SCOPED_TRACE(dy);
    r = Raster();
    shownPx.clear();
    show(textAt(from));
    const std::vector<std::uint8_t> before = fresh(textAt(from)), after = fresh(textAt(from + dy));
    const std::vector<int> want = differ(before, after);
    // The move shows in more rows than the shift itself: inside the band
    // both positions cover.
    ASSERT_GT(want.size(), std::size_t(std::abs(dy)));
    EXPECT_EQ(show(textAt(from + dy)), want);
    for (int y : want)
      EXPECT_TRUE(std::binary_search(r.redrawnRows().begin(), r.redrawnRows().end(), y)) << y;
    EXPECT_TRUE(sameAsFresh(textAt(from + dy)));
  }
}

// Texts of narrow and wide glyphs ending at every few pixels before and past
// the right edge, over white and over a fill: each row redrawn is the fresh
// frame's row, and nothing spills past the edge into the next row.
TEST_F(RasterTest, TextAtTheRightEdgeIsTheFreshFrame) {
  for (int x = 1500; x < 1640; x += 7) {
    SCOPED_TRACE(x);
    const Scene s = [=](canvas& c) {
      c.fill({1400, 100, 220, 60}, red);
      c.text(fontBold, 38, black, x, 150, "il1.W");
      c.text(fontMono, 24, blue, x - 60, 190, "M|:");
      c.text(fontBold, 150, black, x - 100, 400, "8");
    };
    show(s);
    EXPECT_TRUE(sameAsFresh(s));
  }
}

// Primitives drawn over one another on the same rows: the order is kept
// when a row is redrawn (blue over black, then black text over both).
TEST_F(RasterTest, RedrawKeepsTheDrawingOrder) {
  const auto scene = [](int w) {
    return [=](canvas& c) {
      c.fill({0, 1000, w, 100}, black);
      c.fill({200, 1020, 600, 60}, blue);
      c.text(fontBold, 44, white, 250, 1070, "FARTHER");
    };
  };
  show(scene(1620));
  EXPECT_FALSE(show(scene(1000)).empty());
  EXPECT_TRUE(sameAsFresh(scene(1000)));
}

// A context whose faces were emptied (a new panel) starts again from white.
TEST_F(RasterTest, NewPanelRedrawsEveryRow) {
  show(page);
  cx.SetPanel(1404, 1872);
  show(page);
  EXPECT_EQ(r.redrawnRows().size(), std::size_t(1872));
  EXPECT_TRUE(sameAsFresh(page));
}

}  // namespace
}  // namespace vantrel::draw
