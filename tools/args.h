// Command-line pieces shared by the desktop tools: options written with one
// dash or two, and the panel sizes a tool can show.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "ui/layout.h"

namespace vantrel::tools {

// One command-line word read as an option: "-screen", "--screen" and
// "--screen=954x1696" all name "screen", the last with a value.
struct optionWord {
  std::string name;                  // without its dashes
  std::optional<std::string> value;  // the text after '=', if any
};

// Nothing for a word that is not an option: no leading dash, a lone "-" or
// "--", or a dash followed by a digit (a negative number).
std::optional<optionWord> readOption(std::string_view word);

// "1620x2160, 1404x1872 or 954x1696".
std::string panelList();

// A WxH text naming one of the known panels; anything else, or a malformed
// text, is an error naming the panels.
std::expected<ui::dims, std::string> parsePanel(std::string_view s);

}  // namespace vantrel::tools
