/*
 * Decodes the first character of a byte string by sizing it from the lead byte, gathering six bits
 * from each continuation byte, then rejecting values that the length or Unicode forbids.
 */
#include "base/utf8.h"

namespace vantrel::base {

utf8Char decodeUTF8(std::string_view s) {
  if (s.empty()) return {0, 0};
  auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return {c, 1};
  const std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                        : c >= 0xE0 && c <= 0xEF ? 3
                        : c >= 0xF0 && c <= 0xF4 ? 4
                                                 : 0;
  if (n == 0 || s.size() < n) return {0, 0};
  // The mask keeps the lead's payload: e2 with n of 3 gives 2, and 82 and ac then build 0x82 and
  // 0x20AC.
  char32_t cp = c & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) {
    if ((b(i) & 0xC0) != 0x80) return {0, 0};
    cp = cp << 6 | (b(i) & 0x3F);
  }
  if ((n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000) || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return {0, 0};
  return {cp, n};
}

}  // namespace vantrel::base
