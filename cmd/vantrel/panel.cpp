/*
 * Settles the panel size by trying its sources in turn and returning at the first that answers:
 * the -screen value, the identification files, the display mode lists, then a fixed 1620x2160. A
 * missing file reads as empty text, which matches nothing, so a source that fails hands over to
 * the next. Nothing is remembered between calls.
 */
#include "cmd/vantrel/panel.h"

#include <glob.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <fstream>
#include <iterator>
#include <vector>

#include "base/log.h"
#include "base/quote.h"

namespace vantrel::cmd {

namespace {

// ---- Reading device files --------------------------------------------------

// The whole file; a missing or unreadable file reads as empty.
std::string readAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return f.bad() ? std::string() : s;
}

// Matches in name order; a pattern error gives none.
std::vector<std::string> globPaths(const std::string& pattern) {
  glob_t g{};
  std::vector<std::string> out;
  // When nothing matches, glob returns an error code too, and out stays empty. The paths are
  // copied into strings here because globfree releases the originals.
  if (::glob(pattern.c_str(), 0, nullptr, &g) == 0) out.assign(g.gl_pathv, g.gl_pathv + g.gl_pathc);
  ::globfree(&g);
  return out;
}

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for bytes above 0x7F.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Without NUL bytes (device-tree strings end in one) and without white space
// at either end.
std::string tidy(std::string s) {
  // NULs go first: in "move\n\0" the NUL would otherwise hide the newline from the trimming.
  std::erase(s, '\0');
  const char* space = " \t\n\v\f\r";
  std::size_t a = s.find_first_not_of(space);
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(space) - a + 1);
}

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// ---- Numbers -----------------------------------------------------------------

// A decimal integer with an optional sign after optional white space; advances s.
std::optional<int> scanInt(std::string_view& s) {
  std::size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  std::size_t digits = i;
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Checked after each digit, so v is at most INT_MAX before the next multiplication and cannot
    // overflow. 99999999999 is refused at its tenth digit.
    if (v > INT_MAX) return std::nullopt;
  }
  // A lone sign or no number at all fails, and s is left as it was.
  if (i == digits) return std::nullopt;
  s.remove_prefix(i);
  return static_cast<int>(neg ? -v : v);
}

}  // namespace

std::string quote(std::string_view s) { return base::quote(s, base::readableQuoting); }

std::optional<dims> parseScreen(std::string_view s) {
  auto w = scanInt(s);
  // scanInt stops right behind the last digit, so the x must follow at once: "954,1696" and "954
  // x1696" both fail.
  if (!w || s.empty() || s[0] != 'x') return std::nullopt;
  s.remove_prefix(1);
  auto h = scanInt(s);
  if (!h) return std::nullopt;
  // Sign and size are not judged here: "-954x1696" parses, and panelSize turns it down through
  // layoutFits.
  return dims{*w, *h};
}

dims panelSize(std::string_view screen, const std::string& root) {
  constexpr dims move{954, 1696};

  if (!screen.empty()) {
    if (auto d = parseScreen(screen); d && layoutFits(*d)) return *d;
    base::logf("ignoring bad -screen %s", quote(screen).c_str());
  }

  for (const char* file : {"/proc/device-tree/model", "/sys/devices/soc0/machine"}) {
    std::string text = lower(readAll(root + file));
    if (contains(text, "chiappa") || contains(text, "move")) {
      base::logf("detected Paper Pro Move (%s)", tidy(text).c_str());
      return move;
    }
  }

  std::vector<std::string> modes = globPaths(root + "/sys/class/drm/card*/modes");
  // card* matches connector directories as well, so a path can be listed twice; the loop returns
  // at the first match, so repeats do not change the result.
  std::vector<std::string> connectors = globPaths(root + "/sys/class/drm/card*-*/modes");
  modes.insert(modes.end(), connectors.begin(), connectors.end());
  for (const std::string& path : modes) {
    std::string text = readAll(path);
    // A list may name the panel sideways; the size returned is upright either way.
    if (contains(text, "954x1696") || contains(text, "1696x954")) {
      base::logf("detected Paper Pro Move panel from %s", path.substr(root.size()).c_str());
      return move;
    }
  }

  return {1620, 2160};
}

}  // namespace vantrel::cmd
