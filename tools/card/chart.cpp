#include "tools/card/chart.h"

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "model/quantities.h"

namespace vantrel::tools {

namespace {

constexpr int coarse = 250;  // samples looking for the chart's end
constexpr int fine = 400;    // samples of the drawn curves

std::vector<solver::Point> solveOver(const model::State& s, double end, int n) {
  std::vector<double> ft;
  for (int i = 0; i <= n; i++) ft.push_back(s.distFt(end * i / n));
  return solver::Solve(s.shot(), ft);
}

}  // namespace

Chart chartFor(const model::State& s, double cardEnd) {
  Chart c{0, s.prof().Zero, -1, {}};
  // Out to the RANGE stepper's end (yd or m), unless the card goes farther.
  const double farthest = model::limits(&model::State::Range, s.Imperial).hi;
  const double span = std::max(farthest, cardEnd);
  std::vector<solver::Point> pts = solveOver(s, span, coarse);

  double lastReached = 0;
  double sonic = -1;  // first sampled range below Mach 1.0
  for (int i = 0; i <= coarse; i++) {
    if (!pts[i].OK) break;
    double r = span * i / coarse;
    lastReached = r;
    if (sonic < 0 && pts[i].Mach < 1.0) sonic = r;
  }
  double end = std::min(sonic < 0 ? farthest : sonic, farthest);
  end = std::max(end, std::min(cardEnd, lastReached));
  // A bullet slower than sound from the muzzle still gets its reach drawn.
  if (end <= 0) end = lastReached;
  if (end <= 0) {
    c.End = std::max(cardEnd, 100.0);
    return c;
  }
  c.End = end;

  const double len = s.Imperial ? 12 : 30.48;
  pts = solveOver(s, end, fine);
  for (int i = 0; i <= fine; i++) {
    const solver::Point& p = pts[i];
    if (!p.OK) break;
    double r = end * i / fine;
    if (c.Transonic < 0 && p.Mach < 1.2) {
      // Between samples the Mach number is taken as straight.
      const ChartSample* prev = c.Samples.empty() ? nullptr : &c.Samples.back();
      c.Transonic =
          prev && prev->Mach != p.Mach
              ? prev->Range + (r - prev->Range) * (prev->Mach - 1.2) / (prev->Mach - p.Mach)
              : r;
    }
    c.Samples.push_back({r, p.Y * len, p.Z * len, p.Mach});
  }
  return c;
}

Axis niceAxis(double lo, double hi, int most) {
  if (!(hi > lo)) hi = lo + 1;
  most = std::max(most, 1);
  double raw = (hi - lo) / most;
  double unit = std::pow(10, std::floor(std::log10(raw)));
  for (;;) {
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
      double step = m * unit;
      double a = std::floor(lo / step) * step;
      double b = std::ceil(hi / step) * step;
      if ((b - a) / step <= most + 1e-9) return {a == 0 ? 0 : a, b == 0 ? 0 : b, step};
    }
    unit *= 10;
  }
}

std::string tickLabel(double v, double step) {
  int decimals = 0;
  auto whole = [&](int d) {
    double k = step * std::pow(10, d);
    return std::fabs(k - std::round(k)) <= 1e-6 * k;
  };
  while (decimals < 6 && !whole(decimals)) decimals++;
  if (std::fabs(v) < step / 2) v = 0;  // no "-0" from adding up steps
  return base::strf("%.*f", decimals, v);
}

}  // namespace vantrel::tools
