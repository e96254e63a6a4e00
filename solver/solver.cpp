#include "solver/solver.h"

#include <algorithm>
#include <array>
#include <numbers>

#include "solver/exact_math.h"

namespace vantrel::solver {

namespace {

constexpr double dt = 0.0005;           // integration step, s
constexpr double timeLimit = 12;        // longest flight, s
constexpr double minSpeedFps = 50;      // lowest speed along the line of sight
constexpr double gravityFps2 = 32.174;  // ft/s^2
constexpr double dragConstant = 0.000208551;
constexpr int zeroPasses = 8;
constexpr double minZeroFt = 30;
constexpr double zeroNudgeRad = 0.002;  // added when the zeroing flight falls short

}  // namespace

namespace {

double rankine(double tempF) {
  const double t = tempF + 459.67;
  return t < 300 ? 300 : t;
}

}  // namespace

double StandardPressureInHg(double altFt) {
  double p = 1 - 6.87559e-6 * altFt;
  if (p < 0.1) p = 0.1;
  return 29.9213 * std::pow(p, 5.25588);
}

Air Atmosphere(double tempF, double altFt) {
  const double t = rankine(tempF);
  const double pressureRatio = StandardPressureInHg(altFt) / 29.9213;
  return {pressureRatio * (518.67 / t), 49.0223 * std::sqrt(t)};
}

// Moist air: the vapour's partial pressure counts for 1 - 0.622 less than dry
// air's (the ratio of the molar masses), with the saturation pressure from
// Buck's 1996 formula at the air's temperature.
Air Atmosphere(double tempF, double altFt, double pressureInHg, double humidityPct) {
  if (pressureInHg == 0 && humidityPct == 0) return Atmosphere(tempF, altFt);
  const double t = rankine(tempF);
  const double p = pressureInHg != 0 ? pressureInHg : StandardPressureInHg(altFt);
  // Buck's formula at the same floored temperature (it has a pole at
  // -257.14 C); the vapour never holds more than the whole pressure.
  const double c = (std::max(tempF, 300 - 459.67) - 32) / 1.8;
  const double saturatedHPa = 6.1121 * std::exp((18.678 - c / 234.5) * (c / (257.14 + c)));
  const double vapourInHg = std::min(humidityPct / 100 * saturatedHPa * 0.0295300, p);
  return {((p - 0.378 * vapourInHg) / 29.9213) * (518.67 / t), 49.0223 * std::sqrt(t)};
}

double MillerSg(double weightGr, double diaIn, double lenIn, double twistIn, double mvFps,
                double tempF, double pressureInHg) {
  const double t = std::fabs(twistIn) / diaIn;  // calibres per turn
  const double l = lenIn / diaIn;               // calibres
  const double sg = 30 * weightGr / (t * t * diaIn * diaIn * diaIn * l * (1 + l * l));
  return sg * cubeRoot(mvFps / 2800) * ((tempF + 460) / 519) * (29.92 / pressureInHg);
}

double SpinDriftIn(double sg, double tofS) { return 1.25 * (sg + 1.2) * std::pow(tofS, 1.83); }

double MilToMOA(double mil) { return mil / 1000 * 180 / std::numbers::pi * 60; }

double EnergyFtLb(double weightGr, double fps) { return weightGr * fps * fps / 450436.7; }

namespace {

// The drag and gravity acceleration of one flight as a function of the
// velocity alone, set up once per flight. It keeps the row of its last table
// lookup: the Mach number moves little from one evaluation to the next.
//
// Calm is the zeroing flight's case: no wind and no gravity across the
// vertical plane, so z stays +0 throughout. Leaving out the wind subtraction
// and the z term of the airspeed then changes no bit (u - 0 == u, and
// adding +0 to a sum of squares leaves it), and shortens the chain of
// dependent operations each step waits on.
//
// Field adds what the plain flight leaves out: the BC's velocity bands and
// the Earth's rotation (and, in the flight's loop, the wind zones). Each
// off, the arithmetic is the plain flight's, operation for operation.
template <bool Calm, bool Field = false>
struct Acceleration {
  DragTable table;
  std::size_t row;  // lower row of the last lookup
  double k;         // drag factor: drag constant x density ratio / BC
  double soundFps;
  vec wind;     // ft/s
  vec gravity;  // ft/s^2
  // Field only: the bands' lowest airspeeds, rising, and their drag factors.
  std::size_t bands = 0;
  std::size_t band = 0;  // the band of the last evaluation
  std::array<double, maxBCBands> bandFps{};
  std::array<double, maxBCBands> bandK{};
  bool coriolis = false;
  vec twoOmega{};  // 2 Omega in the line-of-sight frame, rad/s

  vec operator()(vec v) {
    vec r;
    double speed;
    if constexpr (Calm) {
      r = v;
      speed = std::sqrt(v.x * v.x + v.y * v.y);
    } else {
      r = sub(v, wind);
      speed = norm(r);
    }
    const double c = cdFrom(table, speed / soundFps, row);
    double kk = k;
    if constexpr (Field) {
      if (bands > 0) {
        while (band + 1 < bands && bandFps[band + 1] <= speed) ++band;
        while (band > 0 && bandFps[band] > speed) --band;
        kk = bandK[band];
      }
    }
    // -(k Cd) s r + gravity, as gravity - (k Cd s) r: the same bits, since
    // rounding is symmetric in sign, with no negation on the critical path.
    const vec a = sub(gravity, mul(r, kk * c * speed));
    if constexpr (Field) {
      // -2 Omega x v = v x 2 Omega.
      if (coriolis)
        return add(a, vec{v.y * twoOmega.z - v.z * twoOmega.y, v.z * twoOmega.x - v.x * twoOmega.z,
                          v.x * twoOmega.y - v.y * twoOmega.x});
    }
    return a;
  }
};

// One fourth-order Runge-Kutta step from (pos, vel). Always inlined into
// the flight's loop: called out of line it costs the flight a few percent.
template <class Accel>
[[gnu::always_inline]] inline void rk4(Accel& accel, vec pos, vec vel, vec& newPos, vec& newVel) {
  const vec a1 = accel(vel);
  const vec u2 = add(vel, mul(a1, dt / 2));
  const vec a2 = accel(u2);
  const vec u3 = add(vel, mul(a2, dt / 2));
  const vec a3 = accel(u3);
  const vec u4 = add(vel, mul(a3, dt));
  const vec a4 = accel(u4);
  newPos = add(pos, mul(add(add(add(vel, mul(u2, 2)), mul(u3, 2)), u4), dt / 6));
  newVel = add(vel, mul(add(add(add(a1, mul(a2, 2)), mul(a3, 2)), a4), dt / 6));
}

// The bullet at one moment of a flight.
struct FlightState {
  double t;  // s
  vec pos, vel;
};

// Why a flight ended; flying while it has not.
enum class Stop { flying, timeLimit, tooSlow };

// The one stop rule, applied to the state after each step: the time limit
// reached, or the speed along the line of sight below the lowest.
inline Stop stopAt(const FlightState& s) {
  if (!(s.t < timeLimit)) return Stop::timeLimit;
  if (s.vel.x < minSpeedFps) return Stop::tooSlow;
  return Stop::flying;
}

// The winds farther out along the line of sight, in the frame of the flight,
// and the next one a step may reach.
struct Zones {
  std::size_t count = 0;
  std::size_t next = 0;
  std::array<double, maxWindZones> fromFt{};
  std::array<vec, maxWindZones> wind{};
};

// A flight that can be flown on: its acceleration (which keeps its last
// table row), the state it has reached and whether it has stopped.
template <bool Calm, bool Field = false>
struct Stepper {
  Acceleration<Calm, Field> accel;
  FlightState at;
  Stop stop = Stop::flying;
  Zones zones{};  // Field only
};

// Flies f on, one step at a time, while it has not stopped and the observer
// wants more (obs.wantsMore()), telling the observer each step
// (obs.step(from, to)). Every flight, the zeroing's and the cached one's
// included, goes through this loop. The state stays in locals for the loop,
// so that the observer's writes cannot make the compiler reload it.
template <bool Calm, bool Field, class Observer>
[[gnu::always_inline]] inline void flyOn(Stepper<Calm, Field>& f, Observer& obs) {
  Acceleration<Calm, Field> accel = f.accel;
  FlightState at = f.at;
  Stop stop = f.stop;
  Zones zones = f.zones;
  while (stop == Stop::flying && obs.wantsMore()) {
    if constexpr (Field) {
      // The wind of the zone the step starts in, for all its stages.
      while (zones.next < zones.count && at.pos.x >= zones.fromFt[zones.next])
        accel.wind = zones.wind[zones.next++];
    }
    FlightState to;
    rk4(accel, at.pos, at.vel, to.pos, to.vel);
    to.t = at.t + dt;
    stop = stopAt(to);
    obs.step(at, to);
    at = to;
  }
  f.accel = accel;
  f.at = at;
  f.stop = stop;
  f.zones = zones;
}

// The row of a range crossed by the step from a to b.
void crossing(Point& p, double rangeFt, const FlightState& a, const FlightState& b,
              double soundFps) {
  const double f = (rangeFt - a.pos.x) / (b.pos.x - a.pos.x);
  const vec v{a.vel.x + (b.vel.x - a.vel.x) * f, a.vel.y + (b.vel.y - a.vel.y) * f,
              a.vel.z + (b.vel.z - a.vel.z) * f};
  p.OK = true;
  p.Y = a.pos.y + (b.pos.y - a.pos.y) * f;
  p.Z = a.pos.z + (b.pos.z - a.pos.z) * f;
  p.TOF = a.t + f * dt;
  p.Vel = norm(v);
  p.Mach = p.Vel / soundFps;
}

// The observer that records rows: the ranges (ascending) a step crosses get
// their rows, and the flight is wanted until the last range is crossed.
struct RowRecorder {
  std::span<const double> rangesFt;
  std::span<Point> rows;
  std::size_t next;  // the first range not yet crossed
  double soundFps;

  bool wantsMore() const { return next < rangesFt.size(); }
  void step(const FlightState& a, const FlightState& b) {
    for (; next < rangesFt.size() && rangesFt[next] <= b.pos.x; ++next)
      crossing(rows[next], rangesFt[next], a, b, soundFps);
  }
};

// Fills the leading ranges at or below 0 with the muzzle; returns how many.
std::size_t atMuzzle(const Shot& s, std::span<const double> rangesFt, std::span<Point> rows,
                     const vec& pos, const Air& air) {
  std::size_t next = 0;
  for (; next < rangesFt.size() && rangesFt[next] <= 0; ++next) {
    Point& p = rows[next];
    p.OK = true;
    p.Y = pos.y;
    p.Vel = s.MV;
    p.Mach = s.MV / air.SoundFps;
  }
  return next;
}

// The wind of a speed (ft/s) from a clock hour, in the frame tilted by the
// shot's angle.
vec windVector(double fps, double clock, double angleDeg) {
  const double c = clock * std::numbers::pi / 6;
  const double theta = angleDeg * std::numbers::pi / 180;
  const double h = fps * std::cos(c);  // blowing from the target toward the shooter
  const double w = fps * std::sin(c);  // blowing from right to left
  return {-h * std::cos(theta), h * std::sin(theta), -w};
}

// The table a shot's flight looks its drag up in.
DragTable dragTableOf(const Shot& s) {
  if (s.Drag.size() >= 2) return s.Drag;
  return s.G7 ? DragTable(g7Table) : DragTable(g1Table);
}

// Whether the shot has an input only the Field flight takes; Calm (the
// zeroing) takes only the bands.
template <bool Calm>
bool needsField(const Shot& s) {
  if (!s.Bands.empty()) return true;
  return !Calm && (s.Coriolis || !s.Zones.empty());
}

// The start of a flight with the given bore angle above the line of sight
// (radians), wind and gravity. The drag table may be the shot's own: the
// stepper must not outlive s.
template <bool Calm, bool Field>
Stepper<Calm, Field> launch(const Shot& s, const Air& air, double angle, vec wind, vec gravity) {
  Stepper<Calm, Field> f{
      .accel = Acceleration<Calm, Field>{.table = dragTableOf(s),
                                         .row = 0,
                                         .k = dragConstant * air.DensityRatio / s.BC,
                                         .soundFps = air.SoundFps,
                                         .wind = wind,
                                         .gravity = gravity},
      .at = {0, {0, -s.SightIn / 12, 0}, {s.MV * std::cos(angle), s.MV * std::sin(angle), 0}},
  };
  if constexpr (Field) {
    Acceleration<Calm, Field>& a = f.accel;
    std::array<BCBand, maxBCBands> bands{};
    a.bands = std::min(s.Bands.size(), maxBCBands);
    std::copy_n(s.Bands.begin(), a.bands, bands.begin());
    // Rising FPS, by insertion: five at most.
    for (std::size_t i = 1; i < a.bands; ++i)
      for (std::size_t j = i; j > 0 && bands[j].FPS < bands[j - 1].FPS; --j)
        std::swap(bands[j], bands[j - 1]);
    for (std::size_t i = 0; i < a.bands; ++i) {
      a.bandFps[i] = bands[i].FPS;
      a.bandK[i] = dragConstant * air.DensityRatio / bands[i].BC;
    }
    if (!Calm && s.Coriolis) {
      const double lat = s.LatitudeDeg * std::numbers::pi / 180;
      const double az = s.AzimuthDeg * std::numbers::pi / 180;
      const double theta = s.AngleDeg * std::numbers::pi / 180;
      const double w = 2 * 7.2921159e-5;
      const vec level{w * std::cos(lat) * std::cos(az), w * std::sin(lat),
                      -w * std::cos(lat) * std::sin(az)};
      a.coriolis = true;
      a.twoOmega = {level.x * std::cos(theta) + level.y * std::sin(theta),
                    -level.x * std::sin(theta) + level.y * std::cos(theta), level.z};
    }
    if (!Calm) {
      Zones& z = f.zones;
      z.count = std::min(s.Zones.size(), maxWindZones);
      for (std::size_t i = 0; i < z.count; ++i) {
        z.fromFt[i] = s.Zones[i].FromFt;
        z.wind[i] = windVector(s.Zones[i].WindFps, s.Zones[i].Clock, s.AngleDeg);
      }
    }
  }
  return f;
}

// One flight into rows, whose RangeFt are set and whose other fields are
// zero; rows.size() == rangesFt.size(). Calm only for a wind of (0, 0, 0)
// and a gravity with z 0.
template <bool Calm>
void flyInto(const Shot& s, std::span<const double> rangesFt, std::span<Point> rows, double angle,
             vec wind, vec gravity) {
  if (s.BC <= 0 || s.MV <= 0 || rangesFt.empty()) return;
  const Air air = Atmosphere(s.TempF, s.AltFt, s.PressureInHg, s.HumidityPct);
  auto fly = [&]<bool Field>() {
    Stepper<Calm, Field> f = launch<Calm, Field>(s, air, angle, wind, gravity);
    RowRecorder rec{rangesFt, rows, atMuzzle(s, rangesFt, rows, f.at.pos, air), air.SoundFps};
    flyOn(f, rec);
  };
  if (needsField<Calm>(s))
    fly.template operator()<true>();
  else
    fly.template operator()<false>();
}

// The bore angle of a rifle zeroed level and windless, in the shot's own air.
double zeroAngle(const Shot& s) {
  double zr = s.ZeroFt;
  if (zr < minZeroFt) zr = minZeroFt;
  double e = 0;
  const double zeroRange[] = {zr};
  for (int pass = 0; pass < zeroPasses; ++pass) {
    Point p{};
    p.RangeFt = zr;
    flyInto<true>(s, zeroRange, {&p, 1}, e, {0, 0, 0}, {0, -gravityFps2, 0});
    if (p.OK) {
      e = e - p.Y / zr;
    } else {
      e = e + zeroNudgeRad;
    }
  }
  return e;
}

// The wind and gravity of the real shot, in the tilted line-of-sight frame.
void shotVectors(const Shot& s, vec& wind, vec& gravity) {
  const double theta = s.AngleDeg * std::numbers::pi / 180;
  wind = windVector(s.WindFps, s.Clock, s.AngleDeg);
  gravity = {-gravityFps2 * std::sin(theta), -gravityFps2 * std::cos(theta), 0};
}

// The spin drift of every reached row, added to its lateral offset: a
// function of the time of flight alone, so it needs no part in the flight.
void addSpinDrift(const Shot& s, std::span<Point> rows) {
  if (!(s.SpinSg > 0)) return;
  for (Point& p : rows) {
    if (!p.OK) continue;
    const double ft = SpinDriftIn(s.SpinSg, p.TOF) / 12;
    p.Spin = s.LeftTwist ? -ft : ft;
    p.Z += p.Spin;
  }
}

}  // namespace

std::vector<Point> fly(const Shot& s, std::span<const double> rangesFt, double angle, vec wind,
                       vec gravity) {
  std::vector<Point> rows(rangesFt.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].RangeFt = rangesFt[i];
  flyInto<false>(s, rangesFt, rows, angle, wind, gravity);
  addSpinDrift(s, rows);
  return rows;
}

std::vector<Point> Solve(const Shot& s, std::span<const double> rangesFt) {
  const double e = zeroAngle(s);
  vec wind, gravity;
  shotVectors(s, wind, gravity);
  return fly(s, rangesFt, e, wind, gravity);
}

// ---- Kept results ------------------------------------------------------------

// The final flight of one shot, integrated as far as a call has needed: its
// stepper, and the state before each step. The steps are fly's, taken by the
// same loop, so a range crossed between two kept states gets fly's row.
struct SolveCache::Flight {
  Shot shot{};
  bool flies = false;  // BC and MV above 0
  Air air{};
  // The plain flight's stepper, or with the shot's field inputs the Field one.
  bool field = false;
  Stepper<false> plain{};
  Stepper<false, true> withField{};
  std::vector<FlightState> states;  // states[0] the muzzle, the last stepper's at
  // Each state farther along the line of sight than the one before, so that
  // the step crossing a range can be found by its x.
  bool rising = true;
};

namespace {

// The cache's observer: keeps each new state and records the rows of the
// ranges it crosses.
struct KeepingRecorder {
  RowRecorder rows;
  std::vector<FlightState>& states;
  bool& rising;
  long& steps;

  bool wantsMore() const { return rows.wantsMore(); }
  void step(const FlightState& a, const FlightState& b) {
    states.push_back(b);
    rising = rising && b.pos.x > a.pos.x;
    ++steps;
    rows.step(a, b);
  }
};

// Gives rec the rows of the ranges the kept states reach, each from the step
// that crosses it, as stepping through them all would.
void replay(const std::vector<FlightState>& states, bool rising, RowRecorder& rec) {
  if (!rising) {
    for (std::size_t i = 0; i + 1 < states.size() && rec.wantsMore(); ++i)
      rec.step(states[i], states[i + 1]);
    return;
  }
  // With x rising, the step that crosses a range is the one ending at the
  // first state at or past it; the steps before it cross nothing.
  auto from = states.begin() + 1;
  while (rec.wantsMore()) {
    const double r = rec.rangesFt[rec.next];
    const auto to = std::partition_point(from, states.end(),
                                         [r](const FlightState& st) { return st.pos.x < r; });
    if (to == states.end()) return;
    rec.step(*(to - 1), *to);
    from = to + 1;
  }
}

}  // namespace

SolveCache::SolveCache() = default;
SolveCache::SolveCache(SolveCache&&) noexcept = default;
SolveCache& SolveCache::operator=(SolveCache&&) noexcept = default;
SolveCache::~SolveCache() = default;

std::vector<Point> SolveCache::Solve(const Shot& s, std::span<const double> rangesFt) {
  if (!kept || !(kept->shot == s)) {
    const double e = zeroAngle(s);
    ++zeroRuns;
    vec wind, gravity;
    shotVectors(s, wind, gravity);
    const Air air = Atmosphere(s.TempF, s.AltFt, s.PressureInHg, s.HumidityPct);
    // The steps' storage is kept from shot to shot; the most a flight can
    // take is reserved at once, and pages a flight never reaches are never
    // touched.
    if (!kept) {
      kept = std::make_unique<Flight>();
      kept->states.reserve(std::size_t(timeLimit / dt) + 2);
    }
    Flight& k = *kept;
    k.shot = s;
    k.flies = s.BC > 0 && s.MV > 0;
    k.air = air;
    // From the kept copy of the shot, which the drag table's rows stay in.
    k.field = needsField<false>(k.shot);
    if (k.field)
      k.withField = launch<false, true>(k.shot, air, e, wind, gravity);
    else
      k.plain = launch<false, false>(k.shot, air, e, wind, gravity);
    k.states.clear();
    k.states.push_back(k.field ? k.withField.at : k.plain.at);
    k.rising = true;
  }
  Flight& f = *kept;

  const std::size_t n = rangesFt.size();
  std::vector<Point> rows(n);
  for (std::size_t i = 0; i < n; ++i) rows[i].RangeFt = rangesFt[i];
  if (!f.flies || n == 0) return rows;

  RowRecorder rec{rangesFt, rows, atMuzzle(s, rangesFt, rows, f.states[0].pos, f.air),
                  f.air.SoundFps};
  // The kept steps first, then the flight flown on from the last of them.
  replay(f.states, f.rising, rec);
  KeepingRecorder keep{rec, f.states, f.rising, stepsRun};
  if (f.field)
    flyOn(f.withField, keep);
  else
    flyOn(f.plain, keep);
  addSpinDrift(s, rows);
  return rows;
}

}  // namespace vantrel::solver
