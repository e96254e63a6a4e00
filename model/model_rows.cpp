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
  // Within the range the quantities table gives the member while it is on.
  double in(Member m) {
    const Limits l = limits(m);
    return (*this)(l.lo, l.hi);
  }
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
  s.Pressure = u.in(&State::Pressure);
  s.Humidity = u.in(&State::Humidity);
  Profile& p = s.prof();
  p.BC = u.in(&Profile::BC);
  p.G7 = u.coin();
  p.WeightGr = u(40, 300);
  p.VelSrc = VelSource::chronograph;
  p.ChronoMV = u(1500, limits(&Profile::ChronoMV).hi);
  p.Zero = u(50, 500);
  p.SightH = u(1, 6);
  p.TwistIn = u.in(&Profile::TwistIn) * (u.coin() ? 1 : -1);
  p.BulletLenIn = u.in(&Profile::BulletLenIn);
  p.BulletDiaIn = u.in(&Profile::BulletDiaIn);
  p.PowderSens = u.in(&Profile::PowderSens);
  p.PowderRefF = u.in(&Profile::PowderRefF);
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
