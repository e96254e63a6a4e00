/*
 * Parses the snapshot tool's command line into a SnapshotOptions, then plays it on a ui::App that
 * has no display. The taps keep their command-line order and all go to the same App, so each one
 * meets the state and frame the earlier ones left. Output starts only after the last tap, in the
 * order regions, PNG, state: a failed tap leaves nothing written, while a failed PNG comes after
 * the regions were printed and stops the state from being written.
 */
#include "tools/snapshot/snapshot.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

#include "base/format.h"
#include "draw/draw.h"
#include "model/state.h"
#include "tools/args.h"
#include "tools/output.h"
#include "tools/png.h"
#include "tools/regions.h"
#include "ui/app.h"

namespace vantrel::tools {

const char* const snapshotUsage =
    "usage: vantrel-snapshot [options]\n"
    "Renders the frame the tablet program would show, without a framebuffer server.\n"
    "  --state PATH      state file to start from (default: the first-run state)\n"
    "  --screen WxH      panel size: 1620x2160 (default), 1404x1872 or 954x1696\n"
    "  --tap X,Y         a tap in panel pixels, applied as the program applies it;\n"
    "                    repeatable, in order\n"
    "  --tap NAME        a tap on the centre of the touch region of that name (as\n"
    "                    TAB:RANGE-CARD or SHOT:WIND-FROM:3) in the frame at that point\n"
    "                    of the taps; a name that frame lacks ends the run with status 1\n"
    "                    and nothing written (--regions with the taps before it lists\n"
    "                    that frame's names)\n"
    "  --png OUT.png     write the final frame\n"
    "  --state-out PATH  write the state after the taps, in the state-file format\n"
    "  --regions         print the final frame's touch regions in the order a tap tries\n"
    "                    them, one per line: x0 y0 x1 y1 NAME (panel pixels, x1 and y1\n"
    "                    excluded; NAME says what it is, as TAB:RIFLE or SHOT:RANGE:+25)\n"
    "  -h, --help        print this text\n"
    "Give at least one of --png, --state-out and --regions. Options take one dash or two\n"
    "(-screen or --screen) and a value after a blank or '=' (--png=OUT.png).\n"
    "Nothing else is written; the user's own state file is never read or saved.\n";

namespace {

// A whole decimal integer, the entire text and nothing else.
std::optional<int> parseInt(std::string_view s) {
  int v = 0;
  // from_chars stops at the first character that cannot belong to the number, so the end has to be
  // compared too: "12x" yields 12 but is refused because the x is left over. It accepts a minus
  // sign but no plus or leading blank, and a number too large for int comes back as an error.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// "A<sep>B" as two integers.
std::optional<std::pair<int, int>> parsePair(std::string_view s, char sep) {
  // Splits at the first separator only: "1,2,3" leaves "2,3" for the second number, which parseInt
  // refuses, as it does the empty half of "5,".
  const std::size_t at = s.find(sep);
  if (at == std::string_view::npos) return std::nullopt;
  const auto a = parseInt(s.substr(0, at));
  const auto b = parseInt(s.substr(at + 1));
  if (!a || !b) return std::nullopt;
  return std::pair{*a, *b};
}

}  // namespace

std::expected<SnapshotOptions, std::string> parseSnapshotArgs(
    std::span<const std::string_view> args) {
  SnapshotOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto opt = readOption(args[i]);
    if (!opt) return std::unexpected("unknown argument \"" + std::string(args[i]) + "\"");
    // With the dashes put back in one form, the comparisons and messages below need a single
    // spelling; the short -h is therefore matched as "--h".
    const std::string name = "--" + opt->name;
    std::optional<std::string> value = opt->value;
    if (name == "--h" || name == "--help") {
      if (value) return std::unexpected("--help takes no value");
      o.help = true;
      continue;
    }
    if (name == "--regions") {
      if (value) return std::unexpected("--regions takes no value");
      o.regions = true;
      continue;
    }
    // Unknown names are refused before a value is looked for, so a misspelt last option is called
    // unknown rather than short of a value. It also leaves --tap as the only option the final
    // branches can meet.
    if (name != "--state" && name != "--screen" && name != "--tap" && name != "--png" &&
        name != "--state-out") {
      return std::unexpected("unknown argument \"" + std::string(args[i]) + "\"");
    }
    if (!value) {
      if (i + 1 >= args.size()) return std::unexpected(name + " needs a value");
      // The next argument is taken as it stands, even with a leading dash, so "--tap -5,20"
      // parses; advancing i keeps it from being read again as an option.
      value = std::string(args[++i]);
    }
    const std::string& v = *value;
    if (name == "--state" || name == "--png" || name == "--state-out") {
      // An empty path means "not asked for" in runSnapshot, so accepting one here would silently
      // drop the option.
      if (v.empty()) return std::unexpected(name + " needs a path");
      (name == "--state" ? o.state : name == "--png" ? o.png : o.stateOut) = v;
    } else if (name == "--screen") {
      const auto panel = parsePanel(v);
      if (!panel) return std::unexpected(panel.error());
      o.width = panel->width;
      o.height = panel->height;
    } else if (looksLikeName(v)) {
      // The name cannot be empty here, since looksLikeName refuses an empty word; runSnapshot
      // relies on that to tell the two kinds of tap apart.
      o.taps.push_back({.name = v});
    } else {
      const auto xy = parsePair(v, ',');
      if (!xy)
        return std::unexpected("bad --tap \"" + v +
                               "\": want X,Y in panel pixels or the NAME of a touch region");
      // The point is not compared with the panel, whose size a later --screen may still change.
      o.taps.push_back({xy->first, xy->second});
    }
  }
  // Without an output the run would draw and throw it all away.
  if (!o.help && o.png.empty() && o.stateOut.empty() && !o.regions)
    return std::unexpected("nothing to do: ask for --png, --state-out or --regions");
  return o;
}

// Stops at the first failure and returns its text. Only region lines go to out, and the caller
// must check that stream itself, as main does after flushing.
std::expected<void, std::string> runSnapshot(const SnapshotOptions& o, std::ostream& out,
                                             std::ostream& err) {
  // Neither output may land on the state file or the one read: refused
  // before anything is written.
  const std::vector<std::string> reading{o.state};
  for (const std::string& to : {o.png, o.stateOut})
    if (auto mine = notTheStateFile(to, reading); !mine) return mine;
  model::State st = model::defaultState();
  if (!o.state.empty()) {
    std::vector<std::string> changed;
    auto read = model::readState(o.state, &changed);
    // Unlike savedRegions, a missing file is an error here too, with no fall back to the first-run
    // state.
    if (!read) return std::unexpected(read.error().text());
    st = std::move(*read);
    // Changed values are only a notice: the run goes on with the state as read.
    if (!changed.empty()) err << "vantrel-snapshot: " << model::rangeNotice(changed) << '\n';
  }

  // No display and an empty path: frames are rendered, nothing is saved.
  ui::App a(nullptr, {}, std::string(), std::move(st), draw::Context(o.width, o.height));
  a.Show();
  for (std::size_t i = 0; i < o.taps.size(); ++i) {
    const Tap& t = o.taps[i];
    if (t.name.empty()) {
      a.Touch(t.x, t.y);
      continue;
    }
    // Whether the name is there depends on the state and the taps before
    // it, so a missing one is a failed run rather than a bad command line.
    const auto at = centreOf(namedRegions(a.regions()), t.name);
    // The names are looked up afresh for each tap, so one that appears only after an earlier tap
    // switched tabs is found. The number in the message counts both kinds of tap, from 1.
    if (!at)
      return std::unexpected(
          base::strf("--tap number %zu: %s in the frame it taps; --regions "
                     "with the taps before it lists that frame's names",
                     i + 1, at.error().c_str()));
    // centreOf has already made sure that no earlier region holds this point, so the tap reaches
    // the named one.
    a.Touch(at->x, at->y);
  }
  const std::span<const std::uint8_t> frame = a.RenderFrame();

  if (o.regions) out << regionLines(namedRegions(a.regions()));
  if (!o.png.empty()) {
    // Every frame is opaque, so the alpha channel would only add bytes.
    std::vector<std::uint8_t> rgb(frame.size() / 4 * 3);
    // Drops the fourth byte of each pixel: the third pixel moves from bytes 8 to 10 of the frame
    // to bytes 6 to 8 of rgb.
    for (std::size_t i = 0, j = 0; i < frame.size(); i += 4, j += 3) {
      std::memcpy(&rgb[j], &frame[i], 3);
    }
    if (auto w = writePNG(o.png, rgb, o.width, o.height, PngSpeed::compact); !w) return w;
  }
  if (!o.stateOut.empty()) {
    // The whole document is encoded before the output is opened, so a state that cannot be encoded
    // leaves a file already at that path as it was.
    const auto doc = model::encodeState(a.state());
    if (!doc) return std::unexpected("the state holds a number JSON cannot express");
    if (auto w = writeOutput(o.stateOut, *doc, reading); !w) return w;
  }
  return {};
}

}  // namespace vantrel::tools
