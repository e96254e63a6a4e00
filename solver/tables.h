// Standard drag functions of the reference projectiles and their lookup.
#pragma once

#include <array>
#include <span>

namespace vantrel::solver {

struct DragRow {
  double Mach;  // rises strictly from row to row
  double Cd;    // drag coefficient of the reference projectile
};

using DragTable = std::span<const DragRow>;

extern const std::array<DragRow, 79> g1Table;  // G1, flat base, Mach 0 to 5
extern const std::array<DragRow, 84> g7Table;  // G7, boat tail, Mach 0 to 5

// Drag coefficient at Mach m: linear between the two rows around m (found by
// bisection), the end rows' values outside the table.
double cd(DragTable table, double m);

}  // namespace vantrel::solver
