// The application's frames through the frame presentation, as the server
// receives them: after every tap of long sequences on the three panels, the
// shared memory and the update messages are those of the same frame drawn
// afresh (no history kept in the drawing) and presented by comparing it
// with the previous one, row by row.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cmd/vantrel/fb_display.h"
#include "draw/draw.h"
#include "model/state.h"
#include "ui/app.h"

namespace vantrel::cmd {
namespace {

struct recorder final : FrameSink {
  std::vector<std::uint8_t> mem;
  std::vector<std::string> sent;

  explicit recorder(std::size_t bytes) : mem(bytes, 0xFF) {}
  std::span<std::uint8_t> shm() override { return mem; }
  void fullUpdate() override { sent.push_back("full"); }
  void partialUpdate(int x, int y, int w, int h) override {
    sent.push_back("partial " + std::to_string(x) + " " + std::to_string(y) + " " +
                   std::to_string(w) + " " + std::to_string(h));
  }
  void fullRefresh() override { sent.push_back("refresh"); }
};

// The application over the real presentation, and beside it the reference:
// each frame rendered afresh and presented through the comparing path.
class Both {
 public:
  Both(int w, int h)
      : w(w),
        h(h),
        mine(2 * std::size_t(w) * h),
        ref(2 * std::size_t(w) * h),
        shown(mine),
        compared(ref),
        app(&shown, {}, "", model::defaultState(), draw::Context(w, h)) {}

  void start() {
    app.Show();
    reference();
    check("first frame");
  }

  bool tap(std::string_view name) {
    for (const draw::hit& r : app.regions()) {
      if (r.name != name) continue;
      tapAt(r);
      return true;
    }
    ADD_FAILURE() << "no region " << name;
    return false;
  }

  void tapAt(const draw::hit& r) {
    const std::string name = r.name;
    const model::State was = app.state();
    app.Touch((r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2);
    reference();
    // A new tab or page, or REFRESH, ends with a full refresh.
    const model::State& now = app.state();
    if (now.Tab != was.Tab || now.ShotPage != was.ShotPage || now.RiflePage != was.RiflePage ||
        now.CardPage != was.CardPage || name == "REFRESH")
      compared.DeepRefresh();
    check(name);
  }

  ui::App& application() { return app; }

 private:
  void reference() {
    const std::span<const std::uint8_t> px = app.RenderFrame();
    compared.Present(px, w, h);
  }

  void check(const std::string& after) {
    ASSERT_EQ(mine.sent, ref.sent) << "after " << after;
    ASSERT_TRUE(mine.mem == ref.mem) << "shared memory differs after " << after;
    mine.sent.clear();
    ref.sent.clear();
  }

  int w, h;
  recorder mine, ref;
  fbDisplay shown, compared;
  ui::App app;
};

class PresentApp : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(PresentApp, EveryFrameIsTheFreshFramesBitForBit) {
  const auto [w, h] = GetParam();
  Both b(w, h);
  b.start();
  // Every screen and tab change, the range card's far pages, profiles and units,
  // the second pages and UNDO.
  const char* named[] = {
      "SHOT:RANGE:+5",
      "SHOT:RANGE:+5",
      "SHOT:RANGE:-100",
      "SHOT:WIND-FROM:9",
      "TAB:RANGE-CARD",
      "CARD:STEP:100",
      "CARD:FARTHER",
      "CARD:FARTHER",
      "CARD:FARTHER",
      "CARD:CLOSER",
      "CARD:STEP:10",
      "CARD:LINE:3",
      "TAB:RIFLE",
      "RIFLE:NEXT",
      "RIFLE:NEXT",
      "RIFLE:PREV",
      "TAB:LOAD",
      "LOAD:ADD-POINT",
      "TAB:SHOT",
      "TAB:RIFLE",
      "TAB:LOAD",
      "TAB:RANGE-CARD",
      "TAB:SHOT",
      // The second pages and UNDO.
      "SHOT:AIR",
      "SHOT:BACK",
      "SHOT:AIR",
      "TAB:RIFLE",
      "RIFLE:MORE",
      "RIFLE:BACK",
      "RIFLE:CHRONOGRAPH:+5",
      "RIFLE:RESET",
      "RIFLE:UNDO",
      "TAB:SHOT",
  };
  for (const char* n : named) {
    if (!b.tap(n)) return;
    if (::testing::Test::HasFatalFailure()) return;
  }
  // Then a walk over whatever the frames offer, EXIT left out.
  std::mt19937 pick(20261216);
  for (int i = 0; i < 60; ++i) {
    std::vector<draw::hit> regions;
    for (const draw::hit& r : b.application().regions())
      if (r.name != "EXIT") regions.push_back(r);
    ASSERT_FALSE(regions.empty());
    b.tapAt(regions[pick() % regions.size()]);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

// ---- The first frame, as a server showing the memory on its own sees it ------

// The server may show its memory at any time, outside any update message:
// the stand-in reads it over and over while the application draws its first
// frame. What it sees of a row near the top and one near the bottom (both
// inked in the first frame) must be white, or the whole frame; never the
// top drawn over a still white bottom. A whole frame copied in is one step
// to the stand-in, as a short copy is to a server.
struct watchedMemory final : FrameSink {
  std::vector<std::uint8_t> mem;
  std::mutex m;
  explicit watchedMemory(std::size_t bytes) : mem(bytes, 0xFF) {}
  std::span<std::uint8_t> shm() override { return mem; }
  void fullUpdate() override {}
  void partialUpdate(int, int, int, int) override {}
  void fullRefresh() override {}
  void copyIn(std::span<const std::uint8_t> frame) override {
    std::lock_guard lock(m);
    std::memcpy(mem.data(), frame.data(), frame.size());
  }
};

TEST(FirstFrame, AServerShowingTheMemoryOnItsOwnSeesWhiteOrTheWholeFrame) {
  const int w = 1620, h = 2160;
  const std::size_t stride = 2 * std::size_t(w);
  // The first frame as it ends up, and two of its inked rows far apart.
  std::vector<std::uint8_t> final;
  {
    watchedMemory done(stride * h);
    fbDisplay d(done);
    ui::App app(&d, {}, "", model::defaultState(), draw::Context(w, h));
    app.Show();
    final = done.mem;
  }
  const auto inked = [&](int y) {
    for (std::size_t i = 0; i < stride; ++i)
      if (final[stride * std::size_t(y) + i] != 0xFF) return true;
    return false;
  };
  int top = 0, bottom = h - 1;
  while (top < h && !inked(top)) ++top;
  while (bottom > top && !inked(bottom)) --bottom;
  ASSERT_LT(top + h / 2, bottom) << "the first frame has ink near its top and its bottom";

  watchedMemory mem(stride * h);
  fbDisplay d(mem);
  ui::App app(&d, {}, "", model::defaultState(), draw::Context(w, h));
  enum seen { white, whole, other };
  const auto look = [&](int y) {
    bool isWhite = true, isFinal = true;
    for (std::size_t i = 0; i < stride; ++i) {
      const std::uint8_t b = std::atomic_ref<std::uint8_t>(mem.mem[stride * std::size_t(y) + i])
                                 .load(std::memory_order_relaxed);
      isWhite = isWhite && b == 0xFF;
      isFinal = isFinal && b == final[stride * std::size_t(y) + i];
    }
    return isWhite ? white : isFinal ? whole : other;
  };
  std::atomic<bool> drawing{true};
  long looks = 0, torn = 0;
  std::thread server([&] {
    while (drawing.load()) {
      {
        std::lock_guard lock(mem.m);
        const seen t = look(top), b = look(bottom);
        ++looks;
        if (t != b || t == other) ++torn;
      }
      std::this_thread::yield();
    }
  });
  app.Show();
  drawing = false;
  server.join();
  EXPECT_GT(looks, 0);
  EXPECT_EQ(torn, 0) << "of " << looks << " looks at the memory while the first frame was drawn";
  EXPECT_TRUE(mem.mem == final);
}

INSTANTIATE_TEST_SUITE_P(Panels, PresentApp,
                         ::testing::Values(std::pair{1620, 2160}, std::pair{1404, 1872},
                                           std::pair{954, 1696}));

}  // namespace
}  // namespace vantrel::cmd
