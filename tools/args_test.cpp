// Options with one dash or two, and the panel sizes the tools accept.
#include "tools/args.h"

#include <gtest/gtest.h>

namespace vantrel::tools {
namespace {

TEST(ReadOption, OneOrTwoDashesAndInlineValues) {
  struct c {
    std::string_view word;
    // An empty name marks a word that must not be read as an option. For the value, nothing and ""
    // are different: "-h" has none, while "--png=" has an empty one.
    std::optional<std::string> name, value;
  };
  const c cases[] = {
      {"-screen", "screen", {}},
      {"--screen", "screen", {}},
      {"--screen=954x1696", "screen", "954x1696"},
      {"-screen=954x1696", "screen", "954x1696"},
      {"--png=", "png", ""},
      {"--tap=-1,5", "tap", "-1,5"},
      {"-h", "h", {}},
      {"screen", {}, {}},
      {"-", {}, {}},
      {"--", {}, {}},
      {"-1,5", {}, {}},
      {"", {}, {}},
  };
  for (const c& t : cases) {
    auto o = readOption(t.word);
    ASSERT_EQ(o.has_value(), t.name.has_value()) << t.word;
    // Past the assertion both sides agree, so a refused word has no name or value left to compare.
    if (!o) continue;
    EXPECT_EQ(o->name, *t.name) << t.word;
    EXPECT_EQ(o->value, t.value) << t.word;
  }
}

TEST(ParsePanel, OnlyTheKnownPanels) {
  for (auto [text, w, h] :
       {std::tuple{"1620x2160", 1620, 2160}, {"1404x1872", 1404, 1872}, {"954x1696", 954, 1696}}) {
    auto d = parsePanel(text);
    ASSERT_TRUE(d.has_value()) << text;
    EXPECT_EQ(*d, (ui::dims{w, h})) << text;
  }
  // Known panels turned on their side are refused too, as are a sign, a space, text after the
  // height and a width too large for a 32-bit int.
  for (std::string_view bad :
       {"1000x1000", "10x10", "954x16960", "2160x1620", "1696x954", "abc", "", "954x", "x1696",
        "954x1696px", "954,1696", "+954x1696", " 954x1696", "954x 1696", "0954x1696x", "-954x1696",
        "99999999999x1696", "1696x954x1"}) {
    auto d = parsePanel(bad);
    ASSERT_FALSE(d.has_value()) << bad;
    // The message must quote the refused text, so an empty one shows as "".
    EXPECT_NE(d.error().find("\"" + std::string(bad) + "\""), std::string::npos) << d.error();
    EXPECT_NE(d.error().find("1620x2160, 1404x1872 or 954x1696"), std::string::npos) << d.error();
  }
}

}  // namespace
}  // namespace vantrel::tools
