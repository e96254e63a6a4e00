/*
 * Turns the stored state into what the solver takes, and its results into leads, turret clicks and
 * words. Shots leave in feet, ft/s and degF, converted from metric where the state is not
 * Imperial. The profile's muzzle velocity, corrected for powder temperature, feeds both the
 * stability figure and the shot, so muzzle() must not call sg() or shot(). Results are worked out
 * afresh on each call, with nothing cached.
 */
#include <cmath>
#include <numbers>

#include "base/format.h"
#include "model/state.h"

namespace vantrel::model {

namespace {

constexpr double mphToFps = 5280.0 / 3600;

// Zone speeds are in mph in both unit systems, unlike the main wind, so no Imperial test is needed
// here.
std::vector<solver::WindZone> zonesOf(const std::vector<Zone>& zones) {
  std::vector<solver::WindZone> out;
  for (const Zone& z : zones)
    out.push_back({z.FromFt, z.SpeedMph * mphToFps, static_cast<double>(z.Clock)});
  return out;
}

}  // namespace

// Metric WindSpeed is km/h even with WindMps set: 16 km/h / 3.6 / 0.3048 is 14.6 ft/s. Pressure is
// inHg in both systems and goes in unconverted.
solver::Shot State::shot() const {
  const Profile& p = prof();
  return solver::Shot{
      .BC = p.BC,
      .G7 = p.G7,
      .MV = muzzle().FPS,
      .SightIn = Imperial ? p.SightH : p.SightH / 2.54,
      .ZeroFt = distFt(p.Zero),
      .WindFps = Imperial ? WindSpeed * 5280 / 3600 : WindSpeed / 3.6 / 0.3048,
      .Clock = static_cast<double>(WindClock),
      .AngleDeg = Angle,
      .TempF = tempF(),
      .AltFt = Imperial ? Alt : Alt / 0.3048,
      .PressureInHg = Pressure,
      .HumidityPct = Humidity,
      .SpinSg = sg(),
      .LeftTwist = p.TwistIn < 0,
      .Zones = zonesOf(Zones),
      .Coriolis = Coriolis,
      .LatitudeDeg = Coriolis ? LatitudeDeg : 0,
      .AzimuthDeg = Coriolis ? AzimuthDeg : 0,
      .Drag = p.ownDrag() ? p.DragTable : std::vector<solver::DragRow>{},
      .Bands = p.BCBands,
  };
}

// The shot of this state with its winds set so: the main wind in the user's
// unit, each zone's in mph.
solver::Shot State::bracketShot(int sign) const {
  State t = *this;
  const double d = sign * WindSpreadMph;
  // The spread is in mph, so it is scaled to km/h for a metric main wind. A wind of 3 less a
  // spread of 5 stops at 0, as a negative speed would blow from the opposite side.
  t.WindSpeed = std::max(0.0, WindSpeed + (Imperial ? d : d * 1.609344));
  for (Zone& z : t.Zones) z.SpeedMph = std::max(0.0, z.SpeedMph + d);
  return t.shot();
}

std::string State::windStr(double mph) const {
  if (Imperial) return base::strf("%.0f mph", mph);
  if (WindMps) return base::strf("%.1f m/s", mph * 0.44704);
  return base::strf("%.0f km/h", mph * 1.609344);
}

double State::leadMil(const solver::Point& p) const {
  if (TargetMph == 0 || !p.OK) return 0;
  // Clock 3 gives the full speed, 12 and 6 practically none, 9 a negative lead. At 3 mph from
  // clock 3, 4.4 ft/s for 1 s at 1500 ft is 2.93 mil.
  const double across =
      TargetMph * mphToFps * std::sin(std::numbers::pi / 6 * static_cast<double>(TargetClock));
  return 1000 * std::atan2(across * p.TOF, p.RangeFt);
}

double State::tempF() const { return Imperial ? Temp : 9 * Temp / 5 + 32; }

double State::pressureInHg() const {
  // A Pressure of 0 means off: the standard pressure at the altitude stands in.
  return Pressure != 0 ? Pressure : solver::StandardPressureInHg(Imperial ? Alt : Alt / 0.3048);
}

solver::Air State::air() const {
  return solver::Atmosphere(tempF(), Imperial ? Alt : Alt / 0.3048, Pressure, Humidity);
}

// The powder is taken to be at the air's temperature.
Muzzle State::muzzle() const {
  const Profile& p = prof();
  Muzzle m = p.muzzle();
  if (!p.powderOn()) return m;
  m.Powder = true;
  m.SourceFPS = m.FPS;
  m.FPS = m.SourceFPS + p.PowderSens * (tempF() - p.PowderRefF);
  // Negated so that a NaN velocity also lands on the minimum.
  if (!(m.FPS >= minBarrelFps)) {
    m.FPS = minBarrelFps;
    // A warning already set by the profile is kept.
    if (m.Warning.empty())
      m.Warning = base::strf(
          "Powder temperature takes the velocity below %.0f fps - check POWDER SENS", minBarrelFps);
  }
  return m;
}

double State::sg() const {
  const Profile& p = prof();
  if (!p.spinOn()) return 0;
  return solver::MillerSg(p.WeightGr, p.BulletDiaIn, p.BulletLenIn, p.TwistIn, muzzle().FPS,
                          tempF(), pressureInHg());
}

// sg() gives 0 with spin off, which would otherwise read as unstable.
bool State::unstable() const { return prof().spinOn() && sg() < 1.0; }

std::string State::stabilityWarning() const {
  if (!unstable()) return "";
  return base::strf("Bullet not stable in this twist: Sg %.2f, below 1.0", sg());
}

const std::array<turret, 6> turrets = {{
    {"0.1 MIL", true, 0.1, 1},
    {"0.05 MIL", true, 0.05, 2},
    {"1/4 MOA", false, 0.25, 2},
    {"1/8 MOA", false, 0.125, 2},
    {"1/2 MOA", false, 0.5, 1},
    {"1 MOA", false, 1.0, 1},
}};

// The sign is the caller's to show (U/D, R/L): clicks are always a count.
Correction correct(double mil, const turret& t) {
  double m = std::fabs(mil);
  double moa = solver::MilToMOA(m);
  if (t.mil)
    return {base::strf("%.*f", t.decimals, m), "MIL", std::llround(m / t.click),
            base::strf("%.1f MOA", moa)};
  // Clicks come from the unrounded angle: 1.10 MOA on a 1/4 MOA turret is 4.4, so 4 clicks.
  return {base::strf("%.*f", t.decimals, moa), "MOA", std::llround(moa / t.click),
          base::strf("%.2f MIL", m)};
}

std::string windWords(std::int64_t clock) {
  double s = std::sin(std::numbers::pi * static_cast<double>(clock) / 6);
  switch (clock) {
    case 3:
      return "full value from the right";
    case 9:
      return "full value from the left";
    case 6:
      return "tail wind, no drift";
    case 12:
      return "head wind, no drift";
  }
  // Clock 1 gives sin 30° = 0.5, "50% value from the right"; clock 10 gives 87% from the left.
  return base::strf("%.0f%% value from the %s", 100 * std::fabs(s), clock <= 6 ? "right" : "left");
}

}  // namespace vantrel::model
