#include "solver/exact_math.h"

#include <cmath>
#include <cstdint>

namespace vantrel::solver {

namespace {

// A 192-bit unsigned number, least significant word first.
struct U192 {
  std::uint64_t w[3];
};

bool less(const U192& a, const U192& b) {
  for (int i = 2; i >= 0; --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  return false;
}

// t^3 for t below 2^64 / ... (here t < 2^56, so the cube fits).
U192 cube(std::uint64_t t) {
  using u128 = unsigned __int128;
  const u128 t2 = u128(t) * t;
  const u128 lo = u128(std::uint64_t(t2)) * t;
  const u128 hi = u128(std::uint64_t(t2 >> 64)) * t;
  const u128 mid = (lo >> 64) + std::uint64_t(hi);
  return {
      {std::uint64_t(lo), std::uint64_t(mid), std::uint64_t(mid >> 64) + std::uint64_t(hi >> 64)}};
}

// Whether the cube of the midpoint of a and b (adjacent doubles in [0.5, 2))
// is below m (a double in [0.5, 4)), compared exactly: with a, b and m as
// integers in units of 2^-53, ((a + b) / 2)^3 < m is (A + B)^3 < M 2^109.
bool midCubeBelow(double a, double b, double m) {
  const std::uint64_t t = std::uint64_t(std::ldexp(a, 53)) + std::uint64_t(std::ldexp(b, 53));
  const std::uint64_t mi = std::uint64_t(std::ldexp(m, 53));
  const U192 scaled{{0, mi << 45, mi >> 19}};
  return less(cube(t), scaled);
}

}  // namespace

double cubeRoot(double x) {
  if (x == 0 || !std::isfinite(x)) return x;
  const double a = std::fabs(x);
  // a = m 2^(3k) with m in [0.5, 4): frexp and ldexp are exact.
  int e;
  const double f = std::frexp(a, &e);  // a = f 2^e, f in [0.5, 1)
  int k = e / 3, r = e % 3;
  if (r < 0) {
    r += 3;
    k -= 1;
  }
  const double m = std::ldexp(f, r);
  // Newton's method from 1 comes within an ulp or two of cbrt(m), which
  // lies in [0.79, 1.59)...
  double y = 1;
  for (int i = 0; i < 7; ++i) y = y - (y * y * y - m) / (3 * y * y);
  // ... and the exact comparisons with the midpoints to the neighbours then
  // give the nearest double.
  while (midCubeBelow(y, std::nextafter(y, 2.0), m)) y = std::nextafter(y, 2.0);
  while (!midCubeBelow(std::nextafter(y, 0.0), y, m)) y = std::nextafter(y, 0.0);
  const double root = std::ldexp(y, k);
  return x < 0 ? -root : root;
}

}  // namespace vantrel::solver
