// Layout metrics, the canvas and its rectangle, disc and line primitives.
// Fonts and text live in text.cpp.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "draw/draw.h"
#include "draw/draw_internal.h"

namespace vantrel::draw {

Metrics metricsFor(int width, int height) {
  Metrics m;
  m.panelW = width;
  m.panelH = height;
  m.scale = double(width) / 1620.0;
  m.logicalH = nearest(double(height) / m.scale);
  return m;
}

void Context::SetPanel(int width, int height) {
  m = metricsFor(width, height);
  if (fonts) dropFaces(*fonts);
  ++faceGen;
}

int nearest(double v) {
  // std::round takes halves away from zero; clamp so that no value can make
  // the conversion undefined.
  if (std::isnan(v)) return 0;
  double r = std::round(v);
  if (r >= double(INT_MAX)) return INT_MAX;
  if (r <= double(INT_MIN)) return INT_MIN;
  return int(r);
}

// ---- Canvas ----------------------------------------------------------------

canvas Context::newCanvas(std::vector<std::uint8_t> reuse) const {
  canvas cv;
  cv.cx = this;
  cv.cols = measureOnly ? 0 : std::max(m.panelW, 0);
  cv.rows = measureOnly ? 0 : std::max(m.panelH, 0);
  std::size_t bytes = std::size_t(cv.cols) * std::size_t(cv.rows) * 4;
  if (bytes > 0 && reuse.size() == bytes) {
    // White is all ones, so one memset refills the whole raster in place.
    std::memset(reuse.data(), 0xff, bytes);
    cv.img = std::move(reuse);
  } else {
    cv.img.assign(bytes, 0xff);
  }
  return cv;
}

void canvas::raw(int x0, int y0, int x1, int y1, Color c) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, cols);
  y1 = std::min(y1, rows);
  if (x0 >= x1 || y0 >= y1) return;
  if (rec) {
    rec->push_back(Prim{nullptr, x0, y0, x1, y1, c});
    return;
  }

  std::size_t stride = std::size_t(cols) * 4;
  std::size_t span = std::size_t(x1 - x0) * 4;
  std::uint8_t* first = img.data() + std::size_t(y0) * stride + std::size_t(x0) * 4;
  if (c.r == c.g && c.g == c.b && c.b == c.a) {
    // Black and white: every byte the same, so whole rows (or, across the
    // full width, the whole block) are one memset.
    if (x0 == 0 && x1 == cols) {
      std::memset(first, c.r, span * std::size_t(y1 - y0));
    } else {
      for (int y = y0; y < y1; y++) std::memset(first + std::size_t(y - y0) * stride, c.r, span);
    }
    return;
  }
  const std::uint8_t px[4] = {c.r, c.g, c.b, c.a};
  for (std::size_t i = 0; i < span; i += 4) std::memcpy(first + i, px, 4);
  for (int y = y0 + 1; y < y1; y++) std::memcpy(first + std::size_t(y - y0) * stride, first, span);
}

Color canvas::at(int x, int y) const {
  if (x < 0 || x >= cols || y < 0 || y >= rows) return Color{0, 0, 0, 0};
  const std::uint8_t* p = img.data() + (std::size_t(y) * std::size_t(cols) + std::size_t(x)) * 4;
  return Color{p[0], p[1], p[2], p[3]};
}

void canvas::fill(Rect r, Color c) {
  // Sums in double: exact for every int, and free of overflow.
  const double scale = cx->scale();
  int px0 = nearest(r.x * scale);
  int px1 = nearest((double(r.x) + r.w) * scale);
  if (r.w > 0 && px1 == px0) px1 = px0 + 1;
  int py0 = nearest(r.y * scale);
  int py1 = nearest((double(r.y) + r.h) * scale);
  if (r.h > 0 && py1 == py0) py1 = py0 + 1;
  raw(px0, py0, px1, py1, c);
}

void canvas::box(Rect r, int t, Color c) {
  fill({r.x, r.y, r.w, t}, c);
  fill({r.x, r.y + r.h - t, r.w, t}, c);
  fill({r.x, r.y, t, r.h}, c);
  fill({r.x + r.w - t, r.y, t, r.h}, c);
}

void canvas::label(fontKind kind, int size, Color c, Rect r, std::string_view s) {
  int fs = fit(kind, size, r.w - 16, s);
  textCenter(kind, fs, c, r.x + r.w / 2, r.y + r.h / 2 + fs * 36 / 100, s);
}

void canvas::button(Rect r, std::string_view s, Look look, Action action, std::string name) {
  if (look == Look::primary) {
    fill(r, blue);
    label(fontBold, 38, white, r, s);
  } else {
    box(r, 4, black);
    label(fontBold, 38, black, r, s);
  }
  if (action) addHit(r, std::move(action), std::move(name));
}

void canvas::addHit(Rect r, Action action, std::string name) {
  hits.push_back(
      hit{sc(r.x), sc(r.y), sc(r.x + r.w), sc(r.y + r.h), std::move(action), std::move(name)});
}

void canvas::disc(int cx, int cy, int r, Color c) {
  int R = std::max(sc(r), 1);
  int px = sc(cx), py = sc(cy);
  for (int dy = -R; dy <= R; dy++) {
    int dx = int(std::sqrt(double(R) * R - double(dy) * dy));
    raw(px - dx, py + dy, px + dx + 1, py + dy + 1, c);
  }
}

void canvas::line(double x0, double y0, double x1, double y1, int r, Color c) {
  double len = std::hypot(x1 - x0, y1 - y0);
  // A non-finite or absurd length would make the disc count meaningless.
  if (!(len < double(INT_MAX - 2))) return;
  int n = int(len) + 1;
  // Discs along the line, under a unit apart. Where neighbouring centres are
  // at most a pixel apart, the discs' runs on any row touch or overlap (the
  // discs on a row are neighbours, and each run holds its centre), so the
  // row is one run from the leftmost disc's start to the rightmost's end,
  // which is drawn as one fill: the same pixels as every disc drawn.
  const int R = std::max(sc(r), 1);
  std::vector<int> cxs(std::size_t(n) + 1), cys(std::size_t(n) + 1);
  bool close = true;
  for (int i = 0; i <= n; i++) {
    double t = double(i) / n;
    cxs[std::size_t(i)] = sc(nearest(x0 + (x1 - x0) * t));
    cys[std::size_t(i)] = sc(nearest(y0 + (y1 - y0) * t));
    if (i > 0) {
      close = close && std::abs(cxs[std::size_t(i)] - cxs[std::size_t(i) - 1]) <= 1 &&
              std::abs(cys[std::size_t(i)] - cys[std::size_t(i) - 1]) <= 1;
    }
  }
  if (!close) {
    for (int i = 0; i <= n; i++) {
      double t = double(i) / n;
      disc(nearest(x0 + (x1 - x0) * t), nearest(y0 + (y1 - y0) * t), r, c);
    }
    return;
  }
  std::vector<int> half(std::size_t(R) + 1);  // a disc's half run at each row from its centre
  for (int dy = 0; dy <= R; dy++)
    half[std::size_t(dy)] = int(std::sqrt(double(R) * R - double(dy) * dy));
  const auto [ylo, yhi] = std::minmax_element(cys.begin(), cys.end());
  const int top = *ylo - R, rows = *yhi + R - top + 1;
  std::vector<int> from(std::size_t(rows), INT_MAX), to(std::size_t(rows), INT_MIN);
  for (std::size_t i = 0; i < cxs.size(); i++) {
    for (int dy = -R; dy <= R; dy++) {
      const std::size_t at = std::size_t(cys[i] + dy - top);
      const int d = half[std::size_t(std::abs(dy))];
      from[at] = std::min(from[at], cxs[i] - d);
      to[at] = std::max(to[at], cxs[i] + d + 1);
    }
  }
  for (int k = 0; k < rows; k++)
    if (from[std::size_t(k)] < to[std::size_t(k)])
      raw(from[std::size_t(k)], top + k, to[std::size_t(k)], top + k + 1, c);
}

void canvas::arrow(double x0, double y0, double x1, double y1, int r, Color c) {
  double len = std::hypot(x1 - x0, y1 - y0);
  // A zero-length arrow has no direction for its head: draw only the shaft,
  // a dot on the point.
  if (!(len > 0)) {
    line(x0, y0, x1, y1, r, c);
    return;
  }
  double ux = (x1 - x0) / len, uy = (y1 - y0) / len;
  double a = 5.0 * r;
  double bx = x1 - ux * a, by = y1 - uy * a;
  line(x0, y0, bx, by, r, c);
  for (double s = 0; s <= a; s += 1) {
    double k = 0.6 * (a - s);
    double px = bx + ux * s, py = by + uy * s;
    line(px - uy * k, py + ux * k, px + uy * k, py - ux * k, 1, c);
  }
}

}  // namespace vantrel::draw
