// Fonts, faces, measuring and drawing text, checked through the pixels drawn,
// the widths reported and the counts of faces and glyphs built.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "draw/draw_internal.h"
#include "testkit/ink.h"

namespace vantrel::draw {
namespace {

using testkit::ink;
using testkit::PanelRect;

// Pixels of a rectangle darker than mid-grey in red.
int dark(const canvas& cv, PanelRect r) {
  int n = 0;
  // The rectangle is half-open, so row y1 and column x1 are not counted. The comparison adds 0 or
  // 1 for each pixel.
  for (int y = r.y0; y < r.y1; y++)
    for (int x = r.x0; x < r.x1; x++) n += cv.at(x, y).r < 128;
  return n;
}

// Two snapshots of the counters that compare equal show that neither a face nor a glyph was built
// between them.
bool sameStats(FontStats a, FontStats b) { return a.faces == b.faces && a.glyphs == b.glyphs; }

// On this panel the scale is 1, so coordinates and sizes passed to the drawing calls equal raster
// pixels, and ink boxes can be compared with them directly.
class BigText : public ::testing::Test {
 protected:
  Context cx{1620, 2160};
};

// Here the width sets the scale: 954 / 1620 is about 0.589, while the height alone would give
// 0.785. Expected pixels are the drawing coordinates times 0.589, rounded.
class SmallText : public ::testing::Test {
 protected:
  Context cx{954, 1696};
};

const fontKind kinds[] = {fontBold, fontRegular, fontMono, fontMonoBold};

// ---- Faces -----------------------------------------------------------------

TEST_F(SmallText, FaceKeyIsTenthsOfAScaledPixel) {
  // 60 x 0.5889 is 35.33 pixels, hence 353 tenths; 38 gives 22.38 pixels, hence 224.
  EXPECT_EQ(keyOf(cx.face(fontBold, 60)), (faceKey{fontBold, 353}));
  EXPECT_EQ(keyOf(cx.face(fontBold, 38)), (faceKey{fontBold, 224}));
  EXPECT_EQ(keyOf(cx.face(fontMono, 34)), (faceKey{fontMono, 200}));  // 200.2
  // Comparing addresses shows that the same kind and size return the one cached face, and that the
  // kind is part of the key.
  EXPECT_EQ(&cx.face(fontBold, 60), &cx.face(fontBold, 60));
  EXPECT_NE(&cx.face(fontBold, 60), &cx.face(fontRegular, 60));
}

TEST_F(BigText, FaceKeyAtScaleOne) {
  EXPECT_EQ(keyOf(cx.face(fontMonoBold, 150)), (faceKey{fontMonoBold, 1500}));
  EXPECT_EQ(keyOf(cx.face(fontRegular, 34)), (faceKey{fontRegular, 340}));
}

TEST(Faces, SizesOnTheSameTenthShareAFace) {
  Context cx;
  cx.SetPanel(81, 108);  // scale 0.05: sizes 5 and 6 both give 3 tenths
  FontStats before = cx.fontStats();
  // 5 x 0.05 is 0.25 pixel, or 2.5 tenths, which rounds up to 3; size 6 is exactly 3 tenths. The
  // key is the rounded value, so both sizes must reach the same object.
  Face& five = cx.face(fontBold, 5);
  EXPECT_EQ(&cx.face(fontBold, 6), &five);
  EXPECT_NE(&cx.face(fontBold, 7), &five);  // 3.5 tenths round to 4
  // Three sizes were asked for but only two keys were new, so the count rises by two.
  EXPECT_EQ(cx.fontStats().faces, before.faces + 2);
}

TEST(Faces, SetPanelEmptiesTheFaces) {
  Context cx;
  cx.SetPanel(1620, 2160);
  cx.face(fontBold, 60);
  FontStats built = cx.fontStats();
  cx.face(fontBold, 60);
  EXPECT_TRUE(sameStats(cx.fontStats(), built));
  // Setting the same panel size again must still drop the faces. The counter runs on across the
  // call, so the rebuilt face shows up as one more than before, not as a count starting from zero.
  cx.SetPanel(1620, 2160);
  cx.face(fontBold, 60);
  EXPECT_EQ(cx.fontStats().faces, built.faces + 1);
  cx.SetPanel(954, 1696);
  // The key must follow the new panel's scale: the size that was 600 tenths on the large panel is
  // now 353.
  EXPECT_EQ(keyOf(cx.face(fontBold, 60)), (faceKey{fontBold, 353}));
}

TEST_F(BigText, DegenerateSizesStillMakeFaces) {
  canvas cv = cx.newCanvas();
  // Zero, negative and tiny sizes must still measure and draw without failing, and must not come
  // out wider than size 10.
  for (int size : {0, -10, 1}) {
    EXPECT_LE(cx.width(fontBold, size, "ABC"), cx.width(fontBold, 10, "ABC")) << size;
    cv.text(fontBold, size, black, 100, 100, "ABC");
  }
}

// ---- Drawing text ------------------------------------------------------------

TEST_F(BigText, TextSitsOnItsBaseline) {
  canvas cv = cx.newCanvas();
  cv.text(fontBold, 60, black, 100, 300, "HEXAGON");
  PanelRect r = ink(cv);
  // The pen starts at x 100, and the first letter's ink may begin a few pixels to the right of it
  // because of the glyph's own left margin.
  EXPECT_GE(r.x0, 100);
  EXPECT_LE(r.x0, 106);
  EXPECT_GE(r.y0, 300 - 50);  // capitals about three quarters of the size
  EXPECT_LE(r.y0, 300 - 38);
  EXPECT_GE(r.y1, 299);
  EXPECT_LE(r.y1, 301);
  EXPECT_LE(r.x1, 100 + cx.width(fontBold, 60, "HEXAGON"));
  EXPECT_GT(dark(cv, {100, 295, r.x1, 300}), 20);  // strokes reach the baseline

  // Descenders go below it.
  canvas low = cx.newCanvas();
  // These letters have tails, so the ink must end well under the baseline at 300, where the
  // capitals above stop within a pixel.
  low.text(fontRegular, 60, black, 100, 300, "gjpqy");
  EXPECT_GT(ink(low).y1, 300 + 8);
}

TEST_F(SmallText, TextStartsAtTheScaledPoint) {
  canvas cv = cx.newCanvas();
  cv.text(fontBold, 60, black, 100, 300, "HEXAGON");  // pen at (59, 177)
  PanelRect r = ink(cv);
  EXPECT_GE(r.x0, 59);
  EXPECT_LE(r.x0, 62);
  EXPECT_GE(r.y1, 176);
  EXPECT_LE(r.y1, 178);
  // The size is about 35 pixels here, so capitals of three quarters of that rise about 26 pixels
  // above the baseline at 177.
  EXPECT_GE(r.y0, 177 - 30);
  EXPECT_LE(r.y0, 177 - 22);
}

// The width is the sum of the advances; hinting may put the last glyph's ink
// at most a couple of pixels past it.
TEST(Text, WidthCoversTheDrawnExtent) {
  Context cx;
  const char* texts[] = {"ELEV 2.35 MIL",
                         "WIND 10 mph  ·  3 o'clock",
                         "−12.3",
                         "1000",
                         "TOF 1.234 s",
                         "59°F  ·  29.92 inHg",
                         "AVATAR",
                         "fiffly",
                         "W",
                         "j",
                         ".308 Win 175 gr SMK"};
  for (auto [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}, std::pair{1404, 1872}}) {
    cx.SetPanel(w, h);
    canvas cv = cx.newCanvas();
    for (fontKind kind : kinds) {
      for (int size : {18, 34, 60, 150}) {
        for (const char* t : texts) {
          // One canvas serves all the texts of a panel, so the band around the baseline is wiped
          // to white first; otherwise ink() would also find the previous text.
          cv.raw(0, cx.sc(200), cx.panelW(), cx.sc(500), white);
          cv.text(kind, size, black, 200, 400, t);
          int drawn = ink(cv, cx.sc(200), cx.sc(500)).x1 - cx.sc(200);
          // width() answers in unscaled units while the ink is in raster pixels, so the width is
          // multiplied by the scale before the two are compared.
          double wide = cx.width(kind, size, t) * cx.scale();
          EXPECT_LE(drawn, wide + 2) << w << " kind " << kind << " size " << size << " " << t;
          // A text that runs past the right edge is cut there, so its ink says nothing about its
          // full width. The lower bound is checked only when the whole advance fits on the panel.
          if (cx.sc(200) + wide < cx.panelW()) {
            // Half the size allows for the blank margins around the last glyph: at size 60 and
            // scale 1, ink may fall up to 30 pixels short of the width.
            EXPECT_GT(drawn, wide - size * cx.scale() / 2) << w << " kind " << kind << " " << t;
          }
        }
      }
    }
  }
}

TEST_F(BigText, RightAndCentredText) {
  const char* t = "RIGHT 123";
  canvas cv = cx.newCanvas();
  cv.textRight(fontBold, 60, black, 800, 300, t);
  PanelRect r = ink(cv);
  EXPECT_LE(r.x1, 800);
  EXPECT_GE(r.x1, 800 - 8);
  canvas same = cx.newCanvas();
  // Right alignment is the same as starting at the right edge less the measured width, so both
  // calls must give identical pixels, not merely similar boxes.
  same.text(fontBold, 60, black, 800 - cx.width(fontBold, 60, t), 300, t);
  EXPECT_EQ(cv.img, same.img);

  // The old pixel buffer is handed back for reuse. It must come back blank, since leftover ink
  // from the first text would shift the box whose middle is checked below.
  cv = cx.newCanvas(std::move(cv.img));
  cv.textCenter(fontRegular, 51, black, 810, 300, "CENTRED");
  r = ink(cv);
  EXPECT_NEAR((r.x0 + r.x1) / 2.0, 810, 4);
  same = cx.newCanvas(std::move(same.img));
  same.text(fontRegular, 51, black, 810 - cx.width(fontRegular, 51, "CENTRED") / 2, 300, "CENTRED");
  EXPECT_EQ(cv.img, same.img);
}

TEST_F(BigText, EmptyTextDrawsNothing) {
  canvas cv = cx.newCanvas();
  EXPECT_EQ(cx.width(fontBold, 60, ""), 0);
  cv.text(fontBold, 60, black, 100, 100, "");
  cv.textRight(fontBold, 60, black, 100, 100, "");
  cv.textCenter(fontBold, 60, black, 100, 100, "");
  // With no ink on the canvas, ink() reports 0 for x1, so this fails if any of the three calls
  // leaves a mark.
  EXPECT_EQ(ink(cv).x1, 0);
}

TEST_F(BigText, KindsAreTheirFonts) {
  // Monospaced kinds advance equally for every character; the proportional
  // ones do not, and bold strokes are heavier than regular ones.
  EXPECT_EQ(cx.width(fontMono, 100, "iiii"), cx.width(fontMono, 100, "MMMM"));
  EXPECT_EQ(cx.width(fontMonoBold, 100, "iiii"), cx.width(fontMonoBold, 100, "MMMM"));
  EXPECT_LT(cx.width(fontRegular, 100, "iiii"), cx.width(fontRegular, 100, "MMMM"));
  EXPECT_LT(cx.width(fontBold, 100, "iiii"), cx.width(fontBold, 100, "MMMM"));
  EXPECT_LT(cx.width(fontRegular, 100, "MMMM"), cx.width(fontBold, 100, "MMMM"));

  // Counts the dark pixels of one word in a kind, over rows 150 to 349 around the baseline at 300,
  // as a measure of stroke weight.
  auto weight = [this](fontKind kind) {
    canvas cv = cx.newCanvas();
    cv.text(kind, 100, black, 100, 300, "Hamburg");
    return dark(cv, {0, 150, 1620, 350});
  };
  // Bold must lay down more than a quarter more dark pixels than regular: if regular has 4000,
  // bold needs over 5000.
  EXPECT_GT(weight(fontBold), weight(fontRegular) * 5 / 4);
  EXPECT_GT(weight(fontMonoBold), weight(fontMono) * 5 / 4);
}

TEST_F(BigText, KerningPullsPairsTogether) {
  // Measured together, the pair must be narrower than its letters measured apart, which holds only
  // if width() applies the kerning between neighbours.
  EXPECT_LT(cx.width(fontBold, 100, "AV"),
            cx.width(fontBold, 100, "A") + cx.width(fontBold, 100, "V"));
  EXPECT_LT(cx.width(fontRegular, 100, "To"),
            cx.width(fontRegular, 100, "T") + cx.width(fontRegular, 100, "o"));
}

TEST_F(BigText, Utf8CharactersAreDecoded) {
  // The degree sign sits high, the middle dot in the middle: neither would
  // if their two bytes were drawn as two replacement glyphs.
  canvas cv = cx.newCanvas();
  cv.text(fontBold, 100, black, 100, 400, "°");
  PanelRect deg = ink(cv);
  // With the baseline at 400, the ring must lie between 80 and 40 pixels above it.
  EXPECT_LT(deg.y1, 400 - 40);
  EXPECT_GT(deg.y0, 400 - 80);

  cv = cx.newCanvas(std::move(cv.img));
  cv.text(fontRegular, 100, black, 100, 400, "·");
  PanelRect dot = ink(cv);
  EXPECT_GT(dot.y0, 400 - 50);
  EXPECT_LT(dot.y1, 400 - 20);
  EXPECT_LT(dot.x1 - dot.x0, 20);

  // The string is six bytes but four characters, since the degree sign and the middle dot take two
  // bytes each. In a monospaced kind it must measure four advances, not six.
  EXPECT_EQ(cx.width(fontMono, 100, "a°·b"), 4 * cx.width(fontMono, 100, "a"));
}

TEST_F(BigText, MalformedUtf8IsDrawnNotTrusted) {
  // The cases are a byte that never occurs in UTF-8, a two-byte lead with nothing after it, a
  // three-byte sequence cut short, an overlong slash, the surrogate U+D800, and U+110000, just
  // past the last code point.
  const std::string bad[] = {"\xff",     "A\xc2",        "\xe2\x82",
                             "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"};
  canvas cv = cx.newCanvas();
  for (const std::string& s : bad) {
    // A positive width shows that bad bytes still take up space rather than vanishing or stopping
    // the measurement.
    EXPECT_GT(cx.width(fontBold, 60, s), 0);
    cv.text(fontBold, 60, black, 100, 300, s);
  }
  EXPECT_GT(ink(cv).x1, 100);
}

TEST_F(BigText, ByteOutsideUtf8IsNoLeadByte) {
  // F8 is never a lead byte: one replacement character per byte, not U+8000.
  const std::string replacement = "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd";
  EXPECT_EQ(cx.width(fontRegular, 60, "\xf8\x80\x80"), cx.width(fontRegular, 60, replacement));
  // F5 would start a code point from U+140000 on, beyond the Unicode limit of U+10FFFF, so it too
  // yields one replacement character for each of the three bytes.
  EXPECT_EQ(cx.width(fontRegular, 60, "\xf5\x80\x80"), cx.width(fontRegular, 60, replacement));
}

TEST_F(BigText, TextIsClippedAtTheEdges) {
  canvas cv = cx.newCanvas();
  // The first text straddles the top left corner and the second the bottom right; the last two lie
  // wholly outside. The ink must reach all four panel edges, and drawing must not fail off the
  // raster.
  cv.text(fontBold, 150, black, -40, 60, "WWW");
  cv.text(fontBold, 150, black, 1560, 2200, "WWW");
  cv.text(fontBold, 150, black, 5000, 5000, "WWW");
  cv.text(fontBold, 150, black, -5000, -5000, "WWW");
  PanelRect r = ink(cv);
  EXPECT_EQ(r.x0, 0);
  EXPECT_EQ(r.y0, 0);
  EXPECT_EQ(r.x1, 1620);
  EXPECT_EQ(r.y1, 2160);
}

// ---- Blending ----------------------------------------------------------------

TEST_F(BigText, CoverageIsBlendedOverThePixels) {
  const char* s = "Wg8°a";
  canvas onWhite = cx.newCanvas();
  onWhite.text(fontRegular, 40, black, 100, 100, s);
  canvas onBlack = cx.newCanvas();
  // The black ground covers rows 0 to 199, which includes the rows 40 to 129 compared below.
  onBlack.fill({0, 0, 1620, 200}, black);
  onBlack.text(fontRegular, 40, white, 100, 100, s);
  canvas blueText = cx.newCanvas();
  blueText.text(fontRegular, 40, blue, 100, 100, s);

  int partial = 0;
  for (int y = 40; y < 130; y++) {
    for (int x = 90; x < 400; x++) {
      // Black over white leaves 255 - coverage; white over black, coverage.
      int cov = 255 - onWhite.at(x, y).r;
      ASSERT_EQ(onBlack.at(x, y).r, cov) << x << "," << y;
      partial += cov > 0 && cov < 255;
      Color c = blueText.at(x, y);
      // Expected blend over white, with 127 added to round to the nearest whole value. For
      // coverage 100 and a channel of 50: (5000 + 39525 + 127) / 255 gives 175.
      auto over = [&](int colour) { return (cov * colour + (255 - cov) * 255 + 127) / 255; };
      ASSERT_EQ(c, (Color{std::uint8_t(over(blue.r)), std::uint8_t(over(blue.g)),
                          std::uint8_t(over(blue.b)), 255}))
          << x << "," << y;
    }
  }
  EXPECT_GT(partial, 50);  // anti-aliased edges
}

// ---- Fitting and labels --------------------------------------------------------

const std::string longText(200, 'W');

TEST_F(SmallText, FitStepsDownToEighteen) {
  EXPECT_EQ(cx.fit(fontBold, 60, 1290, "SHORT"), 60);
  // Two hundred W's do not fit even at 18, yet 18 is returned: it is the floor of the search, not
  // a promise that the text fits. A negative width ends there too.
  EXPECT_EQ(cx.fit(fontBold, 60, 1290, longText), 18);
  EXPECT_EQ(cx.fit(fontBold, 60, -5, "A"), 18);
}

TEST(Fit, BelowEighteenNothingIsMeasured) {
  Context cx;
  cx.SetPanel(954, 1696);  // empties the faces
  FontStats before = cx.fontStats();
  // The faces were just emptied, so measuring anything would build one and change the counts.
  // Starting sizes of 18 or less must come back unchanged before that happens.
  EXPECT_EQ(cx.fit(fontBold, 17, 10, longText), 17);
  EXPECT_EQ(cx.fit(fontBold, 18, 10, longText), 18);
  EXPECT_TRUE(sameStats(cx.fontStats(), before));
}

TEST_F(BigText, FitTakesTheFirstSizeThatFits) {
  const char* t = "ELEVATION  ·  12.5 MIL";
  for (int want : {50, 49, 40, 20}) {
    // The limit is the exact width at the wanted size, so a text as wide as the limit counts as
    // fitting. The assertion below makes sure that the next size up does not fit.
    int maxW = cx.width(fontBold, want, t);
    ASSERT_LT(maxW, cx.width(fontBold, want + 2, t));
    // The search goes down in steps of two, so the start must share the wanted size's parity: 59,
    // 57 and so on reach 49, while 60 would step over it.
    int start = want % 2 ? 59 : 60;
    EXPECT_EQ(cx.fit(fontBold, start, maxW, t), want);
  }
}

TEST_F(BigText, LabelCentresAndShrinks) {
  canvas a = cx.newCanvas();
  // The box is x, y, width and height. Its odd sides are halved as whole numbers, 301 to 150 and
  // 101 to 50, and the baseline lies 13 below the middle at size 38.
  a.label(fontBold, 38, black, {101, 51, 301, 101}, "OK");
  canvas b = cx.newCanvas();
  b.textCenter(fontBold, 38, black, 101 + 150, 51 + 50 + 13, "OK");
  EXPECT_EQ(a.img, b.img);

  a = cx.newCanvas(std::move(a.img));
  a.label(fontBold, 38, black, {300, 500, 200, 80}, longText);
  b = cx.newCanvas(std::move(b.img));
  // The baseline drop follows the size actually drawn: 6 below the middle at 18, not the 13 used
  // at the requested 38.
  b.textCenter(fontBold, 18, black, 400, 540 + 6, longText);
  EXPECT_EQ(a.img, b.img);
  PanelRect r = ink(a);
  EXPECT_LT(r.x0, 300);  // overflows the box
  EXPECT_GT(r.x1, 500);
}

TEST_F(SmallText, LabelOfAnOverlongTextIsDrawnAtEighteen) {
  canvas a = cx.newCanvas();
  a.label(fontRegular, 38, black, {300, 500, 200, 80}, longText);
  canvas b = cx.newCanvas();
  b.textCenter(fontRegular, 18, black, 400, 546, longText);
  EXPECT_EQ(a.img, b.img);
}

// ---- Caches --------------------------------------------------------------------

void drawFrame(canvas& cv) {
  cv.text(fontBold, 34, black, 40, 60, "SHOT  ·  .308 Win 175 gr SMK  ·  59°F");
  cv.textRight(fontMono, 150, black, 1580, 400, "12.35");
  cv.textCenter(fontRegular, 38, blue, 810, 600, "3 o'clock  ·  10 mph");
  // This text is far too wide for its box at 60, so the frame also goes through the fitting of
  // labels.
  cv.label(fontBold, 60, white, {100, 700, 300, 120}, "CALCULATE NOW PLEASE");
  cv.button({500, 700, 300, 120}, "RANGE", Look::primary, [] {});
  cv.text(fontMonoBold, 48, red, 40, 1000, "WARNING: SUBSONIC");
}

TEST(FacesDeathTest, ARasteriserFailureIsLoggedWithTheDate) {
  // FreeType refuses a face this large; the log line carries the log's prefix.
  EXPECT_DEATH(
      Context().face(fontBold, 100000),
      "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} fonts: sizing of font 0 failed");
}

TEST(Caches, RedrawingBuildsNothingNew) {
  Context cx;
  for (auto [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}}) {
    cx.SetPanel(w, h);
    canvas first = cx.newCanvas();
    drawFrame(first);
    FontStats built = cx.fontStats();
    canvas second = cx.newCanvas();
    drawFrame(second);
    EXPECT_TRUE(sameStats(cx.fontStats(), built)) << w;
    // Glyphs taken from the cache must give the same pixels as freshly built ones.
    EXPECT_EQ(first.img, second.img);

    // A new character costs one glyph and no face.
    second.text(fontBold, 34, black, 40, 60, "Q");
    EXPECT_EQ(cx.fontStats().faces, built.faces);
    EXPECT_EQ(cx.fontStats().glyphs, built.glyphs + 1);
  }
}

// The probe sees each text with the box of the ink it left, on either panel,
// including ink that falls off the raster; it sees nothing once cleared.
TEST(TextProbe, ReportsTheInkOfEachText) {
  for (const auto& [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}}) {
    SCOPED_TRACE(w);
    Context cx(w, h);
    std::vector<TextInk> seen;
    cx.SetTextProbe([&seen](const TextInk& t) { seen.push_back(t); });
    canvas cv = cx.newCanvas();
    cv.text(fontBold, 60, black, 100, 200, "Wj 0.98");
    cv.text(fontRegular, 40, black, 1500, 400, "past the edge");
    cv.text(fontBold, 40, black, 100, 600, "");
    // Clearing the probe before the last text is what keeps "unseen" out of the list.
    cx.SetTextProbe({});
    cv.text(fontBold, 40, black, 100, 800, "unseen");

    ASSERT_EQ(seen.size(), 2u) << "an empty text draws nothing to report";
    EXPECT_EQ(seen[0].text, "Wj 0.98");
    // Only the rows above the second text are searched, so the box found on the raster belongs to
    // the first text alone.
    const PanelRect first = ink(cv, 0, seen[1].y0 - 1);
    EXPECT_EQ((PanelRect{seen[0].x0, seen[0].y0, seen[0].x1, seen[0].y1}), first);
    EXPECT_EQ(seen[1].text, "past the edge");
    EXPECT_GT(seen[1].x1, w) << "ink beyond the raster still counts";
    // Only the left edge can be compared with the raster here, because the right end of this text
    // was never stored as pixels.
    EXPECT_EQ(ink(cv, seen[1].y0, seen[1].y1).x0, seen[1].x0);
  }
}

// Measuring only, a canvas has no pixels, and the probe sees every text with
// the very ink it leaves when drawn.
TEST(TextProbe, MeasuringOnlyReportsTheInkWithoutARaster) {
  for (auto [w, h] : {std::pair{1620, 2160}, std::pair{954, 1696}}) {
    SCOPED_TRACE(w);
    Context cx(w, h);
    std::vector<TextInk> seen;
    cx.SetTextProbe([&seen](const TextInk& t) { seen.push_back(t); });
    // Both passes run this same sequence, so their reports can be compared one by one. The fill
    // also has to cope with a canvas that has no pixels.
    const auto draw = [](canvas& cv) {
      cv.text(fontBold, 60, black, 100, 200, "Wj 0.98");
      cv.textRight(fontMono, 32, red, 1570, 400, "-1234");
      cv.label(fontRegular, 38, black, {300, 500, 200, 80}, "a long label that shrinks");
      cv.fill({0, 0, 1620, 100}, blue);
    };
    canvas drawn = cx.newCanvas();
    draw(drawn);
    const std::vector<TextInk> want = seen;
    seen.clear();
    cx.SetMeasureOnly(true);
    // Even when handed a full buffer, a measuring canvas must come back with no size and no
    // pixels.
    canvas measured = cx.newCanvas(std::move(drawn.img));
    EXPECT_EQ(measured.cols, 0);
    EXPECT_EQ(measured.rows, 0);
    EXPECT_TRUE(measured.img.empty());
    draw(measured);
    ASSERT_EQ(seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(seen[i].text, want[i].text);
      EXPECT_EQ((PanelRect{seen[i].x0, seen[i].y0, seen[i].x1, seen[i].y1}),
                (PanelRect{want[i].x0, want[i].y0, want[i].x1, want[i].y1}));
    }
    cx.SetMeasureOnly(false);
    EXPECT_EQ(cx.newCanvas().img.size(), std::size_t(w) * h * 4) << "and back to drawing";
  }
}

}  // namespace
}  // namespace vantrel::draw

namespace vantrel::draw {
namespace {

// Blending a coverage mask, on every coverage value: each channel is the
// rounded (m c + (255 - m) p) / 255, whether the pixels come in runs without
// ink, runs of full coverage, or mixed, in the vector part or the tail.
TEST(BlendSpan, EveryCoverageGivesTheRoundedMix) {
  // A fixed seed gives the same pixels on each run, so a failure can be repeated.
  std::mt19937 rng(11);
  const Color colours[] = {black, white, blue, red, {37, 201, 90, 140}};
  // The lengths lie around multiples of 16: one short, exact, one over, and longer spans that
  // leave a tail, such as 47 = 2 x 16 + 15.
  for (int n : {1, 15, 16, 17, 47, 300, 1620}) {
    std::vector<std::uint8_t> mask(static_cast<std::size_t>(n)),
        px(4 * static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // Blocks of 16 without ink, blocks of full coverage, and every value.
      const int block = i / 16;
      // Out of each four blocks, the second has no ink, the third is full and the others vary:
      // pixels 16 to 31 are 0, 32 to 47 are 255, and 48 to 79 are mixed.
      mask[std::size_t(i)] = block % 4 == 1   ? 0
                             : block % 4 == 2 ? 255
                                              : std::uint8_t((i * 37 + n) % 256);
    }
    for (const Color c : colours) {
      for (auto& b : px) b = std::uint8_t(rng());
      // blendSpan overwrites the pixels in place, so the expected values need a copy of what was
      // there.
      const std::vector<std::uint8_t> before = px;
      blendSpan(px.data(), mask.data(), n, c);
      const std::uint8_t cc[4] = {c.r, c.g, c.b, c.a};
      for (int i = 0; i < n; ++i) {
        const unsigned m = mask[std::size_t(i)];
        for (int k = 0; k < 4; ++k) {
          const unsigned p = before[4 * std::size_t(i) + k];
          // Rounds to nearest in whole numbers by doubling both sides. Coverage 100, colour 201
          // over 10 sums to 21650, and (43300 + 255) / 510 gives 85, where plain division by 255
          // would give 84.
          const unsigned want = (2 * (m * cc[k] + (255 - m) * p) + 255) / 510;
          ASSERT_EQ(px[4 * std::size_t(i) + k], want)
              << "n " << n << " pixel " << i << " channel " << k << " coverage " << m;
        }
      }
    }
  }
}

}  // namespace
}  // namespace vantrel::draw
