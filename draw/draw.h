// Layout metrics, fonts, the drawing context that holds both, the per-frame
// canvas with its touch regions, and the drawing primitives. Screens are laid
// out in logical units on a canvas 1620 wide and logicalH tall; the primitives
// scale to panel pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/rect.h"

namespace vantrel::draw {

// Nearest integer, halves away from zero.
int nearest(double v);

// ---- Layout metrics ----------------------------------------------------------

// What SetPanel fixes for a panel.
struct Metrics {
  int panelW = 1620;    // panel pixels
  int panelH = 2160;    // panel pixels
  double scale = 1.0;   // panelW / 1620
  int logicalH = 2160;  // canvas height in logical units

  // A logical value in panel pixels.
  int sc(int v) const { return nearest(v * scale); }
  bool operator==(const Metrics&) const = default;
};

// The metrics of a width x height panel.
Metrics metricsFor(int width, int height);

// ---- Colours ---------------------------------------------------------------

struct Color {
  std::uint8_t r, g, b, a;
  bool operator==(const Color&) const = default;
};

inline constexpr Color black{0, 0, 0, 255};
inline constexpr Color white{255, 255, 255, 255};
inline constexpr Color blue{0, 70, 210, 255};
inline constexpr Color red{216, 0, 0, 255};

// ---- Fonts -----------------------------------------------------------------

enum fontKind : int { fontBold = 0, fontRegular = 1, fontMono = 2, fontMonoBold = 3 };

struct Face;  // a font face at one size, cached by its context

// What a face is cached under: its kind and its pixel size in tenths of a
// pixel (logical size x scale x 10, to the nearest integer).
struct faceKey {
  fontKind kind;
  int size;  // tenths of a panel pixel
  bool operator==(const faceKey&) const = default;
};
faceKey keyOf(const Face& f);

// How many faces and glyph renderings a context has built so far (for
// checking that frames reuse the caches).
struct FontStats {
  long faces;
  long glyphs;
};

// Where one drawn text put its ink, for checking layouts: panel pixels, x1
// and y1 excluded, before clipping to the raster; all zero without ink.
struct TextInk {
  std::string text;
  int x0, y0, x1, y1;
  fontKind kind = fontBold;  // the font and logical size it was drawn in
  int size = 0;
};

struct canvas;
class Fonts;  // the parsed fonts, faces and glyphs of a context

// ---- Context -----------------------------------------------------------------

// The one explicit state of all drawing: the panel's metrics and the fonts,
// faces and glyphs made for them. Fonts are parsed once per context and a face
// or glyph is built once per context and scale; the caches are filled by
// measuring and drawing, hence mutable. The application owns one and every
// canvas it makes draws with it.
class Context {
 public:
  Context();  // a 1620 x 2160 panel
  Context(int width, int height);
  Context(Context&&) noexcept;
  Context& operator=(Context&&) noexcept;
  ~Context();

  // Fixes the metrics for a panel and empties the faces (they depend on scale).
  void SetPanel(int width, int height);

  const Metrics& metrics() const { return m; }
  int panelW() const { return m.panelW; }
  int panelH() const { return m.panelH; }
  double scale() const { return m.scale; }
  int logicalH() const { return m.logicalH; }
  int sc(int v) const { return m.sc(v); }

  // The face for a kind and a logical size, built on first use.
  Face& face(fontKind kind, int size) const;
  // Width of a text in whole logical units, never less than its real extent.
  int width(fontKind kind, int size, std::string_view text) const;
  // The size, from size down in steps of 2 but not below 18, at which text fits maxW.
  int fit(fontKind kind, int size, int maxW, std::string_view text) const;
  FontStats fontStats() const;

  // A white canvas of panelW x panelH. A raster of the right size passed in is
  // reused (its pages stay mapped), so a frame does not fault in 14 MB anew.
  canvas newCanvas(std::vector<std::uint8_t> reuse = {}) const;

  // While set, sees every text drawn with this context and the box of its
  // ink; an empty one stops it. For tests of layouts; free while unset.
  void SetTextProbe(std::function<void(const TextInk&)> p);
  // While on, canvases have no raster (0 x 0 pixels): nothing is drawn, but
  // every text is still laid out and seen by the probe. For finding out
  // cheaply what a frame would say.
  void SetMeasureOnly(bool on) { measureOnly = on; }
  // Counts the times the faces were emptied: a glyph of an older generation
  // may be gone.
  long faceGeneration() const { return faceGen; }

 private:
  friend struct canvas;  // draws with the glyphs
  Metrics m;
  mutable std::unique_ptr<Fonts> fonts;  // made on first use
  std::function<void(const TextInk&)> probe;
  bool measureOnly = false;
  long faceGen = 0;
};

// ---- Canvas ----------------------------------------------------------------

using Action = std::function<void()>;

// A touch region in panel pixels: x0 <= x < x1, y0 <= y < y1. Its name says
// what it is for in words that stay the same from frame to frame, for tools
// and tests that list or pick regions (the application's scheme is in ui/app.h).
struct hit {
  int x0, y0, x1, y1;
  Action fn;
  std::string name;
};

// The one hit test: whether a region r (a hit, or anything else with x0, y0,
// x1 and y1 in panel pixels) holds panel pixel (x, y).
constexpr bool holds(const auto& r, int x, int y) {
  return r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1;
}
// The index of the first of regions that holds (x, y), the one a tap there
// works; -1 when none does.
int firstHolding(const auto& regions, int x, int y) {
  int i = 0;
  for (const auto& r : regions) {
    if (holds(r, x, y)) return i;
    ++i;
  }
  return -1;
}

enum class Look { outlined, primary };

// One thing drawn, as a canvas drawing into a Raster records it: a fill of
// the panel-pixel rectangle [x0, x1) x [y0, y1) (clipped to the raster), or,
// with glyph set, a glyph's coverage mask at (x0, y0) blended over what is
// there, covering rows [y0, y1). Its effect on a row depends only on that
// row's pixels.
struct Prim {
  const void* glyph;  // the glyph of a text; null for a fill
  int x0, y0, x1, y1;
  Color c;
};

struct canvas {
  std::vector<std::uint8_t> img;  // cols x rows RGBA, rows top to bottom
  std::vector<hit> hits;          // in the order they were added
  const Context* cx = nullptr;    // the metrics and fonts it draws with
  int cols = 0, rows = 0;         // raster size in panel pixels
  // Set on a canvas a Raster made: what is drawn is recorded here, not drawn,
  // and reaches the pixels when the raster finishes the frame.
  std::vector<Prim>* rec = nullptr;

  // Panel-pixel rectangle, corners in any order, clipped; replaces pixels.
  void raw(int x0, int y0, int x1, int y1, Color c);

  // Everything below takes logical units.
  void fill(Rect r, Color c);
  // A frame of line width t inside r.
  void box(Rect r, int t, Color c);
  void text(fontKind kind, int size, Color c, int x, int y, std::string_view s);
  void textRight(fontKind kind, int size, Color c, int x, int y, std::string_view s);
  void textCenter(fontKind kind, int size, Color c, int x, int y, std::string_view s);
  // The text centred in r, shrunk to fit 16 less than its width.
  void label(fontKind kind, int size, Color c, Rect r, std::string_view s);
  // Registers r as a region named name when an action is given.
  void button(Rect r, std::string_view s, Look look, Action action = {}, std::string name = {});
  void addHit(Rect r, Action action, std::string name = {});
  void disc(int cx, int cy, int r, Color c);
  void line(double x0, double y0, double x1, double y1, int r, Color c);
  void arrow(double x0, double y0, double x1, double y1, int r, Color c);

  // The pixel at panel coordinates (for tests and tools).
  Color at(int x, int y) const;

  // Its context's measures, for the code that lays a screen out.
  int sc(int v) const { return cx->sc(v); }
  int width(fontKind kind, int size, std::string_view text) const {
    return cx->width(kind, size, text);
  }
  int fit(fontKind kind, int size, int maxW, std::string_view text) const {
    return cx->fit(kind, size, maxW, text);
  }
};

// ---- Raster kept from frame to frame ----------------------------------------

// What a frame drew, kept from frame to frame so that the next frame costs in
// proportion to what it changes: a frame is drawn on a canvas from begin(),
// which records instead of drawing, and finish() compares each row's
// primitives with the last frame's and whitens and redraws only the rows
// where they differ, one at a time into a row buffer, each handed on as soon
// as it is drawn. The pixels of every row handed on are those of a canvas
// drawn afresh with the same primitives; the rows not handed on are the same
// as in the last frame. No whole frame of pixels is kept.
class Raster {
 public:
  // A canvas of the context's panel size that records into this raster.
  canvas begin(const Context& cx);
  // From begin() to finish(): redraw every row, as when there is no frame to
  // start from (the receiver of the rows has none).
  void forget() { valid = false; }
  // Redraws the rows of the frame drawn on c (from begin()) that differ from
  // the last frame's and hands each to drawnRow (width x 4 RGBA bytes, valid
  // during the call); c's hits are left to the caller. The first frame, and
  // one after the panel or the fonts changed, redraws every row. Without
  // drawnRow nothing is drawn, only the frame's primitives kept.
  void finish(canvas& c,
              const std::function<void(int y, std::span<const std::uint8_t> row)>& drawnRow = {});

  // The rows the last finish() whitened and redrew, ascending.
  std::span<const int> redrawnRows() const { return redrawn; }

 private:
  // Per row, the indices of the primitives touching it, in drawing order.
  struct rowIndex {
    std::vector<std::uint32_t> start;  // h + 1 offsets into at
    std::vector<std::uint32_t> at;
  };
  static void index(const std::vector<Prim>& prims, int h, rowIndex& ix);
  bool sameRow(int y) const;
  void redraw(int y);

  int w = 0, h = 0;
  std::vector<Prim> last, next;  // the last frame's primitives, the new one's
  rowIndex lastIx, nextIx;
  std::vector<int> redrawn;
  std::vector<std::uint8_t> line;  // the row being drawn, w x 4 RGBA and room past its end
  bool valid = false;              // last is what the receiver of the rows was given
  const Context* drawnWith = nullptr;
  Metrics drawnFor;
  long drawnFaces = -1;  // the context's face generation the glyphs belong to
};

}  // namespace vantrel::draw
