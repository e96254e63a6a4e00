// What one tap costs, counted rather than timed: the application over the
// real frame presentation into a memory sink that stands in for the server's
// shared memory. Four taps are measured (SHOT RANGE +5, a tab change, RANGE
// CARD FARTHER onto a far page at 100 m steps, RIFLE NEXT), each after a
// warm-up that built its glyphs. Under callgrind every measured tap is one
// dump of its own:
//
//   valgrind --tool=callgrind --cache-sim=yes --I1=32768,2,64 \
//     --D1=32768,4,64 --LL=524288,16,64 --dump-instr=no \
//     build/release/bench/tap_cost
//   callgrind_annotate callgrind.out.<pid>.<n>   (one file per tap)
//
// Outside valgrind it prints the peak resident set size.
#include <sys/resource.h>
#include <valgrind/callgrind.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cmd/vantrel/fb_display.h"
#include "draw/draw.h"
#include "model/state.h"
#include "ui/app.h"

namespace {

using namespace vantrel;

constexpr int W = 1620, H = 2160;

// The server's shared memory, white as the server makes it.
struct memorySink final : cmd::FrameSink {
  std::vector<std::uint8_t> mem = std::vector<std::uint8_t>(2 * std::size_t(W) * H, 0xff);
  long updates = 0;
  std::span<std::uint8_t> shm() override { return mem; }
  void fullUpdate() override { ++updates; }
  void partialUpdate(int, int, int, int) override { ++updates; }
  void fullRefresh() override {}
};

void tap(ui::App& app, std::string_view name) {
  for (const draw::hit& h : app.regions()) {
    if (h.name == name) {
      app.Touch((h.x0 + h.x1) / 2, (h.y0 + h.y1) / 2);
      return;
    }
  }
  std::fprintf(stderr, "tap_cost: no region %.*s\n", int(name.size()), name.data());
  std::exit(1);
}

// One measured tap: its counts alone go into a dump named after it.
void measured(ui::App& app, std::string_view name, const char* label) {
  CALLGRIND_ZERO_STATS;
  tap(app, name);
  CALLGRIND_DUMP_STATS_AT(label);
}

}  // namespace

int main() {
  memorySink sink;
  cmd::fbDisplay display(sink);
  // No state file: the first-run state, and no save to measure.
  ui::App app(&display, {}, "", model::defaultState(), draw::Context(W, H));
  app.Show();

  // SHOT RANGE +5, after one to build its glyphs.
  tap(app, "SHOT:RANGE:+5");
  measured(app, "SHOT:RANGE:+5", "shot-range-plus-5");

  // A tab change, SHOT to RANGE CARD, after a round trip.
  tap(app, "TAB:RANGE-CARD");
  tap(app, "TAB:SHOT");
  measured(app, "TAB:RANGE-CARD", "tab-shot-to-card");

  // FARTHER onto the far page at 100 m steps (4300 to 6300 m, where the
  // flight's time limit ends it), after the pages before it were shown.
  tap(app, "CARD:STEP:100");
  tap(app, "CARD:FARTHER");
  tap(app, "CARD:FARTHER");
  tap(app, "CARD:CLOSER");
  measured(app, "CARD:FARTHER", "card-farther-far-page");

  // RIFLE NEXT, after one to build its glyphs.
  tap(app, "TAB:RIFLE");
  tap(app, "RIFLE:NEXT");
  measured(app, "RIFLE:NEXT", "rifle-next");

  if (!RUNNING_ON_VALGRIND) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak RSS %ld KiB, %ld updates sent\n", ru.ru_maxrss, sink.updates);
  }
  return 0;
}
