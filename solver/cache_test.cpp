// Solve with kept results: every row the same, to the bit, as a fresh Solve,
// whatever the order of the calls; the same shot reuses the zero and the
// flight's steps, and a change of any input solves again.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "solver/solver.h"

namespace vantrel::solver {
namespace {

// The first-run profile: .308 Win 175 gr, G7 0.243, 2600 ft/s, zero 100 m,
// a 10 km/h wind from 3 o'clock, 15 degrees C at 100 m.
Shot firstRun() {
  return Shot{.BC = 0.243,
              .G7 = true,
              .MV = 2600,
              .SightIn = 1.5,
              .ZeroFt = 100 / 0.3048,
              .WindFps = 10 / 3.6 / 0.3048,
              .Clock = 3,
              .AngleDeg = 0,
              .TempF = 59,
              .AltFt = 100 / 0.3048};
}

// Rows equal bit for bit (a plain == would take -0 for +0).
void expectSameBits(const std::vector<Point>& got, const std::vector<Point>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Point& a = got[i];
    const Point& b = want[i];
    const auto bits = [](double v) { return std::bit_cast<std::uint64_t>(v); };
    EXPECT_TRUE(bits(a.RangeFt) == bits(b.RangeFt) && a.OK == b.OK && bits(a.Y) == bits(b.Y) &&
                bits(a.Z) == bits(b.Z) && bits(a.Vel) == bits(b.Vel) &&
                bits(a.TOF) == bits(b.TOF) && bits(a.Mach) == bits(b.Mach) &&
                bits(a.Spin) == bits(b.Spin))
        << "row " << i << " range " << a.RangeFt;
  }
}

// n ranges in feet from first at step.
std::vector<double> page(double first, double step, int n) {
  std::vector<double> r;
  for (int i = 0; i < n; ++i) r.push_back(first + i * step);
  return r;
}

constexpr double m = 1 / 0.3048;  // feet in a metre

TEST(SolveCache, SameRowsAsSolveInAnyOrderOfCalls) {
  // SHOT ranges and range-card pages in the order a user might visit them:
  // near, far (the time limit ends the flight), back, between, at and below
  // the muzzle, the same range twice, past the flight's end.
  const std::vector<std::vector<double>> calls = {
      {300 * m},
      page(50 * m, 50 * m, 21),
      page(4300 * m, 100 * m, 21),
      {305 * m},
      page(2200 * m, 100 * m, 21),
      {-5, 0, 0, 10, 10, 1000},
      page(6400 * m, 100 * m, 21),
      {},
      {1, 2},
  };
  struct Case {
    const char* what;
    Shot s;
  } cases[] = {
      {"first run", firstRun()},
      {"G1 uphill, head wind",
       [] {
         Shot s = firstRun();
         s.G7 = false;
         s.BC = 0.5;
         s.AngleDeg = 20;
         s.Clock = 12;
         return s;
       }()},
      {"slow, falls below 50 ft/s",
       [] {
         Shot s = firstRun();
         s.MV = 300;
         s.BC = 0.05;
         return s;
       }()},
      {"a drag so strong that the steps blow up: x no longer rises",
       [] {
         Shot s = firstRun();
         s.BC = 1e-5;
         s.MV = 3000;
         return s;
       }()},
      {"no BC",
       [] {
         Shot s = firstRun();
         s.BC = 0;
         return s;
       }()},
      {"field inputs: measured air, left-hand spin drift",
       [] {
         Shot s = firstRun();
         s.PressureInHg = 27.5;
         s.HumidityPct = 60;
         s.SpinSg = 2.4;
         s.LeftTwist = true;
         return s;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SolveCache kept;
    for (const std::vector<double>& r : calls) expectSameBits(kept.Solve(c.s, r), Solve(c.s, r));
    EXPECT_EQ(kept.zeroings(), 1);
  }
}

// Where a flight ends, by either reason: the speed along the line of sight
// falling below 50 ft/s, and the 12 s limit. Ranges a hundredth of a foot
// apart around the end, so that one step more or less moves a row; the kept
// flight asked a piece at a time (each piece flies on from where the last
// stopped) and all at once gives Solve's rows.
TEST(SolveCache, SameEndOfFlightAsSolve) {
  struct Case {
    const char* what;
    Shot s;
  } cases[] = {
      {"ends slow: BC 0.01 at 60 ft/s",
       [] {
         Shot s = firstRun();
         s.BC = 0.01;
         s.MV = 60;
         return s;
       }()},
      {"ends at the time limit", firstRun()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The end, to a foot, from Solve alone.
    const std::vector<double> feet = page(1, 1, 25000);
    const std::vector<Point> coarse = Solve(c.s, feet);
    std::size_t reached = 0;
    while (reached < coarse.size() && coarse[reached].OK) ++reached;
    ASSERT_GT(reached, 0u);
    ASSERT_LT(reached, coarse.size()) << "the flight must end inside the ranges";
    const double end = feet[reached - 1];

    const std::vector<double> dense = page(end - 1, 0.01, 300);
    const std::vector<Point> want = Solve(c.s, dense);
    ASSERT_TRUE(want.front().OK);
    ASSERT_FALSE(want.back().OK);

    SolveCache kept;
    std::vector<Point> pieces;
    for (std::size_t i = 0; i < dense.size(); i += 7) {
      const std::vector<double> piece(dense.begin() + i,
                                      dense.begin() + std::min(i + 7, dense.size()));
      for (const Point& p : kept.Solve(c.s, piece)) pieces.push_back(p);
    }
    expectSameBits(pieces, want);
    expectSameBits(kept.Solve(c.s, dense), want);
    SolveCache fresh;
    expectSameBits(fresh.Solve(c.s, dense), want);
  }
}

TEST(SolveCache, SameShotReusesTheZeroAndTheSteps) {
  SolveCache kept;
  const Shot s = firstRun();
  const std::vector<double> far = page(4300 * m, 100 * m, 21);
  kept.Solve(s, far);
  const long steps = kept.steps();
  EXPECT_GT(steps, 23000);  // to the 12 s limit
  expectSameBits(kept.Solve(s, far), Solve(s, far));
  expectSameBits(kept.Solve(s, page(50 * m, 50 * m, 21)), Solve(s, page(50 * m, 50 * m, 21)));
  EXPECT_EQ(kept.steps(), steps);
  EXPECT_EQ(kept.zeroings(), 1);
}

TEST(SolveCache, FartherRangesIntegrateOnlyTheStepsBeyond) {
  SolveCache kept;
  const Shot s = firstRun();
  kept.Solve(s, {{300 * m}});
  const long near = kept.steps();
  kept.Solve(s, {{305 * m}});
  const long more = kept.steps() - near;
  EXPECT_GT(more, 0);
  EXPECT_LT(more, 20);  // 5 m at about 700 m/s is a few 0.5 ms steps
}

// Every input of the shot, changed alone, gives the rows of the changed shot.
TEST(SolveCache, AChangeOfAnyInputSolvesAgain) {
  const std::function<void(Shot&)> changes[] = {
      [](Shot& s) { s.BC += 0.001; },
      [](Shot& s) { s.G7 = !s.G7; },
      [](Shot& s) { s.MV += 1; },
      [](Shot& s) { s.SightIn += 0.1; },
      [](Shot& s) { s.ZeroFt += 1; },
      [](Shot& s) { s.WindFps += 1; },
      [](Shot& s) { s.Clock = 9; },
      [](Shot& s) { s.AngleDeg = 5; },
      [](Shot& s) { s.TempF += 1; },
      [](Shot& s) { s.AltFt += 100; },
      [](Shot& s) { s.PressureInHg = 29; },
      [](Shot& s) { s.HumidityPct = 50; },
      [](Shot& s) { s.SpinSg = 2.4; },
      [](Shot& s) {
        s.SpinSg = 2.4;
        s.LeftTwist = true;
      },
  };
  const std::vector<double> ranges = {300 * m, 800 * m};
  for (std::size_t i = 0; i < std::size(changes); ++i) {
    SCOPED_TRACE(i);
    SolveCache kept;
    const Shot before = firstRun();
    kept.Solve(before, ranges);
    Shot after = before;
    changes[i](after);
    expectSameBits(kept.Solve(after, ranges), Solve(after, ranges));
    EXPECT_EQ(kept.zeroings(), 2);
    // And back: the first shot is solved again, not taken from the second.
    expectSameBits(kept.Solve(before, ranges), Solve(before, ranges));
  }
}

}  // namespace
}  // namespace vantrel::solver
