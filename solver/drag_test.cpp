// The bullet's own drag table and the velocity bands of its BC, checked
// against facts that follow from the drag law alone: the drag factor is the
// drag constant times the density ratio times Cd over BC, so a table or a BC
// scaled one way and the other the same way gives the same flight.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "solver/solver.h"
#include "solver/solver_testing.h"

namespace vantrel::solver {
namespace {

using test::expectBitEqual;
using test::worked;

// Out where the worked example goes transonic.
std::vector<double> ranges() { return test::yardRanges(100, 1500); }

std::vector<DragRow> g7Rows(double scale = 1) {
  std::vector<DragRow> t;
  for (const DragRow& r : g7Table) t.push_back({r.Mach, r.Cd * scale});
  return t;
}

// Equal within a few parts in 1e10 of the size of each figure: a rounding
// apart in the drag factor, carried through some 3,000 steps.
void expectClose(const std::vector<Point>& got, const std::vector<Point>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].OK, want[i].OK) << "row " << i;
    const auto near = [&](double a, double b, const char* what) {
      EXPECT_NEAR(a, b, 1e-9 * std::fmax(1, std::fabs(b))) << what << ", row " << i;
    };
    near(got[i].Y, want[i].Y, "Y");
    near(got[i].Z, want[i].Z, "Z");
    near(got[i].Vel, want[i].Vel, "Vel");
    near(got[i].TOF, want[i].TOF, "TOF");
  }
}

TEST(OwnDrag, TheG7TableGivenAsATableIsG7ToTheBit) {
  for (const bool cached : {false, true}) {
    Shot own = worked();
    own.G7 = false;  // the table, not the flag, is what it flies
    own.Drag = g7Rows();
    SolveCache cache;
    const std::vector<Point> got = cached ? cache.Solve(own, ranges()) : Solve(own, ranges());
    expectBitEqual(got, Solve(worked(), ranges()));
    EXPECT_TRUE(got.back().OK);
    EXPECT_LT(got.back().Mach, 1);  // it went through the transonic rows
  }
}

TEST(OwnDrag, EveryCdTimes105IsTheBCOver105) {
  Shot scaled = worked();
  scaled.Drag = g7Rows(1.05);
  Shot weaker = worked();
  weaker.BC = worked().BC / 1.05;
  const std::vector<Point> a = Solve(scaled, ranges());
  expectClose(a, Solve(weaker, ranges()));
  // And it is a real change: about half a mil at 1000 yd.
  const double moved = a[10].ElevMil() - Solve(worked(), ranges())[10].ElevMil();
  EXPECT_GT(moved, 0.3);
  EXPECT_LT(moved, 0.8);
}

TEST(OwnDrag, TheBulletsOwnCdWithItsSectionalDensityIsG7WithItsBC) {
  // 175 gr, 0.308 in: sectional density 175 / 7000 / 0.308^2.
  const double sd = 175.0 / 7000 / (0.308 * 0.308);
  Shot own = worked();
  own.BC = sd;
  own.Drag = g7Rows(sd / worked().BC);  // Cd_own = Cd_G7 x SD / BC_G7
  expectClose(Solve(own, ranges()), Solve(worked(), ranges()));
}

TEST(OwnDrag, ATableOfOneRowIsNotOneToFly) {
  Shot one = worked();
  one.Drag = {{1.0, 0.4}};
  expectBitEqual(Solve(one, ranges()), Solve(worked(), ranges()));
}

TEST(BCBands, BandsEqualToTheBCChangeNothing) {
  const double bc = worked().BC;
  const std::vector<std::vector<BCBand>> cases = {
      {{0, bc}},
      {{1600, bc}, {0, bc}, {2600, bc}, {2100, bc}},  // in any order
      // Below every band's FPS: the lowest band's.
      {{2800, bc}, {3000, 0.5}},
  };
  for (const auto& bands : cases) {
    Shot b = worked();
    b.Bands = bands;
    expectBitEqual(Solve(b, ranges()), Solve(worked(), ranges()));
    SolveCache cache;
    expectBitEqual(cache.Solve(b, ranges()), Solve(worked(), ranges()));
  }
}

// Above 2,000 ft/s the banded bullet flies the high BC, below it the low
// one: bit for bit the high BC's flight while every evaluation is above the
// switch, and from there on between the two.
TEST(BCBands, TheBandSwitchesAtItsVelocity) {
  Shot banded = worked();
  banded.G7 = false;
  banded.Bands = {{0, 0.40}, {2000, 0.48}};
  Shot high = banded, low = banded;
  high.Bands.clear();
  high.BC = 0.48;
  low.Bands.clear();
  low.BC = 0.40;
  const std::vector<Point> b = Solve(banded, ranges());
  const std::vector<Point> h = Solve(high, ranges());
  const std::vector<Point> l = Solve(low, ranges());
  std::size_t same = 0, between = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    // A step's four evaluations span well under 10 ft/s.
    if (h[i].Vel > 2010) {
      EXPECT_EQ(b[i], h[i]) << "row " << i;
      ++same;
    } else if (h[i].Vel < 1990) {
      EXPECT_LT(b[i].Vel, h[i].Vel) << "row " << i;
      EXPECT_GT(b[i].Vel, l[i].Vel) << "row " << i;
      EXPECT_LT(b[i].Y, h[i].Y) << "row " << i;
      EXPECT_GT(b[i].Y, l[i].Y) << "row " << i;
      ++between;
    }
  }
  EXPECT_GE(same, 3u);
  EXPECT_GE(between, 5u);
}

}  // namespace
}  // namespace vantrel::solver
