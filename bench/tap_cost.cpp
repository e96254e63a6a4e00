// What one tap costs on the tablet, counted rather than timed: the
// application over the real frame presentation into a memory sink that stands
// in for the server's shared memory, on the 1620x2160 panel from the first-run
// state without a state file. Each row of the table below starts a fresh
// application, makes the taps that lead up to the measured one (which also
// build its glyphs), each followed by the flights flown ahead (FlyAhead) as
// the program does, and counts the measured tap alone (or, in the rows that
// say so, the flying ahead after it); the first rows are the
// start-up, from the program's start to its first frame, and the glyphs of the
// other screens built after it (Prepare), as the program does.
//
// On the tablet's own instructions: bench/tap_cost.sh runs the aarch64 build
// of this program under qemu with bench/tap_count_plugin.c, which counts the
// instructions between the marks below and runs every access through an
// A53-like cache model; this program then prints the table. On the desktop
// under callgrind every measured tap is one dump of its own:
//
//   valgrind --tool=callgrind --cache-sim=yes --I1=32768,2,64 --D1=32768,4,64
//     --LL=524288,16,64 --dump-instr=no build/release/bench/tap_cost
//
// Outside both it prints the peak resident set size.
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_ZERO_STATS
#define CALLGRIND_DUMP_STATS_AT(label) (void)(label)
#define RUNNING_ON_VALGRIND 0
#endif

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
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

// One measured tap: the taps that lead up to it, then the tap counted.
struct tapRow {
  const char* label;
  std::vector<const char*> before;
  const char* tap;
  // Counts the flights flown ahead after the tap (FlyAhead) instead of the tap.
  bool ahead = false;
};

// Taps that set a state up, back on SHOT's first page: three wind zones
// (from 100, 200 and 300 m) alone, or with a spread of 1 km/h (the bracket's
// two extra solves), a target moving at 5 km/h (the lead) and Coriolis on.
const std::vector<const char*> threeZones = {"SHOT:WIND", "SHOT:ZONE-1:ADD", "SHOT:ZONE-2:ADD",
                                             "SHOT:ZONE-3:ADD", "SHOT:BACK"};
const std::vector<const char*> allWindSet = {"SHOT:WIND",
                                             "SHOT:ZONE-1:ADD",
                                             "SHOT:ZONE-2:ADD",
                                             "SHOT:ZONE-3:ADD",
                                             "SHOT:WIND-SPREAD:+1",
                                             "SHOT:TARGET-AND-CORIOLIS",
                                             "SHOT:TARGET-SPEED:+5",
                                             "SHOT:CORIOLIS:ON",
                                             "SHOT:BACK"};

// The set-up taps, then the row's own.
std::vector<const char*> from(const std::vector<const char*>& setUp,
                              std::initializer_list<const char*> more) {
  std::vector<const char*> all = setUp;
  all.insert(all.end(), more);
  return all;
}

// clang-format off
const tapRow taps[] = {
    {"SHOT RANGE +5", {"SHOT:RANGE:+5"}, "SHOT:RANGE:+5"},
    {"tab change SHOT to RANGE CARD, warm", {"TAB:RANGE-CARD", "TAB:SHOT"}, "TAB:RANGE-CARD"},
    {"tab change RANGE CARD to RIFLE, warm", {"TAB:RIFLE", "TAB:RANGE-CARD"}, "TAB:RIFLE"},
    {"tab change RIFLE to LOAD, warm", {"TAB:LOAD", "TAB:RIFLE"}, "TAB:LOAD"},
    {"tab change LOAD to SHOT, warm", {"TAB:LOAD"}, "TAB:SHOT"},
    {"tab change SHOT to RANGE CARD, first visit", {}, "TAB:RANGE-CARD"},
    {"tab change SHOT to RIFLE, first visit", {}, "TAB:RIFLE"},
    {"tab change SHOT to LOAD, first visit", {}, "TAB:LOAD"},
    {"RANGE CARD FARTHER, a page shown before (100 m steps)",
     {"TAB:RANGE-CARD", "CARD:STEP:100", "CARD:FARTHER", "CARD:CLOSER"}, "CARD:FARTHER"},
    {"RANGE CARD FARTHER, a new page (100 m steps)",
     {"TAB:RANGE-CARD", "CARD:STEP:100"}, "CARD:FARTHER"},
    {"RANGE CARD FARTHER at the last page (100 m steps)",
     {"TAB:RANGE-CARD", "CARD:STEP:100", "CARD:FARTHER"}, "CARD:FARTHER"},
    {"RIFLE NEXT", {"TAB:RIFLE", "RIFLE:NEXT"}, "RIFLE:NEXT"},
    {"RIFLE MORE", {"TAB:RIFLE", "RIFLE:MORE", "RIFLE:BACK"}, "RIFLE:MORE"},
    {"SHOT air page", {"SHOT:AIR", "SHOT:BACK"}, "SHOT:AIR"},
    {"UNDO of RIFLE RESET",
     {"TAB:RIFLE", "RIFLE:CHRONOGRAPH:+5", "RIFLE:RESET", "RIFLE:UNDO", "RIFLE:RESET"},
     "RIFLE:UNDO"},
    {"RIFLE rename keyboard opening", {"TAB:RIFLE"}, "RIFLE:RENAME"},
    {"RIFLE rename keyboard, a key (A)", {"TAB:RIFLE", "RIFLE:RENAME"}, "RIFLE:KEY:A"},
    {"REFRESH in the header (SHOT)", {}, "REFRESH"},
    {"SHOT wind page, first opening", {}, "SHOT:WIND"},
    {"SHOT wind page, adding the third zone",
     {"SHOT:WIND", "SHOT:ZONE-1:ADD", "SHOT:ZONE-2:ADD"}, "SHOT:ZONE-3:ADD"},
    {"SHOT target and Coriolis page, first opening", {"SHOT:WIND"}, "SHOT:TARGET-AND-CORIOLIS"},
    {"SHOT CORIOLIS ON", {"SHOT:WIND", "SHOT:TARGET-AND-CORIOLIS"}, "SHOT:CORIOLIS:ON"},
    {"RIFLE bands page, first opening", {"TAB:RIFLE", "RIFLE:MORE"}, "RIFLE:BANDS"},
    {"RIFLE bands: 3", {"TAB:RIFLE", "RIFLE:MORE", "RIFLE:BANDS"}, "RIFLE:BANDS:3"},
    {"SHOT RANGE +5, three zones", from(threeZones, {"SHOT:RANGE:+5"}), "SHOT:RANGE:+5"},
    {"SHOT RANGE +5, three zones, spread, target, Coriolis",
     from(allWindSet, {"SHOT:RANGE:+5"}), "SHOT:RANGE:+5"},
    {"RANGE CARD FARTHER, a new page (100 m steps), all of those set",
     from(allWindSet, {"TAB:RANGE-CARD", "CARD:STEP:100"}), "CARD:FARTHER"},
    {"tab change SHOT to RANGE CARD, warm, all of those set",
     from(allWindSet, {"TAB:RANGE-CARD", "TAB:SHOT"}), "TAB:RANGE-CARD"},
    {"tab change SHOT to RANGE CARD, warm, after WIND SPEED +1",
     {"TAB:RANGE-CARD", "TAB:SHOT", "SHOT:WIND-SPEED:+1"}, "TAB:RANGE-CARD"},
    {"tab change SHOT to RANGE CARD, warm, all of those set, after WIND SPEED +1",
     from(allWindSet, {"TAB:RANGE-CARD", "TAB:SHOT", "SHOT:WIND-SPEED:+1"}), "TAB:RANGE-CARD"},
    {"RANGE CARD FARTHER, a page shown before (100 m steps), all of those set",
     from(allWindSet, {"TAB:RANGE-CARD", "CARD:STEP:100", "CARD:FARTHER", "CARD:CLOSER"}),
     "CARD:FARTHER"},
    {"after the frame of CARD STEP 100 m, all of those set: the next page flown ahead (FlyAhead)",
     from(allWindSet, {"TAB:RANGE-CARD"}), "CARD:STEP:100", true},
    {"after SHOT WIND SPEED +1's frame, all of those set: the card's page flown ahead (FlyAhead)",
     from(allWindSet, {"TAB:RANGE-CARD", "TAB:SHOT"}), "SHOT:WIND-SPEED:+1", true},
};
// clang-format on

// The server's shared memory, white as the server makes it.
struct memorySink final : cmd::FrameSink {
  std::vector<std::uint8_t> mem = std::vector<std::uint8_t>(2 * std::size_t(W) * H, 0xff);
  long updates = 0;
  std::span<std::uint8_t> shm() override { return mem; }
  void fullUpdate() override { ++updates; }
  void partialUpdate(int, int, int, int) override { ++updates; }
  void fullRefresh() override {}
};

// The application, its display and its memory, as the program has them.
struct program {
  memorySink sink;
  cmd::fbDisplay display{sink};
  // No state file: the first-run state, and no save to measure.
  ui::App app{&display, {}, "", model::defaultState(), draw::Context(W, H)};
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

// The marks the counting plugin acts on: a getpid call with a tag, which the
// kernel answers as any getpid.
void mark(long what) { (void)::syscall(SYS_getpid, 0x74617063L, what); }
void startCount() {
  mark(1);
  CALLGRIND_ZERO_STATS;
}
void stopCount(const char* label) {
  CALLGRIND_DUMP_STATS_AT(label);
  mark(2);
}

// The lines the plugin appended, in the order of the marks.
std::vector<std::pair<double, double>> readCounts(const char* path) {
  std::vector<std::pair<double, double>> out;
  std::FILE* f = std::fopen(path, "r");
  if (!f) return out;
  unsigned long long insns = 0, bytes = 0;
  while (std::fscanf(f, "%llu %llu", &insns, &bytes) == 2) out.emplace_back(insns, bytes);
  std::fclose(f);
  return out;
}

}  // namespace

// tap_cost [--counts FILE]: FILE is the plugin's out= file, read at the end.
int main(int argc, char** argv) {
  const char* counts = nullptr;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--counts") == 0) counts = argv[i + 1];

  std::vector<std::string> labels;
  {
    // From the program's start: the first frame.
    auto first = std::make_unique<program>();
    first->app.Show();
    stopCount("start-up");
    labels.emplace_back("start-up: exec to the first frame");
    startCount();
    first->app.Prepare();
    stopCount("prepare");
    labels.emplace_back("after the first frame: the other screens' glyphs (Prepare)");
  }
  for (const tapRow& row : taps) {
    auto p = std::make_unique<program>();
    p->app.Show();
    // As the program does after its first frame and after each tap.
    p->app.Prepare();
    p->app.FlyAhead();
    for (const char* t : row.before) {
      tap(p->app, t);
      p->app.FlyAhead();
    }
    if (row.ahead) tap(p->app, row.tap);
    startCount();
    if (row.ahead)
      p->app.FlyAhead();
    else
      tap(p->app, row.tap);
    stopCount(row.label);
    labels.emplace_back(row.label);
  }

  if (counts) {
    const std::vector<std::pair<double, double>> got = readCounts(counts);
    if (got.size() != labels.size()) {
      std::fprintf(stderr, "tap_cost: %zu counts in %s for %zu marks\n", got.size(), counts,
                   labels.size());
      return 1;
    }
    std::printf("| Tap | Instructions | Bytes from memory | Estimate |\n|---|---|---|---|\n");
    for (std::size_t i = 0; i < labels.size(); ++i) {
      const auto [insns, bytes] = got[i];
      // The tablet's in-order core: 1.5 GHz at 0.7 instructions a cycle,
      // and memory at 2.5 GB/s.
      const double ms = (insns / (1.5e9 * 0.7) + bytes / 2.5e9) * 1e3;
      std::printf("| %s | %.2f M | %.2f MB | %.1f ms |\n", labels[i].c_str(), insns / 1e6,
                  bytes / 1e6, ms);
    }
  }
  if (!RUNNING_ON_VALGRIND) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak RSS %ld KiB\n", ru.ru_maxrss);
  }
  return 0;
}
