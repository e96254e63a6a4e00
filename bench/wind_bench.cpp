// The cost of the wind zones and the Earth's rotation: a solve with three
// zones and Coriolis on against the same shot without them. The zones blow
// as the main wind does, so that the flight takes the same steps: what is
// measured is the zone lookup in each step and the rotation in each stage.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/state.h"

namespace vantrel::model {
namespace {

// The first-run state (.308 175 gr, 10 km/h from 3 o'clock at 300 m).
State firstRun(bool on) {
  State s = defaultState();
  if (on) {
    const double mph = 10 / 1.609344;
    s.Zones = {{300, mph, 3}, {1200, mph, 3}, {2400, mph, 3}};
    s.Coriolis = true;
    s.LatitudeDeg = 45;
    s.AzimuthDeg = 90;
  }
  return s;
}

void BM_WindShot(benchmark::State& st) {
  const State s = firstRun(st.range(0) != 0);
  const std::vector<double> ranges = {s.distFt(s.Range)};
  for (auto _ : st) benchmark::DoNotOptimize(solver::Solve(s.shot(), ranges));
}

// A RANGE CARD page: 21 ranges, 50 to 1050 m.
void BM_WindCardPage(benchmark::State& st) {
  const State s = firstRun(st.range(0) != 0);
  std::vector<double> ranges;
  for (int i = 1; i <= 21; ++i) ranges.push_back(s.distFt(50.0 * i));
  for (auto _ : st) benchmark::DoNotOptimize(solver::Solve(s.shot(), ranges));
}

BENCHMARK(BM_WindShot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WindCardPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::model
