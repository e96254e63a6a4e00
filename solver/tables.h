// Standard drag functions of the reference projectiles and their lookup.
#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace vantrel::solver {

struct DragRow {
  double Mach;  // rises strictly from row to row
  double Cd;    // drag coefficient of the reference projectile
  bool operator==(const DragRow&) const = default;
};

using DragTable = std::span<const DragRow>;

extern const std::array<DragRow, 79> g1Table;  // G1, flat base, Mach 0 to 5
extern const std::array<DragRow, 84> g7Table;  // G7, boat tail, Mach 0 to 5

// Drag coefficient at Mach m: linear between the two rows around m (found by
// bisection), the end rows' values outside the table.
double cd(DragTable table, double m);

// The same value as cd, from the same two rows, found by walking from row lo
// instead of bisecting; lo is left on the lower of the two rows. Within one
// flight the Mach number moves little between lookups, so the walk is mostly
// no step at all. The table needs two rows or more, and lo < size - 1.
inline double cdFrom(DragTable table, double m, std::size_t& lo) {
  const std::size_t last = table.size() - 1;
  if (m <= table[0].Mach) [[unlikely]] {
    return table[0].Cd;
  }
  if (m >= table[last].Mach) [[unlikely]] {
    return table[last].Cd;
  }
  // Here table[0].Mach < m < table[last].Mach (or m is NaN, which moves nothing):
  // both walks stop inside the table.
  while (table[lo].Mach > m) --lo;
  while (table[lo + 1].Mach <= m) ++lo;
  const DragRow a = table[lo], b = table[lo + 1];
  return a.Cd + (b.Cd - a.Cd) * (m - a.Mach) / (b.Mach - a.Mach);
}

}  // namespace vantrel::solver
