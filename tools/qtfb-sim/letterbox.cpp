/*
 * Works out where the panel is drawn in a window, and maps window points back through that
 * rectangle.
 */
#include "tools/qtfb-sim/letterbox.h"

#include <algorithm>
#include <cmath>

namespace vantrel::tools {

rect letterbox(ui::dims panel, int outW, int outH) {
  outW = std::max(outW, 1);
  outH = std::max(outH, 1);
  const long long pw = std::max(panel.width, 1), ph = std::max(panel.height, 1);
  int w = outW, h = outH;
  // Cross-multiplying compares the shapes without division. For 1620x2160 in 1000x540, w is (540 *
  // 1620 + 1080) / 2160 = 405 and x is 297.
  if (outW * ph > outH * pw)  // wider than the panel: bars left and right
    w = static_cast<int>(std::max(1LL, (outH * pw + ph / 2) / ph));
  else
    h = static_cast<int>(std::max(1LL, (outW * ph + pw / 2) / pw));
  return {(outW - w) / 2, (outH - h) / 2, w, h};
}

std::pair<int, int> toPanel(const rect& shown, ui::dims panel, int x, int y) {
  auto map = [](int v, int at, int size, int to) {
    // floor keeps points just left of or above the picture negative; truncation would turn -0.5
    // into pixel 0.
    return static_cast<int>(std::floor(static_cast<double>(v - at) * to / std::max(size, 1)));
  };
  return {map(x, shown.x, shown.w, panel.width), map(y, shown.y, shown.h, panel.height)};
}

ui::dims windowSize(ui::dims panel, std::optional<double> scale, int usableW, int usableH) {
  double s = 1;
  if (scale)
    s = *scale;
  else if (usableW > 0 && usableH > 0)
    s = std::min({1.0, 0.95 * usableW / panel.width, 0.92 * usableH / panel.height});
  return {std::max(1, static_cast<int>(std::lround(panel.width * s))),
          std::max(1, static_cast<int>(std::lround(panel.height * s)))};
}

}  // namespace vantrel::tools
