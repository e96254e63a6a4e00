// Point-mass trajectory solver: the air, the flight and the zeroing, in
// imperial units (feet, ft/s, grains, degrees Fahrenheit).
#pragma once

#include <array>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "solver/tables.h"

namespace vantrel::solver {

// A vector in the line-of-sight frame: x along the line of sight, y up across
// it, z to the shooter's right.
struct vec {
  double x, y, z;
};
inline vec add(vec a, vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline vec sub(vec a, vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline vec mul(vec a, double k) { return {a.x * k, a.y * k, a.z * k}; }
inline double norm(vec a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

struct Air {
  double DensityRatio;  // air density / standard sea-level density
  double SoundFps;      // speed of sound, ft/s
};

// Standard-atmosphere pressure for the altitude, density from the actual temperature.
Air Atmosphere(double tempF, double altFt);
// The same air with the day's measurements: the station pressure a barometer
// on the spot reads (inHg; 0: from the altitude, as above) and the relative
// humidity (percent), whose water vapour makes the air lighter. With both 0
// the result is the one above, bit for bit. The speed of sound follows the
// temperature alone.
Air Atmosphere(double tempF, double altFt, double pressureInHg, double humidityPct);

// The pressure Atmosphere takes for the altitude, inHg.
double StandardPressureInHg(double altFt);

// Miller's gyroscopic stability factor with its velocity and atmosphere
// corrections: bullet weight (grains), diameter and length (inches), twist
// (inches per turn, either hand), muzzle velocity (ft/s), air temperature
// (degrees F) and station pressure (inHg). Below 1 the bullet is not stable.
double MillerSg(double weightGr, double diaIn, double lenIn, double twistIn, double mvFps,
                double tempF, double pressureInHg);

// Litz's approximation of the spin drift after a time of flight (seconds),
// inches in the direction of the twist: 1.25 (Sg + 1.2) TOF^1.83.
double SpinDriftIn(double sg, double tofS);

// A wind farther out: from FromFt along the line of sight on (to the next
// zone's start, or the end of the flight), WindFps from clock hour Clock.
struct WindZone {
  double FromFt = 0;
  double WindFps = 0;
  double Clock = 0;
  bool operator==(const WindZone&) const = default;
};

// The Earth's rotation, rad/s.
constexpr double earthOmega = 7.2921159e-5;

// The solver's input record, built from the selected profile and conditions.
struct Shot {
  double BC;        // ballistic coefficient against the chosen drag model
  bool G7;          // true: G7 table; false: G1 table
  double MV;        // muzzle velocity, ft/s
  double SightIn;   // sight line above the bore axis, inches
  double ZeroFt;    // zero range, feet
  double WindFps;   // wind speed, ft/s
  double Clock;     // direction the wind blows from, clock hours (3 = from the right)
  double AngleDeg;  // inclination of the line of sight, degrees, positive uphill
  double TempF;     // air temperature, degrees Fahrenheit
  double AltFt;     // altitude above sea level, feet
  // The day's air and the bullet's spin; each 0 (false) leaves it out.
  double PressureInHg = 0;  // station pressure, inHg; 0: from the altitude
  double HumidityPct = 0;   // relative humidity, percent
  double SpinSg = 0;        // gyroscopic stability, for the spin drift; 0: no spin drift
  bool LeftTwist = false;   // the spin drift goes left (a left-hand twist)
  // Winds farther out, rising FromFt: the main wind blows from the muzzle to
  // the first zone's start. A step takes the wind of the zone it starts in.
  std::array<WindZone, 3> Zones{};
  int ZoneCount = 0;
  // The Earth's rotation in the flight (Coriolis and Eotvos), at a latitude
  // (degrees, north positive) and a bearing of fire (degrees from true north).
  bool Coriolis = false;
  double LatitudeDeg = 0;
  double AzimuthDeg = 0;

  bool operator==(const Shot&) const = default;
};

// One result row. A row the flight did not reach has OK false and zeros below.
struct Point {
  double RangeFt;   // requested range along the line of sight (always set)
  bool OK;          // the flight reached this range
  double Y;         // offset from the line of sight, feet, negative below
  double Z;         // lateral offset, feet, negative to the left
  double Vel;       // speed over the ground, ft/s
  double TOF;       // time of flight, seconds
  double Mach;      // Vel / speed of sound
  double Spin = 0;  // spin drift, feet, positive to the right; already in Z

  // Corrections in milliradians: positive means dial up / dial right. The
  // windage includes the spin drift.
  double ElevMil() const { return -1000 * std::atan2(Y, RangeFt); }
  double WindMil() const { return -1000 * std::atan2(Z, RangeFt); }
  // The spin drift as an angle, positive when the bullet drifts right.
  double SpinMil() const { return 1000 * std::atan2(Spin, RangeFt); }

  bool operator==(const Point&) const = default;
};

double MilToMOA(double mil);
double EnergyFtLb(double weightGr, double fps);

// The bore angle above the line of sight (radians) that the zeroing finds:
// level, windless flights to the zero range, without the Earth's rotation
// (the rifle was zeroed where it was zeroed).
double ZeroAngle(const Shot& s);

// Zeroes the rifle (eight level, windless flights to the zero range) and flies
// the shot over the ranges (feet, ascending). One row per range, same order.
std::vector<Point> Solve(const Shot& s, std::span<const double> rangesFt);

// Solve with its results kept while the shot stays the same (the whole
// record, compared with ==): the zero angle, and the final flight's steps as
// far as any call has needed them, so that another range or page of the same
// shot costs a walk over the kept steps and integrates only what lies beyond.
// Every row is the same, to the bit, as Solve's.
class SolveCache {
 public:
  SolveCache();
  SolveCache(SolveCache&&) noexcept;
  SolveCache& operator=(SolveCache&&) noexcept;
  ~SolveCache();

  std::vector<Point> Solve(const Shot& s, std::span<const double> rangesFt);

  // What the kept results cost so far, for tests: zeroings run and steps of
  // the final flight integrated.
  long zeroings() const { return zeroRuns; }
  long steps() const { return stepsRun; }

 private:
  struct Flight;
  std::unique_ptr<Flight> kept;  // the last shot's; null before the first
  long zeroRuns = 0;
  long stepsRun = 0;
};

// The Earth's rotation vector in the shot's line-of-sight frame, rad/s; zero
// without Coriolis.
vec earthRotation(const Shot& s);

// One flight with the given bore angle above the line of sight (radians),
// wind (ft/s) and gravity (ft/s^2) vectors; the shot's zones replace the wind
// from their starts on, and its Coriolis adds the Earth's rotation. With SpinSg above 0 each
// reached row drifts by SpinDriftIn at its time of flight, to the twist's side; the drift is not
// zeroed.
std::vector<Point> fly(const Shot& s, std::span<const double> rangesFt, double angle, vec wind,
                       vec gravity);

}  // namespace vantrel::solver
