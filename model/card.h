// The range card's content: the ranges of a page and the text of every cell,
// shared by the RANGE CARD screen and the card printer.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/state.h"

namespace vantrel::model {

struct CardColumn {
  const char* Head1;  // "RANGE", "ELEV", ...
  std::string Head2;  // unit line ("yd", "MIL", ...); empty for CLICKS
};

// A row's elevation and windage: in milliradians (0 where the flight did not
// reach the row), and as the turret dials them. The SHOT screen, the card's
// cells and the printer's lines all take them from here.
struct Aim {
  double ElevMil, WindMil;
  Correction Elev, Wind;
};
Aim aimAt(const solver::Point& pt, const turret& t);

// The ten columns' headings for the state's unit system and the profile's
// turret (where they stand is the screen's and the sheet's business).
std::array<CardColumn, 10> cardColumns(const State& s);

struct CardLine {
  double Range;      // in the user's unit
  solver::Point Pt;  // the solver's row for it
  bool Slow;         // reached and below Mach 1.2: drawn in red
  // Cell texts in column order. When the range is not reached only RANGE is
  // set and ELEV holds "--"; the rest are empty.
  std::array<std::string, 10> Cells;
  // The lead (0 without a target speed) and, with a spread, the windage of
  // the bracket's weaker and stronger winds, milliradians; their cells, in
  // the order of cardExtraColumns, empty where the range is not reached.
  double LeadMil = 0, WindLowMil = 0, WindHighMil = 0;
  std::vector<std::string> Extra;
};

// The columns beyond the ten: "LEAD" with a target speed, "W1" and "W2" (the
// bracket's windage) with a spread; none when both are off.
std::vector<CardColumn> cardExtraColumns(const State& s);
// The solver rows of the bracket's two ends for the ranges (feet), through
// the caches when given; empty rows when no spread is set.
struct Bracket {
  std::vector<solver::Point> Low, High;
};
Bracket bracketRows(const State& s, std::span<const double> rangesFt,
                    solver::SolveCache* low = nullptr, solver::SolveCache* high = nullptr);
// Fills a line's lead, bracket and extra cells from the bracket's rows for it
// (null without a spread).
void addExtras(const State& s, CardLine& line, const solver::Point* low, const solver::Point* high);

// The ranges of the state's current page (CardStep, CardPage), user unit.
std::vector<double> cardRanges(const State& s, int rows);
// The cell texts of one line: the range in the user's unit and its solver row.
std::array<std::string, 10> cardCells(const State& s, double range, const solver::Point& pt);
// The elevation at pt is more than the profile's turret travel dials (never
// without a travel).
bool pastTravel(const Profile& p, const solver::Point& pt);
// Whether the bullet reaches the first range of the state's page within the
// turret's travel, so that the page has a line to show and dial; through solved when given, which
// reads it off the kept flight of the same shot instead of flying it again.
bool pageReached(const State& s, int rows, solver::SolveCache* solved = nullptr);
// The lines of that page, with one solver run for all of them; through
// solved when given, which keeps results from one call to the next.
std::vector<CardLine> cardPage(const State& s, int rows, solver::SolveCache* solved = nullptr,
                               solver::SolveCache* low = nullptr,
                               solver::SolveCache* high = nullptr);
// What the conditions line adds for the zones, the bracket, a moving target
// and the Earth's rotation: "  ·  2 zones  ·  ±2 mph  ·  target 3 mph  ·
// Coriolis 45° N"; empty when all are off.
std::string windLine(const State& s);
// The drag in use and its BC: "G7 0.243", "own drag 0.263", with velocity
// bands their span of BCs, "G1 bands 0.405-0.462".
std::string dragText(const Profile& p);
// What the solution flies beyond the one BC against G1 or G7, said once on
// the cards: "Drag: own table, 84 rows, BC 0.264", "Drag: G1, BC bands 0.462
// from 2600 fps, 0.447 from 2100 fps, 0.405 below"; empty without either.
std::string dragLine(const State& s);
// The header's summary line: "175 gr  ·  G7 0.243  ·  792 m/s (20.0 in barrel)
// ·  zero 100 m  ·  0.1 MIL clicks".
std::string summaryLine(const State& s);
// "Wind 10 km/h from 3 o'clock  ·  angle 0°  ·  15 °C  ·  100 m altitude";
// with a station pressure "1013 hPa station pressure" stands for the
// altitude, and a humidity adds "·  60% humidity".
std::string conditionsLine(const State& s);
// What the solution holds beyond the standard point-mass model, said once on
// paper and in the tools: "Windage includes spin drift (1:10 in R twist, Sg
// 2.40)  ·  powder 1.0 fps per °F from 59 °F"; empty when neither is on.
std::string fieldLine(const State& s);

}  // namespace vantrel::model
