// What the printed cards draw with: the embedded fonts as cairo faces, the
// panel's colours, text and lines in points, and the surfaces a run of pages
// is drawn on (one PDF, or one SVG or PNG per page). Shared by the sheet and
// the dope card; nothing outside tools/card uses it.
#pragma once

#include <cairo.h>

#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "tools/card/sheet.h"

namespace vantrel::tools::paint {

struct rgb {
  double r, g, b;
};
// The panel's own colours, so that a printed line is red where the screen's is.
inline constexpr rgb black{0, 0, 0};
inline constexpr rgb white{1, 1, 1};
inline constexpr rgb blue{0, 70 / 255.0, 210 / 255.0};
inline constexpr rgb red{216 / 255.0, 0, 0};
inline constexpr rgb grey{0.45, 0.45, 0.45};
inline constexpr rgb faint{0.82, 0.82, 0.82};
// Behind a line below Mach 1.2: a pale red that prints as a light grey, so
// the band survives a black-and-white printer as the red text does not.
inline constexpr rgb slowTint{1, 0.84, 0.84};

enum fontKind { bold = 0, regular = 1, mono = 2, monoBold = 3 };

// Every face loads; otherwise nothing can be drawn.
bool fontsLoad();

void colour(cairo_t* cr, rgb c);
void font(cairo_t* cr, fontKind kind, double size);
double width(cairo_t* cr, fontKind kind, double size, const std::string& s);
// Text from its baseline's left end; the right-aligned and centred forms
// measure it first.
void text(cairo_t* cr, fontKind kind, double size, rgb c, double x, double y, const std::string& s);
void textRight(cairo_t* cr, fontKind kind, double size, rgb c, double x, double y,
               const std::string& s);
void textCentre(cairo_t* cr, fontKind kind, double size, rgb c, double x, double y,
                const std::string& s);
// The largest size from `size` down in half points, to `least`, at which s
// fits in w.
double fit(cairo_t* cr, fontKind kind, double size, double w, const std::string& s,
           double least = 5);
void fill(cairo_t* cr, rgb c, double x, double y, double w, double h);
void line(cairo_t* cr, rgb c, double w, double x0, double y0, double x1, double y1,
          bool dashed = false);
// The solid square that marks a line below Mach 1.2 beside its range.
void slowMarker(cairo_t* cr, double x, double centreY, double size);
// Unhinted metrics, so that a PNG is laid out exactly as the PDF.
void unhinted(cairo_t* cr);
// A context for measuring text outside any drawing.
cairo_t* measuring();

// Draws `pages` pages of w x h points: one PDF holding them all, or one SVG or
// PNG (at dpi) each. draw(cr, i) draws page i. An error says what cairo could
// not do.
std::expected<std::vector<std::string>, std::string> renderPages(
    SheetFormat f, double w, double h, double dpi, int pages, const std::string& title,
    const std::function<void(cairo_t*, int)>& draw);

}  // namespace vantrel::tools::paint
