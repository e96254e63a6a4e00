#include "tools/card/sheet.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "base/format.h"
#include "fonts/fonts.h"
#include "model/card.h"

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

double paperH(Paper p) { return p == Paper::a4 ? 841.89 : 792; }
double paperW(Paper p) { return p == Paper::a4 ? 595.28 : 612; }

}  // namespace

int maxRows(Paper p) {
  double room =
      paperH(p) - margin - plotBelow - leastPlotH - plotAbove - footerGap - (bandTop + bandH);
  return static_cast<int>(room / pitch);
}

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
  double x = l.Left + 42;
  double y = chartTop + plotAbove;
  l.Plot = {x, y, l.Right - 4 - x, l.H - margin - plotBelow - y};
  return l;
}

ChartScale chartScale(const SheetLayout& l, const Chart& c) {
  double lo = 0, hi = 0;
  for (const ChartSample& p : c.Samples) {
    lo = std::min({lo, p.Drop, p.Drift});
    hi = std::max({hi, p.Drop, p.Drift});
  }
  return {l.Plot, niceAxis(0, c.End, 10), niceAxis(lo, hi, 8)};
}

Chart pageChart(const model::State& s, int rows) {
  double reached = 0;
  for (const model::CardLine& line : model::cardPage(s, rows))
    if (line.Pt.OK) reached = line.Range;
  return chartFor(s, reached);
}

// ---- Type and colour -----------------------------------------------------

namespace {

struct rgb {
  double r, g, b;
};
// The panel's own colours, so that a printed line is red where the screen's is.
constexpr rgb black{0, 0, 0};
constexpr rgb white{1, 1, 1};
constexpr rgb blue{0, 70 / 255.0, 210 / 255.0};
constexpr rgb red{216 / 255.0, 0, 0};
constexpr rgb grey{0.45, 0.45, 0.45};
constexpr rgb faint{0.82, 0.82, 0.82};

enum fontKind { bold = 0, regular = 1, mono = 2, monoBold = 3 };

// The embedded fonts as cairo faces, made once and kept for the run; cairo
// embeds the glyphs used into each PDF and SVG.
cairo_font_face_t* face(fontKind kind) {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  static std::array<cairo_font_face_t*, fonts::count> faces{};
  static cairo_user_data_key_t key;
  if (lib == nullptr) return nullptr;
  if (faces[kind] == nullptr) {
    std::span<const std::uint8_t> b = fonts::bytes(kind);
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(lib, b.data(), static_cast<FT_Long>(b.size()), 0, &f) != 0)
      return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(f, 0);
    cairo_font_face_set_user_data(cf, &key, f,
                                  [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
    if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) return nullptr;
    faces[kind] = cf;
  }
  return faces[kind];
}

void colour(cairo_t* cr, rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void font(cairo_t* cr, fontKind kind, double size) {
  cairo_set_font_face(cr, face(kind));
  cairo_set_font_size(cr, size);
}

double width(cairo_t* cr, fontKind kind, double size, const std::string& s) {
  font(cr, kind, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

// Text from its baseline's left end; the right-aligned and centred forms
// measure it first.
void text(cairo_t* cr, fontKind kind, double size, rgb c, double x, double y,
          const std::string& s) {
  font(cr, kind, size);
  colour(cr, c);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, s.c_str());
}
void textRight(cairo_t* cr, fontKind kind, double size, rgb c, double x, double y,
               const std::string& s) {
  text(cr, kind, size, c, x - width(cr, kind, size, s), y, s);
}
void textCentre(cairo_t* cr, fontKind kind, double size, rgb c, double x, double y,
                const std::string& s) {
  text(cr, kind, size, c, x - width(cr, kind, size, s) / 2, y, s);
}

// The largest size from `size` down in half points at which s fits in w.
double fit(cairo_t* cr, fontKind kind, double size, double w, const std::string& s) {
  while (size > 5 && width(cr, kind, size, s) > w) size -= 0.5;
  return size;
}

void fill(cairo_t* cr, rgb c, double x, double y, double w, double h) {
  colour(cr, c);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void line(cairo_t* cr, rgb c, double w, double x0, double y0, double x1, double y1,
          bool dashed = false) {
  colour(cr, c);
  cairo_set_line_width(cr, w);
  double dash[] = {3, 2};
  cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
}

// ---- The card ------------------------------------------------------------

const char* const footer = "Drop and drift: minus = low / left.  Red = below Mach 1.2.";

void drawHead(cairo_t* cr, const model::State& s, const SheetLayout& l,
              const std::vector<model::CardLine>& card) {
  const model::Profile& p = s.prof();
  const double w = l.Right - l.Left;
  std::string what = "RANGE CARD";
  if (!card.empty())
    what += base::strf("  \u00b7  %.0f to %.0f %s", card.front().Range, card.back().Range,
                       s.distUnit());
  textRight(cr, regular, 8.5, black, l.Right, 52, what);
  double room = w - width(cr, regular, 8.5, what) - 12;
  text(cr, bold, fit(cr, bold, 16, room, p.Name), black, l.Left, 52, p.Name);

  std::string summary = model::summaryLine(s);
  text(cr, regular, fit(cr, regular, 9.5, w, summary), blue, l.Left, 68, summary);
  if (std::string warning = p.muzzle().Warning; !warning.empty())
    text(cr, regular, fit(cr, regular, 8, w, warning), red, l.Left, 80, warning);
  fill(cr, black, l.Left, 84, w, 1);
  std::string conditions = model::conditionsLine(s);
  text(cr, bold, fit(cr, bold, 9.5, w, conditions), black, l.Left, 100, conditions);
}

void drawTable(cairo_t* cr, const model::State& s, const SheetLayout& l,
               const std::vector<model::CardLine>& card) {
  const double w = l.Right - l.Left;
  auto cols = model::cardColumns(s);
  // The screen's column edges, scaled from its 1520-unit table to the page.
  std::array<double, 10> right;
  for (size_t i = 0; i < cols.size(); i++) right[i] = l.Left + (cols[i].Right - 50) / 1520.0 * w;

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
    bool here = s.Range == c.Range;
    if (here) {
      colour(cr, blue);
      cairo_set_line_width(cr, 1);
      cairo_rectangle(cr, l.Left + 0.5, top + 0.5, w - 1, l.Pitch - 1);
      cairo_stroke(cr);
    }
    fontKind kind = here ? monoBold : mono;
    rgb ink = c.Slow ? red : black;
    textRight(cr, kind, 9, ink, right[0], base, c.Cells[0]);
    if (!c.Pt.OK) {
      textRight(cr, kind, 9, black, right[1], base, "--");
      continue;
    }
    for (size_t i = 1; i < c.Cells.size(); i++)
      textRight(cr, kind, 9, ink, right[i], base, c.Cells[i]);
  }
  double bottom = l.FirstLineTop + l.Rows * l.Pitch;
  text(cr, regular, 7.5, black, l.Left, bottom + 11, footer);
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
  cairo_rel_move_to(cr, -width(cr, regular, 7.5, yName) / 2, 0);
  cairo_show_text(cr, yName.c_str());
  cairo_restore(cr);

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
  if (!fast.empty() && !slow.empty()) {
    // Both parts meet at the crossing so that the curve has no gap.
    const ChartSample &a = fast.back(), &b = slow.front();
    double f = b.Range == a.Range ? 0 : (c.Transonic - a.Range) / (b.Range - a.Range);
    ChartSample m{c.Transonic, a.Drop + (b.Drop - a.Drop) * f, a.Drift + (b.Drift - a.Drift) * f,
                  1.2};
    fast.push_back(m);
    slow.insert(slow.begin(), m);
  }
  drawCurve(cr, sc, fast, &ChartSample::Drop, black, 1.4, false);
  drawCurve(cr, sc, slow, &ChartSample::Drop, red, 1.4, false);
  cairo_restore(cr);

  colour(cr, black);
  cairo_set_line_width(cr, 0.6);
  cairo_rectangle(cr, pl.X, pl.Y, pl.W, pl.H);
  cairo_stroke(cr);
}

void drawSheet(cairo_t* cr, const model::State& s, const SheetLayout& l) {
  cairo_font_options_t* o = cairo_font_options_create();
  // Unhinted metrics: the PNG is laid out exactly as the PDF.
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);

  std::vector<model::CardLine> card = model::cardPage(s, l.Rows);
  drawHead(cr, s, l, card);
  drawTable(cr, s, l, card);
  drawChart(cr, s, l, pageChart(s, l.Rows));
}

// ---- Surfaces ------------------------------------------------------------

cairo_status_t append(void* to, const unsigned char* data, unsigned int n) {
  static_cast<std::string*>(to)->append(reinterpret_cast<const char*>(data), n);
  return CAIRO_STATUS_SUCCESS;
}

struct surfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct contextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using surfacePtr = std::unique_ptr<cairo_surface_t, surfaceFree>;
using contextPtr = std::unique_ptr<cairo_t, contextFree>;

std::expected<void, std::string> check(cairo_surface_t* sf, cairo_t* cr) {
  cairo_status_t st = cr ? cairo_status(cr) : CAIRO_STATUS_SUCCESS;
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(sf);
  if (st != CAIRO_STATUS_SUCCESS) return std::unexpected(cairo_status_to_string(st));
  return {};
}

}  // namespace

std::expected<std::vector<std::string>, std::string> renderSheets(const model::State& s,
                                                                  const SheetRequest& r) {
  if (r.Rows < 1 || r.Rows > maxRows(r.Size) || r.Pages < 1)
    return std::unexpected("no room for that many lines");
  for (int k = 0; k < fonts::count; k++)
    if (face(static_cast<fontKind>(k)) == nullptr)
      return std::unexpected("cannot load the embedded fonts");
  const SheetLayout l = sheetLayout(r.Size, r.Rows);
  std::vector<std::string> files;

  auto page = [&](int i) {
    model::State t = s;
    t.CardPage = s.CardPage + i;
    return t;
  };

  if (r.Format == SheetFormat::pdf) {
    files.emplace_back();
    surfacePtr sf(cairo_pdf_surface_create_for_stream(append, &files.back(), l.W, l.H));
    cairo_pdf_surface_set_metadata(sf.get(), CAIRO_PDF_METADATA_TITLE,
                                   ("Range card: " + s.prof().Name).c_str());
    cairo_pdf_surface_set_metadata(sf.get(), CAIRO_PDF_METADATA_CREATOR, "vantrel-card");
    contextPtr cr(cairo_create(sf.get()));
    for (int i = 0; i < r.Pages; i++) {
      drawSheet(cr.get(), page(i), l);
      cairo_show_page(cr.get());
    }
    auto ok = check(sf.get(), cr.get());
    cr.reset();
    cairo_surface_finish(sf.get());
    if (ok) ok = check(sf.get(), nullptr);
    if (!ok) return std::unexpected(ok.error());
    return files;
  }

  for (int i = 0; i < r.Pages; i++) {
    files.emplace_back();
    surfacePtr sf;
    if (r.Format == SheetFormat::svg) {
      sf.reset(cairo_svg_surface_create_for_stream(append, &files.back(), l.W, l.H));
      cairo_svg_surface_set_document_unit(sf.get(), CAIRO_SVG_UNIT_PT);
    } else {
      double k = r.Dpi / 72;
      sf.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(l.W * k)),
                                          static_cast<int>(std::ceil(l.H * k))));
    }
    contextPtr cr(cairo_create(sf.get()));
    if (r.Format == SheetFormat::png) {
      colour(cr.get(), white);
      cairo_paint(cr.get());
      cairo_scale(cr.get(), r.Dpi / 72, r.Dpi / 72);
    }
    drawSheet(cr.get(), page(i), l);
    auto ok = check(sf.get(), cr.get());
    cr.reset();
    if (ok && r.Format == SheetFormat::png) {
      cairo_status_t st = cairo_surface_write_to_png_stream(sf.get(), append, &files.back());
      if (st != CAIRO_STATUS_SUCCESS) ok = std::unexpected(cairo_status_to_string(st));
    }
    cairo_surface_finish(sf.get());
    if (ok) ok = check(sf.get(), nullptr);
    if (!ok) return std::unexpected(ok.error());
  }
  return files;
}

}  // namespace vantrel::tools
