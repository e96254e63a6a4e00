// A rectangle in logical units, the one way screens say where things go.
#pragma once

#include <ostream>

namespace vantrel::draw {

// x, y is the top-left corner, w and h the size; y grows downwards. The
// rectangle holds x <= px < x + w and y <= py < y + h. Integer divisions
// truncate toward zero, as all layout arithmetic does.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;

  constexpr int right() const { return x + w; }
  constexpr int bottom() const { return y + h; }
  constexpr int midX() const { return x + w / 2; }
  constexpr int midY() const { return y + h / 2; }
  constexpr bool empty() const { return w <= 0 || h <= 0; }

  // d in from every side (out for a negative d).
  constexpr Rect inset(int d) const { return inset(d, d); }
  constexpr Rect inset(int dx, int dy) const { return {x + dx, y + dy, w - 2 * dx, h - 2 * dy}; }
  constexpr Rect translate(int dx, int dy) const { return {x + dx, y + dy, w, h}; }

  // The band h tall whose top is top below this one's, across its width.
  constexpr Rect rowAt(int top, int height) const { return {x, y + top, w, height}; }
  // The strip w wide whose left edge is left beyond this one's, its full height.
  constexpr Rect columnAt(int left, int width) const { return {x + left, y, width, h}; }
  // Column i of n of equal width with gap between neighbours; the widths are
  // (w - gap * (n - 1)) / n, so any remainder stays at the right end.
  constexpr Rect column(int i, int n, int gap = 0) const {
    const int cw = (w - gap * (n - 1)) / n;
    return {x + i * (cw + gap), y, cw, h};
  }
  // Row i of n of equal height with gap between neighbours.
  constexpr Rect row(int i, int n, int gap = 0) const {
    const int rh = (h - gap * (n - 1)) / n;
    return {x, y + i * (rh + gap), w, rh};
  }

  constexpr bool contains(int px, int py) const {
    return x <= px && px < x + w && y <= py && py < y + h;
  }
  constexpr bool contains(const Rect& r) const {
    return x <= r.x && y <= r.y && r.right() <= right() && r.bottom() <= bottom();
  }
  constexpr bool overlaps(const Rect& r) const {
    return x < r.right() && r.x < right() && y < r.bottom() && r.y < bottom();
  }
  constexpr bool operator==(const Rect&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "{x " << r.x << ", y " << r.y << ", w " << r.w << ", h " << r.h << "}";
}

}  // namespace vantrel::draw
