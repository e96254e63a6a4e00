/*
 * Turns text into a double-quoted literal, walking it from the front and removing what each pass
 * consumed. ASCII bytes, and all bytes when decoding is off, are handled one at a time; otherwise
 * a character is decoded and either copied whole or written as its code point. The rule flags
 * choose between the forms, so both users share one loop.
 */
#include "base/quote.h"

#include "base/utf8.h"

namespace vantrel::base {

namespace {

// Controls, spaces other than the blank, format characters, private use and
// non-characters.
bool printable(char32_t cp) {
  // ASCII letters fail here too, but quote asks only about characters from U+0080 up.
  if (cp <= 0xA0 || cp == 0xAD) return false;
  // The mask test catches the last two code points of each plane, such as U+FFFE and U+1FFFF.
  if ((cp >= 0x2000 && cp <= 0x200F) || (cp >= 0x2028 && cp <= 0x202F) ||
      (cp >= 0x205F && cp <= 0x206F) || cp == 0x3000 || cp == 0xFEFF ||
      (cp >= 0xFFF9 && cp <= 0xFFFB) || (cp >= 0xE000 && cp <= 0xF8FF) || cp >= 0xF0000 ||
      (cp & 0xFFFE) == 0xFFFE)
    return false;
  return true;
}

void hex(std::string& out, unsigned long v, int digits) {
  static const char* d = "0123456789abcdef";
  for (int i = digits - 1; i >= 0; --i) out += d[(v >> (4 * i)) & 0xF];
}

// The short form of an ASCII byte, or nullptr.
const char* shortForm(unsigned char c, const QuoteRules& r) {
  switch (c) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\a':
      return r.bellAndVTab ? "\\a" : nullptr;
    case '\v':
      return r.bellAndVTab ? "\\v" : nullptr;
    default:
      return nullptr;
  }
}

}  // namespace

std::string quote(std::string_view s, const QuoteRules& r) {
  std::string out = "\"";
  while (!s.empty()) {
    const unsigned char c = static_cast<unsigned char>(s[0]);
    if (c < 0x80 || !r.unicode) {
      if (const char* e = shortForm(c, r)) {
        out += e;
      } else if (c < 0x20 || (c == 0x7F && r.deleteEscaped)) {
        out += r.controlAsX ? "\\x" : "\\u00";
        hex(out, c, 2);
      } else {
        out += static_cast<char>(c);
      }
      s.remove_prefix(1);
      continue;
    }
    const utf8Char u = decodeUTF8(s);
    // Only one byte is dropped, so decoding resumes at the next one: a cut-short e2 82 gives
    // \xe2\x82.
    if (u.len == 0) {
      out += "\\x";
      hex(out, c, 2);
      s.remove_prefix(1);
      continue;
    }
    if (printable(u.cp)) {
      out.append(s.substr(0, u.len));
    } else if (u.cp < 0x10000) {
      out += "\\u";
      hex(out, u.cp, 4);
    } else {
      out += "\\U";
      hex(out, u.cp, 8);
    }
    s.remove_prefix(u.len);
  }
  return out + "\"";
}

}  // namespace vantrel::base
