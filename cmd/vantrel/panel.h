// Panel detection: the size of the e-ink panel in pixels, from the -screen
// option, the device identification files, or the display mode lists.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "ui/layout.h"

namespace vantrel::cmd {

// The panel sizes and what the layout can take are the layout's own.
using ui::dims;
using ui::knownPanels;
using ui::layoutFits;

// The -screen value if it holds two positive numbers, else 954x1696 when the
// device files name a Paper Pro Move, else 1620x2160. Device files are read
// below root ("" on the tablet; a fake tree in tests). Never fails.
dims panelSize(std::string_view screen, const std::string& root = "");

// "%dx%d": a decimal number, the letter x, a decimal number; whatever follows
// the second number is ignored. Nothing when either number is missing.
std::optional<dims> parseScreen(std::string_view s);

// s in double quotes for a log line: quotes, backslashes and control bytes
// escaped, bytes that are not UTF-8 as \xHH, and characters that do not print
// as themselves (other spaces, format characters, private use) as \uHHHH.
std::string quote(std::string_view s);

}  // namespace vantrel::cmd
