// The quantities table and its steps. A step is in the shown unit, on the
// grid of the first step, kept in the range while on, and off below its
// bottom where an input can be off. Expected values are worked by hand from
// the unit factors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "model/quantities.h"
#include "model/state.h"

namespace vantrel::model {
namespace {

// A stepper of a row of the table, in one unit system, starting from off at
// a given kept value.
struct Stepper {
  const Quantity* q;
  bool imperial;
  double start;
  void operator()(double& v, double delta, double quantum) const {
    step(*q, imperial, v, delta, quantum, shownLimits(*q, imperial), start);
  }
};

// A twist: 5 to 20 in either hand, off below 5, on at 5, the hand kept.
Stepper twist() { return {&quantity(&Profile::TwistIn), false, 5}; }
// A bullet length shown in millimetres: 0.3 to 3 in, off below, on at 0.3 in.
Stepper lengthMm() { return {&quantity(&Profile::BulletLenIn), false, 0.3}; }
// A temperature kept in degF, shown in degC: -40 to 120 degF.
Stepper celsius() { return {&quantity(&Profile::PowderRefF), false, 0}; }
// A station pressure in hPa: 15 to 32 inHg, on at 29.5702 inHg.
Stepper hPa() { return {&quantity(&State::Pressure), false, 29.5702}; }
// Humidity: 0 to 100, where 0 (off) is a value like any other.
Stepper humidity() { return {&quantity(&State::Humidity), false, 0}; }

TEST(QuantityStep, StepsTurnOffBelowTheBottomAndOnAtIt) {
  struct Case {
    const char* what;
    Stepper f;
    double from, delta, quantum, want;
  };
  const Case cases[] = {
      {"twist off, +1: on at the bottom", twist(), 0, 1, 0.25, 5},
      {"twist off, -1: stays off", twist(), 0, -1, 0.25, 0},
      {"twist 1:5, -0.25: off", twist(), 5, -0.25, 0.25, 0},
      {"twist 1:5.5, -1: stops at the bottom", twist(), 5.5, -1, 0.25, 5},
      {"twist 1:19.5, +1: stops at the top", twist(), 19.5, 1, 0.25, 20},
      {"left twist 1:10, +1: 1:11 left", twist(), -10, 1, 0.25, -11},
      {"left twist 1:10.1, +0.25: onto the grid", twist(), -10.1, 0.25, 0.25, -10.25},
      {"left twist 1:5, -0.25: off", twist(), -5, -0.25, 0.25, 0},
      {"length off, +0.1: 7.62 mm, the bottom", lengthMm(), 0, 0.1, 0.1, 0.3},
      {"length 7.62 mm, -0.1: off", lengthMm(), 0.3, -0.1, 0.1, 0},
      {"length 31.5 mm, +1: 32.5 mm", lengthMm(), 31.5 / 25.4, 1, 0.1, 32.5 / 25.4},
      {"length 76 mm, +1: 76.2 mm, the top", lengthMm(), 76 / 25.4, 1, 0.1, 3},
      {"59 degF is 15 degC, +1: 16 degC", celsius(), 59, 1, 1, 60.8},
      {"-40 degF is -40 degC, -5: stays", celsius(), -40, -5, 1, -40},
      {"0 degF is -17.8 degC, +0: -18 degC", celsius(), 0, 0, 1, -0.4},
      {"0 degF is not off here, -1: -19 degC", celsius(), 0, -1, 1, -2.2},
      {"118 degF, +5: 120 degF, the top", celsius(), 118, 5, 1, 120},
      {"pressure off, +1: 1001 hPa", hPa(), 0, 1, 1, 1001 / 33.8639},
      {"pressure off, -10: stays off", hPa(), 0, -10, 1, 0},
      {"pressure 1013 hPa, +10: 1023 hPa", hPa(), 1013 / 33.8639, 10, 1, 1023 / 33.8639},
      {"pressure 512 hPa, -10: 507.96 hPa, the bottom", hPa(), 512 / 33.8639, -10, 1, 15},
      {"pressure at the bottom, -1: off", hPa(), 15, -1, 1, 0},
      {"humidity 0, +1: 1%", humidity(), 0, 1, 1, 1},
      {"humidity 0, -1: stays 0", humidity(), 0, -1, 1, 0},
      {"humidity 95, +10: 100", humidity(), 95, 10, 1, 100},
      {"humidity 3, -10: 0", humidity(), 3, -10, 1, 0},
  };
  for (const Case& c : cases) {
    double v = c.from;
    c.f(v, c.delta, c.quantum);
    EXPECT_NEAR(v, c.want, 1e-9) << c.what;
    if (c.want == 0) {
      EXPECT_EQ(v, 0) << c.what << ": off is exactly 0";
    }
  }
}

// fmin and fmax take the number over the NaN: the top of the range.
TEST(QuantityStep, ANumberThatIsNotANumberLandsAtTheTop) {
  double v = std::numeric_limits<double>::quiet_NaN();
  twist()(v, 1, 0.25);
  EXPECT_EQ(v, 20);
  v = std::numeric_limits<double>::quiet_NaN();
  humidity()(v, -1, 1);
  EXPECT_EQ(v, 100);
}

}  // namespace
}  // namespace vantrel::model
