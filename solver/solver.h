// Point-mass trajectory solver: the air, the flight and the zeroing, in
// imperial units (feet, ft/s, grains, degrees Fahrenheit).
#pragma once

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

// A wind farther out along the line of sight: from FromFt on (to the next
// zone's FromFt, or the end of the flight), WindFps from Clock, as Shot's
// WindFps and Clock.
struct WindZone {
  double FromFt;
  double WindFps;
  double Clock;
  bool operator==(const WindZone&) const = default;
};

// A velocity band of the ballistic coefficient: BC from FPS of airspeed up.
struct BCBand {
  double FPS;
  double BC;
  bool operator==(const BCBand&) const = default;
};

inline constexpr std::size_t maxWindZones = 3;
inline constexpr std::size_t maxBCBands = 5;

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
  // The next inputs; each empty (false) leaves it out, and every result is
  // then the same, to the bit, as without it.
  //
  // Winds farther out, in rising FromFt (the first maxWindZones are used):
  // WindFps and Clock blow from the muzzle to the first zone's FromFt, each
  // zone from its FromFt on. A step takes, in all four of its stages, the
  // wind of the zone it starts in (by its distance along the line of sight
  // at its start). The zeroing stays windless.
  std::vector<WindZone> Zones = {};
  // The Earth's rotation: -2 Omega x v (v over the ground) in every stage of
  // every step, Omega = 7.2921159e-5 rad/s x (cos lat cos az, sin lat,
  // -cos lat sin az) in the level frame (x down range, y up, z right), turned
  // with the shot's angle into the line-of-sight frame. The zero is found
  // without it.
  bool Coriolis = false;
  double LatitudeDeg = 0;  // positive north
  double AzimuthDeg = 0;   // bearing of the line of fire, clockwise from true north
  // The bullet's own drag, in place of the G1 or G7 table (two rows or more,
  // Mach rising; fewer rows leave it out): looked up as those are, and BC is
  // the ballistic coefficient against it.
  std::vector<DragRow> Drag = {};
  // Velocity bands of the BC (the first maxBCBands are used, in any order):
  // each drag evaluation takes the BC of the band with the highest FPS at or
  // below the airspeed, or the lowest band's below every FPS, in place of BC.
  std::vector<BCBand> Bands = {};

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

// One flight with the given bore angle above the line of sight (radians),
// wind (ft/s) and gravity (ft/s^2) vectors. With SpinSg above 0 each reached
// row drifts by SpinDriftIn at its time of flight, to the twist's side; the
// drift is not zeroed.
std::vector<Point> fly(const Shot& s, std::span<const double> rangesFt, double angle, vec wind,
                       vec gravity);

}  // namespace vantrel::solver
