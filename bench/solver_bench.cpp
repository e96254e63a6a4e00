#include <benchmark/benchmark.h>

#include <vector>

#include "solver/solver.h"

namespace vantrel::solver {
namespace {

constexpr double ftPerM = 1 / 0.3048;

// The first-run SHOT screen: a .308 boat tail zeroed at 100 m, 10 km/h from
// 3 o'clock, 15 degrees C at 100 m.
Shot firstRun() {
  return Shot{.BC = 0.243,
              .G7 = true,
              .MV = 2600,
              .SightIn = 5 / 2.54,
              .ZeroFt = 100 / 0.3048,
              .WindFps = 10 / 3.6 / 0.3048,
              .Clock = 3,
              .AngleDeg = 0,
              .TempF = 9.0 * 15 / 5 + 32,
              .AltFt = 100 / 0.3048};
}

// Zeroed at 300 ft, 10 mph from 3 o'clock, standard sea-level air.
Shot worked() {
  return Shot{.BC = 0.243,
              .G7 = true,
              .MV = 2600,
              .SightIn = 1.5,
              .ZeroFt = 300,
              .WindFps = 10 * 5280.0 / 3600,
              .Clock = 3,
              .AngleDeg = 0,
              .TempF = 59,
              .AltFt = 0};
}

// One range-card page: 21 ranges from first, step apart, in metres.
std::vector<double> page(double firstM, double stepM) {
  std::vector<double> r;
  for (int i = 0; i < 21; ++i) r.push_back((firstM + i * stepM) * ftPerM);
  return r;
}

void run(benchmark::State& st, const Shot& s, const std::vector<double>& ranges) {
  for (auto _ : st) benchmark::DoNotOptimize(Solve(s, ranges));
}

void BM_SolveFirstRunShot(benchmark::State& st) { run(st, firstRun(), {300 * ftPerM}); }
void BM_SolveWorked3000ft(benchmark::State& st) { run(st, worked(), {3000}); }
void BM_SolveCardPage0Step50m(benchmark::State& st) { run(st, firstRun(), page(50, 50)); }
// 4300 to 6300 m: the bullet is still flying when the 12 s limit ends it.
void BM_SolveCardFarPage(benchmark::State& st) { run(st, firstRun(), page(4300, 100)); }

// The next inputs on, each against the plain far page: two wind zones and
// the Earth's rotation; the G7 table's 84 rows as the bullet's own table;
// five velocity bands.
Shot zonesAndCoriolis() {
  Shot s = firstRun();
  s.Zones = {{400 * ftPerM, 15, 2}, {900 * ftPerM, 8, 4}};
  s.Coriolis = true;
  s.LatitudeDeg = 48;
  s.AzimuthDeg = 75;
  return s;
}
Shot ownDrag() {
  Shot s = firstRun();
  s.Drag.assign(g7Table.begin(), g7Table.end());
  s.G7 = false;
  return s;
}
Shot fiveBands() {
  Shot s = firstRun();
  s.Bands = {{2600, 0.245}, {2200, 0.243}, {1800, 0.240}, {1400, 0.236}, {0, 0.230}};
  return s;
}
void BM_SolveCardFarPageZonesCoriolis(benchmark::State& st) {
  run(st, zonesAndCoriolis(), page(4300, 100));
}
void BM_SolveCardFarPageOwnDrag(benchmark::State& st) { run(st, ownDrag(), page(4300, 100)); }
void BM_SolveCardFarPageFiveBands(benchmark::State& st) { run(st, fiveBands(), page(4300, 100)); }

BENCHMARK(BM_SolveFirstRunShot)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveWorked3000ft)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveCardPage0Step50m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveCardFarPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveCardFarPageZonesCoriolis)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveCardFarPageOwnDrag)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SolveCardFarPageFiveBands)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::solver
