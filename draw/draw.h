// Layout metrics, fonts, the per-frame canvas with its touch regions, and the
// drawing primitives. Screens are laid out in logical units on a canvas 1620
// wide and logicalH tall; the primitives scale to panel pixels.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::draw {

// ---- Layout metrics (set once by SetPanel, read-only afterwards) ---------

extern int panelW;    // panel pixels; 1620 before SetPanel
extern int panelH;    // panel pixels; 2160 before SetPanel
extern double scale;  // panelW / 1620
extern int logicalH;  // canvas height in logical units

void SetPanel(int width, int height);

// Nearest integer, halves away from zero.
int nearest(double v);
// A logical value in panel pixels.
int sc(int v);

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

struct Face;  // a font face at one size, cached for the run

// The face for a kind and a logical size, built on first use.
Face& face(fontKind kind, int size);

// What a face is cached under: its kind and its pixel size in tenths of a
// pixel (logical size x scale x 10, to the nearest integer).
struct faceKey {
  fontKind kind;
  int size;  // tenths of a panel pixel
  bool operator==(const faceKey&) const = default;
};
faceKey keyOf(const Face& f);
// Width of a text in whole logical units, never less than its real extent.
int width(fontKind kind, int size, std::string_view text);
// The size, from size down in steps of 2 but not below 18, at which text fits maxW.
int fit(fontKind kind, int size, int maxW, std::string_view text);

// How many faces and glyph renderings have been built so far (for checking
// that frames reuse the caches).
struct FontStats {
  long faces;
  long glyphs;
};
FontStats fontStats();

// ---- Canvas ----------------------------------------------------------------

using Action = std::function<void()>;

// A touch region in panel pixels: x0 <= x < x1, y0 <= y < y1.
struct hit {
  int x0, y0, x1, y1;
  Action fn;
};

enum class Look { outlined, primary };

struct canvas {
  std::vector<std::uint8_t> img;  // panelW x panelH RGBA, rows top to bottom
  std::vector<hit> hits;          // in the order they were added

  // Panel-pixel rectangle, corners in any order, clipped; replaces pixels.
  void raw(int x0, int y0, int x1, int y1, Color c);

  // Everything below takes logical units.
  void fill(int x, int y, int w, int h, Color c);
  void box(int x, int y, int w, int h, int t, Color c);
  void text(fontKind kind, int size, Color c, int x, int y, std::string_view s);
  void textRight(fontKind kind, int size, Color c, int x, int y, std::string_view s);
  void textCenter(fontKind kind, int size, Color c, int x, int y, std::string_view s);
  void label(fontKind kind, int size, Color c, int x, int y, int w, int h, std::string_view s);
  void button(int x, int y, int w, int h, std::string_view s, Look look, Action action = {});
  void addHit(int x0, int y0, int x1, int y1, Action action);
  void disc(int cx, int cy, int r, Color c);
  void line(double x0, double y0, double x1, double y1, int r, Color c);
  void arrow(double x0, double y0, double x1, double y1, int r, Color c);

  // The pixel at panel coordinates (for tests and tools).
  Color at(int x, int y) const;
};

// A white canvas of panelW x panelH. A raster of the right size passed in is
// reused (its pages stay mapped), so a frame does not fault in 14 MB anew.
canvas newCanvas(std::vector<std::uint8_t> reuse = {});

// Where one drawn text put its ink, for checking layouts: panel pixels, x1
// and y1 excluded, before clipping to the raster; all zero without ink.
struct TextInk {
  std::string text;
  int x0, y0, x1, y1;
};
// While set, sees every text that any canvas draws; an empty one stops it.
void setTextProbe(std::function<void(const TextInk&)> probe);

}  // namespace vantrel::draw
