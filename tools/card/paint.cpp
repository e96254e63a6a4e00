/*
 * Draws text, rectangles and lines with cairo and turns a run of pages into file contents held in
 * memory. The text, fill and line helpers first set the font or colour they need on the context
 * they are given. renderPages makes the surface, hands its context to the caller's draw function
 * page by page, and collects the bytes through append. The fonts are loaded through FreeType on
 * first use and shared between contexts.
 */
#include "tools/card/paint.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include "fonts/fonts.h"

namespace vantrel::tools::paint {

namespace {

// The embedded fonts as cairo faces, made once and kept for the run; cairo
// embeds the glyphs used into each PDF and SVG.
cairo_font_face_t* face(fontKind kind) {
  // Null if FreeType fails to start; the static keeps that result, so later calls return null too.
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  static std::array<cairo_font_face_t*, fonts::count> faces{};
  static cairo_user_data_key_t key;
  if (lib == nullptr) return nullptr;
  if (faces[kind] == nullptr) {
    // FreeType reads these bytes in place, so they must outlive the face.
    std::span<const std::uint8_t> b = fonts::bytes(kind);
    FT_Face f = nullptr;
    if (FT_New_Memory_Face(lib, b.data(), static_cast<FT_Long>(b.size()), 0, &f) != 0)
      return nullptr;
    cairo_font_face_t* cf = cairo_ft_font_face_create_for_ft_face(f, 0);
    // Cairo does not own f: the callback releases it when the last reference to cf goes.
    cairo_font_face_set_user_data(cf, &key, f,
                                  [](void* p) { FT_Done_Face(static_cast<FT_Face>(p)); });
    if (cairo_font_face_status(cf) != CAIRO_STATUS_SUCCESS) return nullptr;
    faces[kind] = cf;
  }
  return faces[kind];
}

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

// Reports the context's error before the surface's; cr may be null once the context is gone.
std::expected<void, std::string> check(cairo_surface_t* sf, cairo_t* cr) {
  cairo_status_t st = cr ? cairo_status(cr) : CAIRO_STATUS_SUCCESS;
  if (st == CAIRO_STATUS_SUCCESS) st = cairo_surface_status(sf);
  if (st != CAIRO_STATUS_SUCCESS) return std::unexpected(cairo_status_to_string(st));
  return {};
}

}  // namespace

bool fontsLoad() {
  for (int k = 0; k < fonts::count; k++)
    if (face(static_cast<fontKind>(k)) == nullptr) return false;
  return true;
}

void colour(cairo_t* cr, rgb c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

void font(cairo_t* cr, fontKind kind, double size) {
  cairo_set_font_face(cr, face(kind));
  cairo_set_font_size(cr, size);
}

// The advance, not the inked extent, so trailing spaces count. Leaves the font set on cr.
double width(cairo_t* cr, fontKind kind, double size, const std::string& s) {
  font(cr, kind, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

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

double fit(cairo_t* cr, fontKind kind, double size, double w, const std::string& s, double least) {
  while (size > least && width(cr, kind, size, s) > w) size -= 0.5;
  // A half step can pass least: from 5.2 with least 5 the loop stops at 4.7 and 5 is returned,
  // where s may still be too wide.
  return std::max(size, least);
}

void fill(cairo_t* cr, rgb c, double x, double y, double w, double h) {
  colour(cr, c);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

void line(cairo_t* cr, rgb c, double w, double x0, double y0, double x1, double y1, bool dashed) {
  colour(cr, c);
  cairo_set_line_width(cr, w);
  double dash[] = {3, 2};
  cairo_set_dash(cr, dash, dashed ? 2 : 0, 0);
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  // Dashes stay set on the context, so clear them for whatever is stroked next.
  cairo_set_dash(cr, nullptr, 0, 0);
}

void slowMarker(cairo_t* cr, double x, double centreY, double size) {
  fill(cr, black, x, centreY - size / 2, size, size);
}

void unhinted(cairo_t* cr) {
  // Hinting rounds glyph advances to whole device pixels, so widths would change with the
  // resolution.
  cairo_font_options_t* o = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, o);
  cairo_font_options_destroy(o);
}

cairo_t* measuring() {
  static cairo_t* cr = [] {
    cairo_surface_t* sf = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* c = cairo_create(sf);
    cairo_surface_destroy(sf);
    unhinted(c);
    return c;
  }();
  return cr;
}

namespace {

std::uint32_t crc32(std::string_view bytes) {
  std::uint32_t c = 0xffffffffu;
  for (unsigned char b : bytes) {
    c ^= b;
    // The mask is all ones when the low bit is set and zero otherwise: c = 1 becomes 0xedb88320, c
    // = 2 becomes 1.
    for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
  }
  return ~c;
}

void putBE32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xff);
}

// The PNG with a pHYs chunk after its header (signature and IHDR: 33 bytes),
// so that it prints at its size: pixels per metre, the same either way.
void addResolution(std::string& png, double dpi) {
  constexpr size_t afterHeader = 8 + 4 + 4 + 13 + 4;
  if (png.size() < afterHeader) return;
  // 300 dpi gives 300 / 0.0254 = 11811.02, stored as 11811.
  const auto ppm = static_cast<std::uint32_t>(std::lround(dpi / 0.0254));
  std::string body = "pHYs";
  putBE32(body, ppm);
  putBE32(body, ppm);
  body += '\1';  // the unit is the metre
  std::string chunk;
  // The length counts the data alone, 4 + 4 + 1 bytes; the CRC covers the type as well.
  putBE32(chunk, 9);
  chunk += body;
  putBE32(chunk, crc32(body));
  png.insert(afterHeader, chunk);
}

}  // namespace

std::expected<std::vector<std::string>, std::string> renderPages(
    SheetFormat f, double w, double h, double dpi, int pages, const std::string& title,
    const std::function<void(cairo_t*, int)>& draw) {
  std::vector<std::string> files;
  if (f == SheetFormat::pdf) {
    files.emplace_back();
    surfacePtr sf(cairo_pdf_surface_create_for_stream(append, &files.back(), w, h));
    cairo_pdf_surface_set_metadata(sf.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(sf.get(), CAIRO_PDF_METADATA_CREATOR, "vantrel-card");
    contextPtr cr(cairo_create(sf.get()));
    unhinted(cr.get());
    for (int i = 0; i < pages; i++) {
      // What draw changes, such as a scale or clip, must not reach the next page.
      cairo_save(cr.get());
      draw(cr.get(), i);
      cairo_restore(cr.get());
      cairo_show_page(cr.get());
    }
    auto ok = check(sf.get(), cr.get());
    cr.reset();
    // Finishing writes out the rest of the PDF, so the string is complete only now and a failed
    // write shows in the second check.
    cairo_surface_finish(sf.get());
    if (ok) ok = check(sf.get(), nullptr);
    if (!ok) return std::unexpected(ok.error());
    return files;
  }

  for (int i = 0; i < pages; i++) {
    // Growing the vector may move the strings, so the surface writing to this one is finished
    // before the next turn.
    files.emplace_back();
    surfacePtr sf;
    if (f == SheetFormat::svg) {
      sf.reset(cairo_svg_surface_create_for_stream(append, &files.back(), w, h));
      cairo_svg_surface_set_document_unit(sf.get(), CAIRO_SVG_UNIT_PT);
    } else {
      // Rounded up so that a partial pixel is kept: 90 mm at 300 dpi is 1062.99 pixels, so 1063.
      double k = dpi / 72;
      sf.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(w * k)),
                                          static_cast<int>(std::ceil(h * k))));
    }
    contextPtr cr(cairo_create(sf.get()));
    unhinted(cr.get());
    if (f == SheetFormat::png) {
      // A new RGB24 image is all zero, which is black, so the white goes down first; the scale
      // then lets draw work in points as for the other formats.
      colour(cr.get(), white);
      cairo_paint(cr.get());
      cairo_scale(cr.get(), dpi / 72, dpi / 72);
    }
    draw(cr.get(), i);
    auto ok = check(sf.get(), cr.get());
    cr.reset();
    if (ok && f == SheetFormat::png) {
      // The pixels are encoded here, before the finish below, as a finished surface can no longer
      // be read.
      cairo_status_t st = cairo_surface_write_to_png_stream(sf.get(), append, &files.back());
      if (st != CAIRO_STATUS_SUCCESS) ok = std::unexpected(cairo_status_to_string(st));
      if (ok) addResolution(files.back(), dpi);
    }
    cairo_surface_finish(sf.get());
    if (ok) ok = check(sf.get(), nullptr);
    if (!ok) return std::unexpected(ok.error());
  }
  return files;
}

}  // namespace vantrel::tools::paint
