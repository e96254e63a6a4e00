#include "solver/tables.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vantrel::solver {
namespace {

struct Span {
  double from, to, step;  // Mach
};

// The row Machs a tabulation's spacing rules produce, in order.
std::vector<double> machs(std::initializer_list<Span> spans) {
  std::vector<double> out;
  for (const Span& s : spans) {
    const int n = static_cast<int>(std::lround((s.to - s.from) / s.step));
    for (int i = 0; i <= n; ++i) {
      const double m = s.from + i * s.step;
      if (out.empty() || std::abs(out.back() - m) > 1e-9) out.push_back(m);
    }
  }
  return out;
}

void expectSpacing(DragTable table, const std::vector<double>& want) {
  ASSERT_EQ(table.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_NEAR(table[i].Mach, want[i], 1e-12) << "row " << i;
    if (i > 0) {
      EXPECT_LT(table[i - 1].Mach, table[i].Mach) << "row " << i;
    }
  }
}

const DragRow* row(DragTable table, double mach) {
  for (const DragRow& r : table)
    if (r.Mach == mach) return &r;
  return nullptr;
}

double highestCd(DragTable table) {
  double best = 0;
  for (const DragRow& r : table) best = std::max(best, r.Cd);
  return best;
}

TEST(DragTables, G1RowsFollowTheCommonTabulation) {
  // No row at 0.65; fortieths through the transonic band.
  expectSpacing(
      g1Table,
      machs({{0, 0.6, 0.05}, {0.7, 1.15, 0.025}, {1.15, 2.5, 0.05}, {2.5, 4, 0.1}, {4, 5, 0.2}}));
  EXPECT_EQ(g1Table.front().Cd, 0.2629);
  EXPECT_EQ(g1Table.back().Cd, 0.4988);
  ASSERT_NE(row(g1Table, 1.0), nullptr);
  EXPECT_EQ(row(g1Table, 1.0)->Cd, 0.4805);
  ASSERT_NE(row(g1Table, 1.4), nullptr);
  EXPECT_EQ(row(g1Table, 1.4)->Cd, 0.6625);
  EXPECT_EQ(highestCd(g1Table), 0.6625);
}

TEST(DragTables, G7RowsFollowTheCommonTabulation) {
  // No row at 1.45.
  expectSpacing(g7Table, machs({{0, 0.7, 0.05},
                                {0.7, 1.15, 0.025},
                                {1.15, 1.4, 0.05},
                                {1.5, 3, 0.05},
                                {3, 4, 0.1},
                                {4, 5, 0.2}}));
  EXPECT_EQ(g7Table.front().Cd, 0.1198);
  EXPECT_EQ(g7Table.back().Cd, 0.1618);
  ASSERT_NE(row(g7Table, 1.0), nullptr);
  EXPECT_EQ(row(g7Table, 1.0)->Cd, 0.3803);
  ASSERT_NE(row(g7Table, 1.05), nullptr);
  EXPECT_EQ(row(g7Table, 1.05)->Cd, 0.4043);
  EXPECT_EQ(highestCd(g7Table), 0.4043);
}

TEST(Cd, ExactRowMachGivesThatRowsCd) {
  for (DragTable table : {DragTable(g1Table), DragTable(g7Table)})
    for (const DragRow& r : table) EXPECT_EQ(cd(table, r.Mach), r.Cd) << "Mach " << r.Mach;
}

TEST(Cd, OutsideTheTableTheEndRowsHold) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  struct Case {
    DragTable table;
    double m, want;
  };
  for (const Case& c :
       {Case{g1Table, 0, 0.2629}, Case{g1Table, -1, 0.2629}, Case{g1Table, -inf, 0.2629},
        Case{g1Table, 5, 0.4988}, Case{g1Table, 5.0001, 0.4988}, Case{g1Table, 12, 0.4988},
        Case{g1Table, inf, 0.4988}, Case{g7Table, 0, 0.1198}, Case{g7Table, -0.5, 0.1198},
        Case{g7Table, 5, 0.1618}, Case{g7Table, 9, 0.1618}, Case{g7Table, inf, 0.1618}})
    EXPECT_EQ(cd(c.table, c.m), c.want) << "Mach " << c.m;
}

TEST(Cd, BetweenRowsIsLinear) {
  // Across the gaps of each tabulation.
  EXPECT_DOUBLE_EQ(cd(g1Table, 0.65), (0.2034 + 0.2165) / 2);
  EXPECT_DOUBLE_EQ(cd(g7Table, 1.45), (0.3580 + 0.3440) / 2);
  // A quarter of the way from 1.00 to 1.025 in the G7 table.
  EXPECT_DOUBLE_EQ(cd(g7Table, 1.00625), 0.3803 + (0.4015 - 0.3803) / 4);
  // Just above a row the lower row governs, just below it the upper.
  EXPECT_NEAR(cd(g1Table, std::nextafter(1.4, 2)), 0.6625, 1e-12);
  EXPECT_NEAR(cd(g1Table, std::nextafter(1.4, 0)), 0.6625, 1e-12);
}

TEST(Cd, OneRowTableAlwaysGivesThatRow) {
  const DragRow only[] = {{1, 0.5}};
  EXPECT_EQ(cd(only, 0.5), 0.5);
  EXPECT_EQ(cd(only, 1), 0.5);
  EXPECT_EQ(cd(only, 2), 0.5);
}

// ---- The walking lookup ----

// Bit patterns, so that even NaN results compare.
std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }

// Mach numbers that probe every way a lookup can go: each row's Mach and its
// neighbouring doubles, midpoints, points off both ends, NaN.
std::vector<double> probes(DragTable table) {
  std::vector<double> out = {-std::numeric_limits<double>::infinity(),
                             -1,
                             -0.0,
                             0,
                             std::numeric_limits<double>::infinity(),
                             5.5,
                             100,
                             std::numeric_limits<double>::quiet_NaN()};
  for (std::size_t i = 0; i < table.size(); ++i) {
    const double m = table[i].Mach;
    out.insert(out.end(), {m, std::nextafter(m, -1.0), std::nextafter(m, 10.0)});
    if (i + 1 < table.size()) {
      const double next = table[i + 1].Mach;
      for (double f : {0.1, 0.25, 0.5, 0.75, 0.9}) out.push_back(m + (next - m) * f);
    }
  }
  return out;
}

TEST(CdFrom, PicksTheSameRowsAsBisection) {
  for (DragTable table : {DragTable(g1Table), DragTable(g7Table)}) {
    const std::vector<double> ms = probes(table);
    // From every starting row, for every probe: the hint may be anywhere.
    for (std::size_t start = 0; start + 1 < table.size(); ++start) {
      for (double m : ms) {
        std::size_t lo = start;
        EXPECT_EQ(bits(cdFrom(table, m, lo)), bits(cd(table, m)))
            << "Mach " << m << " from row " << start;
        ASSERT_LT(lo, table.size() - 1);
        // Inside the table the bisection's rows are the pair around m, the
        // lower at or below it: equal values could hide a neighbouring pair.
        if (m > table.front().Mach && m < table.back().Mach) {
          EXPECT_LE(table[lo].Mach, m) << "from row " << start;
          EXPECT_GT(table[lo + 1].Mach, m) << "from row " << start;
        }
      }
    }
    // And as a flight uses it: the hint carried over a slow sweep down from
    // beyond the last row to below the first, and back up.
    std::size_t lo = 0;
    for (int i = 60000; i >= -100; --i) {
      const double m = i * 1e-4;
      ASSERT_EQ(bits(cdFrom(table, m, lo)), bits(cd(table, m))) << "Mach " << m;
    }
    for (int i = -100; i <= 60000; i += 7) {
      const double m = i * 1e-4 + 3e-6;
      ASSERT_EQ(bits(cdFrom(table, m, lo)), bits(cd(table, m))) << "Mach " << m;
    }
  }
}

TEST(CdFrom, LeavesTheHintOnTheLowerRow) {
  std::size_t lo = 0;
  cdFrom(g1Table, 1.4, lo);
  EXPECT_EQ(g1Table[lo].Mach, 1.4);
  cdFrom(g1Table, 1.39, lo);
  EXPECT_EQ(g1Table[lo].Mach, 1.35);
  cdFrom(g7Table, 0.001, lo);
  EXPECT_EQ(lo, 0u);
}

}  // namespace
}  // namespace vantrel::solver
