// What only the drawing library shares between its files.
#pragma once

#include <cstdint>

#include "draw/draw.h"

namespace vantrel::draw {

// Empties the faces of a font cache; the parsed fonts stay.
void dropFaces(Fonts& f);

// Replaces columns [x0, x1) of n rows from row (the first row's start; rows
// cols pixels long) with c.
void fillRow(std::uint8_t* row, int x0, int x1, int n, int cols, Color c);

// Blends row y of the raster row at row (cols pixels long) with a recorded
// glyph primitive; y lies in [p.y0, p.y1).
void blendRow(std::uint8_t* row, int cols, const Prim& p, int y);

}  // namespace vantrel::draw
