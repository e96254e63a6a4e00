// What only the drawing library shares between its files.
#pragma once

#include <cstdint>

#include "draw/draw.h"

namespace vantrel::draw {

// Empties the faces of a font cache; the parsed fonts stay.
void dropFaces(Fonts& f);

// Blends n pixels of coverage mask m (one byte each) in colour c over the
// RGBA pixels at p: each channel becomes round((m c + (255 - m) p) / 255).
void blendSpan(std::uint8_t* p, const std::uint8_t* m, int n, Color c);

// Room past the end of a glyph's mask (maskRoom bytes of zeros) and past
// the end of a row blendRow blends into (rowRoom pixels).
constexpr int maskRoom = 16;
constexpr int rowRoom = 16;

// Blends row y of the raster row at row (cols pixels long, with rowRoom
// pixels of room past its end that it may rewrite unchanged) with a recorded
// glyph primitive; y lies in [p.y0, p.y1).
void blendRow(std::uint8_t* row, int cols, const Prim& p, int y);

}  // namespace vantrel::draw
