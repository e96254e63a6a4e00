// The printed range card: one sheet of paper per card page, with the profile,
// the conditions, the table as on the RANGE CARD screen and the trajectory
// chart beneath it, drawn with cairo as PDF, SVG or PNG. Lengths are in
// points (1/72 in) from the sheet's top left.
#pragma once

#include <expected>
#include <string>
#include <vector>

#include "model/card.h"
#include "model/state.h"
#include "tools/card/chart.h"

namespace vantrel::tools {

enum class Paper { a4, letter };
// The paper's size in points (1/72 in).
inline double paperW(Paper p) { return p == Paper::a4 ? 595.28 : 612; }
inline double paperH(Paper p) { return p == Paper::a4 ? 841.89 : 792; }
enum class SheetFormat { pdf, svg, png };

struct Rect {
  double X, Y, W, H;
};

struct SheetLayout {
  double W, H;          // the paper
  double Left, Right;   // the content's edges
  double BandTop;       // the table's header band; the lines follow it
  double Pitch;         // height of one table line
  int Rows;             // table lines
  double FirstLineTop;  // top of line 0
  Rect Plot;            // the chart's plotting area
};

// The most table lines a sheet holds above a chart of useful height.
int maxRows(Paper p);
SheetLayout sheetLayout(Paper p, int rows);

// How the chart maps onto its plotting area.
struct ChartScale {
  Rect Plot;
  Axis X;  // range, yd or m
  Axis Y;  // drop and drift, in or cm
  double x(double range) const { return Plot.X + (range - X.Lo) / (X.Hi - X.Lo) * Plot.W; }
  double y(double v) const { return Plot.Y + (Y.Hi - v) / (Y.Hi - Y.Lo) * Plot.H; }
};
ChartScale chartScale(const SheetLayout& l, const Chart& c);

// The lines of the state's card page that go on paper: the leading run of
// lines the bullet reaches and, given a turret travel maxElev (> 0, in the
// turret's unit), whose elevation is within it. Unreached lines are left off.
std::vector<model::CardLine> paperPage(const model::State& s, int rows, double maxElev = 0);

// The chart beneath a card page: to the page's last reached range and on.
// A run of several pages draws one chart, to the last page's reach.
Chart pageChart(const model::State& s, int rows);

struct SheetRequest {
  SheetFormat Format = SheetFormat::pdf;
  Paper Size = Paper::a4;
  int Rows = 21;
  int Pages = 1;       // consecutive card pages from the state's CardPage
  double Dpi = 300;    // PNG only
  double MaxElev = 0;  // the turret's travel, in its unit; 0: no limit
};

// How many of `pages` consecutive card pages from the state's CardPage are
// worth printing: up to the last one with a line on paper (paperPage), and at
// least one. Reach only shrinks with range, so the first page with no line
// reached ends the useful ones.
int usefulPages(const model::State& s, int rows, int pages, double maxElev = 0);

// The last card page, from 0, with a line on paper; -1 when there is none.
long long lastUsefulPage(const model::State& s, int rows, double maxElev = 0);

// The files' contents: one PDF with a sheet per page, or one SVG or PNG per
// page. An error says what cairo could not do.
std::expected<std::vector<std::string>, std::string> renderSheets(const model::State& s,
                                                                  const SheetRequest& r);

}  // namespace vantrel::tools
