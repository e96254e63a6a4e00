// The inputs past the first field ones: wind zones, the Earth's rotation, the
// bullet's own drag table and velocity bands of the BC. Each off, or given
// in a form that means the plain input, leaves every row's bits as they were.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "solver/solver.h"
#include "solver/solver_testing.h"

namespace vantrel::solver {
namespace {

constexpr double yd = 3;  // feet in a yard

Shot base() { return test::calm(); }

std::vector<double> ranges() { return test::yardRanges(50, 1200); }

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

void expectSameBits(const std::vector<Point>& got, const std::vector<Point>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Point &a = got[i], &b = want[i];
    EXPECT_TRUE(bits(a.RangeFt) == bits(b.RangeFt) && a.OK == b.OK && bits(a.Y) == bits(b.Y) &&
                bits(a.Z) == bits(b.Z) && bits(a.Vel) == bits(b.Vel) &&
                bits(a.TOF) == bits(b.TOF) && bits(a.Mach) == bits(b.Mach) &&
                bits(a.Spin) == bits(b.Spin))
        << "row " << i << " range " << a.RangeFt;
  }
}

// Solve, and the kept flight asked in two pieces, agree to the bit.
std::vector<Point> solved(const Shot& s, const std::vector<double>& r) {
  std::vector<Point> rows = Solve(s, r);
  SolveCache kept;
  const std::size_t half = r.size() / 2;
  std::vector<Point> pieces = kept.Solve(s, std::span(r).first(half));
  for (const Point& p : kept.Solve(s, std::span(r).subspan(half))) pieces.push_back(p);
  expectSameBits(pieces, rows);
  return rows;
}

// ---- Wind zones ------------------------------------------------------------------

TEST(WindZones, OneZoneFromTheMuzzleIsOneWind) {
  for (double clock : {3.0, 7.5, 12.0}) {
    Shot wind = base();
    wind.WindFps = 14.7;
    wind.Clock = clock;
    wind.AngleDeg = 10;
    Shot zone = wind;
    zone.WindFps = 0;
    zone.Zones = {{0, 14.7, clock}};
    expectSameBits(solved(zone, ranges()), solved(wind, ranges()));
  }
}

TEST(WindZones, AZonePastTheTargetChangesNothing) {
  Shot s = base();
  s.WindFps = 10;
  Shot far = s;
  far.Zones = {{1300 * yd, 30, 9}};
  expectSameBits(solved(far, ranges()), solved(s, ranges()));
}

// A zone takes over where it starts: the rows short of it are the main
// wind's, to the bit; past it a stronger wind from the same side drifts
// the bullet farther, and the same wind as the main one changes nothing.
TEST(WindZones, AZoneActsFromWhereItStarts) {
  Shot s = base();
  s.WindFps = 7.3;  // 5 mph from 3 o'clock
  Shot same = s, stronger = s;
  same.Zones = {{500 * yd, 7.3, 3}};
  stronger.Zones = {{500 * yd, 14.7, 3}, {800 * yd, 22, 3}};
  const std::vector<Point> plain = solved(s, ranges());
  expectSameBits(solved(same, ranges()), plain);
  const std::vector<Point> zoned = solved(stronger, ranges());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    SCOPED_TRACE(plain[i].RangeFt);
    if (plain[i].RangeFt < 500 * yd - 10) {
      EXPECT_EQ(bits(zoned[i].Z), bits(plain[i].Z));
      EXPECT_EQ(bits(zoned[i].Y), bits(plain[i].Y));
    } else if (plain[i].RangeFt > 500 * yd + 10) {
      EXPECT_LT(zoned[i].Z, plain[i].Z);  // blown farther left
    }
  }
}

// ---- The Earth's rotation -------------------------------------------------------

Shot coriolis(double latDeg, double azDeg) { return test::rotating(base(), latDeg, azDeg); }

constexpr double omega = 7.2921159e-5;

// What the rotation adds, from the plain flight alone: with drag along the
// velocity over the ground (no wind), a sideways (or upward) acceleration
// 2 w vx, w the component of Omega that turns it, gives a sideways velocity
// of 2 w t vx, so an offset of 2 w times the integral of t dx, the time of
// flight integrated over the range. The term through the vertical velocity
// is left out: a few percent here.
double turned(double w, double rangeFt) {
  std::vector<double> r;
  for (double x = 0; x <= rangeFt; x += 10) r.push_back(x);
  const std::vector<Point> rows = Solve(base(), r);
  double area = 0;
  for (std::size_t i = 1; i < rows.size(); ++i)
    area += (rows[i].TOF + rows[i - 1].TOF) / 2 * (rows[i].RangeFt - rows[i - 1].RangeFt);
  return 2 * w * area;
}

TEST(Coriolis, NorthRightSouthLeftAtEveryBearing) {
  const double r[] = {1000 * yd};
  const Point off = Solve(base(), r)[0];
  const double across = turned(omega * std::sin(std::numbers::pi / 4), r[0]);
  for (double az = 0; az < 360; az += 45) {
    SCOPED_TRACE(az);
    const Point north = Solve(coriolis(45, az), r)[0];
    const Point south = Solve(coriolis(-45, az), r)[0];
    EXPECT_NEAR(north.Z - off.Z, across, 0.03 * across);
    EXPECT_NEAR(south.Z - off.Z, -across, 0.03 * across);
  }
}

TEST(Coriolis, EastHighWestLowNorthAndSouthLevel) {
  const double r[] = {1000 * yd};
  const Point off = Solve(base(), r)[0];
  const double up = turned(omega * std::cos(std::numbers::pi / 4), r[0]);
  const double east = Solve(coriolis(45, 90), r)[0].Y - off.Y;
  const double west = Solve(coriolis(45, 270), r)[0].Y - off.Y;
  EXPECT_NEAR(east, up, 0.03 * up);
  EXPECT_NEAR(west, -up, 0.03 * up);
  for (double az : {0.0, 180.0})
    EXPECT_LT(std::fabs(Solve(coriolis(45, az), r)[0].Y - off.Y), 1e-3 * up) << az;
  // Fired east on the equator Omega lies across the line of fire, level:
  // nothing goes sideways. At the pole it is vertical: nothing goes up.
  EXPECT_LT(std::fabs(Solve(coriolis(0, 90), r)[0].Z - off.Z), 1e-6 * up);
  EXPECT_LT(std::fabs(Solve(coriolis(90, 90), r)[0].Y - off.Y), 1e-3 * up);
}

// The rifle was zeroed where it was zeroed: fired east, the bullet passes
// the zero range high by the Eotvos lift rather than on the line of sight.
TEST(Coriolis, TheZeroIsFoundWithoutIt) {
  const double r[] = {100 * yd};
  const Point off = Solve(base(), r)[0];
  EXPECT_LT(std::fabs(off.Y), 1e-4);  // zeroed
  const Point east = Solve(coriolis(45, 90), r)[0];
  const double lift = turned(omega * std::cos(std::numbers::pi / 4), r[0]);
  EXPECT_GT(lift, 1e-4);
  EXPECT_NEAR(east.Y - off.Y, lift, 0.03 * lift);
}

TEST(Coriolis, OffWhateverTheLatitudeAndBearing) {
  Shot s = base();
  s.LatitudeDeg = 45;
  s.AzimuthDeg = 90;
  expectSameBits(solved(s, ranges()), solved(base(), ranges()));
}

// ---- The bullet's own drag ------------------------------------------------------

TEST(DragTable, TheG7TableAsATableIsG7) {
  for (bool g7 : {true, false}) {
    Shot plain = base();
    plain.G7 = g7;
    plain.WindFps = 10;
    Shot own = plain;
    own.G7 = !g7;  // the table decides, not the flag
    own.Drag = g7 ? std::vector<DragRow>(g7Table.begin(), g7Table.end())
                  : std::vector<DragRow>(g1Table.begin(), g1Table.end());
    expectSameBits(solved(own, ranges()), solved(plain, ranges()));
  }
}

// Drag is k Cd / BC: every Cd 5% larger is the BC 5% smaller, to rounding.
TEST(DragTable, EveryCdLargerIsTheBCSmaller) {
  Shot heavier = base();
  for (const DragRow& row : g7Table) heavier.Drag.push_back({row.Mach, row.Cd * 1.05});
  Shot lower = base();
  lower.BC = base().BC / 1.05;
  const std::vector<Point> a = Solve(heavier, ranges()), b = Solve(lower, ranges());
  for (std::size_t i = 0; i < a.size(); ++i) {
    ASSERT_EQ(a[i].OK, b[i].OK);
    EXPECT_NEAR(a[i].Y, b[i].Y, 1e-9 * (1 + std::fabs(b[i].Y)));
    EXPECT_NEAR(a[i].TOF, b[i].TOF, 1e-9 * b[i].TOF + 1e-12);
    EXPECT_NEAR(a[i].Vel, b[i].Vel, 1e-9 * b[i].Vel);
  }
  EXPECT_GT(std::fabs(a.back().Y - Solve(base(), ranges()).back().Y), 1);  // it did change
}

TEST(DragTable, FewerThanTwoRowsIsNoTable) {
  Shot one = base();
  one.Drag = {{1, 0.3}};
  expectSameBits(solved(one, ranges()), solved(base(), ranges()));
}

// ---- Velocity bands ---------------------------------------------------------

TEST(BCBands, ABandOfTheBCChangesNothing) {
  Shot one = base(), two = base();
  one.Bands = {{0, base().BC}};
  two.Bands = {{3000, base().BC}, {1200, base().BC}};
  expectSameBits(solved(one, ranges()), solved(base(), ranges()));
  expectSameBits(solved(two, ranges()), solved(base(), ranges()));
}

// Above 2000 ft/s the bullet flies as with the upper band's BC alone (the
// zeroing too, which stays above it), to the bit; once slower it loses more
// speed than that BC would.
TEST(BCBands, TheBandOfTheAirspeed) {
  Shot banded = base();
  banded.Bands = {{2000, 0.26}, {0, 0.20}};
  Shot upper = base();
  upper.BC = 0.26;
  const std::vector<Point> a = solved(banded, ranges()), b = solved(upper, ranges());
  bool slower = false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    SCOPED_TRACE(a[i].RangeFt);
    if (b[i].Vel > 2010) {
      EXPECT_EQ(bits(a[i].Y), bits(b[i].Y));
      EXPECT_EQ(bits(a[i].Vel), bits(b[i].Vel));
    } else if (b[i].Vel < 1990) {
      EXPECT_LT(a[i].Vel, b[i].Vel);
      slower = true;
    }
  }
  EXPECT_TRUE(slower);
  // Below every band's FPS the lowest band's BC counts.
  Shot high = base();
  high.Bands = {{2700, 0.26}, {2800, 0.4}};
  Shot at = base();
  at.BC = 0.26;
  expectSameBits(solved(high, ranges()), solved(at, ranges()));
}

// The kept flight looks the drag up in its own copy of the shot: the
// caller's table may be gone by the next call.
TEST(SolveCache, KeepsItsOwnCopyOfTheDragTable) {
  SolveCache kept;
  const std::vector<double> near = {300 * yd}, far = {1000 * yd, 1100 * yd};
  auto shot = [] {
    Shot s = base();
    for (const DragRow& row : g7Table) s.Drag.push_back({row.Mach, row.Cd * 1.02});
    s.Bands = {{0, 0.24}, {2200, 0.25}};
    s.Zones = {{400 * yd, 15, 2}};
    s.Coriolis = true;
    s.LatitudeDeg = 50;
    s.AzimuthDeg = 120;
    return s;
  };
  {
    const Shot first = shot();
    kept.Solve(first, near);
  }
  expectSameBits(kept.Solve(shot(), far), Solve(shot(), far));
  EXPECT_EQ(kept.zeroings(), 1);
}

}  // namespace
}  // namespace vantrel::solver
