#include "model/quantities.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/format.h"

namespace vantrel::model {

namespace {

// ---- The unit switch's conversions, rounded as the steppers show them ---------

double distance(double v, bool toImperial) {
  return toImperial ? std::round(v / 0.9144) : std::round(0.9144 * v);
}
double windSpeed(double v, bool toImperial) {
  return toImperial ? std::round(v / 1.609344) : std::round(1.609344 * v);
}
double temperature(double v, bool toImperial) {
  return toImperial ? std::round(9 * v / 5 + 32) : std::round((v - 32) * 5 / 9);
}
double altitude(double v, bool toImperial) {
  return toImperial ? round(v / 0.3048, 50) : round(0.3048 * v, 50);
}
// A 5.0 cm sight height becomes 2.0 in, then 5.1 cm.
double sightHeight(double v, bool toImperial) {
  return toImperial ? round(v / 2.54, 0.1) : round(2.54 * v, 0.1);
}

std::string twist(const State&, double v) { return twistText(v); }
// A bearing: "90° (E)".
std::string bearing(const State&, double v) {
  static constexpr const char* points[] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  const int k = static_cast<int>(std::fmod(std::round(v / 45) + 8, 8));
  return base::strf("%.0f\u00b0 %s", v, points[k]);
}
std::string latitude(const State&, double v) {
  return base::strf("%.0f\u00b0 %s", std::fabs(v), v < 0 ? "S" : "N");
}

// ---- Where the bullet's size starts ----------------------------------------------

// The bullet diameters of cartridge names, the more particular first: the
// first one a name holds gives its calibre.
struct Calibre {
  std::string_view token;
  double dia;
};
constexpr Calibre calibres[] = {
    {".22 LR", 0.223}, {".22LR", 0.223},  {".17 HMR", 0.172}, {".204", 0.204},    {".223", 0.224},
    {".224", 0.224},   {"5.56", 0.224},   {".22-250", 0.224}, {".243", 0.243},    {"6mm", 0.243},
    {"6 mm", 0.243},   {".25-06", 0.257}, {".257", 0.257},    {"6.5", 0.264},     {".260", 0.264},
    {".264", 0.264},   {"6.8", 0.277},    {".270", 0.277},    {".277", 0.277},    {"7mm", 0.284},
    {"7 mm", 0.284},   {".280", 0.284},   {"7.62x39", 0.311}, {"7.62x54", 0.311}, {".303", 0.311},
    {"7.62", 0.308},   {".30-30", 0.308}, {".30-06", 0.308},  {".300", 0.308},    {".308", 0.308},
    {".30", 0.308},    {"8mm", 0.323},    {".338", 0.338},    {"9.3", 0.366},     {".375", 0.375},
    {".416", 0.416},   {".45-70", 0.458}, {".458", 0.458},    {".50", 0.510},
};

double calibreOfName(std::string_view name) {
  for (const Calibre& c : calibres)
    if (name.find(c.token) != std::string_view::npos) return c.dia;
  return 0;
}

// A common rifle bullet, where nothing names the calibre.
constexpr double commonDiaIn = 0.308;
// A jacketed lead bullet's length follows its weight and calibre: about
// WeightGr / (1500 x d^2) inches (a .308 175 gr is 1.23 in, a .224 55 gr 0.73).
constexpr double grainsPerSquareInchInch = 1500;

double diameterStart(const State& s) {
  const double d = calibreIn(s.prof());
  return d != 0 ? d : commonDiaIn;
}
double lengthStart(const State& s) {
  const Profile& p = s.prof();
  const double d = p.BulletDiaIn != 0 ? p.BulletDiaIn : diameterStart(s);
  return p.WeightGr / (grainsPerSquareInchInch * d * d);
}

// The velocities count as measured at the day's air temperature when the
// sensitivity is turned on, so that the velocity does not move until it does.
void powderTurnedOn(State& s) { s.prof().PowderRefF = s.tempF(); }

// A turret's travel: in MIL for a MIL turret, MOA for the others.
std::string travel(const State& s, double v) {
  return base::strf("%.1f %s", v, s.prof().turretRow().mil ? "MIL" : "MOA");
}
double travelStart(const State& s) { return s.prof().turretRow().mil ? 30 : 100; }
std::string powderTemp(const State& s, double v) { return s.tempStr(v); }
double pressureFromAltitude(const State& s) { return s.pressureInHg(); }

constexpr double mmPerIn = 25.4;
constexpr double hPaPerInHg = 33.8639;
constexpr double mpsPerFpsPerF = 0.54864;  // m/s per degree C in ft/s per degree F
constexpr double fpsPerF = 1.8;            // a degree C is 1.8 degrees F
constexpr double kmhPerMph = 1.609344;
constexpr double mpsPerMph = 0.44704;
constexpr double mPerFt = 0.3048;
constexpr double ydPerFt = 1.0 / 3;

// The rows of zone i's start and speed.
#define VANTREL_ZONE_ROWS(i)                                                                \
  {.name = "FromFt",                                                                        \
   .at = {&Zone::FromFt, i},                                                                \
   .kept = Kept::fixed,                                                                     \
   .fixed = {minZoneGapFt, maxZoneFt},                                                      \
   .metric = {"%.0f m", {25, 100}, mPerFt},                                                 \
   .imperial = {"%.0f yd", {25, 100}, ydPerFt},                                             \
   .off = Off::below,                                                                       \
   .repair = Repair::never,                                                                 \
   .zeroText = "off",                                                                       \
   .zoneSpan = true},                                                                       \
  {                                                                                         \
    .name = "SpeedMph", .at = {&Zone::SpeedMph, i}, .kept = Kept::fixed, .fixed = {0, 100}, \
    .metric = {"%.0f km/h", {1, 5}, kmhPerMph}, .imperial = {"%.0f mph", {1, 5}},           \
    .repair = Repair::never                                                                 \
  }

// The muzzle velocities a chronograph reads and the LOAD screen takes.
constexpr Limits velocities{300, 4500};

// Zone i's speed in m/s.
#define VANTREL_ZONE_MPS_ROW(i)                                                             \
  {                                                                                         \
    .name = "SpeedMph", .at = {&Zone::SpeedMph, i}, .kept = Kept::fixed, .fixed = {0, 100}, \
    .metric = {"%.1f m/s", {0.5, 1}, mpsPerMph}, .imperial = {"%.0f mph", {1, 5}},          \
    .repair = Repair::never, .mps = true                                                    \
  }

// The rows of a velocity band's figures, one pair for each band a profile
// may have. They are edited on RIFLE's bands page and repaired with the
// bands as a whole (tidyBands), not one by one.
constexpr Quantity bandFps(std::size_t i) {
  return {.name = "BCBands",
          .at = Member(&solver::BCBand::FPS, i),
          .kept = Kept::fixed,
          .fixed = {0, maxBandFps},
          .metric = {"%.0f m/s", {1, 10}, mPerFt},
          .imperial = {"%.0f fps", {5, 50}},
          .repair = Repair::never,
          .bandSpan = true};
}
constexpr Quantity bandBC(std::size_t i) {
  return {.name = "BCBands",
          .at = Member(&solver::BCBand::BC, i),
          .kept = Kept::fixed,
          .fixed = {0.05, 1.2},
          .metric = {"%.3f", {0.001, 0.01}},
          .imperial = {"%.3f", {0.001, 0.01}},
          .repair = Repair::never};
}

// clang-format off
constexpr Quantity table[] = {
    // ---- The conditions (State) -------------------------------------------------
    {.name = "Range", .at = &State::Range, .kept = Kept::user,
     .metric = {"%.0f m", {5, 25, 100}, 1, 0, {10, 2500}},
     .imperial = {"%.0f yd", {5, 25, 100}, 1, 0, {10, 2500}},
     .convert = distance},
    {.name = "WindSpeed", .at = &State::WindSpeed, .kept = Kept::user,
     .metric = {"%.0f km/h", {1, 5}, 1, 0, {0, 100}},
     .imperial = {"%.0f mph", {1, 5}, 1, 0, {0, 100}},
     .convert = windSpeed},
    {.name = "Angle", .at = &State::Angle, .kept = Kept::fixed, .fixed = {-60, 60},
     .metric = {"%.0f\u00b0", {1, 5}}},
    {.name = "Temp", .at = &State::Temp, .kept = Kept::user,
     .metric = {"%.0f \u00b0C", {1, 5}, 1, 0, {-40, 50}},
     .imperial = {"%.0f \u00b0F", {1, 5}, 1, 0, {-40, 120}},
     .convert = temperature},
    {.name = "Alt", .at = &State::Alt, .kept = Kept::user,
     .metric = {"%.0f m", {50, 500}, 1, 0, {0, 4500}},
     .imperial = {"%.0f ft", {100, 1000}, 1, 0, {0, 15000}},
     .convert = altitude},
    // Station pressure in inHg; off (0) takes the altitude's standard pressure.
    {.name = "Pressure", .at = &State::Pressure, .kept = Kept::fixed, .fixed = {15, 32},
     .metric = {"%.0f hPa", {1, 10}, hPaPerInHg}, .imperial = {"%.2f inHg", {0.01, 0.1}},
     .off = Off::below, .repair = Repair::always, .zeroText = "off",
     .start = pressureFromAltitude, .whenSet = true},
    {.name = "Humidity", .at = &State::Humidity, .kept = Kept::fixed, .fixed = {0, 100},
     .metric = {"%.0f%%", {1, 10}},
     .repair = Repair::always, .zeroText = "off", .whenSet = true},

    // Wind, target and Earth: each off at 0, held in fixed units.
    {.name = "WindSpreadMph", .at = &State::WindSpreadMph, .kept = Kept::fixed, .fixed = {0, 20},
     .metric = {"\u00b1%.0f km/h", {1, 5}, kmhPerMph}, .imperial = {"\u00b1%.0f mph", {1, 5}},
     .repair = Repair::always, .zeroText = "off", .whenSet = true},
    {.name = "TargetMph", .at = &State::TargetMph, .kept = Kept::fixed, .fixed = {0, 60},
     .metric = {"%.0f km/h", {1, 5}, kmhPerMph}, .imperial = {"%.0f mph", {1, 5}},
     .repair = Repair::always, .zeroText = "off", .whenSet = true},
    {.name = "LatitudeDeg", .at = &State::LatitudeDeg, .kept = Kept::fixed, .fixed = {-90, 90},
     .metric = {"%.0f\u00b0", {1, 10}}, .imperial = {"%.0f\u00b0", {1, 10}},
     .repair = Repair::always, .text = latitude, .whenSet = true},
    {.name = "AzimuthDeg", .at = &State::AzimuthDeg, .kept = Kept::fixed, .fixed = {0, 359},
     .metric = {"%.0f\u00b0", {1, 10}}, .imperial = {"%.0f\u00b0", {1, 10}},
     .repair = Repair::always, .text = bearing, .whenSet = true},
    VANTREL_ZONE_ROWS(0), VANTREL_ZONE_ROWS(1), VANTREL_ZONE_ROWS(2),

    // ---- Each profile's figures ---------------------------------------------------
    {.name = "WeightGr", .at = &Profile::WeightGr, .kept = Kept::fixed, .fixed = {15, 800},
     .metric = {"%.0f gr", {1, 10}}},
    {.name = "BC", .at = &Profile::BC, .kept = Kept::fixed, .fixed = {0.05, 1.2},
     .metric = {"%.3f", {0.001, 0.01}}},
    {.name = "FpsPerIn", .at = &Profile::FpsPerIn, .kept = Kept::fixed, .fixed = {0, 80},
     .metric = {"%.0f fps", {1, 5}}},
    {.name = "Barrel", .at = &Profile::Barrel, .kept = Kept::fixed, .fixed = {4, 40},
     .metric = {"%.1f in", {0.5, 2}}},
    {.name = "ChronoMV", .at = &Profile::ChronoMV, .kept = Kept::fixed, .fixed = velocities,
     .metric = {"%.0f fps", {5, 50}}},
    {.name = "NewCharge", .at = &Profile::NewCharge, .kept = Kept::fixed, .fixed = {1, 150},
     .metric = {"%.1f gr", {0.1, 1}}},
    {.name = "NewFPS", .at = &Profile::NewFPS, .kept = Kept::fixed, .fixed = velocities,
     .metric = {"%.0f fps", {5, 50}}},
    {.name = "Zero", .at = &Profile::Zero, .kept = Kept::user,
     .metric = {"%.0f m", {5, 25}, 1, 0, {10, 600}},
     .imperial = {"%.0f yd", {5, 25}, 1, 0, {10, 600}},
     .convert = distance},
    {.name = "SightH", .at = &Profile::SightH, .kept = Kept::user,
     .metric = {"%.1f cm", {0.1, 1}, 1, 0, {0, 15}},
     .imperial = {"%.1f in", {0.1, 0.5}, 1, 0, {0, 6}},
     .convert = sightHeight},
    // The field inputs: 0 is off, and the solver's formulas hold only in range.
    // A twist in inches a turn, negative for a left-hand one.
    {.name = "TwistIn", .at = &Profile::TwistIn, .kept = Kept::fixed, .fixed = {5, 20},
     .metric = {"1:%g in", {0.25, 1}},
     .off = Off::keepSign, .repair = Repair::always, .zeroText = "off", .text = twist,
     .whenSet = true},
    {.name = "BulletLenIn", .at = &Profile::BulletLenIn, .kept = Kept::fixed, .fixed = {0.3, 3.0},
     .metric = {"%.1f mm", {0.1, 1}, mmPerIn}, .imperial = {"%.2f in", {0.01, 0.1}},
     .off = Off::below, .repair = Repair::always, .zeroText = "off", .start = lengthStart,
     .whenSet = true},
    {.name = "BulletDiaIn", .at = &Profile::BulletDiaIn, .kept = Kept::fixed,
     .fixed = {0.17, 0.51},
     .metric = {"%.2f mm", {0.01, 0.1}, mmPerIn}, .imperial = {"%.3f in", {0.001, 0.01}},
     .off = Off::below, .repair = Repair::always, .zeroText = "off", .start = diameterStart,
     .whenSet = true},
    // Velocity change a degree of the powder, ft/s per degree F.
    {.name = "PowderSens", .at = &Profile::PowderSens, .kept = Kept::fixed, .fixed = {-5, 5},
     .metric = {"%.2f m/s per \u00b0C", {0.05, 0.5}, mpsPerFpsPerF},
     .imperial = {"%.1f fps per \u00b0F", {0.1, 1}},
     .repair = Repair::always, .zeroText = "off", .turnedOn = powderTurnedOn, .whenSet = true},
    // The air temperature the velocities were measured at, degrees F.
    {.name = "PowderRefF", .at = &Profile::PowderRefF, .kept = Kept::fixed, .fixed = {-40, 120},
     .metric = {"%.0f \u00b0C", {1, 5}, 1 / fpsPerF, -32 / fpsPerF},
     .imperial = {"%.0f \u00b0F", {1, 5}},
     .repair = Repair::always, .text = powderTemp, .whenSet = true},
    // The most elevation the turret dials, in the turret's own unit; off: no limit.
    {.name = "TurretTravel", .at = &Profile::TurretTravel, .kept = Kept::fixed, .fixed = {1, 200},
     .metric = {"%.1f", {0.5, 5}}, .imperial = {"%.1f", {0.5, 5}},
     .off = Off::below, .repair = Repair::always, .zeroText = "off", .text = travel,
     .start = travelStart, .whenSet = true},
    // The charge in use, within the load table's span (tidyPoints keeps it there).
    {.name = "Charge", .at = &Profile::Charge, .kept = Kept::fixed,
     .metric = {"%.1f gr", {0.1, 0.5}},
     .repair = Repair::never, .loadSpan = true},

    // ---- Metric winds in m/s: the wind speeds shown another way ------------------
    {.name = "WindSpeed", .at = &State::WindSpeed, .kept = Kept::user,
     .metric = {"%.1f m/s", {0.5, 1}, 1 / 3.6, 0, {0, 100}},
     .imperial = {"%.0f mph", {1, 5}, 1, 0, {0, 100}}, .convert = windSpeed, .mps = true},
    {.name = "WindSpreadMph", .at = &State::WindSpreadMph, .kept = Kept::fixed, .fixed = {0, 20},
     .metric = {"\u00b1%.1f m/s", {0.5, 1}, mpsPerMph}, .imperial = {"\u00b1%.0f mph", {1, 5}},
     .repair = Repair::always, .zeroText = "off", .whenSet = true, .mps = true},
    {.name = "TargetMph", .at = &State::TargetMph, .kept = Kept::fixed, .fixed = {0, 60},
     .metric = {"%.1f m/s", {0.5, 1}, mpsPerMph}, .imperial = {"%.0f mph", {1, 5}},
     .repair = Repair::always, .zeroText = "off", .whenSet = true, .mps = true},
    VANTREL_ZONE_MPS_ROW(0), VANTREL_ZONE_MPS_ROW(1), VANTREL_ZONE_MPS_ROW(2),
    // The velocity bands of the BC, from the slowest.
    bandFps(0), bandBC(0), bandFps(1), bandBC(1), bandFps(2), bandBC(2),
    bandFps(3), bandBC(3), bandFps(4), bandBC(4),
};
// clang-format on

}  // namespace

std::span<const Quantity> quantities() { return table; }

const Quantity& quantity(Member m) {
  for (const Quantity& q : table)
    if (q.at == m) return q;
  // Every settable member has a row: a member without one is a program
  // error, found by the first test that draws its screen.
  std::abort();
}

const Quantity& quantity(Member m, const State& s) {
  if (!s.Imperial && s.WindMps)
    for (const Quantity& q : table)
      if (q.mps && q.at == m) return q;
  return quantity(m);
}

Limits limits(const Quantity& q, bool imperial) {
  return q.kept == Kept::user ? q.in(imperial).limits : q.fixed;
}

Limits limits(Member m, bool imperial) { return limits(quantity(m), imperial); }

Limits shownLimits(const Quantity& q, bool imperial) {
  const Shown& sh = q.in(imperial);
  const Limits k = limits(q, imperial);
  return {k.lo * sh.scale + sh.offset, k.hi * sh.scale + sh.offset};
}

Limits readLimits(const Quantity& q, bool imperial) {
  const Limits own = limits(q, imperial);
  if (q.kept != Kept::user) return own;
  const Limits other = limits(q, !imperial);
  return {std::min(own.lo, q.convert(other.lo, imperial)),
          std::max(own.hi, q.convert(other.hi, imperial))};
}

Limits stepLimits(const Quantity& q, const State& s) {
  if (q.zoneSpan) {
    // Within its neighbours, minZoneGapFt clear of each, on the steps' grid.
    const auto i = static_cast<std::size_t>(q.at.zoneIndex());
    const double scale = q.in(s.Imperial).scale, grid = q.in(s.Imperial).steps.v[0];
    const double lo = (i > 0 && i - 1 < s.Zones.size() ? s.Zones[i - 1].FromFt : 0) + minZoneGapFt;
    const double hi = i + 1 < s.Zones.size() ? s.Zones[i + 1].FromFt - minZoneGapFt : maxZoneFt;
    return {std::ceil(lo * scale / grid) * grid, std::floor(hi * scale / grid) * grid};
  }
  if (q.bandSpan) {
    Limits l = shownLimits(q, s.Imperial);
    const std::vector<solver::BCBand>& b = s.prof().BCBands;
    const std::size_t i = q.at.bandIndex();
    const double gap = q.in(s.Imperial).steps.v[0];
    if (i > 0 && i - 1 < b.size()) l.lo = shownValue(q, s.Imperial, b[i - 1].FPS) + gap;
    if (i + 1 < b.size()) l.hi = shownValue(q, s.Imperial, b[i + 1].FPS) - gap;
    return l;
  }
  if (!q.loadSpan) return shownLimits(q, s.Imperial);
  const std::vector<LoadPoint>& pts = s.prof().Points;
  if (pts.empty()) return {};
  return {pts.front().Charge, pts.back().Charge};
}

double stepStart(const Quantity& q, const State& s) {
  return q.start != nullptr ? q.start(s) : limits(q, s.Imperial).lo;
}

void stepNow(const Quantity& q, State& s, double delta) {
  stepIn(q, s, s.Imperial, delta, q.in(s.Imperial).steps.v[0], stepLimits(q, s), stepStart(q, s));
}

void stepIn(const Quantity& q, State& s, bool imperial, double delta, double quantum, Limits shown,
            double start) {
  double& v = q.at.of(s);
  const bool wasOff = v == 0;
  step(q, imperial, v, delta, quantum, shown, start);
  if (wasOff && v != 0 && q.turnedOn != nullptr) q.turnedOn(s);
}

double calibreIn(const Profile& p) {
  if (const double d = calibreOfName(p.Name); d != 0) return d;
  const std::optional<Profile> row = presetByID(p.ID);
  return row ? calibreOfName(row->Name) : 0;
}

double shownValue(const Quantity& q, bool imperial, double kept) {
  const Shown& sh = q.in(imperial);
  return kept * sh.scale + sh.offset;
}

std::string valueText(const Quantity& q, const State& s, double kept) {
  if (q.zeroText != nullptr && kept == 0) return q.zeroText;
  if (q.text != nullptr) return q.text(s, kept);
  const Shown& sh = q.in(s.Imperial);
  // With scale 1 the kept value is shown as it is, -0 included.
  const double v = sh.scale == 1 && sh.offset == 0 ? kept : shownValue(q, s.Imperial, kept);
  return base::strf(sh.format, v);
}

std::string valueText(const Quantity& q, const State& s) { return valueText(q, s, q.at.of(s)); }

// Every button of a control snaps to the control's smallest step, so a value
// left off the grid (by a unit change, say) lands on it at the first press.
// fmin and fmax also pull a value that is not a number into the limits.
void bump(double& v, double delta, double quantum, double lo, double hi) {
  v = std::fmax(std::fmin(round(v + delta, quantum), hi), lo);
}

void step(const Quantity& q, bool imperial, double& v, double delta, double quantum, Limits shown,
          double start) {
  const Shown& sh = q.in(imperial);
  const bool offable = q.off != Off::never;
  const double sign = q.off == Off::keepSign && v < 0 ? -1 : 1;
  const double kept = sign * v;
  const auto inShown = [&](double x) { return x * sh.scale + sh.offset; };
  const auto keep = [&](double s) { v = sign * (s - sh.offset) / sh.scale; };
  if (offable && kept == 0) {
    // Off: a step up starts the number on the grid, a step down leaves it off.
    if (delta > 0) {
      double on = inShown(start);
      bump(on, 0, quantum, shown.lo, shown.hi);
      keep(on);
    }
    return;
  }
  double now = inShown(kept);
  // A step that would pass the bottom stops there; one more turns it off.
  if (offable && round(now + delta, quantum) < shown.lo &&
      now - shown.lo <= 1e-9 * std::fmax(1, std::fabs(shown.lo))) {
    v = 0;
    return;
  }
  bump(now, delta, quantum, shown.lo, shown.hi);
  keep(now);
}

}  // namespace vantrel::model
