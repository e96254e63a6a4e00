/*
 * Parses command-line words for the tools: options are split into name and value, and panel sizes
 * are checked against the known panels. Text that does not qualify comes back as an empty optional
 * or an error message.
 */
#include "tools/args.h"

#include <algorithm>
#include <charconv>

namespace vantrel::tools {

namespace {

// Plain digits, the whole text; no sign, blanks or leading '+'.
std::optional<int> digits(std::string_view s) {
  // all_of holds for empty text, hence the separate check.
  if (s.empty() || !std::ranges::all_of(s, [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Digits too large for an int end here.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

std::optional<optionWord> readOption(std::string_view word) {
  if (!word.starts_with('-') || word == "-" || word == "--") return std::nullopt;
  // "-5" is a negative number, not an option.
  if (word.size() > 1 && word[1] >= '0' && word[1] <= '9') return std::nullopt;
  word.remove_prefix(word.starts_with("--") ? 2 : 1);
  optionWord o;
  // Only the first '=' splits: "--a=b=c" gives a and "b=c".
  if (std::size_t eq = word.find('='); eq != std::string_view::npos) {
    o.value = std::string(word.substr(eq + 1));
    word = word.substr(0, eq);
  }
  o.name = std::string(word);
  return o;
}

std::string panelList() {
  std::string out;
  for (std::size_t i = 0; i < ui::knownPanels.size(); ++i) {
    // Three panels would read "A, B or C".
    if (i > 0) out += i + 1 == ui::knownPanels.size() ? " or " : ", ";
    out +=
        std::to_string(ui::knownPanels[i].width) + "x" + std::to_string(ui::knownPanels[i].height);
  }
  return out;
}

std::expected<ui::dims, std::string> parsePanel(std::string_view s) {
  const std::size_t x = s.find('x');
  if (x != std::string_view::npos) {
    // In "1x2x3" the height text is "2x3", which digits refuses.
    auto w = digits(s.substr(0, x)), h = digits(s.substr(x + 1));
    if (w && h && std::ranges::find(ui::knownPanels, ui::dims{*w, *h}) != ui::knownPanels.end())
      return ui::dims{*w, *h};
  }
  return std::unexpected("bad panel size \"" + std::string(s) + "\": the panels are " +
                         panelList());
}

}  // namespace vantrel::tools
