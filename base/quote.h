// Text in double quotes with what a reader or parser must not see raw
// escaped. The two users differ only in their rules.
#pragma once

#include <string>
#include <string_view>

namespace vantrel::base {

struct QuoteRules {
  bool bellAndVTab;    // \a and \v get their short forms
  bool deleteEscaped;  // 0x7F is escaped like the control bytes
  bool controlAsX;     // other control bytes as \xHH; otherwise \u00HH
  // Non-ASCII text is decoded: a byte of a malformed sequence is written as
  // \xHH and a code point that does not print as itself as \uHHHH or
  // \UHHHHHHHH. Otherwise bytes of 0x80 and above are copied.
  bool unicode;
};

// JSON strings: \" \\ \b \f \n \r \t, other control bytes as \u00HH, every
// other byte as it is.
inline constexpr QuoteRules jsonQuoting{false, false, false, false};

// Log lines: \" \\ \a \b \f \n \r \t \v, other control bytes and DEL as
// \xHH, bytes that are not UTF-8 as \xHH, and the code points that do not
// print as themselves (controls, spaces other than the blank, format
// characters, private use, non-characters) as \uHHHH or \UHHHHHHHH.
inline constexpr QuoteRules readableQuoting{true, true, true, true};

std::string quote(std::string_view s, const QuoteRules& rules);

}  // namespace vantrel::base
