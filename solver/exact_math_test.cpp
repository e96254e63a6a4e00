// The portable cube root: the nearest double to the exact root, checked in
// a wider arithmetic than the function's own, and close to the C library's.
#include "solver/exact_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace vantrel::solver {
namespace {

// Quadruple precision where the compiler has it: on x86-64 as __float128,
// on aarch64 as long double.
#if defined(__SIZEOF_FLOAT128__)
using wide = __float128;
#else
using wide = long double;
static_assert(std::numeric_limits<long double>::digits >= 113);
#endif

// Whether r is the nearest double to the cube root of x > 0: the cubes of the
// midpoints between r and its neighbours lie on either side of x. In 113
// bits the cubes are not exact, but their errors (a few parts in 2^113) are
// far below the distance of x from a midpoint's cube.
bool nearest(double x, double r) {
  const wide lo = (wide(r) + wide(std::nextafter(r, 0.0))) / 2;
  const wide hi = (wide(r) + wide(std::nextafter(r, INFINITY))) / 2;
  return lo * lo * lo < wide(x) && wide(x) < hi * hi * hi;
}

std::int64_t ulpsApart(double a, double b) {
  return std::abs(std::bit_cast<std::int64_t>(a) - std::bit_cast<std::int64_t>(b));
}

TEST(CubeRoot, IsTheNearestDouble) {
  std::mt19937_64 g(7);
  std::int64_t most = 0;
  for (int i = 0; i < 200000; ++i) {
    // The Miller formula's MV / 2800, and doubles of any size.
    const double x = i % 2 == 0
                         ? (300 + 4200 * double(g() >> 11) * 0x1p-53) / 2800
                         : std::ldexp(1 + double(g() >> 11) * 0x1p-53, int(g() % 2044) - 1022);
    const double r = cubeRoot(x);
    ASSERT_TRUE(nearest(x, r)) << std::hexfloat << x << " gave " << r;
    EXPECT_EQ(cubeRoot(-x), -r);
    most = std::max(most, ulpsApart(r, std::cbrt(x)));
  }
  // The C libraries' cube roots are not correctly rounded; glibc's comes
  // within 3 ulps (4 is its documented bound).
  EXPECT_LE(most, 4);
}

TEST(CubeRoot, ExactCubesAndTheEdges) {
  EXPECT_EQ(cubeRoot(27), 3);
  EXPECT_EQ(cubeRoot(0.125), 0.5);
  EXPECT_EQ(cubeRoot(-8), -2);
  EXPECT_EQ(cubeRoot(1), 1);
  EXPECT_EQ(cubeRoot(std::ldexp(1.0, 300)), std::ldexp(1.0, 100));
  EXPECT_EQ(cubeRoot(std::ldexp(1.0, -1071)), std::ldexp(1.0, -357));  // below the normals
  EXPECT_EQ(cubeRoot(std::ldexp(-125.0, -600)), std::ldexp(-5.0, -200));
  const double big = std::numeric_limits<double>::max();
  EXPECT_TRUE(nearest(big, cubeRoot(big)));
  const double tiny = std::numeric_limits<double>::denorm_min();
  EXPECT_TRUE(nearest(tiny, cubeRoot(tiny)));
  EXPECT_TRUE(std::signbit(cubeRoot(-0.0)));
  EXPECT_EQ(cubeRoot(0.0), 0.0);
  EXPECT_EQ(cubeRoot(INFINITY), INFINITY);
  EXPECT_EQ(cubeRoot(-INFINITY), -INFINITY);
  EXPECT_TRUE(std::isnan(cubeRoot(NAN)));
}

}  // namespace
}  // namespace vantrel::solver
