#include "cmd/vantrel/fb_display.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace vantrel::cmd {

// The conversion reads each pixel as two 16-bit halves (r | g << 8 and
// b | a << 8) and writes each result as one 16-bit value, which is only the
// specified byte order on a little-endian machine (the tablet and the desktop).
static_assert(std::endian::native == std::endian::little);

namespace {

std::uint16_t pack565(std::uint16_t rg, std::uint16_t ba) {
  return static_cast<std::uint16_t>((rg << 8 & 0xF800) | (rg >> 5 & 0x07E0) | (ba >> 3 & 0x001F));
}

#if defined(__ARM_NEON)

// Sixteen pixels at a time: the four channels apart (one deinterleaving
// load), the two bytes of each result put together by shift-and-insert
// (high: r's top 5 bits, then g's top 3; low: g's next 3 bits, then b's top
// 5), stored interleaved. changed gathers the difference from what dst held.
//
// Thirty-two pixels a turn while they last, written out in assembly: the
// interleaving store takes its two registers in sequence, and the compiler
// copies the results into place (three moves for each sixteen pixels) where
// computing them there costs nothing. The low byte is made in the register
// just below the red channel's, and the high byte in the red channel's own.
//
// A turn in both loops: the loop's label and thirty-two pixels loaded
// (channels in v1-v4 and v17-v20), packed (results in v0, v1 and v16, v17),
// stored, and the count of turns stepped.
#define VANTREL_LOAD32                   \
  "1:\n\t"                               \
  "ld4 {v1.16b-v4.16b}, [%[s]], #64\n\t" \
  "ld4 {v17.16b-v20.16b}, [%[s]], #64\n\t"
#define VANTREL_PACK32           \
  "shl v0.16b, v2.16b, #3\n\t"   \
  "sri v0.16b, v3.16b, #3\n\t"   \
  "sri v1.16b, v2.16b, #5\n\t"   \
  "shl v16.16b, v18.16b, #3\n\t" \
  "sri v16.16b, v19.16b, #3\n\t" \
  "sri v17.16b, v18.16b, #5\n\t"
#define VANTREL_STORE32                     \
  "st2 {v0.16b, v1.16b}, [%[d]], #32\n\t"   \
  "st2 {v16.16b, v17.16b}, [%[d]], #32\n\t" \
  "subs %[k], %[k], #1\n\t"                 \
  "b.ne 1b"

template <bool compare>
std::size_t convert16s(const std::uint8_t* src, std::size_t n, std::uint8_t* dst, bool& changed) {
  uint8x16_t diff = vdupq_n_u8(0);
  std::size_t i = 0;
  if (std::size_t turns = n / 32) {
    const std::uint8_t* s = src;
    std::uint8_t* d = dst;
    if constexpr (compare) {
      const std::uint8_t* old = dst;
      uint8x16_t diff2 = vdupq_n_u8(0);
      asm volatile(VANTREL_LOAD32
                   "ld2 {v21.16b, v22.16b}, [%[o]], #32\n\t"
                   "ld2 {v23.16b, v24.16b}, [%[o]], #32\n\t" VANTREL_PACK32
                   "eor v21.16b, v21.16b, v0.16b\n\t"
                   "eor v22.16b, v22.16b, v1.16b\n\t"
                   "eor v23.16b, v23.16b, v16.16b\n\t"
                   "eor v24.16b, v24.16b, v17.16b\n\t"
                   "orr v21.16b, v21.16b, v22.16b\n\t"
                   "orr v23.16b, v23.16b, v24.16b\n\t"
                   "orr %[x].16b, %[x].16b, v21.16b\n\t"
                   "orr %[y].16b, %[y].16b, v23.16b\n\t" VANTREL_STORE32
                   : [s] "+r"(s), [d] "+r"(d), [o] "+r"(old), [k] "+r"(turns), [x] "+w"(diff),
                     [y] "+w"(diff2)
                   :
                   : "v0", "v1", "v2", "v3", "v4", "v16", "v17", "v18", "v19", "v20", "v21", "v22",
                     "v23", "v24", "memory", "cc");
      diff = vorrq_u8(diff, diff2);
    } else {
      asm volatile(VANTREL_LOAD32 VANTREL_PACK32 VANTREL_STORE32
                   : [s] "+r"(s), [d] "+r"(d), [k] "+r"(turns)
                   :
                   : "v0", "v1", "v2", "v3", "v4", "v16", "v17", "v18", "v19", "v20", "memory",
                     "cc");
    }
    i = n / 32 * 32;
  }
  for (; i + 16 <= n; i += 16) {
    const uint8x16x4_t p = vld4q_u8(src + 4 * i);
    uint8x16x2_t out;
    out.val[1] = vsriq_n_u8(p.val[0], p.val[1], 5);
    out.val[0] = vsriq_n_u8(vshlq_n_u8(p.val[1], 3), p.val[2], 3);
    if constexpr (compare) {
      const uint8x16x2_t old = vld2q_u8(dst + 2 * i);
      diff = vorrq_u8(diff,
                      vorrq_u8(veorq_u8(old.val[0], out.val[0]), veorq_u8(old.val[1], out.val[1])));
    }
    vst2q_u8(dst + 2 * i, out);
  }
  if constexpr (compare) changed = changed || vmaxvq_u8(diff) != 0;
  return i;
}

#undef VANTREL_LOAD32
#undef VANTREL_PACK32
#undef VANTREL_STORE32

#else

// Blocks of a fixed pixel count: with a known trip count and no aliasing,
// g++ vectorises the inner loop even at -O2; the copies through the local
// arrays compile to plain vector loads and stores.
template <bool compare>
std::size_t convert16s(const std::uint8_t* __restrict src, std::size_t n,
                       std::uint8_t* __restrict dst, bool& changed) {
  constexpr std::size_t block = 64;
  std::size_t i = 0;
  for (; i + block <= n; i += block) {
    std::uint16_t in[2 * block];
    std::uint16_t out[block];
    std::memcpy(in, src + 4 * i, sizeof in);
    for (std::size_t k = 0; k < block; ++k) out[k] = pack565(in[2 * k], in[2 * k + 1]);
    if constexpr (compare) changed = changed || std::memcmp(dst + 2 * i, out, sizeof out) != 0;
    std::memcpy(dst + 2 * i, out, sizeof out);
  }
  return i;
}

#endif

// The pixels the vector loop left, one at a time.
template <bool compare>
void convertTail(const std::uint8_t* src, std::size_t i, std::size_t n, std::uint8_t* dst,
                 bool& changed) {
  for (; i < n; ++i) {
    const std::uint8_t* p = src + 4 * i;
    std::uint16_t v = pack565(static_cast<std::uint16_t>(p[0] | p[1] << 8), p[2]);
    const std::uint8_t lo = static_cast<std::uint8_t>(v), hi = static_cast<std::uint8_t>(v >> 8);
    if constexpr (compare) changed = changed || dst[2 * i] != lo || dst[2 * i + 1] != hi;
    dst[2 * i] = lo;
    dst[2 * i + 1] = hi;
  }
}

}  // namespace

void convertLines(std::span<const std::uint8_t> pixels, int width, int firstRow, int endRow,
                  std::span<std::uint8_t> shm) {
  if (endRow <= firstRow) return;
  const std::size_t first = static_cast<std::size_t>(firstRow) * static_cast<std::size_t>(width);
  const std::size_t n =
      static_cast<std::size_t>(endRow - firstRow) * static_cast<std::size_t>(width);
  const std::uint8_t* src = pixels.data() + 4 * first;
  std::uint8_t* dst = shm.data() + 2 * first;
  bool unused = false;
  convertTail<false>(src, convert16s<false>(src, n, dst, unused), n, dst, unused);
}

bool convertRow(const std::uint8_t* rgba, std::size_t n, std::uint8_t* dst) {
  bool changed = false;
  convertTail<true>(rgba, convert16s<true>(rgba, n, dst, changed), n, dst, changed);
  return changed;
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

bool fbDisplay::BeginRows(int width, int height) {
  rowsW = rowsH = 0;
  changed.clear();
  if (width <= 0 || height <= 0 ||
      fb->shm().size() < 2 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
    return false;  // the rows of a frame that would not fit are dropped
  // A frame kept for Present would not follow these frames.
  std::vector<std::uint8_t>().swap(prev);
  rowsW = width;
  rowsH = height;
  whole = width != shownW || height != shownH;
  if (whole)
    aside.assign(2 * static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF);
  return whole;
}

void fbDisplay::Row(int y, std::span<const std::uint8_t> rgba) {
  const std::size_t n = static_cast<std::size_t>(rowsW);
  if (y < 0 || y >= rowsH || rgba.size() < 4 * n) return;
  const std::size_t at = 2 * n * static_cast<std::size_t>(y);
  if (whole) {
    convertLines(rgba, rowsW, 0, 1, std::span(aside).subspan(at, 2 * n));
    return;
  }
  if (convertRow(rgba.data(), n, fb->shm().data() + at)) changed.push_back(y);
}

void fbDisplay::EndRows() {
  if (rowsW == 0) return;
  const int width = rowsW, height = rowsH;
  rowsW = rowsH = 0;
  if (whole) {
    fb->copyIn(aside);
    std::vector<std::uint8_t>().swap(aside);
    shownW = width;
    shownH = height;
    fb->fullUpdate();
    return;
  }
  spansOfRows(changed, spans);
  send(width, height);
}

}  // namespace vantrel::cmd
