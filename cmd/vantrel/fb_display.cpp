#include "cmd/vantrel/fb_display.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace vantrel::cmd {

// The conversion reads each pixel as two 16-bit halves (r | g << 8 and
// b | a << 8) and writes each result as one 16-bit value, which is only the
// specified byte order on a little-endian machine (the tablet and the desktop).
static_assert(std::endian::native == std::endian::little);

namespace {

std::uint16_t pack565(std::uint16_t rg, std::uint16_t ba) {
  return static_cast<std::uint16_t>((rg << 8 & 0xF800) | (rg >> 5 & 0x07E0) | (ba >> 3 & 0x001F));
}

}  // namespace

void convertLines(std::span<const std::uint8_t> pixels, int width, int firstRow, int endRow,
                  std::span<std::uint8_t> shm) {
  if (endRow <= firstRow) return;
  const std::size_t first = static_cast<std::size_t>(firstRow) * static_cast<std::size_t>(width);
  const std::size_t n =
      static_cast<std::size_t>(endRow - firstRow) * static_cast<std::size_t>(width);
  const std::uint8_t* __restrict src = pixels.data() + 4 * first;
  std::uint8_t* __restrict dst = shm.data() + 2 * first;

  // Blocks of a fixed pixel count: with a known trip count and no aliasing,
  // g++ vectorises the inner loop even at -O2; the copies through the local
  // arrays compile to plain vector loads and stores.
  constexpr std::size_t block = 64;
  std::size_t i = 0;
  for (; i + block <= n; i += block) {
    std::uint16_t in[2 * block];
    std::uint16_t out[block];
    std::memcpy(in, src + 4 * i, sizeof in);
    for (std::size_t k = 0; k < block; ++k) out[k] = pack565(in[2 * k], in[2 * k + 1]);
    std::memcpy(dst + 2 * i, out, sizeof out);
  }
  for (; i < n; ++i) {
    const std::uint8_t* p = src + 4 * i;
    std::uint16_t v = pack565(static_cast<std::uint16_t>(p[0] | p[1] << 8), p[2]);
    dst[2 * i] = static_cast<std::uint8_t>(v);
    dst[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
}

void changedSpans(std::span<const std::uint8_t> prev, std::span<const std::uint8_t> cur, int width,
                  int height, std::vector<rowSpan>& out) {
  out.clear();
  const std::size_t s = 4 * static_cast<std::size_t>(width);
  for (int y = 0; y < height; ++y) {
    const std::size_t at = s * static_cast<std::size_t>(y);
    if (std::memcmp(prev.data() + at, cur.data() + at, s) == 0) continue;
    if (!out.empty() && y - out.back().end < 16)
      out.back().end = y + 1;
    else
      out.push_back({y, y + 1});
  }
}

void fbDisplay::DeepRefresh() { fb->fullRefresh(); }

bool fbDisplay::fits(std::span<const std::uint8_t> pixels, int width, int height) {
  if (width <= 0 || height <= 0) return false;
  const std::size_t frameBytes =
      4 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  // The caller guarantees these sizes; a frame that breaks them would write
  // outside the shared memory, so it is dropped instead.
  return pixels.size() >= frameBytes && fb->shm().size() >= frameBytes / 2;
}

// Refresh policy. E-ink refreshes are slow and visible, so only the rows that
// changed are refreshed: rows are compared whole with the previous frame (or
// taken from the application's list of changed rows), and
// changed rows less than 16 rows apart are joined into one span (the unchanged
// rows between them are converted and refreshed again), which keeps the number
// of update messages and of separate panel refreshes low. When the spans cover
// more than 55% of the panel, one full update is cheaper than many partial
// ones. The first frame is always one full update. Full refreshes (the flash
// that clears ghosting) are asked for separately, through DeepRefresh, after a
// tab change.
void fbDisplay::send(int width, int height) {
  int changed = 0;
  for (const rowSpan& sp : spans) changed += sp.end - sp.start;
  if (changed > height * 55 / 100) {
    fb->fullUpdate();
    return;
  }
  for (const rowSpan& sp : spans) fb->partialUpdate(0, sp.start, width, sp.end - sp.start);
}

void fbDisplay::Present(std::span<const std::uint8_t> pixels, int width, int height) {
  if (!fits(pixels, width, height)) return;
  const std::size_t rowBytes = 4 * static_cast<std::size_t>(width);
  const std::size_t frameBytes = rowBytes * static_cast<std::size_t>(height);
  pixels = pixels.first(frameBytes);

  if (prev.size() != frameBytes) {
    prev.assign(pixels.begin(), pixels.end());
    convertLines(pixels, width, 0, height, fb->shm());
    shownW = width;
    shownH = height;
    fb->fullUpdate();
    return;
  }

  changedSpans(prev, pixels, width, height, spans);
  for (const rowSpan& sp : spans) {
    convertLines(pixels, width, sp.start, sp.end, fb->shm());
    const std::size_t at = rowBytes * static_cast<std::size_t>(sp.start);
    std::memcpy(prev.data() + at, pixels.data() + at,
                rowBytes * static_cast<std::size_t>(sp.end - sp.start));
  }
  send(width, height);
}

void spansOfRows(std::span<const int> rows, std::vector<rowSpan>& out) {
  out.clear();
  for (int y : rows) {
    if (!out.empty() && y - out.back().end < 16)
      out.back().end = y + 1;
    else
      out.push_back({y, y + 1});
  }
}

// The first frame, or one of another size, is converted whole with one full
// update, as Present does; after that only the spans of the listed rows are
// converted, and the same updates are sent as Present's comparison would.
void fbDisplay::PresentRows(std::span<const std::uint8_t> pixels, int width, int height,
                            std::span<const int> changedRows) {
  if (!fits(pixels, width, height)) return;
  // A frame kept for Present would not follow these frames.
  std::vector<std::uint8_t>().swap(prev);
  if (width != shownW || height != shownH) {
    early.assign(static_cast<std::size_t>(height), 0);
    convertLines(pixels, width, 0, height, fb->shm());
    shownW = width;
    shownH = height;
    fb->fullUpdate();
    return;
  }
  spansOfRows(changedRows, spans);
  early.resize(static_cast<std::size_t>(height));
  // The rows of each span RowReady has not converted, in runs.
  for (const rowSpan& sp : spans) {
    const int end = std::min(sp.end, height);
    for (int y = std::max(sp.start, 0); y < end;) {
      if (early[static_cast<std::size_t>(y)]) {
        ++y;
        continue;
      }
      int run = y + 1;
      while (run < end && !early[static_cast<std::size_t>(run)]) ++run;
      convertLines(pixels, width, y, run, fb->shm());
      y = run;
    }
  }
  std::fill(early.begin(), early.end(), 0);
  send(width, height);
}

void fbDisplay::RowReady(int y, std::span<const std::uint8_t> row, int width) {
  if (width != shownW || y < 0 || y >= shownH) return;
  const std::size_t w2 = 2 * static_cast<std::size_t>(width);
  if (row.size() < 2 * w2 || fb->shm().size() < w2 * (static_cast<std::size_t>(y) + 1)) return;
  early.resize(static_cast<std::size_t>(shownH));
  convertLines(row, width, 0, 1, fb->shm().subspan(w2 * static_cast<std::size_t>(y), w2));
  early[static_cast<std::size_t>(y)] = 1;
}

}  // namespace vantrel::cmd
