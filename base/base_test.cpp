/*
 * Checks the UTF-8 decoder and the quoting rules against tables of literal inputs. Each loop feeds
 * a row's bytes to the code and compares the result with the row's expected columns, so a new case
 * is one more row. The quoting table runs one input through both rule sets, which pins down where
 * they part.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/quote.h"
#include "base/utf8.h"

namespace vantrel::base {
namespace {

TEST(DecodeUTF8, WellFormedAndMalformed) {
  struct {
    std::string in;
    char32_t cp;
    std::size_t len;
  } cases[] = {
      {"A", U'A', 1},
      {"\xc2\xb0", 0xB0, 2},
      {"\xe2\x82\xac!", 0x20AC, 3},
      {"\xf0\x9f\x8e\xaf", 0x1F3AF, 4},
      {"\xf4\x8f\xbf\xbf", 0x10FFFF, 4},
      {"", 0, 0},
      {"\x80", 0, 0},                  // continuation without a lead
      {"\xc0\xaf", 0, 0},              // overlong
      {"\xe0\x80\xaf", 0, 0},          // overlong
      {"\xed\xa0\x80", 0, 0},          // surrogate
      {"\xf4\x90\x80\x80", 0, 0},      // beyond U+10FFFF
      {"\xf8\x80\x80\x80\x80", 0, 0},  // not a lead byte
      {"\xf5\x80\x80", 0, 0},          // not a lead byte
      {"\xe2\x82", 0, 0},              // cut short
      {"\xe2(\xac", 0, 0},             // broken by ASCII
  };
  // A row with len 0 expects cp 0 too, so a rejected sequence must not leak a partly built code
  // point.
  for (const auto& c : cases) {
    const utf8Char u = decodeUTF8(c.in);
    EXPECT_EQ(u.cp, c.cp) << c.in;
    EXPECT_EQ(u.len, c.len) << c.in;
  }
}

TEST(Quote, TheRulesDifferOnlyWhereTheySay) {
  struct {
    std::string in, json, readable;
  } cases[] = {
      {"a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
      {"\n\r\t\b\f", R"("\n\r\t\b\f")", R"("\n\r\t\b\f")"},
      {"\a\v", R"("\u0007\u000b")", R"("\a\v")"},
      {std::string("\x01\x7f", 2), "\"\\u0001\x7f\"", R"("\x01\x7f")"},
      {"\xc2\xb0", "\"\xc2\xb0\"", "\"\xc2\xb0\""},
      {"\xff", "\"\xff\"", R"("\xff")"},
      {"\xc2\xa0", "\"\xc2\xa0\"", R"("\u00a0")"},
      {"\xf3\xb0\x80\x80", "\"\xf3\xb0\x80\x80\"", R"("\U000f0000")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quote(c.in, jsonQuoting), c.json);
    EXPECT_EQ(quote(c.in, readableQuoting), c.readable);
  }
}

}  // namespace
}  // namespace vantrel::base
