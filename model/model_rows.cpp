// model_rows [COUNT [SEED]]: the model's results for seeded random states with
// every field input on (powder, air, spin, wind zones, the bracket, a moving
// target, the Earth's rotation, the bullet's own drag, BC bands, m/s winds
// and turret travel, each on or off at random), as hex floats and the card's
// texts, one block a state. Built for the desktop and the tablet, so that a test can hold the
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
#include "solver/tables.h"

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
  if (u.coin()) p.TurretTravel = u.in(&Profile::TurretTravel);
  p.Turret = std::int64_t(u(0, double(turrets.size())));
  if (u.coin()) {
    // The G7 table's drag scaled, or a made-up table rising in Mach.
    if (u.coin()) {
      const double k = u(0.8, 1.2);
      for (const solver::DragRow& r : solver::g7Table) p.DragTable.push_back({r.Mach, r.Cd * k});
    } else {
      double mach = 0;
      for (int i = 0, n = 2 + int(u(0, 40)); i < n; ++i) {
        p.DragTable.push_back({mach, u(0.1, 0.8)});
        mach += u(0.02, 0.5);
      }
    }
    p.DragOff = u(0, 1) < 0.2;
  }
  if (u.coin()) {
    p.setBandCount(2 + std::size_t(u(0, solver::maxBCBands - 1)));
    for (solver::BCBand& b : p.BCBands) b.BC = u.in(&Profile::BC);
  }
  for (std::size_t i = 0, n = std::size_t(u(0, maxZones + 1)); i < n; ++i) {
    const double from = (s.Zones.empty() ? 0 : s.Zones.back().FromFt) + u(minZoneGapFt, 3000);
    if (from > maxZoneFt) break;
    s.Zones.push_back({from, u(0, 100), 1 + std::int64_t(u(0, 12))});
  }
  if (u.coin()) s.WindSpreadMph = u(0, 20);
  if (u.coin()) {
    s.TargetMph = u(0, 60);
    s.TargetClock = 1 + std::int64_t(u(0, 12));
  }
  if (u.coin()) {
    s.Coriolis = true;
    s.LatitudeDeg = u(-90, 90);
    s.AzimuthDeg = u(0, 359);
  }
  s.WindMps = u.coin();
  s.tidyZones();
  p.tidyDragTable();
  p.tidyBands();
  bringIntoRange(s);
  return s;
}

void print(const State& s) {
  std::printf("sg %a mv %a\n", s.sg(), s.muzzle().FPS);
  for (const CardLine& l : cardPage(s, 21)) {
    const solver::Point& p = l.Pt;
    std::printf("%a %d %a %a %a %a %a %a %a %a %a %a %a %a |", p.RangeFt, p.OK, p.Y, p.Z, p.Vel,
                p.TOF, p.Mach, p.Spin, p.ElevMil(), p.WindMil(), p.SpinMil(), l.LeadMil,
                l.WindLowMil, l.WindHighMil);
    for (const std::string& cell : l.Cells) std::printf(" %s", cell.c_str());
    for (const std::string& cell : l.Extra) std::printf(" %s", cell.c_str());
    std::printf("\n");
  }
  std::printf("%s\n%s\n%s\n%s\n%s\n", summaryLine(s).c_str(), conditionsLine(s).c_str(),
              windLine(s).c_str(), dragLine(s).c_str(), fieldLine(s).c_str());
}

}  // namespace
}  // namespace vantrel::model

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 50;
  vantrel::model::Draw u{std::mt19937_64(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1)};
  for (long i = 0; i < count; ++i) vantrel::model::print(vantrel::model::randomState(u));
}
