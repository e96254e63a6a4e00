// The cost of the field inputs: a solve from the state with every one of them
// on (twist and bullet for the spin drift, powder temperature, station
// pressure, humidity) against the same state with them off. With them on the
// solution also works out the velocity at the powder's temperature, Sg, the
// moist air's density and a spin drift per row.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/state.h"

namespace vantrel::model {
namespace {

// The first-run state (.308 175 gr, 15 C at 100 m), with or without the
// field inputs. They are set so that the bullet flies about as it does
// without them (the powder measured at the day's 59 F, the station pressure
// near the altitude's, a little humidity): a slower bullet would take more
// integration steps to the same range, which is the flight's cost, not the
// inputs'.
State firstRun(bool field) {
  State s = defaultState();
  if (field) {
    Profile& p = s.prof();
    p.TwistIn = 10;
    p.BulletLenIn = 1.240;
    p.BulletDiaIn = 0.308;
    p.PowderSens = 1.2;
    p.PowderRefF = 59;
    s.Pressure = 29.5;
    s.Humidity = 60;
  }
  return s;
}

// The SHOT screen's solve: the shot record from the state, one range.
void BM_FieldShot(benchmark::State& st) {
  const State s = firstRun(st.range(0) != 0);
  const std::vector<double> ranges = {s.distFt(s.Range)};
  for (auto _ : st) benchmark::DoNotOptimize(solver::Solve(s.shot(), ranges));
}

// A RANGE CARD page: 21 ranges, 50 to 1050 m.
void BM_FieldCardPage(benchmark::State& st) {
  const State s = firstRun(st.range(0) != 0);
  std::vector<double> ranges;
  for (int i = 1; i <= 21; ++i) ranges.push_back(s.distFt(50.0 * i));
  for (auto _ : st) benchmark::DoNotOptimize(solver::Solve(s.shot(), ranges));
}

BENCHMARK(BM_FieldShot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FieldCardPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::model
