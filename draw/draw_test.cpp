// Layout metrics and the rectangle, disc, line, button and region primitives,
// checked through the pixels they set and the regions they register.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "testkit/ink.h"

namespace vantrel::draw {
namespace {

using testkit::ink;
using testkit::PanelRect;

// How many pixels of a rectangle have the colour.
int count(const canvas& cv, PanelRect r, Color c) {
  int n = 0;
  // The bounds are half-open like those of raw, so an empty rectangle counts 0. Where r leaves the
  // raster, at returns a transparent colour, which matches none of the colours counted here.
  for (int y = r.y0; y < r.y1; y++)
    for (int x = r.x0; x < r.x1; x++) n += cv.at(x, y) == c;
  return n;
}

int area(PanelRect r) { return (r.x1 - r.x0) * (r.y1 - r.y0); }

// At 1620 wide the scale is exactly 1, so logical units equal panel pixels and the expected
// numbers can be read straight from the call.
class Big : public ::testing::Test {
 protected:
  Context cx{1620, 2160};
};

// Here the scale is 954 / 1620, about 0.589, so coordinates get rounded and two neighbouring
// logical values can land on the same pixel.
class Small : public ::testing::Test {
 protected:
  Context cx{954, 1696};
};

// ---- Metrics ---------------------------------------------------------------

TEST(Metrics, DefaultsBeforeSetPanel) {
  const Context cx;
  EXPECT_EQ(cx.panelW(), 1620);
  EXPECT_EQ(cx.panelH(), 2160);
  EXPECT_EQ(cx.scale(), 1.0);
  EXPECT_EQ(cx.logicalH(), 2160);
}

TEST(Metrics, KnownPanels) {
  Context cx;
  struct Case {
    int w, h;
    int logicalH;
  };
  // One context goes through all the panels, so each SetPanel has to replace every metric of the
  // one before. For 954 x 1696 the height is 1696 / (954 / 1620) = 2880.
  for (Case c : {Case{1620, 2160, 2160}, Case{1404, 1872, 2160}, Case{954, 1696, 2880}}) {
    cx.SetPanel(c.w, c.h);
    EXPECT_EQ(cx.panelW(), c.w);
    EXPECT_EQ(cx.panelH(), c.h);
    // Exact equality of doubles holds because metricsFor does this same division.
    EXPECT_EQ(cx.scale(), c.w / 1620.0);
    EXPECT_EQ(cx.logicalH(), c.logicalH) << c.w << "x" << c.h;
  }
}

TEST(Metrics, NearestTakesHalvesAwayFromZero) {
  Context cx;
  EXPECT_EQ(nearest(2.5), 3);
  EXPECT_EQ(nearest(-2.5), -3);
  // This is the largest double below 0.5. Rounding by adding 0.5 and truncating would give 1,
  // because the sum itself rounds up to 1.0.
  EXPECT_EQ(nearest(0.49999999999999994), 0);
  EXPECT_EQ(nearest(-0.4), 0);
  EXPECT_EQ(nearest(1e300), INT_MAX);
  EXPECT_EQ(nearest(-1e300), INT_MIN);
}

TEST_F(Small, ScaledValues) {
  EXPECT_EQ(cx.sc(1620), 954);
  // 50 x 954 / 1620 is 29.44 and goes down to 29, while 1370 gives 806.78 and goes up to 807.
  EXPECT_EQ(cx.sc(50), 29);
  EXPECT_EQ(cx.sc(1370), 807);
  EXPECT_EQ(cx.sc(-50), -29);
  EXPECT_EQ(cx.sc(0), 0);
}

TEST_F(Big, ScaleOneIsIdentity) {
  for (int v : {-7, 0, 1, 809, 1620, 2160}) EXPECT_EQ(cx.sc(v), v);
}

// ---- Canvas ----------------------------------------------------------------

TEST_F(Small, NewCanvasIsWhiteAndEmpty) {
  canvas cv = cx.newCanvas();
  EXPECT_EQ(cv.img.size(), std::size_t(954) * 1696 * 4);
  EXPECT_EQ(ink(cv), (PanelRect{0, 0, 0, 0}));
  EXPECT_TRUE(cv.hits.empty());
}

TEST_F(Small, NewCanvasReusesARasterOfTheRightSize) {
  canvas first = cx.newCanvas();
  // Leaves red pixels in the buffer, so a reuse that failed to whiten it would show up as ink
  // below.
  first.fill({0, 0, 1620, 100}, red);
  // Taken before the move. Moving a vector hands over its buffer, so an equal address afterwards
  // shows that nothing was allocated anew.
  const std::uint8_t* buffer = first.img.data();
  canvas again = cx.newCanvas(std::move(first.img));
  EXPECT_EQ(again.img.data(), buffer);
  EXPECT_EQ(ink(again), (PanelRect{0, 0, 0, 0}));

  // 100 bytes do not match 954 x 1696 x 4, so newCanvas drops this buffer and fills a new one. The
  // last pixel is checked to show that the white reaches the end.
  canvas resized = cx.newCanvas(std::vector<std::uint8_t>(100, 0));
  EXPECT_EQ(resized.img.size(), std::size_t(954) * 1696 * 4);
  EXPECT_EQ(resized.at(953, 1695), white);
}

TEST_F(Big, AtOutsideTheRasterIsTransparent) {
  canvas cv = cx.newCanvas();
  EXPECT_EQ(cv.at(-1, 0), (Color{0, 0, 0, 0}));
  EXPECT_EQ(cv.at(0, 2160), (Color{0, 0, 0, 0}));
  EXPECT_EQ(cv.at(1619, 2159), white);
}

TEST_F(Big, RawOrdersCornersClipsAndReplaces) {
  struct Case {
    int x0, y0, x1, y1;
    PanelRect want;
  };
  // In turn: corners in order, swapped on both axes, swapped on x alone, clipped at the top left
  // and at the bottom right, one row across the full width, then three that are empty: no width,
  // starting at the right edge, and ending at the origin.
  const Case cases[] = {
      {5, 8, 10, 20, {5, 8, 10, 20}},
      {10, 20, 5, 8, {5, 8, 10, 20}},
      {10, 8, 5, 20, {5, 8, 10, 20}},
      {-10, -10, 3, 2, {0, 0, 3, 2}},
      {1618, 2159, 1700, 2300, {1618, 2159, 1620, 2160}},
      {-50, 100, 5000, 101, {0, 100, 1620, 101}},
      {7, 7, 7, 30, {0, 0, 0, 0}},
      {1620, 0, 1700, 10, {0, 0, 0, 0}},
      {-20, -20, 0, 0, {0, 0, 0, 0}},
  };
  canvas cv = cx.newCanvas();
  for (const Case& c : cases) {
    // Hands the raster back to be whitened, so each case starts blank without a new allocation.
    cv = cx.newCanvas(std::move(cv.img));
    cv.raw(c.x0, c.y0, c.x1, c.y1, red);
    EXPECT_EQ(ink(cv), c.want) << c.x0 << "," << c.y0 << "," << c.x1 << "," << c.y1;
    // The bounds alone would also match an outline. Together with the count they show that the
    // rectangle is solid.
    EXPECT_EQ(count(cv, c.want, red), area(c.want));
  }

  cv = cx.newCanvas(std::move(cv.img));
  cv.raw(0, 0, 10, 10, blue);
  cv.raw(5, 5, 15, 15, red);
  // White replaces like any other colour. Its end corner is excluded, so (14, 14) stays red.
  cv.raw(12, 12, 14, 14, white);
  EXPECT_EQ(cv.at(4, 4), blue);
  EXPECT_EQ(cv.at(5, 5), red);
  EXPECT_EQ(cv.at(13, 13), white);
  EXPECT_EQ(cv.at(14, 14), red);
}

TEST_F(Big, FillIsTheLogicalRectangle) {
  canvas cv = cx.newCanvas();
  cv.fill({100, 200, 50, 20}, blue);
  EXPECT_EQ(ink(cv), (PanelRect{100, 200, 150, 220}));
  EXPECT_EQ(count(cv, {100, 200, 150, 220}, blue), 50 * 20);

  // A negative size lies on the other side; a zero one draws nothing.
  canvas neg = cx.newCanvas();
  // The right edge comes out at 50, left of 100, and raw swaps the two. Only a size above zero is
  // widened to one pixel, so the two fills after this stay empty.
  neg.fill({100, 200, -50, -20}, black);
  neg.fill({300, 300, 0, 40}, black);
  neg.fill({300, 300, 40, 0}, black);
  EXPECT_EQ(ink(neg), (PanelRect{50, 180, 100, 200}));
}

TEST_F(Small, FillOfARuleCoversTwoRows) {
  canvas cv = cx.newCanvas();
  cv.fill({50, 212, 1520, 4}, black);
  // Both edges are rounded, not the height: 212 gives 124.8, so 125, and 216 gives 127.2, so 127.
  EXPECT_EQ(ink(cv), (PanelRect{29, 125, 925, 127}));
  EXPECT_EQ(count(cv, {29, 125, 925, 127}, black), (925 - 29) * 2);
}

TEST_F(Small, ThinFillsNeverVanish) {
  // 1 and 2 map to the same pixel column (0.59 and 1.18 both round to 1),
  // yet a width of 1 still covers one column; likewise a height of 1.
  canvas cv = cx.newCanvas();
  for (int x = 0; x < 40; x++) {
    cv = cx.newCanvas(std::move(cv.img));
    cv.fill({x, 10, 1, 30}, black);
    PanelRect r = ink(cv);
    EXPECT_EQ(r.x1 - r.x0, 1) << "x " << x;
    // The widening moves the right edge only, so the column stays where sc puts x.
    EXPECT_EQ(r.x0, cx.sc(x)) << "x " << x;
    cv = cx.newCanvas(std::move(cv.img));
    // The loop variable serves as the y coordinate here.
    cv.fill({10, x, 30, 1}, black);
    r = ink(cv);
    EXPECT_EQ(r.y1 - r.y0, 1) << "y " << x;
  }
}

TEST_F(Big, BoxIsFourBandsInside) {
  canvas cv = cx.newCanvas();
  cv.box({100, 100, 200, 100}, 4, black);
  EXPECT_EQ(ink(cv), (PanelRect{100, 100, 300, 200}));
  EXPECT_EQ(count(cv, {100, 100, 300, 104}, black), 200 * 4);  // top
  EXPECT_EQ(count(cv, {100, 196, 300, 200}, black), 200 * 4);  // bottom
  EXPECT_EQ(count(cv, {100, 100, 104, 200}, black), 4 * 100);  // left
  EXPECT_EQ(count(cv, {296, 100, 300, 200}, black), 4 * 100);  // right
  // The inside is 200 - 2 x 4 by 100 - 2 x 4 and must stay untouched.
  EXPECT_EQ(count(cv, {104, 104, 296, 196}, white), 192 * 92);
}

// ---- Discs, lines, arrows ----------------------------------------------------

// The x extent of each painted row of a canvas, top to bottom.
std::vector<PanelRect> rows(const canvas& cv) {
  std::vector<PanelRect> out;
  PanelRect box = ink(cv);
  for (int y = box.y0; y < box.y1; y++) {
    // Starts inside out, so the first painted pixel sets both ends. A row without ink would keep
    // x0 = cols and x1 = 0.
    PanelRect row{cv.cols, y, 0, y + 1};
    for (int x = box.x0; x < box.x1; x++) {
      if (cv.at(x, y) == white) continue;
      row.x0 = std::min(row.x0, x);
      // x ascends, so the last painted pixel wins. Gaps within a row are not noticed.
      row.x1 = x + 1;
    }
    out.push_back(row);
  }
  return out;
}

TEST(Disc, RadiusZeroIsOnePixelRound) {
  Context cx;
  for (auto [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}}) {
    cx.SetPanel(w, h);
    canvas cv = cx.newCanvas();
    cv.disc(500, 500, 0, black);
    int c = cx.sc(500);
    // sc(0) is 0 on both panels and disc raises it to 1. The rows then have dx 0, 1 and 0, which
    // makes 1 + 3 + 1 = 5 pixels.
    std::vector<PanelRect> want{
        {c, c - 1, c + 1, c}, {c - 1, c, c + 2, c + 1}, {c, c + 1, c + 1, c + 2}};
    EXPECT_EQ(rows(cv), want) << w;
    EXPECT_EQ(count(cv, ink(cv), black), 5);
  }
}

TEST_F(Big, DiscRowsFollowTheCircle) {
  canvas cv = cx.newCanvas();
  cv.disc(200, 300, 5, red);
  // dx = trunc(sqrt(25 - dy*dy)) for dy = -5..5.
  const int dx[] = {0, 3, 4, 4, 4, 5, 4, 4, 4, 3, 0};
  std::vector<PanelRect> want;
  // Entry i stands for dy = i - 5. The right end is excluded, hence 201: the middle row, i = 5, is
  // 195 to 206.
  for (int i = 0; i < 11; i++) want.push_back({200 - dx[i], 295 + i, 201 + dx[i], 296 + i});
  EXPECT_EQ(rows(cv), want);
}

TEST_F(Small, DiscIsCentredOnTheScaledPoint) {
  canvas cv = cx.newCanvas();
  cv.disc(1000, 1000, 20, black);  // R = sc(20) = 12, centre sc(1000) = 589
  // 589 - 12 = 577, and 589 + 12 + 1 = 602 because the far edge is excluded.
  EXPECT_EQ(ink(cv), (PanelRect{577, 577, 602, 602}));
}

TEST_F(Big, LineBetweenEqualPointsIsOneDisc) {
  canvas a = cx.newCanvas();
  // With length 0 the line still takes n = 1, so it never divides by zero. It draws the same disc
  // twice, at 300.4 rounded to 300.
  a.line(300.4, 300.4, 300.4, 300.4, 6, black);
  canvas b = cx.newCanvas();
  b.disc(300, 300, 6, black);
  EXPECT_EQ(a.img, b.img);
}

TEST_F(Big, LineRunsFromEndToEnd) {
  canvas cv = cx.newCanvas();
  cv.line(100, 100, 200, 100, 2, black);
  // Length 100 gives n = 101, so the discs lie slightly less than a pixel apart and leave no gaps.
  // Radius 2 adds 2 before the start, and 2 plus the excluded edge after the end.
  EXPECT_EQ(ink(cv), (PanelRect{98, 98, 203, 103}));
  EXPECT_EQ(count(cv, {100, 99, 201, 102}, black), 101 * 3);

  canvas diag = cx.newCanvas();
  diag.line(10.6, 20.4, 110.6, 120.4, 1, blue);
  EXPECT_EQ(diag.at(11, 20), blue);  // first disc at the nearest points
  EXPECT_EQ(diag.at(111, 120), blue);
  EXPECT_EQ(diag.at(61, 70), blue);
  EXPECT_EQ(ink(diag), (PanelRect{10, 19, 113, 122}));

  // Non-finite ends draw nothing rather than looping or overflowing.
  canvas bad = cx.newCanvas();
  // The length is infinite here and NaN in the next call. The negated comparison in line rejects
  // both, since a comparison with NaN is false.
  bad.line(0, 0, std::numeric_limits<double>::infinity(), 5, 2, black);
  bad.line(0, 0, std::numeric_limits<double>::quiet_NaN(), 5, 2, black);
  EXPECT_EQ(ink(bad), (PanelRect{0, 0, 0, 0}));
}

// A line is the discs at the nearest points of its steps, under a unit
// apart, whatever its slope, direction, width and the panel's scale (the
// largest panel scales a unit to more than a pixel), also over other ink
// and off the canvas's edge.
TEST(Line, IsItsDiscs) {
  Context cx;
  for (auto [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}, std::pair{2400, 3200}}) {
    cx.SetPanel(w, h);
    for (int deg = 0; deg < 360; deg += 17) {
      for (int r : {0, 1, 4, 9}) {
        SCOPED_TRACE(::testing::Message() << w << " " << deg << " " << r);
        const double a = deg * 3.14159265358979 / 180, len = 40 + deg % 5 * 70;
        const double x0 = 800.3, y0 = 1000.6;
        const double x1 = x0 + len * std::cos(a), y1 = y0 + len * std::sin(a);
        canvas line = cx.newCanvas(), discs = cx.newCanvas();
        for (canvas* cv : {&line, &discs}) cv->fill({700, 900, 300, 60}, blue);
        line.line(x0, y0, x1, y1, r, black);
        const int n = int(std::hypot(x1 - x0, y1 - y0)) + 1;
        for (int i = 0; i <= n; i++) {
          const double t = double(i) / n;
          discs.disc(nearest(x0 + (x1 - x0) * t), nearest(y0 + (y1 - y0) * t), r, black);
        }
        ASSERT_TRUE(line.img == discs.img);
      }
    }
  }
  // Across the canvas's corner.
  cx.SetPanel(954, 1696);
  canvas line = cx.newCanvas(), discs = cx.newCanvas();
  line.line(-30, 20, 40, -25, 6, red);
  for (int i = 0; i <= 84; i++) {
    const double t = i / 84.0;
    discs.disc(nearest(-30 + 70 * t), nearest(20 - 45 * t), 6, red);
  }
  EXPECT_TRUE(line.img == discs.img);
  EXPECT_NE(ink(line), (PanelRect{0, 0, 0, 0}));
}

TEST_F(Big, ArrowHasAShaftAndAHeadEndingAtTheTip) {
  canvas cv = cx.newCanvas();
  cv.arrow(100, 500, 400, 500, 4, red);
  // Head length 20 from the tip: the base at x 380 is 12 either side.
  PanelRect r = ink(cv);
  EXPECT_EQ(r.x0, 96);        // the shaft's first disc
  EXPECT_EQ(r.x1, 402);       // the tip's radius-1 disc
  EXPECT_EQ(r.y0, 500 - 13);  // the base stroke plus its disc
  EXPECT_EQ(r.y1, 500 + 14);
  // Row 504 is the outermost the radius-4 shaft reaches, where each disc is one pixel wide.
  EXPECT_EQ(cv.at(200, 504), red);  // shaft
  EXPECT_EQ(cv.at(200, 506), white);
  EXPECT_EQ(cv.at(380, 489), red);      // base of the head
  EXPECT_EQ(cv.at(390, 500 - 6), red);  // half way: half-width 6
  // The stroke here ends 6 from the axis and its radius-1 disc adds 1, so 9 is clear of the head.
  EXPECT_EQ(cv.at(390, 500 - 9), white);
  EXPECT_GT(count(cv, {380, 488, 401, 513}, white), 0);  // a triangle, not a block

  // Pointing the other way mirrors it.
  canvas back = cx.newCanvas();
  back.arrow(400, 500, 100, 500, 4, red);
  // The tip's radius-1 disc now sets the left edge, 100 - 1, and the shaft's first disc the right
  // one, 400 + 4 + 1.
  EXPECT_EQ(ink(back), (PanelRect{99, 500 - 13, 405, 500 + 14}));

  // A zero-length arrow has no direction: only a dot is drawn.
  canvas dot = cx.newCanvas();
  dot.arrow(300, 300, 300, 300, 3, black);
  EXPECT_EQ(ink(dot), (PanelRect{297, 297, 304, 304}));
}

// ---- Buttons and touch regions -----------------------------------------------

TEST_F(Small, ButtonRegionIsTheScaledRectangle) {
  int taps = 0;
  canvas cv = cx.newCanvas();
  cv.button({50, 212, 300, 100}, "OK", Look::outlined, [&] { taps++; });
  // An assertion that stops the test, because hits[0] is read next.
  ASSERT_EQ(cv.hits.size(), 1u);
  const hit& h = cv.hits[0];
  // 50, 212, 350, 312 scaled by 954/1620.
  EXPECT_EQ((PanelRect{h.x0, h.y0, h.x1, h.y1}), (PanelRect{29, 125, 206, 184}));
  // The border lies inside the region, reaching its edges.
  EXPECT_EQ(ink(cv), (PanelRect{29, 125, 206, 184}));
  EXPECT_EQ(cv.at(29, 150), black);
  EXPECT_EQ(cv.at(205, 150), black);
  h.fn();
  EXPECT_EQ(taps, 1);
}

TEST_F(Big, PrimaryButtonIsBlueWithWhiteText) {
  canvas cv = cx.newCanvas();
  cv.button({100, 100, 400, 120}, "GO", Look::primary, [] {});
  ASSERT_EQ(cv.hits.size(), 1u);
  EXPECT_EQ((PanelRect{cv.hits[0].x0, cv.hits[0].y0, cv.hits[0].x1, cv.hits[0].y1}),
            (PanelRect{100, 100, 500, 220}));
  EXPECT_EQ(ink(cv), (PanelRect{100, 100, 500, 220}));
  EXPECT_EQ(cv.at(101, 101), blue);
  EXPECT_EQ(cv.at(499, 219), blue);
  // The threshold is loose on purpose of not depending on exact glyph shapes.
  EXPECT_GT(count(cv, {250, 130, 350, 190}, white), 100);  // the label
}

TEST_F(Big, ButtonWithoutActionDrawsButAddsNoRegion) {
  canvas cv = cx.newCanvas();
  cv.button({100, 100, 400, 120}, "INFO", Look::outlined);
  // An empty Action given explicitly counts as none, just like the default argument above.
  cv.button({100, 300, 400, 120}, "INFO", Look::primary, Action{});
  EXPECT_TRUE(cv.hits.empty());
  EXPECT_EQ(ink(cv), (PanelRect{100, 100, 500, 420}));
  EXPECT_GT(count(cv, {200, 120, 400, 200}, black), 100);  // the label
}

TEST_F(Small, HitsKeepTheirOrderAndScale) {
  std::vector<int> ran;
  canvas cv = cx.newCanvas();
  cv.addHit({0, 0, 1620, 2880}, [&] { ran.push_back(1); });
  cv.addHit({50, 212, 1320, 88}, [&] { ran.push_back(2); });
  cv.button({0, 0, 100, 100}, "X", Look::outlined, [&] { ran.push_back(3); });
  ASSERT_EQ(cv.hits.size(), 3u);
  EXPECT_EQ((PanelRect{cv.hits[0].x0, cv.hits[0].y0, cv.hits[0].x1, cv.hits[0].y1}),
            (PanelRect{0, 0, 954, 1696}));
  // addHit scales the far corner, not the size: sc(1370) is 807, whereas sc(50) + sc(1320) would
  // be 29 + 777 = 806.
  EXPECT_EQ((PanelRect{cv.hits[1].x0, cv.hits[1].y0, cv.hits[1].x1, cv.hits[1].y1}),
            (PanelRect{29, 125, 807, 177}));
  for (const hit& h : cv.hits) h.fn();
  // The order matters because firstHolding returns the lowest index: with these regions the one
  // covering the whole panel would take every tap.
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

}  // namespace
}  // namespace vantrel::draw
