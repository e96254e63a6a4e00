/*
 * Turns a model state into the printed range card. renderSheets checks the request, fixes one
 * layout and one chart for the whole run, and hands renderPages a callback that draws sheet i from
 * a copy of the state whose CardPage is shifted by i. Each sheet is drawn top to bottom by
 * drawHead, drawTable and drawChart, which share only the layout, the state and the card lines.
 * paperPage decides which lines go on paper, and the page-counting functions and the chart's reach
 * rest on it, so they agree with what is drawn.
 */
#include "tools/card/sheet.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "base/format.h"
#include "model/card.h"
#include "tools/card/paint.h"
#include "ui/layout.h"

namespace vantrel::tools {

// ---- Layout --------------------------------------------------------------

namespace {

constexpr double margin = 36;
constexpr double bandTop = 108;
constexpr double bandH = 26;
constexpr double pitch = 13;
constexpr double footerGap = 22;  // table's last line to the chart's title line
constexpr double plotAbove = 20;  // chart's top to its plotting area
constexpr double plotBelow = 26;  // tick labels and the axis' name
constexpr double leastPlotH = 150;

}  // namespace

// Subtracts the same fixed heights that sheetLayout stacks up, so a change to either must be made
// in both. They come to 388 points: A4 leaves 453.89, or 34 lines of 13, and letter leaves 404, or
// 31. The cast drops the fraction, which goes to the chart.
int maxRows(Paper p) {
  double room =
      paperH(p) - margin - plotBelow - leastPlotH - plotAbove - footerGap - (bandTop + bandH);
  return static_cast<int>(room / pitch);
}

// The chart takes whatever height the table leaves, so more rows mean a shorter plot. Nothing is
// checked here: above maxRows the plot falls under leastPlotH, and renderSheets refuses such a
// request first.
SheetLayout sheetLayout(Paper p, int rows) {
  SheetLayout l;
  l.W = paperW(p);
  l.H = paperH(p);
  l.Left = margin;
  l.Right = l.W - margin;
  l.BandTop = bandTop;
  l.Pitch = pitch;
  l.Rows = rows;
  l.FirstLineTop = bandTop + bandH;
  double chartTop = l.FirstLineTop + rows * pitch + footerGap;
  // The 42 points on the left hold the vertical axis' tick labels and its rotated name.
  double x = l.Left + 42;
  double y = chartTop + plotAbove;
  l.Plot = {x, y, l.Right - 4 - x, l.H - margin - plotBelow - y};
  return l;
}

ChartScale chartScale(const SheetLayout& l, const Chart& c) {
  // Starting both ends at 0 keeps the line of sight within the range given to the axis, even when
  // all samples lie on one side of it.
  double lo = 0, hi = 0;
  for (const ChartSample& p : c.Samples) {
    lo = std::min({lo, p.Drop, p.Drift});
    hi = std::max({hi, p.Drop, p.Drift});
  }
  return {l.Plot, niceAxis(0, c.End, 10), niceAxis(lo, hi, 8)};
}

std::vector<model::CardLine> paperPage(const model::State& s, int rows, double maxElev) {
  std::vector<model::CardLine> card = model::cardPage(s, rows);
  const bool mil = s.prof().turretRow().mil;
  auto onPaper = [&](const model::CardLine& c) {
    if (!c.Pt.OK) return false;
    if (maxElev <= 0) return true;
    // The limit is in the turret's own unit, so a turret that is not MIL has the elevation
    // converted before the comparison.
    const double elev = mil ? c.Pt.ElevMil() : solver::MilToMOA(c.Pt.ElevMil());
    return std::fabs(elev) <= maxElev;
  };
  // Cuts at the first line that fails, even if a later one would pass. With a limit of 20 and
  // elevations 5, 12, 21, two lines stay.
  card.erase(std::find_if_not(card.begin(), card.end(), onPaper), card.end());
  return card;
}

// Takes the last reached line's range, which counts on the lines coming in order of range. No
// turret limit applies here, unlike in renderSheets.
Chart pageChart(const model::State& s, int rows) {
  double reached = 0;
  for (const model::CardLine& line : model::cardPage(s, rows))
    if (line.Pt.OK) reached = line.Range;
  return chartFor(s, reached);
}

using namespace paint;

namespace {

// ---- The card ------------------------------------------------------------

const char* const footer =
    "Drop and drift: minus = low / left.  Below Mach 1.2: shaded and marked \u25a0.";

void drawHead(cairo_t* cr, const model::State& s, const SheetLayout& l,
              const std::vector<model::CardLine>& card) {
  const model::Profile& p = s.prof();
  const double w = l.Right - l.Left;
  std::string what = "RANGE CARD";
  // front() and back() need at least one line, so an empty card gets the bare title.
  if (!card.empty())
    what += base::strf("  \u00b7  %.0f to %.0f %s", card.front().Range, card.back().Range,
                       s.distUnit());
  textRight(cr, regular, 8.5, black, l.Right, 52, what);
  // The range text is measured first, and the profile's name is fitted into what is left, less a
  // 12-point gap.
  double room = w - width(cr, regular, 8.5, what) - 12;
  text(cr, bold, fit(cr, bold, 16, room, p.Name), black, l.Left, 52, p.Name);

  std::string summary = model::summaryLine(s);
  text(cr, regular, fit(cr, regular, 9.5, w, summary), blue, l.Left, 68, summary);
  std::string warning = s.muzzle().Warning;
  // There is room for one warning between the summary and the rule at 84, so the muzzle's goes
  // before the stability one.
  if (warning.empty()) warning = s.stabilityWarning();
  if (!warning.empty())
    text(cr, regular, fit(cr, regular, 8, w, warning), red, l.Left, 80, warning);
  fill(cr, black, l.Left, 84, w, 1);
  std::string conditions = model::conditionsLine(s);
  text(cr, bold, fit(cr, bold, 9.5, w, conditions), black, l.Left, 100, conditions);
}

void drawTable(cairo_t* cr, const model::State& s, const SheetLayout& l,
               const std::vector<model::CardLine>& card) {
  const double w = l.Right - l.Left;
  auto cols = model::cardColumns(s);
  // The lead and the bracket, where they are on, in ENERGY's, DROP's and
  // DRIFT's places, as on the tablet's card.
  std::vector<size_t> place;
  // place[e] remembers which column the e-th extra took over, and the line loop below uses it to
  // put Extra[e] under the matching heading.
  for (const model::CardColumn& e : model::cardExtraColumns(s)) {
    const std::string_view h = e.Head1;
    place.push_back(h == "LEAD" ? 8 : h == "W1" ? 5 : 6);
    cols[place.back()] = e;
  }
  // The width an extra cell may fill, on the same 1520-unit scale as the column edges: about 44.7
  // points on A4.
  const double holdW = 130 / 1520.0 * w;
  // The screen's column edges, scaled from its 1520-unit table to the page.
  std::array<double, 10> right;
  for (size_t i = 0; i < cols.size(); i++)
    right[i] = l.Left + (ui::cardColumnRight[i] - 50) / 1520.0 * w;

  fill(cr, blue, l.Left, l.BandTop, w, bandH);
  for (size_t i = 0; i < cols.size(); i++) {
    textRight(cr, bold, 7.5, white, right[i], l.BandTop + 10.5, cols[i].Head1);
    if (!cols[i].Head2.empty())
      textRight(cr, bold, 7.5, white, right[i], l.BandTop + 21, cols[i].Head2);
  }

  for (size_t k = 0; k < card.size(); k++) {
    const model::CardLine& c = card[k];
    double top = l.FirstLineTop + static_cast<double>(k) * l.Pitch;
    double base = top + 9.5;
    if (k > 0) line(cr, faint, 0.5, l.Left, top, l.Right, top);
    // An exact comparison: the frame appears only when a card line falls on the state's range
    // itself.
    bool here = s.Range == c.Range;
    // Colour is lost on a black-and-white printer: a slow line is shaded
    // and marked beside its range.
    if (c.Slow) {
      // Half a point is left free at top and bottom so that the tint does not cover the separators
      // between lines.
      fill(cr, slowTint, l.Left, top + 0.5, w, l.Pitch - 1);
      slowMarker(cr, l.Left + 2, top + l.Pitch / 2, 5);
    }
    if (here) {
      colour(cr, blue);
      cairo_set_line_width(cr, 1);
      cairo_rectangle(cr, l.Left + 0.5, top + 0.5, w - 1, l.Pitch - 1);
      cairo_stroke(cr);
    }
    // A slow line's figures stay black and bold: red dithers to a mid grey
    // on a black-and-white printer, and its figures would print faintest.
    fontKind kind = here || c.Slow ? monoBold : mono;
    rgb ink = black;
    textRight(cr, kind, 9, ink, right[0], base, c.Cells[0]);
    if (!c.Pt.OK) {
      textRight(cr, kind, 9, black, right[1], base, "--");
      continue;
    }
    std::array<std::string, 10> cells = c.Cells;
    std::array<bool, 10> held{};
    // Bounded by both lists, so a line with fewer extras than columns keeps its ordinary cells in
    // the remaining places.
    for (size_t e = 0; e < place.size() && e < c.Extra.size(); e++) {
      cells[place[e]] = c.Extra[e];
      held[place[e]] = true;
    }
    for (size_t i = 1; i < cells.size(); i++)
      textRight(cr, kind, held[i] ? fit(cr, kind, 9, holdW, cells[i]) : 9, ink, right[i], base,
                cells[i]);
  }
  // Uses the layout's row count, not the card's size, so the foot stays at the same height on a
  // sheet with lines left off.
  double bottom = l.FirstLineTop + l.Rows * l.Pitch;
  // What the figures hold beyond the standard model is said once, here.
  if (std::string field = model::fieldLine(s); !field.empty()) {
    const std::string foot = std::string(footer) + "  " + field + ".";
    text(cr, regular, fit(cr, regular, 7.5, w, foot), black, l.Left, bottom + 11, foot);
  } else {
    text(cr, regular, 7.5, black, l.Left, bottom + 11, footer);
  }
}

// ---- The chart -----------------------------------------------------------

void legend(cairo_t* cr, double& x, double y, rgb c, bool dashed, const std::string& name) {
  double w = width(cr, regular, 7.5, name);
  x -= w;
  text(cr, regular, 7.5, black, x, y, name);
  x -= 20;
  line(cr, c, dashed ? 1 : 1.4, x, y - 2.5, x + 16, y - 2.5, dashed);
  x -= 10;
}

// The member pointer v selects which value is plotted against range. The dash pattern is cleared
// at the end because it would otherwise stay set on the context for later strokes.
void drawCurve(cairo_t* cr, const ChartScale& sc, const std::vector<ChartSample>& pts,
               double ChartSample::*v, rgb c, double w, bool dashed) {
  if (pts.size() < 2) return;
  colour(cr, c);
  cairo_set_line_width(cr, w);
  double dash[] = {4, 2.5};
  cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, sc.x(pts[0].Range), sc.y(pts[0].*v));
  for (size_t i = 1; i < pts.size(); i++) cairo_line_to(cr, sc.x(pts[i].Range), sc.y(pts[i].*v));
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

void drawChart(cairo_t* cr, const model::State& s, const SheetLayout& l, const Chart& c) {
  const Rect& pl = l.Plot;
  ChartScale sc = chartScale(l, c);
  const char* len = s.Imperial ? "in" : "cm";

  double titleBase = pl.Y - plotAbove + 9;
  text(cr, bold, 9, black, l.Left, titleBase, "TRAJECTORY");
  double lx = l.Right;
  legend(cr, lx, titleBase, grey, false, "line of sight");
  legend(cr, lx, titleBase, blue, true, "drift");
  legend(cr, lx, titleBase, red, false, "drop below Mach 1.2");
  legend(cr, lx, titleBase, black, false, "drop");

  // Grid and tick labels.
  for (double v = sc.X.Lo; v <= sc.X.Hi + sc.X.Step / 2; v += sc.X.Step) {
    double x = sc.x(v);
    line(cr, faint, 0.4, x, pl.Y, x, pl.Y + pl.H);
    textCentre(cr, regular, 7, black, x, pl.Y + pl.H + 9, tickLabel(v, sc.X.Step));
  }
  for (double v = sc.Y.Lo; v <= sc.Y.Hi + sc.Y.Step / 2; v += sc.Y.Step) {
    double y = sc.y(v);
    line(cr, faint, 0.4, pl.X, y, pl.X + pl.W, y);
    textRight(cr, regular, 7, black, pl.X - 3, y + 2.5, tickLabel(v, sc.Y.Step));
  }
  textCentre(cr, regular, 7.5, black, pl.X + pl.W / 2, pl.Y + pl.H + 20,
             base::strf("range, %s", s.distUnit()));
  cairo_save(cr);
  cairo_move_to(cr, l.Left + 6, pl.Y + pl.H / 2);
  cairo_rotate(cr, -std::numbers::pi / 2);
  std::string yName = base::strf("drop and drift, %s", len);
  font(cr, regular, 7.5);
  colour(cr, black);
  // After the quarter turn, x runs up the page, so stepping back half the text's width centres the
  // name on the plot's height.
  cairo_rel_move_to(cr, -width(cr, regular, 7.5, yName) / 2, 0);
  cairo_show_text(cr, yName.c_str());
  cairo_restore(cr);

  // The clip keeps curves and marks inside the plot. Tick labels and axis names lie outside it and
  // must be drawn before it is set or after it is restored.
  cairo_save(cr);
  cairo_rectangle(cr, pl.X, pl.Y, pl.W, pl.H);
  cairo_clip(cr);
  double y0 = sc.y(0);
  line(cr, grey, 0.8, pl.X, y0, pl.X + pl.W, y0);

  auto mark = [&](double at, rgb ink, const std::string& label, double base) {
    if (at < 0 || at > sc.X.Hi) return;
    double x = sc.x(at);
    line(cr, ink, 0.7, x, pl.Y, x, pl.Y + pl.H, true);
    double w = width(cr, regular, 7, label);
    // The label goes to the right of its line unless it would pass the plot's edge, and then to
    // the left.
    text(cr, regular, 7, ink, x + 3 + w > pl.X + pl.W ? x - 3 - w : x + 3, base, label);
  };
  mark(c.Zero, grey, base::strf("zero %.0f %s", c.Zero, s.distUnit()), pl.Y + 9);
  if (c.Transonic >= 0)
    mark(c.Transonic, red, base::strf("Mach 1.2 at %.0f %s", c.Transonic, s.distUnit()), pl.Y + 18);

  drawCurve(cr, sc, c.Samples, &ChartSample::Drift, blue, 1, true);
  // The drop goes red where the card's lines do.
  std::vector<ChartSample> fast, slow;
  for (const ChartSample& p : c.Samples)
    (c.Transonic >= 0 && p.Range >= c.Transonic ? slow : fast).push_back(p);
  // Without a shared point, the segment between the last fast and first slow sample would be
  // missing, and a part with a single sample would not be drawn at all.
  if (!fast.empty() && !slow.empty()) {
    // Both parts meet at the crossing so that the curve has no gap.
    const ChartSample &a = fast.back(), &b = slow.front();
    // Linear interpolation: with samples at 900 and 1000 and the crossing at 925, f is 0.25, so
    // drops of -400 and -500 give -425. Equal ranges would divide by zero, hence the guard.
    double f = b.Range == a.Range ? 0 : (c.Transonic - a.Range) / (b.Range - a.Range);
    ChartSample m{c.Transonic, a.Drop + (b.Drop - a.Drop) * f, a.Drift + (b.Drift - a.Drift) * f,
                  1.2};
    // m must be complete by now, since adding to the vectors can invalidate a and b.
    fast.push_back(m);
    slow.insert(slow.begin(), m);
  }
  drawCurve(cr, sc, fast, &ChartSample::Drop, black, 1.4, false);
  drawCurve(cr, sc, slow, &ChartSample::Drop, red, 1.4, false);
  cairo_restore(cr);

  // The frame comes after the restore, because the clip would cut off the outer half of its
  // stroke.
  colour(cr, black);
  cairo_set_line_width(cr, 0.6);
  cairo_rectangle(cr, pl.X, pl.Y, pl.W, pl.H);
  cairo_stroke(cr);
}

void drawSheet(cairo_t* cr, const model::State& s, const SheetLayout& l, const Chart& chart,
               double maxElev) {
  std::vector<model::CardLine> card = paperPage(s, l.Rows, maxElev);
  drawHead(cr, s, l, card);
  drawTable(cr, s, l, card);
  drawChart(cr, s, l, chart);
}

}  // namespace

// The index of the first empty page equals the number of useful pages before it: if the third of
// three is empty, i is 2. An empty first page still counts as one.
int usefulPages(const model::State& s, int rows, int pages, double maxElev) {
  model::State t = s;
  for (int i = 0; i < pages; i++) {
    t.CardPage = s.CardPage + i;
    if (paperPage(t, rows, maxElev).empty()) return std::max(i, 1);
  }
  return pages;
}

// Counts from page 0 whatever the state's own CardPage is. The loop stops one past the answer,
// either at the first empty page or at maxCardPage + 1, so subtracting one serves both cases and
// gives -1 when page 0 is empty.
long long lastUsefulPage(const model::State& s, int rows, double maxElev) {
  model::State t = s;
  for (t.CardPage = 0; t.CardPage <= model::maxCardPage; t.CardPage++)
    if (paperPage(t, rows, maxElev).empty()) break;
  return t.CardPage - 1;
}

std::expected<std::vector<std::string>, std::string> renderSheets(const model::State& s,
                                                                  const SheetRequest& r) {
  // Refused before any font is loaded or page drawn; the layout below relies on the row count
  // being in range.
  if (r.Rows < 1 || r.Rows > maxRows(r.Size) || r.Pages < 1)
    return std::unexpected("no room for that many lines");
  if (!fontsLoad()) return std::unexpected("cannot load the embedded fonts");
  const SheetLayout l = sheetLayout(r.Size, r.Rows);
  auto page = [&](int i) {
    model::State t = s;
    t.CardPage = s.CardPage + i;
    return t;
  };
  // One chart for the whole run, out to the last page's reach: a range that
  // changed from sheet to sheet would make them hard to compare.
  double reached = 0;
  // Goes through paperPage so that the turret limit shortens the chart as well as the table. Pages
  // without lines add nothing.
  for (int i = 0; i < r.Pages; i++)
    for (const model::CardLine& c : paperPage(page(i), r.Rows, r.MaxElev))
      reached = std::max(reached, c.Range);
  const Chart chart = chartFor(s, reached);
  return renderPages(r.Format, l.W, l.H, r.Dpi, r.Pages, "Range card: " + s.prof().Name,
                     [&](cairo_t* cr, int i) { drawSheet(cr, page(i), l, chart, r.MaxElev); });
}

}  // namespace vantrel::tools
