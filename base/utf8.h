// Decoding UTF-8, one character at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace vantrel::base {

// The character at the start of s.
struct utf8Char {
  char32_t cp;      // the code point; 0 when len is 0
  std::size_t len;  // bytes it takes; 0 for a malformed sequence
};

// Malformed: empty, a stray continuation byte, an invalid lead byte (C0, C1,
// F5 to FF), a sequence cut short, an overlong form, a surrogate or a value
// beyond U+10FFFF.
utf8Char decodeUTF8(std::string_view s);

}  // namespace vantrel::base
