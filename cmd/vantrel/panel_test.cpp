/*
 * Runs panel detection against throwaway directory trees and compares both the size returned and
 * the exact text logged. The log matters as much as the size, because it tells which source gave
 * the answer. detect wraps panelSize for this, capturing standard error and stripping the
 * date-time prefixes, while fakeRoot supplies the device files. Further tests drive the whole
 * application at extreme accepted sizes and check the quoting used in log lines.
 */
#include "cmd/vantrel/panel.h"

#include "draw/draw.h"
#include "ui/app.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>

namespace vantrel::cmd {
namespace {

namespace fs = std::filesystem;

// A fake device tree below a temporary root.
struct fakeRoot {
  std::string root;
  fakeRoot() {
    // A writable array, because mkdtemp replaces the X characters in place.
    char tmpl[] = "/tmp/panel_test_XXXXXX";
    root = ::mkdtemp(tmpl);
  }
  ~fakeRoot() { fs::remove_all(root); }
  void file(const std::string& path, const std::string& text) {
    // The paths begin with a slash, so they are joined as strings; the path operator / would drop
    // the root before an absolute path.
    fs::create_directories(fs::path(root + path).parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // panelSize reads it.
    std::ofstream(root + path, std::ios::binary) << text;
  }
};

// panelSize's result and what it logged, without the date-time prefixes.
struct detection {
  dims size;
  std::string log;
};

detection detect(std::string_view screen, const std::string& root) {
  ::testing::internal::CaptureStderr();
  dims d = panelSize(screen, root);
  std::string err = ::testing::internal::GetCapturedStderr();
  // With multiline, ^ matches at the start of each line, so one replacement strips the prefix from
  // all of them.
  static const std::regex prefix(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} )", std::regex::multiline);
  std::string lines = std::regex_replace(err, prefix, "");
  // As many prefixes as newlines means that no line was logged without one. An empty log passes
  // with 0 on both sides.
  EXPECT_EQ(
      std::count(err.begin(), err.end(), '\n'),
      std::distance(std::sregex_iterator(err.begin(), err.end(), prefix), std::sregex_iterator()))
      << "every line carries the date-time prefix: " << err;
  return {d, lines};
}

TEST(PanelSize, ScreenOption) {
  fakeRoot r;
  r.file("/proc/device-tree/model", "Chiappa");  // would say Move if detection ran
  // An empty log marks an accepted value. That is what tells the first row from a fallback, since
  // detection would give 954x1696 as well but would write a line. The pair 1x647 and 1x648 sits on
  // either side of the limit for a panel one pixel wide.
  struct {
    const char* screen;
    dims want;
    const char* log;
  } cases[] = {
      {"954x1696", {954, 1696}, ""},
      {"1404x1872abc", {1404, 1872}, ""},
      {"1620x2160", {1620, 2160}, ""},
      {"0x100", {954, 1696}, "ignoring bad -screen \"0x100\"\ndetected Paper Pro Move (chiappa)\n"},
      {"abc", {954, 1696}, "ignoring bad -screen \"abc\"\ndetected Paper Pro Move (chiappa)\n"},
      {"954,1696",
       {954, 1696},
       "ignoring bad -screen \"954,1696\"\ndetected Paper Pro Move (chiappa)\n"},
      {"-954x1696",
       {954, 1696},
       "ignoring bad -screen \"-954x1696\"\ndetected Paper Pro Move (chiappa)\n"},
      {"99999999999x5",
       {954, 1696},
       "ignoring bad -screen \"99999999999x5\"\ndetected Paper Pro Move (chiappa)\n"},
      // Sizes whose layout arithmetic would overflow.
      {"1x200000",
       {954, 1696},
       "ignoring bad -screen \"1x200000\"\ndetected Paper Pro Move (chiappa)\n"},
      {"16385x100",
       {954, 1696},
       "ignoring bad -screen \"16385x100\"\ndetected Paper Pro Move (chiappa)\n"},
      {"1x648", {954, 1696}, "ignoring bad -screen \"1x648\"\ndetected Paper Pro Move (chiappa)\n"},
      {"1x647", {1, 647}, ""},
      // A canvas shorter than the 2160 units the layout needs, such as the
      // Move turned sideways.
      {"1696x954",
       {954, 1696},
       "ignoring bad -screen \"1696x954\"\ndetected Paper Pro Move (chiappa)\n"},
      {"1620x2159",
       {954, 1696},
       "ignoring bad -screen \"1620x2159\"\ndetected Paper Pro Move (chiappa)\n"},
      {"16384x1",
       {954, 1696},
       "ignoring bad -screen \"16384x1\"\ndetected Paper Pro Move (chiappa)\n"},
      {"3x4", {3, 4}, ""},
  };
  for (const auto& c : cases) {
    detection d = detect(c.screen, r.root);
    EXPECT_EQ(d.size, c.want) << c.screen;
    EXPECT_EQ(d.log, c.log) << c.screen;
  }
}

// The extremes the -screen check lets through: every screen draws and every
// region answers a tap without the layout's integer arithmetic overflowing
// (the sanitizers of the debug build stop the test if it does).
TEST(PanelSize, EveryScreenWorksAtTheLargestAcceptedSizes) {
  for (dims d : {dims{1, 647}, dims{3, 4}, dims{40, 16384}}) {
    SCOPED_TRACE(testing::Message() << d.width << "x" << d.height);
    // Stops here if the accepted range ever shrinks, as the sizes below would then no longer be
    // ones that panelSize can return.
    ASSERT_TRUE(layoutFits(d));
    for (int tab = 0; tab < 4; ++tab) {
      model::State s = model::defaultState();
      // Each tab is set in the starting state, so its screen is drawn without depending on a tap
      // to reach it.
      s.Tab = static_cast<model::Screen>(tab);
      ui::App a(
          nullptr, [] {}, "", s, draw::Context(d.width, d.height));
      // Four bytes a pixel: 3x4 gives 48 bytes, 40x16384 gives 2621440.
      EXPECT_EQ(a.RenderFrame().size(), std::size_t(4) * d.width * d.height);
      // Kept in a vector of its own, as a touch can change the screen and with it the
      // application's regions while the loop runs. Later taps may therefore land on a different
      // screen from the one they were taken from.
      const std::vector<draw::hit> regions = a.regions();
      for (const draw::hit& h : regions)
        a.Touch(h.x0 + (h.x1 - h.x0) / 2, h.y0 + (h.y1 - h.y0) / 2);
    }
  }
}

TEST(PanelSize, IdentificationFiles) {
  using text = std::optional<std::string>;  // nothing: no file
  // The length 19 in the first row takes in the NUL after the 18 visible characters, which the
  // logged text must not show. In "model first" both files match, and the log proves that the
  // device tree is read before the machine file.
  struct {
    const char* name;
    text model, machine;
    dims want;
    const char* log;
  } cases[] = {
      {"device tree",
       std::string("reMarkable Chiappa\0", 19),
       {},
       {954, 1696},
       "detected Paper Pro Move (remarkable chiappa)\n"},
      {"machine",
       {},
       "  Paper Pro MoVe\n",
       {954, 1696},
       "detected Paper Pro Move (paper pro move)\n"},
      {"model first", "Chiappa", "move", {954, 1696}, "detected Paper Pro Move (chiappa)\n"},
      {"other device", "reMarkable Ferrari", "imx8", {1620, 2160}, ""},
      {"nothing", {}, {}, {1620, 2160}, ""},
  };
  for (const auto& c : cases) {
    // A new root for each case, so that a file from one row cannot answer for the next.
    fakeRoot r;
    if (c.model) r.file("/proc/device-tree/model", *c.model);
    if (c.machine) r.file("/sys/devices/soc0/machine", *c.machine);
    detection d = detect("", r.root);
    EXPECT_EQ(d.size, c.want) << c.name;
    EXPECT_EQ(d.log, c.log) << c.name;
  }
}

TEST(PanelSize, ModeLists) {
  {
    fakeRoot r;
    // An empty list must not end the search. Of the two connectors that match, card0-DSI-1 comes
    // first in name order, and its sideways mode still gives the upright size.
    r.file("/sys/class/drm/card0/modes", "");
    r.file("/sys/class/drm/card0-DSI-1/modes", "1696x954\n");
    r.file("/sys/class/drm/card1-HDMI-A-1/modes", "954x1696\n1920x1080\n");
    detection d = detect("", r.root);
    EXPECT_EQ(d.size, (dims{954, 1696}));
    EXPECT_EQ(d.log, "detected Paper Pro Move panel from /sys/class/drm/card0-DSI-1/modes\n");
  }
  {
    fakeRoot r;
    // Mode lists are not lowered before matching, unlike the identification files. The 1620x2160
    // here is not what decides the result: that size is the default.
    r.file("/sys/class/drm/card0-DSI-1/modes", "954X1696\n1620x2160\n");  // exact case only
    r.file("/sys/class/drm/version", "954x1696");                         // not a mode list
    detection d = detect("", r.root);
    EXPECT_EQ(d.size, (dims{1620, 2160}));
    EXPECT_EQ(d.log, "");
  }
}

TEST(Quote, ForLogLines) {
  // Strings rather than char pointers, so that an input can carry a NUL byte. The lone \xc3 is the
  // start of a two-byte character cut short, and so counts as not UTF-8.
  struct {
    std::string in, want;
  } cases[] = {
      {"abc", R"("abc")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\t\r\a\b\f\v", R"("\n\t\r\a\b\f\v")"},
      {std::string("\x01\x1b\x7f", 3) + std::string(1, '\0'), R"("\x01\x1b\x7f\x00")"},
      {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},  // été kept
      {"\xff\xc3", R"("\xff\xc3")"},                   // not UTF-8
      {"\xc2\xa0\xc2\xad", R"("\u00a0\u00ad")"},
      {"\xef\xbb\xbf", R"("\ufeff")"},
  };
  for (const auto& c : cases) EXPECT_EQ(quote(c.in), c.want);
}

}  // namespace
}  // namespace vantrel::cmd
