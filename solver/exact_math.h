// Functions whose C-library results differ between the tablet and the
// desktop, written here from operations IEEE 754 rounds exactly (and exact
// integer arithmetic), so that both compute the same bits.
#pragma once

namespace vantrel::solver {

// The cube root, correctly rounded: the double nearest the exact cube root
// of x (a tie cannot occur). Signs, zeros, infinities and NaN as std::cbrt.
double cubeRoot(double x);

}  // namespace vantrel::solver
