// Presenting frames on the 1620x2160 panel into an in-memory sink: an
// ordinary touch (about 100 rows changed, one stepper's band), a frame that
// changed everywhere, and an unchanged frame (the row comparison alone).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "cmd/vantrel/fb_display.h"

namespace vantrel::cmd {
namespace {

constexpr int W = 1620, H = 2160;

struct memorySink final : FrameSink {
  std::vector<std::uint8_t> mem = std::vector<std::uint8_t>(2 * W * H);
  long full = 0, partial = 0;
  std::span<std::uint8_t> shm() override { return mem; }
  void fullUpdate() override { ++full; }
  void partialUpdate(int, int, int, int) override { ++partial; }
  void fullRefresh() override {}
};

std::vector<std::uint8_t> whiteFrame() { return std::vector<std::uint8_t>(4 * W * H, 255); }

// Blackens columns [x0, x1) of rows [y0, y1).
void paint(std::vector<std::uint8_t>& f, int x0, int x1, int y0, int y1, std::uint8_t v) {
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) f[4 * (static_cast<std::size_t>(y) * W + x) + c] = v;
}

// Presents a and b in turn, so every call sees the difference between them.
void alternate(benchmark::State& state, const std::vector<std::uint8_t>& a,
               const std::vector<std::uint8_t>& b) {
  memorySink sink;
  fbDisplay d(sink);
  d.Present(a, W, H);
  bool flip = false;
  for (auto _ : state) {
    d.Present(flip ? a : b, W, H);
    flip = !flip;
    benchmark::ClobberMemory();
  }
  state.counters["full"] =
      benchmark::Counter(static_cast<double>(sink.full - 1), benchmark::Counter::kAvgIterations);
  state.counters["partial"] =
      benchmark::Counter(static_cast<double>(sink.partial), benchmark::Counter::kAvgIterations);
}

void BM_PresentStepperRows(benchmark::State& state) {
  auto a = whiteFrame(), b = whiteFrame();
  paint(a, 700, 920, 1000, 1100, 0);  // the value of a stepper, before and after a tap
  paint(b, 690, 900, 1000, 1100, 0);
  alternate(state, a, b);
}
BENCHMARK(BM_PresentStepperRows)->Unit(benchmark::kMillisecond);

void BM_PresentFullFrame(benchmark::State& state) {
  auto a = whiteFrame(), b = whiteFrame();
  paint(b, 0, W, 0, H, 40);
  alternate(state, a, b);
}
BENCHMARK(BM_PresentFullFrame)->Unit(benchmark::kMillisecond);

void BM_PresentUnchanged(benchmark::State& state) {
  auto a = whiteFrame();
  paint(a, 100, 1500, 200, 1900, 0);
  alternate(state, a, a);
}
BENCHMARK(BM_PresentUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::cmd
