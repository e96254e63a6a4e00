// Fonts, faces and text: the embedded TrueType files are parsed by FreeType
// once per kind and context, faces are FreeType sizes of those fonts (one per
// kind and tenth of a pixel), and every glyph a face renders is kept, so that
// drawing a text again is a walk over cached coverage masks.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/log.h"
#include "base/utf8.h"
#include "draw/draw.h"
#include "draw/draw_internal.h"
#include "fonts/fonts.h"

#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace vantrel::draw {

namespace {

// One rendered glyph: an 8-bit coverage mask and where it sits.
struct Glyph {
  unsigned index = 0;              // glyph index in its font
  int w = 0, h = 0;                // mask size, pixels
  int left = 0, top = 0;           // mask offset: right of the pen, above the baseline
  long advance = 0;                // whole pixels, in 1/64 pixel
  std::vector<std::uint8_t> mask;  // w x h coverage, rows top to bottom
  // The pixels the mask covers at all, relative to it (x1, y1 excluded);
  // x0 == x1 when it covers none.
  int inkX0 = 0, inkY0 = 0, inkX1 = 0, inkY1 = 0;
};

}  // namespace

struct Face {
  faceKey key;
  FT_Face font = nullptr;                      // the parsed font of the kind, shared by its faces
  FT_Size size = nullptr;                      // this face's size on that font
  bool kerning = false;                        // the font has a kerning table
  std::unordered_map<unsigned, Glyph> glyphs;  // by glyph index
  std::array<const Glyph*, 128> ascii{};       // by character, the common case
  std::unordered_map<char32_t, const Glyph*> chars;  // by character, the rest
  std::unordered_map<std::uint64_t, long> kerns;     // by glyph pair, 1/64 pixel

  Face() = default;
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  ~Face() {
    if (size) FT_Done_Size(size);
  }
};

class Fonts {
 public:
  ~Fonts() {
    // Faces hold sizes of the parsed fonts, which belong to the library.
    faces.clear();
    if (lib) FT_Done_FreeType(lib);
  }

  FT_Library lib = nullptr;
  std::array<FT_Face, fonts::count> parsed{};                  // by kind, parsed on first use
  std::map<std::pair<int, int>, std::unique_ptr<Face>> faces;  // by (kind, tenths)
  FontStats stats{0, 0};
};

namespace {

[[noreturn]] void fatal(const char* what, int kind, FT_Error err) {
  base::logf("fonts: %s of font %d failed (FreeType error %d)", what, kind, err);
  std::abort();
}

FT_Face parsedFont(Fonts& st, int kind) {
  if (st.parsed[kind]) return st.parsed[kind];
  if (!st.lib) {
    if (FT_Error err = FT_Init_FreeType(&st.lib)) fatal("initialising the rasteriser", kind, err);
  }
  std::span<const std::uint8_t> data = fonts::bytes(kind);
  FT_Face f = nullptr;
  if (FT_Error err = FT_New_Memory_Face(st.lib, data.data(), FT_Long(data.size()), 0, &f))
    fatal("parsing", kind, err);
  st.parsed[kind] = f;
  return f;
}

// FreeType measures and renders at the font's active size.
void activate(Face& f) {
  if (f.font->size != f.size) FT_Activate_Size(f.size);
}

long snap(long v) { return (v + 32) & ~63L; }

// Where a glyph's mask has any coverage, found once when the glyph is made
// so that a text probe costs nothing per glyph drawn.
void findInk(Glyph& g) {
  bool any = false;
  for (int gy = 0; gy < g.h; gy++)
    for (int gx = 0; gx < g.w; gx++) {
      if (g.mask[std::size_t(gy) * g.w + gx] == 0) continue;
      if (!any) {
        g.inkX0 = g.inkX1 = gx;
        g.inkY0 = g.inkY1 = gy;
        any = true;
      }
      g.inkX0 = std::min(g.inkX0, gx), g.inkX1 = std::max(g.inkX1, gx + 1);
      g.inkY0 = std::min(g.inkY0, gy), g.inkY1 = std::max(g.inkY1, gy + 1);
    }
}

const Glyph& glyphAt(Fonts& st, Face& f, unsigned index) {
  auto it = f.glyphs.find(index);
  if (it != f.glyphs.end()) return it->second;

  activate(f);
  Glyph g;
  g.index = index;
  st.stats.glyphs++;
  if (!FT_Load_Glyph(f.font, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL)) {
    FT_GlyphSlot slot = f.font->glyph;
    g.advance = snap(slot->advance.x);
    if (!FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) &&
        slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      const FT_Bitmap& bm = slot->bitmap;
      g.w = int(bm.width);
      g.h = int(bm.rows);
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      // Zeros past the last row, which a blend of sixteen coverage bytes
      // at a time may read (and leaves out).
      g.mask.resize(std::size_t(g.w) * std::size_t(g.h) + maskRoom);
      // A negative pitch means the rows are stored bottom up.
      const unsigned char* top = bm.pitch < 0 ? bm.buffer - (g.h - 1) * bm.pitch : bm.buffer;
      for (int y = 0; y < g.h; y++) {
        std::copy_n(top + y * bm.pitch, g.w, g.mask.data() + std::size_t(y) * g.w);
      }
      findInk(g);
    }
  }
  return f.glyphs.emplace(index, std::move(g)).first->second;
}

const Glyph& glyphFor(Fonts& st, Face& f, char32_t ch) {
  if (ch < 128 && f.ascii[ch]) return *f.ascii[ch];
  if (ch >= 128) {
    if (auto it = f.chars.find(ch); it != f.chars.end()) return *it->second;
  }
  const Glyph& g = glyphAt(st, f, FT_Get_Char_Index(f.font, ch));
  if (ch < 128) {
    f.ascii[ch] = &g;
  } else {
    f.chars.emplace(ch, &g);
  }
  return g;
}

long kern(Face& f, unsigned left, unsigned right) {
  std::uint64_t key = (std::uint64_t(left) << 32) | right;
  if (auto it = f.kerns.find(key); it != f.kerns.end()) return it->second;
  activate(f);
  FT_Vector v{0, 0};
  long k = FT_Get_Kerning(f.font, left, right, FT_KERNING_DEFAULT, &v) ? 0 : snap(v.x);
  f.kerns.emplace(key, k);
  return k;
}

// The next character of a UTF-8 text; a malformed sequence gives U+FFFD and
// skips one byte.
char32_t nextChar(std::string_view s, std::size_t& i) {
  const base::utf8Char u = base::decodeUTF8(s.substr(i));
  if (u.len == 0) {
    i++;
    return 0xfffd;
  }
  i += u.len;
  return u.cp;
}

// Lays the text out from pen 0, calling each (glyph, pen) with the pen in
// 1/64 pixel; returns the final pen.
template <class Each>
long layout(Fonts& st, Face& f, std::string_view s, Each&& each) {
  long pen = 0;
  const Glyph* prev = nullptr;
  for (std::size_t i = 0; i < s.size();) {
    const Glyph& g = glyphFor(st, f, nextChar(s, i));
    if (prev && f.kerning) pen += kern(f, prev->index, g.index);
    each(g, pen);
    pen += g.advance;
    prev = &g;
  }
  return pen;
}

void blend(canvas& cv, const Glyph& g, int x, int y, Color c) {
  int x0 = std::max(x, 0), x1 = std::min(x + g.w, cv.cols);
  int y0 = std::max(y, 0), y1 = std::min(y + g.h, cv.rows);
  if (x0 >= x1 || y0 >= y1) return;
  if (cv.rec) {
    cv.rec->push_back(Prim{&g, x, y, x + g.w, y + g.h, c});
    return;
  }
  for (int py = y0; py < y1; py++) {
    const std::uint8_t* m = g.mask.data() + std::size_t(py - y) * g.w + (x0 - x);
    std::uint8_t* p = cv.img.data() + (std::size_t(py) * cv.cols + x0) * 4;
    blendSpan(p, m, x1 - x0, c);
  }
}

}  // namespace

void dropFaces(Fonts& f) { f.faces.clear(); }

namespace {

// Exact round(v / 255) for v in 0..255*255.
inline unsigned div255(unsigned v) {
  v += 128;
  return (v + (v >> 8)) >> 8;
}

// One pixel: cov of c over p. Coverage 0 leaves p and 255 gives c exactly.
inline void blendPixel(std::uint8_t* p, unsigned cov, Color c) {
  const unsigned inv = 255 - cov;
  p[0] = std::uint8_t(div255(cov * c.r + inv * p[0]));
  p[1] = std::uint8_t(div255(cov * c.g + inv * p[1]));
  p[2] = std::uint8_t(div255(cov * c.b + inv * p[2]));
  p[3] = std::uint8_t(div255(cov * c.a + inv * p[3]));
}

#if defined(__ARM_NEON)
// One channel of 16 pixels: the same sums in 16-bit lanes, and div255 as
// two rounding narrowing steps, (v + ((v + 128) >> 8) + 128) >> 8, which
// cannot overflow 16 bits for v up to 255 * 255.
inline uint8x16_t blendLanes(uint8x16_t cov, uint8x16_t inv, uint8x16_t px, std::uint8_t c) {
  const uint8x16_t cc = vdupq_n_u8(c);
  const uint16x8_t lo =
      vmlal_u8(vmull_u8(vget_low_u8(cov), vget_low_u8(cc)), vget_low_u8(inv), vget_low_u8(px));
  const uint16x8_t hi = vmlal_high_u8(vmull_high_u8(cov, cc), inv, px);
  const uint8x8_t l8 = vraddhn_u16(lo, vrshrq_n_u16(lo, 8));
  return vraddhn_high_u16(l8, hi, vrshrq_n_u16(hi, 8));
}
#endif

}  // namespace

namespace {

#if defined(__ARM_NEON)
// Sixteen pixels of coverage cov blended over the RGBA pixels at q.
inline void blend16(std::uint8_t* q, uint8x16_t cov, Color c) {
  uint8x16x4_t px;
  if (vminvq_u8(cov) == 255) {
    px.val[0] = vdupq_n_u8(c.r), px.val[1] = vdupq_n_u8(c.g);
    px.val[2] = vdupq_n_u8(c.b), px.val[3] = vdupq_n_u8(c.a);
    vst4q_u8(q, px);
    return;
  }
  px = vld4q_u8(q);
  const uint8x16_t inv = vmvnq_u8(cov);
  px.val[0] = blendLanes(cov, inv, px.val[0], c.r);
  px.val[1] = blendLanes(cov, inv, px.val[1], c.g);
  px.val[2] = blendLanes(cov, inv, px.val[2], c.b);
  px.val[3] = blendLanes(cov, inv, px.val[3], c.a);
  vst4q_u8(q, px);
}
#endif

// With room, the 16 pixels from the last whole block on may all be read and
// written (the row has room for them past its end) and the 16 coverage
// bytes read: the pixels past n are blended with no coverage, which leaves
// them as they are.
template <bool room>
void blendPixels(std::uint8_t* p, const std::uint8_t* m, int n, Color c) {
  int i = 0;
#if defined(__ARM_NEON)
  // Sixteen pixels at a time, channels apart; runs without ink are skipped
  // and runs of full coverage stored, as the pixel formula would give.
  for (; i + 16 <= n; i += 16) {
    const uint8x16_t cov = vld1q_u8(m + i);
    if (vmaxvq_u8(cov) == 0) continue;
    blend16(p + std::size_t(i) * 4, cov, c);
  }
  if constexpr (room) {
    if (i < n) {
      static const std::uint8_t lane[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
      const uint8x16_t in = vcltq_u8(vld1q_u8(lane), vdupq_n_u8(std::uint8_t(n - i)));
      const uint8x16_t cov = vandq_u8(vld1q_u8(m + i), in);
      if (vmaxvq_u8(cov) != 0) blend16(p + std::size_t(i) * 4, cov, c);
    }
    return;
  }
#endif
  for (; i < n; i++) {
    const unsigned cov = m[i];
    std::uint8_t* q = p + std::size_t(i) * 4;
    if (cov == 0) continue;
    if (cov == 255) {
      q[0] = c.r, q[1] = c.g, q[2] = c.b, q[3] = c.a;
      continue;
    }
    blendPixel(q, cov, c);
  }
}

}  // namespace

void blendSpan(std::uint8_t* p, const std::uint8_t* m, int n, Color c) {
  blendPixels<false>(p, m, n, c);
}

void blendRow(std::uint8_t* row, int cols, const Prim& p, int y) {
  const Glyph& g = *static_cast<const Glyph*>(p.glyph);
  const int x0 = std::max(p.x0, 0), x1 = std::min(p.x0 + g.w, cols);
  if (x0 >= x1) return;
  blendPixels<true>(row + std::size_t(x0) * 4,
                    g.mask.data() + std::size_t(y - p.y0) * g.w + (x0 - p.x0), x1 - x0, p.c);
}

Context::Context() = default;
Context::Context(int width, int height) { SetPanel(width, height); }
Context::Context(Context&&) noexcept = default;
Context& Context::operator=(Context&&) noexcept = default;
Context::~Context() = default;

FontStats Context::fontStats() const { return fonts ? fonts->stats : FontStats{0, 0}; }

faceKey keyOf(const Face& f) { return f.key; }

Face& Context::face(fontKind kind, int size) const {
  if (!fonts) fonts = std::make_unique<Fonts>();
  Fonts& st = *fonts;
  // An out-of-range kind falls back to the regular face rather than indexing
  // past the font table.
  if (kind < 0 || kind >= fonts::count) kind = fontRegular;
  faceKey key{kind, nearest(size * m.scale * 10)};
  auto& slot = st.faces[{key.kind, key.size}];
  if (slot) return *slot;

  auto f = std::make_unique<Face>();
  f->key = key;
  f->font = parsedFont(st, kind);
  f->kerning = FT_HAS_KERNING(f->font);
  if (FT_Error err = FT_New_Size(f->font, &f->size)) fatal("making a face", kind, err);
  FT_Activate_Size(f->size);
  // Tenths of a pixel to 26.6 at 72 dpi, where points are pixels; at least a
  // pixel, so that a zero or negative size still makes a usable face.
  long height = std::max<long>(nearest(key.size * 6.4), 64);
  if (FT_Error err = FT_Set_Char_Size(f->font, 0, height, 72, 72)) fatal("sizing", kind, err);
  st.stats.faces++;
  slot = std::move(f);
  return *slot;
}

int Context::width(fontKind kind, int size, std::string_view text) const {
  if (text.empty()) return 0;
  // The advances and kerning, as the layout of every screen was measured.
  // Hinting can leave the last glyph's ink a pixel or two past its advance.
  Face& f = face(kind, size);
  long pen = layout(*fonts, f, text, [](const Glyph&, long) {});
  long px = (pen + 63) >> 6;  // ceiling in whole pixels
  return nearest(std::ceil(double(px) / m.scale));
}

int Context::fit(fontKind kind, int size, int maxW, std::string_view text) const {
  while (size > 18 && width(kind, size, text) > maxW) size -= 2;
  return size;
}

namespace {

// The box of the pixels a glyph mask at (x, y) covers at all, widened into r.
void widen(TextInk& r, const Glyph& g, int x, int y) {
  if (g.inkX1 == g.inkX0) return;
  if (r.x1 == r.x0) {
    r.x0 = r.x1 = x + g.inkX0;
    r.y0 = r.y1 = y + g.inkY0;
  }
  r.x0 = std::min(r.x0, x + g.inkX0), r.x1 = std::max(r.x1, x + g.inkX1);
  r.y0 = std::min(r.y0, y + g.inkY0), r.y1 = std::max(r.y1, y + g.inkY1);
}

}  // namespace

void Context::SetTextProbe(std::function<void(const TextInk&)> p) { probe = std::move(p); }

void canvas::text(fontKind kind, int size, Color c, int x, int y, std::string_view s) {
  if (s.empty()) return;
  int px = sc(x), py = sc(y);
  const auto& probe = cx->probe;
  TextInk ink{probe ? std::string(s) : std::string(), 0, 0, 0, 0, kind, size};
  Face& f = cx->face(kind, size);
  layout(*cx->fonts, f, s, [&](const Glyph& g, long pen) {
    if (g.w <= 0) return;
    blend(*this, g, px + int(pen >> 6) + g.left, py - g.top, c);
    if (probe) widen(ink, g, px + int(pen >> 6) + g.left, py - g.top);
  });
  if (probe) probe(ink);
}

void canvas::textRight(fontKind kind, int size, Color c, int x, int y, std::string_view s) {
  text(kind, size, c, x - width(kind, size, s), y, s);
}

void canvas::textCenter(fontKind kind, int size, Color c, int x, int y, std::string_view s) {
  text(kind, size, c, x - width(kind, size, s) / 2, y, s);
}

}  // namespace vantrel::draw
