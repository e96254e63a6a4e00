/*
 * Checks the pixel conversion and the choice of rows and update requests by running fbDisplay
 * against a sink that keeps both the memory and the requests. The usual pattern is to present a
 * white frame first, since that one is converted whole with one full update, then clear the
 * requests, fill the memory with 0xEE and present the frame under test. Bytes that are still 0xEE
 * were not written, so a test can tell which rows were converted as well as what was asked for.
 * The later tests give changed rows as a list or one by one, and expect the requests that
 * comparing whole frames would give.
 */
#include "cmd/vantrel/fb_display.h"

#include <gtest/gtest.h>

#include <random>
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

// ---- Presenting with the application's list of changed rows ----------------

// The same messages and shared memory as the comparing path, for the rows
// the comparison would find; rows left out of the list are not converted.
TEST_F(present, ListedRowsGiveTheComparingPathsUpdates) {
  struct {
    std::vector<int> rows;
    std::vector<std::string> want;
  } cases[] = {
      {{}, {}},
      {{10}, {"partial 0 10 8 1"}},
      {{10, 25}, {"partial 0 10 8 16"}},
      {{10, 27}, {"partial 0 10 8 1", "partial 0 27 8 1"}},
      {{0, 1, 2, 40, 63}, {"partial 0 0 8 3", "partial 0 40 8 1", "partial 0 63 8 1"}},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(::testing::PrintToString(tc.rows));
    frame next(w, h);
    for (int y : tc.rows) next.mark(y);
    recorder listed{2 * w * h}, compared{2 * w * h};
    fbDisplay byList(listed), byComparing(compared);
    const std::vector<int> all = [] {
      std::vector<int> r;
      for (int y = 0; y < h; ++y) r.push_back(y);
      return r;
    }();
    // The first frame fills the whole memory on both paths, so the later comparison of memories
    // also covers the rows that neither path touches again.
    byList.PresentRows(frame(w, h).px, w, h, all);
    byComparing.Present(frame(w, h).px, w, h);
    listed.sent.clear();
    compared.sent.clear();
    byList.PresentRows(next.px, w, h, tc.rows);
    byComparing.Present(next.px, w, h);
    EXPECT_EQ(listed.sent, tc.want);
    EXPECT_EQ(listed.sent, compared.sent);
    EXPECT_TRUE(listed.mem == compared.mem);
  }
}

TEST_F(present, RowsNotListedAreNotConverted) {
  std::vector<int> all;
  for (int y = 0; y < h; ++y) all.push_back(y);
  d.PresentRows(f.px, w, h, all);
  EXPECT_EQ(sink.sent, std::vector<std::string>{"full"});
  sink.sent.clear();
  std::fill(sink.mem.begin(), sink.mem.end(), 0xEE);
  // Row 5 changes but is left out of the list. PresentRows does not compare pixels, so the row
  // keeps its 0xEE and no update is sent for it.
  f.mark(5);
  f.mark(40);
  const int listed[] = {40};
  d.PresentRows(f.px, w, h, listed);
  EXPECT_EQ(sink.sent, std::vector<std::string>{"partial 0 40 8 1"});
  for (int y = 0; y < h; ++y) EXPECT_EQ(rowWritten(y), y == 40) << y;
  EXPECT_EQ(at565(sink, w, 0, 40), 0x0000);
}

TEST_F(present, ListedFramesMoreThan55PercentChangedAreOneFullUpdate) {
  std::vector<int> rows;
  // The loop includes its bound, so the list holds rows 0 to 35, one more than the limit of 35.
  // Without its last entry it is exactly at the limit and stays partial. The pixels do not change
  // between these frames; the list alone decides.
  for (int y = 0; y <= h * 55 / 100; ++y) rows.push_back(y);
  d.PresentRows(f.px, w, h, rows);  // the first frame: full whatever the list
  sink.sent.clear();
  d.PresentRows(f.px, w, h, std::span(rows).first(rows.size() - 1));
  EXPECT_EQ(sink.sent, std::vector<std::string>{"partial 0 0 8 35"});
  sink.sent.clear();
  d.PresentRows(f.px, w, h, rows);
  EXPECT_EQ(sink.sent, std::vector<std::string>{"full"});
}

// A row handed over as soon as it is drawn is converted then, and not again.
TEST_F(present, ReadyRowsAreConvertedOnceBeforeTheirFrame) {
  std::vector<int> all;
  for (int y = 0; y < h; ++y) all.push_back(y);
  d.RowReady(3, f.px, w);  // before any frame: nothing to convert into yet
  EXPECT_EQ(sink.mem[0], 0xEE);
  d.PresentRows(f.px, w, h, all);
  sink.sent.clear();
  std::fill(sink.mem.begin(), sink.mem.end(), 0xEE);
  f.mark(20);
  f.mark(30);
  // RowReady takes the pixels of one row, not the frame, and y tells it where in the shared memory
  // they go.
  const std::span<const std::uint8_t> row20 = std::span(f.px).subspan(4 * w * 20, 4 * w);
  d.RowReady(20, row20, w);
  EXPECT_EQ(at565(sink, w, 0, 20), 0x0000);
  EXPECT_TRUE(rowWritten(20));
  std::fill(sink.mem.begin(), sink.mem.end(), 0xEE);  // shows a second conversion
  const int rows[] = {20, 30};
  d.PresentRows(f.px, w, h, rows);
  // Rows 20 and 30 have 9 rows between them and join into 11. Row 20 still belongs to the update
  // request, though its conversion is skipped because RowReady has done it.
  EXPECT_EQ(sink.sent, std::vector<std::string>{"partial 0 20 8 11"});
  for (int y = 0; y < h; ++y) EXPECT_EQ(rowWritten(y), y > 20 && y <= 30) << y;
  // The next frame converts row 20 again if it is listed without being ready.
  std::fill(sink.mem.begin(), sink.mem.end(), 0xEE);
  // PresentRows clears the ready marks at its end; a mark left over would keep this row's new
  // pixels out of the shared memory.
  const int again[] = {20};
  d.PresentRows(f.px, w, h, again);
  EXPECT_TRUE(rowWritten(20));
}

}  // namespace
}  // namespace vantrel::cmd
