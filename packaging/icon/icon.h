// The launcher icon, drawn with the application's own canvas so that it
// matches the program's look: a black reticle and a blue trajectory ending in
// a blue point of impact, on white, with hard edges for the e-ink panel.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::icon {

// The launcher only ever scales it down from here.
inline constexpr int iconSize = 256;

// size x size 8-bit RGB pixels, rows top to bottom. Fixes the drawing
// module's panel to size x size.
std::vector<std::uint8_t> Draw(int size = iconSize);

}  // namespace vantrel::icon
