#include "cmd/vantrel/fb_display.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vantrel::cmd {
namespace {

// Keeps the shared memory in a vector and the requests as text.
struct recorder final : FrameSink {
  std::vector<std::uint8_t> mem;
  std::vector<std::string> sent;

  // 0xEE marks untouched memory. Pixels that are white or black convert to bytes of 0xFF or 0x00,
  // so they cannot be mistaken for it.
  explicit recorder(std::size_t bytes) : mem(bytes, 0xEE) {}
  std::span<std::uint8_t> shm() override { return mem; }
  void fullUpdate() override { sent.push_back("full"); }
  void partialUpdate(int x, int y, int w, int h) override {
    // The last number is a height, not an end row: rows 10 to 25 of an 8-pixel-wide frame read
    // "partial 0 10 8 16".
    sent.push_back("partial " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(w) + " " + std::to_string(h));
  }
  void fullRefresh() override { sent.push_back("refresh"); }
};

// An RGBA frame that starts opaque white, so two new frames of one size are equal and each set or
// mark is a difference from the first frame.
struct frame {
  int w, h;
  std::vector<std::uint8_t> px;
  frame(int w, int h) : w(w), h(h), px(4 * static_cast<std::size_t>(w) * h, 255) {}
  void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255) {
    std::uint8_t* p = &px[4 * (static_cast<std::size_t>(y) * w + x)];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
  }
  void mark(int y) { set(0, y, 0, 0, 0); }  // a black pixel at the row's start
};

// Reads the low byte first, the order convertLines writes, so the result compares directly with an
// RGB565 value.
std::uint16_t at565(const recorder& r, int w, int x, int y) {
  std::size_t i = 2 * (static_cast<std::size_t>(y) * w + x);
  return static_cast<std::uint16_t>(r.mem[i] | r.mem[i + 1] << 8);
}

// ---- convertLines ------------------------------------------------------------

TEST(ConvertLines, ByteExamples) {
  // Worked for blue: green 70 >> 2 is 17, which shifted left 5 gives 0x0220, and blue 210 >> 3 is
  // 0x1A; together 0x023A, stored as 3A 02. Red 216 >> 3 is 27, which shifted left 11 gives
  // 0xD800.
  struct {
    std::uint8_t r, g, b, a;
    std::uint8_t lo, hi;
  } cases[] = {
      {255, 255, 255, 255, 0xFF, 0xFF},  // white
      {0, 70, 210, 255, 0x3A, 0x02},     // blue
      {216, 0, 0, 255, 0x00, 0xD8},      // red
      {0, 0, 0, 255, 0x00, 0x00},        // black
      {216, 0, 0, 0, 0x00, 0xD8},        // alpha is ignored
      {7, 3, 7, 255, 0x00, 0x00},        // low bits dropped, no rounding
  };
  // Six pixels are less than one block of 64, so these cases go through the pixel-by-pixel tail
  // alone; the next test reaches the block loop.
  frame f(6, 1);
  for (int i = 0; i < 6; ++i) f.set(i, 0, cases[i].r, cases[i].g, cases[i].b, cases[i].a);
  std::vector<std::uint8_t> shm(12);
  convertLines(f.px, 6, 0, 1, shm);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(shm[2 * i], cases[i].lo) << i;
    EXPECT_EQ(shm[2 * i + 1], cases[i].hi) << i;
  }
}

TEST(ConvertLines, WholeBlocksAndTailsMatchTheFormulaAndStayInTheirRows) {
  std::mt19937 rng(42);
  // Three rows are converted in one run, so blocks cross row ends and the split depends on 3 * w.
  // Width 1 gives 3 pixels and no block, 64 gives exactly 3 blocks and no tail, 65 gives 3 blocks
  // and a tail of 3, and 1620 gives 75 blocks and a tail of 60.
  for (int w : {1, 63, 64, 65, 130, 1620}) {
    const int h = 5;
    frame f(w, h);
    for (auto& b : f.px) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> shm(2 * static_cast<std::size_t>(w) * h, 0xEE);
    // Rows 0 and 4 stay outside the range, so a write that starts too early or runs too far
    // overwrites their 0xEE.
    convertLines(f.px, w, 1, 4, shm);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        std::size_t i = static_cast<std::size_t>(y) * w + x;
        const std::uint8_t* p = &f.px[4 * i];
        // Written with separate shifts per channel instead of pack565's masks on 16-bit halves, so
        // the two forms check each other.
        unsigned v = (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3;
        bool inside = y >= 1 && y < 4;
        ASSERT_EQ(shm[2 * i], inside ? (v & 0xFF) : 0xEE) << "w " << w << " x " << x << " y " << y;
        ASSERT_EQ(shm[2 * i + 1], inside ? (v >> 8) : 0xEE)
            << "w " << w << " x " << x << " y " << y;
      }
  }
}

// ---- Present -----------------------------------------------------------------

struct present : ::testing::Test {
  // With 64 rows the limit for partial updates is 64 * 55 / 100 = 35 rows, so the small cases
  // below stay partial.
  static constexpr int w = 8, h = 64;
  recorder sink{2 * w * h};
  // Declared after sink because it keeps a pointer to it.
  fbDisplay d{sink};
  frame f{w, h};

  // Presents f after the first (white) frame, with the requests of the first
  // cleared and the shared memory poisoned, so that every byte written shows.
  std::vector<std::string> after(const frame& next) {
    d.Present(frame(w, h).px, w, h);
    sink.sent.clear();
    std::fill(sink.mem.begin(), sink.mem.end(), 0xEE);
    d.Present(next.px, w, h);
    return sink.sent;
  }
  // Looks only at the low byte of the row's first pixel. That is enough while this pixel is white
  // or black, so a test that uses it should not give column 0 a colour whose low byte is 0xEE.
  bool rowWritten(int y) const { return sink.mem[2 * w * y] != 0xEE; }
};

TEST_F(present, FirstFrameIsOneFullUpdateWhateverItsContent) {
  f.set(3, 5, 0, 70, 210);
  d.Present(f.px, w, h);
  EXPECT_EQ(sink.sent, std::vector<std::string>{"full"});
  EXPECT_EQ(at565(sink, w, 3, 5), 0x023A);
  EXPECT_EQ(at565(sink, w, 0, 0), 0xFFFF);
  EXPECT_EQ(at565(sink, w, w - 1, h - 1), 0xFFFF);
}

TEST_F(present, SameFrameTwiceSendsAndWritesNothing) {
  EXPECT_TRUE(after(frame(w, h)).empty());
  for (int y = 0; y < h; ++y) EXPECT_FALSE(rowWritten(y)) << y;
}

TEST_F(present, SpansOfChangedRows) {
  struct {
    std::vector<int> rows;
    std::vector<std::string> want;
  } cases[] = {
      {{10}, {"partial 0 10 8 1"}},
      {{10, 25}, {"partial 0 10 8 16"}},  // 14 rows between: joined
      {{10, 26}, {"partial 0 10 8 17"}},  // 15 rows between: joined
      {{10, 27}, {"partial 0 10 8 1", "partial 0 27 8 1"}},
      {{0, 1, 2, 40, 63}, {"partial 0 0 8 3", "partial 0 40 8 1", "partial 0 63 8 1"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(::testing::PrintToString(tc.rows));
    frame next(w, h);
    for (int y : tc.rows) next.mark(y);
    // Each case starts from an empty history: the sink is refilled in place, so its address stays
    // valid, and a new display has no previous frame.
    recorder fresh{2 * w * h};
    sink = fresh;
    d = fbDisplay(sink);
    EXPECT_EQ(after(next), tc.want);
  }
}

// Rows 11 to 24 did not change, but the update request covers them, so they are converted along
// with their neighbours. Row 17 reads white instead of 0xEEEE, which shows it was rewritten.
TEST_F(present, JoinedRowsAreConvertedAgain) {
  f.mark(10);
  f.mark(25);
  after(f);
  for (int y = 0; y < h; ++y) EXPECT_EQ(rowWritten(y), y >= 10 && y <= 25) << y;
  EXPECT_EQ(at565(sink, w, 0, 10), 0x0000);
  EXPECT_EQ(at565(sink, w, 1, 10), 0xFFFF);
  EXPECT_EQ(at565(sink, w, 0, 17), 0xFFFF);
}

// The comparison covers all four bytes of a pixel while the conversion drops alpha, so the row is
// sent again with the same colour.
TEST_F(present, AlphaAloneIsAChange) {
  f.set(2, 7, 255, 255, 255, 0);
  EXPECT_EQ(after(f), std::vector<std::string>{"partial 0 7 8 1"});
  EXPECT_EQ(at565(sink, w, 2, 7), 0xFFFF);
}

TEST_F(present, PreviousFrameFollowsEveryPresent) {
  frame a(w, h), b(w, h);
  a.mark(5);
  b.mark(40);
  d.Present(a.px, w, h);
  d.Present(b.px, w, h);
  sink.sent.clear();
  // Row 5 must be marked again and row 40 cleared, so both differ from b. Had the kept frame
  // stayed at a, this call would send nothing.
  d.Present(a.px, w, h);
  EXPECT_EQ(sink.sent, (std::vector<std::string>{"partial 0 5 8 1", "partial 0 40 8 1"}));
  sink.sent.clear();
  d.Present(a.px, w, h);
  EXPECT_TRUE(sink.sent.empty());
}

TEST(Present, MoreThan55PercentOfRowsIsOneFullUpdate) {
  // 2160 rows: 1188 changed rows (joined gaps included) are partial, 1189 full.
  struct {
    std::vector<std::pair<int, int>> ranges;  // changed rows [a, b)
    std::vector<std::string> want;
  } cases[] = {
      {{{0, 1188}}, {"partial 0 0 2 1188"}},
      {{{0, 1189}}, {"full"}},
      {{{0, 1173}, {1187, 1188}}, {"partial 0 0 2 1188"}},
      {{{0, 1173}, {1188, 1189}}, {"full"}},
      {{{0, 600}, {1000, 1588}}, {"partial 0 0 2 600", "partial 0 1000 2 588"}},
      {{{0, 600}, {1000, 1589}}, {"full"}},
  };
  const int w = 2, h = 2160;
  for (const auto& tc : cases) {
    recorder sink(2 * w * h);
    fbDisplay d(sink);
    d.Present(frame(w, h).px, w, h);
    sink.sent.clear();
    frame next(w, h);
    for (auto [a, b] : tc.ranges)
      for (int y = a; y < b; ++y) next.mark(y);
    d.Present(next.px, w, h);
    EXPECT_EQ(sink.sent, tc.want) << tc.ranges.size() << " ranges ending "
                                  << tc.ranges.back().second;
    // The spans are converted before the kind of update is chosen, so the last marked row is in
    // memory after a full update too.
    EXPECT_EQ(at565(sink, w, 0, tc.ranges.back().second - 1), 0x0000);
  }
}

TEST(Present, DeepRefreshAsksForAFullRefresh) {
  recorder sink(2 * 4 * 4);
  fbDisplay d(sink);
  d.DeepRefresh();
  EXPECT_EQ(sink.sent, std::vector<std::string>{"refresh"});
}

TEST(Present, FramesThatDoNotFitAreDropped) {
  // A 4x4 frame is 64 bytes of RGBA and needs 32 bytes of RGB565; the sink has 31, so Present
  // returns before it writes or sends.
  recorder sink(2 * 4 * 4 - 1);  // one byte short of a 4x4 frame
  fbDisplay d(sink);
  frame f(4, 4);
  d.Present(f.px, 4, 4);
  EXPECT_TRUE(sink.sent.empty());
  EXPECT_EQ(sink.mem.front(), 0xEE);
}

// ---- convertRow ------------------------------------------------------------------

// The conversion with the comparison: the same pixels as convertLines, and
// a difference anywhere in the row, in the vector parts or the tail, is seen.
TEST(ConvertRow, ConvertsAsTheFormulaAndSeesAnyDifference) {
  std::mt19937 rng(7);
  for (int w : {1, 15, 16, 17, 31, 32, 33, 954, 1620}) {
    frame f(w, 1);
    for (auto& b : f.px) b = static_cast<std::uint8_t>(rng());
    std::vector<std::uint8_t> want(2 * static_cast<std::size_t>(w));
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = &f.px[4 * static_cast<std::size_t>(x)];
      const unsigned v = (p[0] >> 3) << 11 | (p[1] >> 2) << 5 | p[2] >> 3;
      want[2 * x] = static_cast<std::uint8_t>(v),
               want[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
    }
    std::vector<std::uint8_t> dst(want.size(), 0xEE);
    EXPECT_TRUE(convertRow(f.px.data(), w, dst.data())) << w;
    ASSERT_EQ(dst, want) << w;
    EXPECT_FALSE(convertRow(f.px.data(), w, dst.data())) << w;
    // One byte different at each place in turn: every place of the first
    // 48 pixels (the two halves of a 32-pixel turn and a block of 16), the
    // middle, the last.
    std::vector<int> places{w / 2, w - 1};
    for (int x = 0; x < std::min(w, 48); ++x) places.push_back(x);
    for (int x : places) {
      for (int half : {0, 1}) {
        dst[2 * x + half] ^= 0x01;
        EXPECT_TRUE(convertRow(f.px.data(), w, dst.data())) << w << " " << x << " " << half;
        EXPECT_EQ(dst, want);
      }
    }
  }
}

// ---- Presenting row by row ---------------------------------------------------

// Hands the rows listed of next over, as the application does after a frame
// of the size has been shown.
void handRows(fbDisplay& d, const frame& next, std::span<const int> rows) {
  d.BeginRows(next.w, next.h);
  const std::size_t stride = 4 * static_cast<std::size_t>(next.w);
  for (int y : rows) d.Row(y, std::span(next.px).subspan(stride * y, stride));
  d.EndRows();
}

std::vector<int> allRows(int h) {
  std::vector<int> r;
  for (int y = 0; y < h; ++y) r.push_back(y);
  return r;
}

// The same messages and shared memory as the comparing path. The rows
// handed over are those marked and others beside them that the application
// redrew the same: only the marked ones are refreshed.
TEST_F(present, RowsGiveTheComparingPathsUpdates) {
  struct {
    std::vector<int> marked;
    std::vector<int> handed;
    std::vector<std::string> want;
  } cases[] = {
      {{}, {}, {}},
      {{}, {3, 4, 5}, {}},
      {{10}, {10}, {"partial 0 10 8 1"}},
      {{10}, {2, 10, 11, 40}, {"partial 0 10 8 1"}},
      {{10, 25}, {10, 25}, {"partial 0 10 8 16"}},
      {{10, 27}, {10, 12, 27}, {"partial 0 10 8 1", "partial 0 27 8 1"}},
      {{0, 1, 2, 40, 63},
       {0, 1, 2, 3, 40, 62, 63},
       {"partial 0 0 8 3", "partial 0 40 8 1", "partial 0 63 8 1"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(::testing::PrintToString(tc.handed));
    frame next(w, h);
    for (int y : tc.marked) next.mark(y);
    recorder byRows{2 * w * h}, compared{2 * w * h};
    fbDisplay rowsDisplay(byRows), byComparing(compared);
    EXPECT_TRUE(rowsDisplay.BeginRows(w, h));  // the first frame needs every row
    handRows(rowsDisplay, frame(w, h), allRows(h));
    byComparing.Present(frame(w, h).px, w, h);
    EXPECT_EQ(byRows.sent, compared.sent);
    byRows.sent.clear();
    compared.sent.clear();
    handRows(rowsDisplay, next, tc.handed);
    byComparing.Present(next.px, w, h);
    EXPECT_EQ(byRows.sent, tc.want);
    EXPECT_EQ(byRows.sent, compared.sent);
    EXPECT_TRUE(byRows.mem == compared.mem);
  }
}

TEST_F(present, RowsNotHandedOverAreNotWritten) {
  handRows(d, f, allRows(h));
  EXPECT_EQ(sink.sent, std::vector<std::string>{"full"});
  sink.sent.clear();
  std::fill(sink.mem.begin(), sink.mem.end(), 0xEE);
  f.mark(5);
  f.mark(40);
  const int handed[] = {40};
  handRows(d, f, handed);
  EXPECT_EQ(sink.sent, std::vector<std::string>{"partial 0 40 8 1"});
  for (int y = 0; y < h; ++y) EXPECT_EQ(rowWritten(y), y == 40) << y;
  EXPECT_EQ(at565(sink, w, 0, 40), 0x0000);
}

TEST_F(present, RowsMoreThan55PercentChangedAreOneFullUpdate) {
  handRows(d, f, allRows(h));
  sink.sent.clear();
  std::vector<int> rows;
  for (int y = 0; y <= h * 55 / 100; ++y) rows.push_back(y);
  frame next(w, h);
  for (int y : std::span(rows).first(rows.size() - 1)) next.mark(y);
  handRows(d, next, rows);
  EXPECT_EQ(sink.sent, std::vector<std::string>{"partial 0 0 8 35"});
  sink.sent.clear();
  next.mark(rows.back());
  for (int y : rows) next.set(1, y, 0, 0, 0);
  handRows(d, next, rows);
  EXPECT_EQ(sink.sent, std::vector<std::string>{"full"});
}

// A first frame, and one of another size, needs every row; the memory keeps
// what it held until the frame is complete, then holds all of it.
TEST_F(present, AFirstFrameReachesTheMemoryWholeAtItsEnd) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const int fw = round == 0 ? w : w / 2;  // then a frame of another size
    frame g(fw, h);
    g.mark(7);
    g.set(3, 63, 216, 0, 0);
    const std::vector<std::uint8_t> held = sink.mem;
    EXPECT_TRUE(d.BeginRows(fw, h));
    const std::size_t stride = 4 * static_cast<std::size_t>(fw);
    for (int y = 0; y < h; ++y) {
      d.Row(y, std::span(g.px).subspan(stride * y, stride));
      ASSERT_TRUE(sink.mem == held) << "row " << y;
    }
    d.EndRows();
    EXPECT_EQ(sink.sent, std::vector<std::string>{"full"});
    EXPECT_EQ(at565(sink, fw, 0, 7), 0x0000);
    EXPECT_EQ(at565(sink, fw, 3, 63), 0xD800);
    EXPECT_EQ(at565(sink, fw, 1, 7), 0xFFFF);
    sink.sent.clear();
    EXPECT_FALSE(d.BeginRows(fw, h));  // a frame of that size is held now
    d.EndRows();
    EXPECT_TRUE(sink.sent.empty());
  }
}

TEST(Present, RowsOfFramesThatDoNotFitAreDropped) {
  recorder sink(2 * 4 * 4 - 1);  // one byte short of a 4x4 frame
  fbDisplay d(sink);
  frame f(4, 4);
  handRows(d, f, allRows(4));
  EXPECT_TRUE(sink.sent.empty());
  EXPECT_TRUE(
      std::all_of(sink.mem.begin(), sink.mem.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

}  // namespace
}  // namespace vantrel::cmd
