// The raster kept from frame to frame: each frame's primitives are recorded,
// indexed by row, and compared row by row with the last frame's; only the
// rows where they differ are whitened and drawn again, one at a time into a
// row of its own, and handed on.
#include <algorithm>
#include <cstring>
#include <utility>

#include "draw/draw.h"
#include "draw/draw_internal.h"

namespace vantrel::draw {

canvas Raster::begin(const Context& cx) {
  const int cw = std::max(cx.panelW(), 0), ch = std::max(cx.panelH(), 0);
  if (cw != w || ch != h || drawnWith != &cx || !(drawnFor == cx.metrics()) ||
      drawnFaces != cx.faceGeneration()) {
    valid = false;
  }
  if (cw != w || ch != h) {
    w = cw;
    h = ch;
    last.clear();
  }
  drawnWith = &cx;
  drawnFor = cx.metrics();
  drawnFaces = cx.faceGeneration();

  canvas c;
  c.cx = &cx;
  c.cols = w;
  c.rows = h;
  next.clear();
  c.rec = &next;
  return c;
}

// A counting sort of (row, primitive) pairs, which keeps each row's
// primitives in drawing order.
void Raster::index(const std::vector<Prim>& prims, int rows, rowIndex& ix) {
  ix.start.assign(std::size_t(rows) + 1, 0);
  for (const Prim& p : prims) {
    const int y0 = std::max(p.y0, 0), y1 = std::min(p.y1, rows);
    for (int y = y0; y < y1; ++y) ++ix.start[std::size_t(y) + 1];
  }
  for (int y = 0; y < rows; ++y) ix.start[std::size_t(y) + 1] += ix.start[std::size_t(y)];
  ix.at.resize(ix.start[std::size_t(rows)]);
  std::vector<std::uint32_t>& fillAt = ix.at;
  // start[y] is used as the insertion point of row y, then put back.
  for (std::uint32_t i = 0; i < prims.size(); ++i) {
    const Prim& p = prims[i];
    const int y0 = std::max(p.y0, 0), y1 = std::min(p.y1, rows);
    for (int y = y0; y < y1; ++y) fillAt[ix.start[std::size_t(y)]++] = i;
  }
  for (int y = rows; y > 0; --y) ix.start[std::size_t(y)] = ix.start[std::size_t(y) - 1];
  ix.start[0] = 0;
}

namespace {

// A fill's columns [x0, x1) of one row, as raw sets them: one 32-bit pixel
// stored at a time, which the compiler turns into vector stores.
void fillOne(std::uint8_t* row, int x0, int x1, Color c) {
  std::uint32_t px;
  const std::uint8_t bytes[4] = {c.r, c.g, c.b, c.a};
  std::memcpy(&px, bytes, 4);
  std::uint8_t* p = row + std::size_t(x0) * 4;
  if (c.r == c.g && c.g == c.b && c.b == c.a) {
    std::memset(p, c.r, std::size_t(x1 - x0) * 4);
    return;
  }
  for (int x = x0; x < x1; ++x, p += 4) std::memcpy(p, &px, 4);
}

// Whether two primitives do the same to a row they both touch: a fill by its
// columns and colour, a glyph by its mask, where it sits and its colour.
bool sameOnRow(const Prim& a, const Prim& b) {
  if (a.glyph != b.glyph || a.x0 != b.x0 || !(a.c == b.c)) return false;
  return a.glyph ? a.y0 == b.y0 : a.x1 == b.x1;
}

}  // namespace

bool Raster::sameRow(int y) const {
  const std::size_t r = std::size_t(y);
  const std::uint32_t a0 = lastIx.start[r], a1 = lastIx.start[r + 1];
  const std::uint32_t b0 = nextIx.start[r], b1 = nextIx.start[r + 1];
  if (a1 - a0 != b1 - b0) return false;
  for (std::uint32_t k = 0; k < a1 - a0; ++k) {
    if (!sameOnRow(last[lastIx.at[a0 + k]], next[nextIx.at[b0 + k]])) return false;
  }
  return true;
}

void Raster::redraw(int y) {
  std::uint8_t* row = line.data();
  std::memset(row, 0xff, std::size_t(w) * 4);
  const std::size_t r = std::size_t(y);
  for (std::uint32_t k = nextIx.start[r]; k < nextIx.start[r + 1]; ++k) {
    const Prim& p = next[nextIx.at[k]];
    if (p.glyph)
      blendRow(row, w, p, y);
    else
      fillOne(row, p.x0, p.x1, p.c);
  }
}

void Raster::finish(canvas& c,
                    const std::function<void(int y, std::span<const std::uint8_t> row)>& drawnRow) {
  c.rec = nullptr;
  redrawn.clear();
  index(next, h, nextIx);
  line.resize((std::size_t(w) + rowRoom) * 4);
  const std::span<const std::uint8_t> drawn(line.data(), std::size_t(w) * 4);
  for (int y = 0; y < h; ++y) {
    if (valid && sameRow(y)) continue;
    redrawn.push_back(y);
    if (!drawnRow) continue;
    redraw(y);
    drawnRow(y, drawn);
  }
  std::swap(last, next);
  std::swap(lastIx, nextIx);
  valid = true;
}

}  // namespace vantrel::draw
