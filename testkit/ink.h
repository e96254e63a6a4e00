// Test support for drawing tests: where a canvas holds anything but white.
#pragma once

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

#include "draw/draw.h"

namespace vantrel::testkit {

using namespace vantrel::draw;

// A rectangle in panel pixels, x0 <= x < x1, y0 <= y < y1 (draw::Rect is
// logical units, corner and size).
struct PanelRect {
  int x0, y0, x1, y1;
  bool operator==(const PanelRect&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const PanelRect& r) {
  return os << "[" << r.x0 << "," << r.y0 << " .. " << r.x1 << "," << r.y1 << ")";
}

// The bounding box of every pixel that is not white in rows y0 to y1
// (excluded; -1 for the last row); {0,0,0,0} if none.
inline PanelRect ink(const canvas& cv, int y0 = 0, int y1 = -1) {
  if (y1 < 0) y1 = cv.rows;
  const std::size_t stride = std::size_t(cv.cols) * 4;
  const std::vector<std::uint8_t> blank(stride, 0xff);
  PanelRect r{cv.cols, cv.rows, 0, 0};
  for (int y = y0; y < y1; y++) {
    const std::uint8_t* row = cv.img.data() + std::size_t(y) * stride;
    if (std::memcmp(row, blank.data(), stride) == 0) continue;
    int first = 0, last = cv.cols - 1;
    while (cv.at(first, y) == white) first++;
    while (cv.at(last, y) == white) last--;
    r = {std::min(r.x0, first), std::min(r.y0, y), std::max(r.x1, last + 1), y + 1};
  }
  return r.x1 == 0 ? PanelRect{0, 0, 0, 0} : r;
}

}  // namespace vantrel::testkit
