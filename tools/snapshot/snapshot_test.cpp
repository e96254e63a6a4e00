// The snapshot tool's command line and runs: state in and out, taps, regions,
// the PNG, and that it writes nothing it was not asked to write.
#include "tools/snapshot/snapshot.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;
using testkit::TempConfigHome;

// Taking a vector lets each test pass a braced list, which then converts to the span the parser
// wants.
std::expected<SnapshotOptions, std::string> parse(std::vector<std::string_view> args) {
  return parseSnapshotArgs(args);
}

// Binary mode keeps the bytes exact for comparison. A file that cannot be opened reads as an empty
// string, so a test that cares whether a file exists has to ask separately.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(SnapshotArgs, DefaultsAndEveryOption) {
  // An output is named here because a command line without one is refused, even when all else is
  // left at its default.
  const auto d = parse({"--png", "p.png"});
  ASSERT_TRUE(d.has_value());
  EXPECT_EQ(d->state, "");
  EXPECT_EQ(d->width, 1620);
  EXPECT_EQ(d->height, 2160);
  EXPECT_TRUE(d->taps.empty());
  EXPECT_FALSE(d->regions);
  EXPECT_EQ(d->stateOut, "");

  // Mixes values given as the next argument with values after an equals sign. The taps at -1 and
  // at 2160 lie off the 954x1696 panel and still parse: tap points are not checked against the
  // panel size.
  const auto o = parse({"--state", "s.json", "--screen", "954x1696", "--tap", "10,20",
                        "--tap=-1,2160", "--png=out.png", "--state-out", "o.json", "--regions"});
  ASSERT_TRUE(o.has_value()) << o.error();
  EXPECT_EQ(o->state, "s.json");
  EXPECT_EQ(o->width, 954);
  EXPECT_EQ(o->height, 1696);
  ASSERT_EQ(o->taps.size(), 2u);
  EXPECT_EQ(o->taps[0].x, 10);
  EXPECT_EQ(o->taps[0].y, 20);
  EXPECT_EQ(o->taps[1].x, -1);
  EXPECT_EQ(o->taps[1].y, 2160);
  EXPECT_EQ(o->png, "out.png");
  EXPECT_EQ(o->stateOut, "o.json");
  EXPECT_TRUE(o->regions);
  EXPECT_TRUE(parse({"--help"})->help);
  EXPECT_TRUE(parse({"-h"})->help);
  EXPECT_TRUE(parse({"-help"})->help);
}

// A value counts as a name or as pixels by its whole form: the digits, colons and slash in the
// TURRET-CLICK name don't make it a point, and "-3,7" after --tap is a value although it starts
// with a dash.
TEST(SnapshotArgs, TapsByNameAndByPixelsKeepTheirOrder) {
  const auto o = parse({"--tap", "TAB:RIFLE", "--tap=10,20", "-tap", "RIFLE:TURRET-CLICK:1/4-MOA",
                        "--tap", "-3,7", "--regions"});
  ASSERT_TRUE(o.has_value()) << o.error();
  ASSERT_EQ(o->taps.size(), 4u);
  EXPECT_EQ(o->taps[0].name, "TAB:RIFLE");
  EXPECT_EQ(o->taps[1].name, "");
  EXPECT_EQ(o->taps[1].x, 10);
  EXPECT_EQ(o->taps[1].y, 20);
  EXPECT_EQ(o->taps[2].name, "RIFLE:TURRET-CLICK:1/4-MOA");
  EXPECT_EQ(o->taps[3].name, "");
  EXPECT_EQ(o->taps[3].x, -3);
}

TEST(SnapshotArgs, OneDashOrTwo) {
  // With a single dash, -state and -state-out must still be told apart, and "-1,20" must still be
  // read as the value of -tap.
  const auto o = parse({"-state", "s.json", "-screen", "1404x1872", "-tap", "-1,20", "-png=out.png",
                        "-state-out", "o.json", "-regions"});
  ASSERT_TRUE(o.has_value()) << o.error();
  EXPECT_EQ(o->state, "s.json");
  EXPECT_EQ(o->width, 1404);
  EXPECT_EQ(o->height, 1872);
  ASSERT_EQ(o->taps.size(), 1u);
  EXPECT_EQ(o->taps[0].x, -1);
  EXPECT_EQ(o->png, "out.png");
  EXPECT_EQ(o->stateOut, "o.json");
  EXPECT_TRUE(o->regions);
  const auto move = parse({"--screen=954x1696", "--png", "p.png"});
  ASSERT_TRUE(move.has_value()) << move.error();
  EXPECT_EQ(move->width, 954);
  EXPECT_EQ(move->height, 1696);
}

TEST(SnapshotArgs, NothingToDoAndUnknownPanelsAreUsageErrors) {
  // None of these asks for a PNG, a state file or regions, so a run would leave no result; a
  // state, taps or a screen size alone are not enough.
  for (const std::vector<std::string_view>& args : std::vector<std::vector<std::string_view>>{
           {}, {"--state", "s.json"}, {"--tap", "1,2", "--screen", "954x1696"}}) {
    const auto r = parse(args);
    ASSERT_FALSE(r.has_value());
    EXPECT_NE(r.error().find("nothing to do"), std::string::npos) << r.error();
  }
  // Covers panels turned on their side, sizes of no listed panel, and 954x16960, which merely
  // begins with a valid size. --regions is there so that the missing output can't be the error
  // reported.
  for (std::string_view size :
       {"2160x1620", "1696x954", "1000x1000", "10x10", "954x16960", "abc"}) {
    const auto r = parse({"--screen", size, "--regions"});
    ASSERT_FALSE(r.has_value()) << size;
    EXPECT_NE(r.error().find("1620x2160, 1404x1872 or 954x1696"), std::string::npos) << r.error();
  }
}

TEST(SnapshotArgs, BadCommandLines) {
  const std::vector<std::vector<std::string_view>> bad = {
      {"--bogus"},
      {"image.png"},
      {"--tap"},
      {"--tap", "10"},
      {"--tap", "1,2,3"},
      {"--tap", "x,2"},
      {"--tap", "1, 2"},
      {"--tap", "tab:rifle"},
      {"--tap", ""},
      {"--screen", "954x"},
      {"--screen", "0x100"},
      {"--screen", "954x1696px"},
      {"--screen", "954,1696"},
      {"--screen", "99999x2160"},
      {"--png", ""},
      {"--regions=yes"},
      {"--state"},
  };
  // Nearly all of these lines also lack an output, so "nothing to do" would be true of them as
  // well. The parser has to report the malformed argument ahead of that.
  for (const auto& args : bad) {
    const auto r = parse(args);
    EXPECT_FALSE(r.has_value()) << args[0] << (args.size() > 1 ? args[1] : "");
    if (!r) {
      EXPECT_FALSE(r.error().empty());
      EXPECT_EQ(r.error().find("nothing to do"), std::string::npos)
          << "the fault itself is named: " << r.error();
    }
  }
}

TEST(Snapshot, TapsRegionsPngAndStateOut) {
  TempConfigHome home;
  const std::string out = home.dir + "/out";
  fs::create_directory(out);
  SnapshotOptions o;
  // Four tabs share 1620 pixels, 405 each, so the third spans x 810 to 1215; the tap at x 910, y
  // 2100 falls inside it, the bar running from y 2030 to 2160.
  o.taps = {{2 * 405 + 100, 2100}};  // the RIFLE tab
  o.png = out + "/frame.png";
  o.stateOut = out + "/state.json";
  o.regions = true;
  std::ostringstream regions;
  ASSERT_TRUE(runSnapshot(o, regions).has_value());

  const auto after = model::readState(o.stateOut);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ(after->Tab, model::Screen::rifle);
  // Encoding the state just read must give the file's own bytes, so nothing in the file is lost or
  // reordered by reading it.
  EXPECT_EQ(slurp(o.stateOut), model::encodeState(*after).value());

  // The same frame rendered here, region for region and pixel for pixel.
  model::State st = model::defaultState();
  // The tab is set directly instead of tapped, so a match also shows that the tap changed nothing
  // else that is drawn.
  st.Tab = model::Screen::rifle;
  // The app must outlive the comparison below: the span RenderFrame returns views the app's own
  // frame buffer. Rendering also fills the regions, so it comes before they are listed.
  ui::App a(nullptr, {}, "", st);
  const auto want = a.RenderFrame();
  std::string lines;
  for (const draw::hit& h : a.regions()) {
    lines += std::to_string(h.x0) + " " + std::to_string(h.y0) + " " + std::to_string(h.x1) + " " +
             std::to_string(h.y1) + " " + h.name + "\n";
  }
  EXPECT_EQ(regions.str(), lines);
  // Regions come out in drawing order, header first and tab bar last, hence EXIT at the start and
  // TAB:LOAD at the end.
  EXPECT_TRUE(regions.str().starts_with("1370 50 1570 146 EXIT\n"));
  EXPECT_NE(regions.str().find("\n50 236 270 336 RIFLE:PREV\n"), std::string::npos);
  EXPECT_NE(regions.str().find(" RIFLE:TURRET-CLICK:1/4-MOA\n"), std::string::npos);
  EXPECT_TRUE(regions.str().ends_with("1215 2030 1620 2160 TAB:LOAD\n"));

  // libpng's simplified reader needs the struct zeroed and its version set before the first call.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&img, o.png.c_str()), 0) << img.message;
  EXPECT_EQ(img.width, 1620u);
  EXPECT_EQ(img.height, 2160u);
  // The format must be chosen before the buffer is sized, as PNG_IMAGE_SIZE depends on it: 1620 x
  // 2160 x 4 bytes is 13,996,800.
  img.format = PNG_FORMAT_RGBA;
  std::vector<std::uint8_t> px(PNG_IMAGE_SIZE(img));
  ASSERT_NE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr), 0) << img.message;
  EXPECT_TRUE(std::ranges::equal(px, want));

  // Only what was asked for was written.
  EXPECT_EQ(std::distance(fs::directory_iterator(home.dir), fs::directory_iterator()), 1);
  // The counts are exact, so a leftover temporary file or a saved user state would fail them.
  EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
}

TEST(Snapshot, SmallPanelFromAStateFile) {
  TempConfigHome home;
  model::State s = model::defaultState();
  // Starting on LOAD makes a stray hit visible: x 100 is within the SHOT tab, so if a region's
  // bottom edge counted as inside, the second tap would switch to SHOT.
  s.Tab = model::Screen::load;
  const std::string in = home.dir + "/in.json";
  std::ofstream(in) << model::encodeState(s).value();
  SnapshotOptions o;
  o.state = in;
  o.width = 954;
  o.height = 1696;
  o.regions = true;
  o.taps = {{-5, 10}, {100, 1696}};  // off the panel, and on the tab regions' bottom edge
  o.stateOut = home.dir + "/out.json";
  std::ostringstream regions;
  ASSERT_TRUE(runSnapshot(o, regions).has_value());
  EXPECT_TRUE(regions.str().starts_with("807 29 925 86 EXIT\n"));
  EXPECT_TRUE(regions.str().ends_with("716 1566 954 1696 TAB:LOAD\n"));
  EXPECT_EQ(model::readState(o.stateOut)->Tab, model::Screen::load);
  EXPECT_EQ(slurp(in), model::encodeState(s).value()) << "the input is left alone";
}

// A file read with figures brought into range is said on standard error, as
// the tablet says it on SHOT.
TEST(Snapshot, SaysWhatWasBroughtIntoRange) {
  TempConfigHome home;
  const std::string in = home.dir + "/in.json";
  model::State s = model::defaultState();
  // The save keeps 140 as it is; the correction happens when the file is read, which is what the
  // run has to report.
  s.Humidity = 140;
  ASSERT_TRUE(s.save(in));
  SnapshotOptions o;
  o.state = in;
  o.regions = true;
  std::ostringstream sink, err;
  ASSERT_TRUE(runSnapshot(o, sink, err).has_value());
  EXPECT_EQ(err.str(),
            "vantrel-snapshot: Out of range in the saved settings, brought into range: Humidity\n");
  // The same path now holds a state with every figure in range, and the run must add nothing to
  // the error stream.
  ASSERT_TRUE(model::defaultState().save(in));
  std::ostringstream quiet;
  ASSERT_TRUE(runSnapshot(o, sink, quiet).has_value());
  EXPECT_EQ(quiet.str(), "");
}

TEST(Snapshot, UnusableStateFileAndOutputs) {
  TempConfigHome home;
  std::ostringstream sink;

  const std::string bad = home.dir + "/bad.json";
  std::ofstream(bad) << "{\"Profiles\": 7";
  SnapshotOptions o;
  o.state = bad;
  // A PNG is asked for so that the check below can show the run stopped before writing any output.
  o.png = home.dir + "/never.png";
  auto r = runSnapshot(o, sink);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find(bad), std::string::npos) << r.error();
  EXPECT_EQ(slurp(bad), "{\"Profiles\": 7") << "left untouched";
  EXPECT_FALSE(fs::exists(o.png));

  // A state file that is named but missing is an error; only an empty option means the first-run
  // state.
  o.state = home.dir + "/missing.json";
  r = runSnapshot(o, sink);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("missing.json"), std::string::npos) << r.error();

  // With the state usable again, the run gets as far as its outputs, and the missing folder is
  // what fails.
  o.state = "";
  o.png = home.dir + "/no/such/dir/x.png";
  r = runSnapshot(o, sink);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("x.png"), std::string::npos) << r.error();

  // Clearing the PNG leaves the state output as the only possible failure.
  o.png = "";
  o.stateOut = home.dir + "/no/such/dir/s.json";
  r = runSnapshot(o, sink);
  ASSERT_FALSE(r.has_value());
  EXPECT_NE(r.error().find("s.json"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace vantrel::tools
