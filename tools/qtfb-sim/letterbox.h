// Window geometry: the panel drawn as large as the window allows without
// changing its shape, the bars beside or above it empty, and window points
// mapped back to panel pixels.
#pragma once

#include <optional>
#include <utility>

#include "ui/layout.h"

namespace vantrel::tools {

struct rect {
  int x, y, w, h;
  bool operator==(const rect&) const = default;
};

// The largest rectangle of the panel's shape inside an outW x outH area,
// centred; never smaller than one pixel each way.
rect letterbox(ui::dims panel, int outW, int outH);

// A window point as a panel pixel, not clamped: a point on a bar, or a drag
// that ends outside the panel, gives a position outside it.
std::pair<int, int> toPanel(const rect& shown, ui::dims panel, int x, int y);

// The window's first size: the panel times scale, or without one the panel
// shrunk to fit the usable desktop (with room for a title bar), never enlarged.
ui::dims windowSize(ui::dims panel, std::optional<double> scale, int usableW, int usableH);

}  // namespace vantrel::tools
