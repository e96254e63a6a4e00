// Panel detection: the size of the e-ink panel in pixels, from the -screen
// option, the device identification files, or the display mode lists.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::cmd {

struct dims {
  int width;   // pixels
  int height;  // pixels
  bool operator==(const dims&) const = default;
};

// The panels the program is laid out for: the framebuffer server's three. (A
// client that asks for 1696x954 gets the 1620x2160 buffer.)
inline constexpr std::array<dims, 3> knownPanels{{{1620, 2160}, {1404, 1872}, {954, 1696}}};

// The -screen value if it holds two positive numbers, else 954x1696 when the
// device files name a Paper Pro Move, else 1620x2160. Device files are read
// below root ("" on the tablet; a fake tree in tests). Never fails.
dims panelSize(std::string_view screen, const std::string& root = "");

// A panel the layout can take: positive sides of at most maxPanelSide pixels
// (a frame's bytes stay well within 32 bits) and a logical canvas from
// minLogicalH to maxLogicalH tall: the screens are laid out for 2160 and only
// spread a taller canvas (a shorter one would stack them on one another and
// push the tab bar off the panel), and the layout multiplies heights by small
// constants in int.
constexpr int maxPanelSide = 16384;
constexpr long long minLogicalH = 2160;
constexpr long long maxLogicalH = 1 << 20;
bool layoutFits(dims d);

// "%dx%d": a decimal number, the letter x, a decimal number; whatever follows
// the second number is ignored. Nothing when either number is missing.
std::optional<dims> parseScreen(std::string_view s);

// s in double quotes for a log line: quotes, backslashes and control bytes
// escaped, bytes that are not UTF-8 as \xHH, and characters that do not print
// as themselves (other spaces, format characters, private use) as \uHHHH.
std::string quote(std::string_view s);

}  // namespace vantrel::cmd
