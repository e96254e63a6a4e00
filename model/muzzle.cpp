#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "model/quantities.h"
#include "model/state.h"

namespace vantrel::model {

Muzzle Profile::muzzle() const {
  std::string warning;
  if (VelSrc == VelSource::chronograph) {
    if (!trued()) return {ChronoMV, "chronograph", ""};
    return {ChronoMV, TruedAt.empty() ? "trued" : "trued " + TruedAt, ""};
  }
  if (VelSrc == VelSource::loadTable) {
    LoadVelocity lv = loadVelocity();
    if (lv.OK) return {lv.FPS, base::strf("load %.1f gr", Charge), ""};
    warning = "Load table needs 2 or more points - using the barrel estimate";
  }
  // The stored figures stay as they are; the warning names the two the user
  // is most likely to have set too far.
  if (warning.empty() && barrelRaised())
    warning =
        base::strf("Barrel estimate below %.0f fps - check FPS PER INCH and BARREL", minBarrelFps);
  return {barrelVelocity(), base::strf("%.1f in barrel", Barrel), warning};
}

namespace {

double barrelEstimate(const Profile& p) { return p.RefMV + (p.Barrel - p.RefBarrel) * p.FpsPerIn; }

}  // namespace

// A short barrel with a large FPS PER INCH would otherwise give a velocity
// of nothing, or below nothing, and no solution at all.
double Profile::barrelVelocity() const {
  const double v = barrelEstimate(*this);
  return barrelRaised() ? minBarrelFps : v;
}

bool Profile::barrelRaised() const { return !(barrelEstimate(*this) >= minBarrelFps); }

// No extrapolation: outside the measured span the nearer end's velocity holds.
LoadVelocity Profile::loadVelocity() const {
  if (Points.size() < 2) return {false, 0};
  double c = std::max(Points.front().Charge, std::min(Points.back().Charge, Charge));
  for (size_t i = 1; i < Points.size(); i++) {
    const LoadPoint& a = Points[i - 1];
    const LoadPoint& b = Points[i];
    if (b.Charge >= c) {
      // Equal or unordered charges (a table not made by addPoint) have no
      // slope between them: the point at or above the charge holds.
      if (!(b.Charge > a.Charge)) return {true, b.FPS};
      const double v = a.FPS + (b.FPS - a.FPS) * (c - a.Charge) / (b.Charge - a.Charge);
      if (std::isfinite(v)) return {true, v};
      // Charges so large that the product overflows: the fraction of the way
      // first, which lies in [0, 1], and lerp keeps the result between the two.
      return {true, std::lerp(a.FPS, b.FPS, (c - a.Charge) / (b.Charge - a.Charge))};
    }
  }
  return {true, Points.back().FPS};
}

void Profile::addPoint() {
  double charge = round(NewCharge, 0.1);
  PointsSet = true;
  // A charge already in the table is measured again: its velocity is
  // replaced in place, even when the table is full.
  for (LoadPoint& p : Points) {
    if (std::fabs(p.Charge - charge) < 0.05) {
      p.Charge = charge;
      p.FPS = NewFPS;
      return;
    }
  }
  if (Points.size() >= 7) return;
  Points.push_back({charge, NewFPS});
  std::stable_sort(Points.begin(), Points.end(),
                   [](const LoadPoint& a, const LoadPoint& b) { return a.Charge < b.Charge; });
  clampCharge();
}

void Profile::tidyPoints() {
  std::vector<LoadPoint> kept;
  const Limits fps = limits(&Profile::NewFPS);
  for (const LoadPoint& p : Points) {
    if (!(std::isfinite(p.Charge) && p.Charge > 0 && std::isfinite(p.FPS) && p.FPS > 0)) continue;
    // A velocity the LOAD screen could not have entered is brought to the
    // nearer of its limits, as its stepper would.
    const LoadPoint q{p.Charge, std::clamp(p.FPS, fps.lo, fps.hi)};
    // A later measurement of the same charge replaces every earlier one it is
    // close to, so no two kept charges end up within 0.05 grain.
    const auto close = [&](const LoadPoint& k) { return std::fabs(k.Charge - q.Charge) < 0.05; };
    const bool replaces = std::ranges::any_of(kept, close);
    if (!replaces && kept.size() >= 7) continue;
    std::erase_if(kept, close);
    kept.push_back(q);
  }
  std::ranges::stable_sort(kept, {}, &LoadPoint::Charge);
  Points = std::move(kept);
  clampCharge();
}

void Profile::clampCharge() {
  if (Points.empty()) return;
  Charge = std::max(Points.front().Charge, std::min(Points.back().Charge, Charge));
}

}  // namespace vantrel::model
