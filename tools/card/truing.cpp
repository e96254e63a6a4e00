#include "tools/card/truing.h"

#include <vector>

namespace vantrel::tools {

namespace {

constexpr double within = 0.25;  // ft/s

std::optional<double> elevAt(solver::Shot& shot, double rangeFt, double fps) {
  shot.MV = fps;
  std::vector<double> r = {rangeFt};
  solver::Point p = solver::Solve(shot, r)[0];
  if (!p.OK) return std::nullopt;
  return p.ElevMil();
}

// +1 when the velocity asks for more elevation than observed, -1 for less.
int side(const std::optional<double>& elev, double want) {
  if (!elev || *elev > want) return 1;
  return *elev < want ? -1 : 0;
}

}  // namespace

// Bisection needs no slope and no monotony beyond the two ends disagreeing;
// it narrows to the velocity at which the observed elevation is crossed. A
// crossing where the bullet stops reaching the range is no answer: there the
// elevation jumps rather than passing through the observed one.
std::expected<double, TrueSpan> trueVelocity(solver::Shot shot, double rangeFt, double elevMil) {
  double lo = slowestFps, hi = fastestFps;
  std::optional<double> eLo = elevAt(shot, rangeFt, lo);
  std::optional<double> eHi = elevAt(shot, rangeFt, hi);
  const TrueSpan span{eLo, eHi};
  int sLo = side(eLo, elevMil), sHi = side(eHi, elevMil);
  if (!eHi || (sLo == sHi && sLo != 0)) return std::unexpected(span);
  if (sLo == 0) return lo;
  if (sHi == 0) return hi;
  while (hi - lo > within) {
    double mid = (lo + hi) / 2;
    std::optional<double> e = elevAt(shot, rangeFt, mid);
    int s = side(e, elevMil);
    if (s == 0) return mid;
    if (s == sLo) {
      lo = mid;
      eLo = e;
    } else {
      hi = mid;
      eHi = e;
    }
  }
  if (!eLo || !eHi) return std::unexpected(span);
  return (lo + hi) / 2;
}

}  // namespace vantrel::tools
