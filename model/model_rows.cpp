// model_rows [COUNT [SEED]]: the model's results for seeded random states with
// every field input on, as hex floats and the card's texts, one block a
// state. Built for the desktop and the tablet, so that a test can hold the
// two builds' outputs against each other, to the bit.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "model/card.h"
#include "model/quantities.h"
#include "model/state.h"

namespace vantrel::model {
namespace {

// Uniform in [lo, hi) from the generator's bits alone (the standard
// distributions may differ between libraries).
struct Draw {
  std::mt19937_64 g;
  double operator()(double lo, double hi) { return lo + (hi - lo) * double(g() >> 11) * 0x1p-53; }
  bool coin() { return (g() >> 63) != 0; }
};

State randomState(Draw& u) {
  State s = defaultState();
  s.setImperial(u.coin());
  s.Range = u(10, 2500);
  s.WindSpeed = u(0, 100);
  s.WindClock = 1 + std::int64_t(u(0, 12));
  s.Angle = u(-60, 60);
  s.Temp = u(-40, 50);
  s.Alt = u(0, 4500);
  s.Pressure = u(limits(&State::Pressure).lo, limits(&State::Pressure).hi);
  s.Humidity = u(limits(&State::Humidity).lo, limits(&State::Humidity).hi);
  Profile& p = s.prof();
  p.BC = u(limits(&Profile::BC).lo, limits(&Profile::BC).hi);
  p.G7 = u.coin();
  p.WeightGr = u(40, 300);
  p.VelSrc = VelSource::chronograph;
  p.ChronoMV = u(1500, limits(&Profile::ChronoMV).hi);
  p.Zero = u(50, 500);
  p.SightH = u(1, 6);
  p.TwistIn = u(limits(&Profile::TwistIn).lo, limits(&Profile::TwistIn).hi) * (u.coin() ? 1 : -1);
  p.BulletLenIn = u(limits(&Profile::BulletLenIn).lo, limits(&Profile::BulletLenIn).hi);
  p.BulletDiaIn = u(limits(&Profile::BulletDiaIn).lo, limits(&Profile::BulletDiaIn).hi);
  p.PowderSens = u(limits(&Profile::PowderSens).lo, limits(&Profile::PowderSens).hi);
  p.PowderRefF = u(limits(&Profile::PowderRefF).lo, limits(&Profile::PowderRefF).hi);
  bringIntoRange(s);
  return s;
}

void print(const State& s) {
  std::printf("sg %a mv %a\n", s.sg(), s.muzzle().FPS);
  const std::vector<double> ranges = cardRanges(s, 21);
  std::vector<double> ft;
  for (double r : ranges) ft.push_back(s.distFt(r));
  const std::vector<solver::Point> rows = solver::Solve(s.shot(), ft);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const solver::Point& p = rows[i];
    std::printf("%a %d %a %a %a %a %a %a %a %a %a |", p.RangeFt, p.OK, p.Y, p.Z, p.Vel, p.TOF,
                p.Mach, p.Spin, p.ElevMil(), p.WindMil(), p.SpinMil());
    for (const std::string& cell : cardCells(s, ranges[i], p)) std::printf(" %s", cell.c_str());
    std::printf("\n");
  }
  std::printf("%s\n%s\n", summaryLine(s).c_str(), fieldLine(s).c_str());
}

}  // namespace
}  // namespace vantrel::model

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 50;
  vantrel::model::Draw u{std::mt19937_64(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1)};
  for (long i = 0; i < count; ++i) vantrel::model::print(vantrel::model::randomState(u));
}
