// What only the drawing library shares between its files.
#pragma once

#include "draw/draw.h"

namespace vantrel::draw {

// Empties the faces of a font cache; the parsed fonts stay.
void dropFaces(Fonts& f);

}  // namespace vantrel::draw
