/*
 * Turns the simulator's command line into a SimOptions and finds a place for the PNG when none was
 * named. Parsing has no side effects: it starts from the defaults in SimOptions, overwrites a
 * field for each option read, and stops at the first bad argument with a message that the caller
 * prints above simUsage. An empty png in the result means no path was given; the caller then asks
 * defaultPngPath, which may create a directory on disk.
 */
#include "tools/qtfb-sim/sim_options.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

#include "tools/args.h"

namespace vantrel::tools {

const char* const simUsage =
    "usage: vantrel-sim [--screen WxH] [--headless] [--png PATH] [--scale F]\n"
    "                   [--no-refresh-pause]\n"
    "Runs vantrel against a stand-in of the tablet's framebuffer server.\n"
    "  --screen WxH  panel size: 1620x2160 (default), 1404x1872 or 954x1696\n"
    "  --headless    no window: write the panel to a PNG after every update and read\n"
    "                commands on standard input (the default without a display)\n"
    "  --png PATH    where the headless panel goes (default: vantrel-sim.png in\n"
    "                $XDG_RUNTIME_DIR, else in a new private directory under /tmp)\n"
    "  --scale F     window pixels per panel pixel, 0.1 to 4 (default: fit the screen);\n"
    "                the window keeps the panel's shape when resized\n"
    "  --no-refresh-pause\n"
    "                no pause after refresh requests; by default the stand-in, like\n"
    "                the tablet's server, reads nothing for about 1 s after each, so\n"
    "                the first frame and a tap right after a tab change come late\n"
    "  -h, --help    print this text\n"
    "Options take one dash or two (-screen or --screen) and a value after a blank or '='.\n"
    "Commands, one per line, on standard input (in a window too when it is not a\n"
    "terminal):\n"
    "  tap X Y       a tap in panel pixels\n"
    "  tap NAME      a tap on the centre of the touch region of that name, as\n"
    "                TAB:RANGE-CARD or SHOT:WIND-FROM:3\n"
    "  regions       \"regions: N, laid out from ...\", then the N touch regions in the\n"
    "                order a tap tries them, one per line: x0 y0 x1 y1 NAME (panel\n"
    "                pixels, x1 and y1 excluded), as vantrel-snapshot --regions\n"
    "  png PATH      write the panel as vantrel last sent it\n"
    "  quit          end vantrel as the launcher does (so does end of input)\n"
    "vantrel runs apart, so the names are worked out from the state it last saved\n"
    "(its state.json, which it writes after every tap that works a control and which\n"
    "the simulator only reads), or the first-run state while it has saved none, laid\n"
    "out as vantrel lays it out on the same panel.\n";

// A repeated option is no error: each one overwrites its field, so the last value wins.
std::expected<SimOptions, std::string> parseSimArgs(std::span<const std::string_view> args) {
  SimOptions o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const auto opt = readOption(args[i]);
    if (!opt) return std::unexpected("unknown argument \"" + std::string(args[i]) + "\"");
    // Both spellings meet here: "-png" and "--png" become "--png", which is also how later
    // messages name the option. "-h" therefore has to be matched as "--h".
    const std::string name = "--" + opt->name;
    std::optional<std::string> value = opt->value;
    if (name == "--h" || name == "--help" || name == "--headless" || name == "--no-refresh-pause") {
      if (value) return std::unexpected(name + " takes no value");
      if (name == "--no-refresh-pause")
        o.refreshPause = false;
      else
        (name == "--headless" ? o.headless : o.help) = true;
      continue;
    }
    // Refused before a value is looked for, so a trailing "--bogus" is called unknown rather than
    // short of a value.
    if (name != "--screen" && name != "--png" && name != "--scale")
      return std::unexpected("unknown argument \"" + std::string(args[i]) + "\"");
    if (!value) {
      if (i + 1 >= args.size()) return std::unexpected(name + " needs a value");
      // Takes the next argument whatever it looks like, and steps past it so that the loop does
      // not read it as an option.
      value = std::string(args[++i]);
    }
    const std::string& v = *value;
    if (name == "--screen") {
      auto panel = parsePanel(v);
      if (!panel) return std::unexpected(panel.error());
      o.panel = *panel;
    } else if (name == "--png") {
      if (v.empty()) return std::unexpected("--png needs a path");
      o.png = v;
    } else {
      double f = 0;
      auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), f);
      // "1x" parses as 1 but stops before the x, so the end check refuses it. "nan" parses in full
      // and passes both range comparisons, which are false for it; only isfinite stops it.
      if (v.empty() || ec != std::errc() || end != v.data() + v.size() || !std::isfinite(f) ||
          f < 0.1 || f > 4)
        return std::unexpected("bad --scale \"" + v + "\": want a number from 0.1 to 4");
      o.scale = f;
    }
  }
  return o;
}

std::expected<std::string, std::string> defaultPngPath() {
  struct stat st {};
  // Unset, empty and not a directory all fall through to the temporary directory. The name used
  // here is fixed, so runs sharing a runtime directory write the same file.
  if (const char* run = std::getenv("XDG_RUNTIME_DIR");
      run && *run && ::stat(run, &st) == 0 && S_ISDIR(st.st_mode))
    return std::string(run) + "/vantrel-sim.png";
  const char* tmp = std::getenv("TMPDIR");
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vantrel-sim-XXXXXX";
  // mkdtemp replaces the X's inside dir itself and creates the directory with mode 0700, so dir
  // holds the real name afterwards.
  if (::mkdtemp(dir.data()) == nullptr)
    return std::unexpected("cannot make a directory for the PNG (" + dir +
                           "): " + std::strerror(errno));
  return dir + "/vantrel-sim.png";
}

}  // namespace vantrel::tools
