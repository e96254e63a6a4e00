// The cost of the bullet's own drag and of velocity bands of the BC, as the
// screens pay it: the shot record built from the state (which copies the
// profile's table and bands into it) and the solve, against the same state
// flying G7. The own table is the G7 table's 84 rows, so the flight is the
// same one step for step; the five bands all hold the BC, so that the bullet
// flies as far in the same number of steps and only the bands' cost shows.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/state.h"

namespace vantrel::model {
namespace {

// 0: G7 as today; 1: the G7 table as the profile's own; 2: five bands.
State firstRun(std::int64_t drag) {
  State s = defaultState();
  Profile& p = s.prof();
  if (drag == 1) p.DragTable.assign(solver::g7Table.begin(), solver::g7Table.end());
  if (drag == 2) {
    const double bc = p.BC;
    p.BCBands = {{0, bc}, {1400, bc}, {1800, bc}, {2200, bc}, {2600, bc}};
  }
  return s;
}

// The SHOT screen's solve: one range, 300 m.
void BM_DragShot(benchmark::State& st) {
  const State s = firstRun(st.range(0));
  const std::vector<double> ranges = {s.distFt(s.Range)};
  for (auto _ : st) benchmark::DoNotOptimize(solver::Solve(s.shot(), ranges));
}

// A RANGE CARD page out where the bullet goes transonic: 21 ranges, 100 to
// 2100 m.
void BM_DragCardPage(benchmark::State& st) {
  const State s = firstRun(st.range(0));
  std::vector<double> ranges;
  for (int i = 1; i <= 21; ++i) ranges.push_back(s.distFt(100.0 * i));
  for (auto _ : st) benchmark::DoNotOptimize(solver::Solve(s.shot(), ranges));
}

BENCHMARK(BM_DragShot)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragCardPage)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::model
