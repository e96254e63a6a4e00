// vantrel-snapshot and vantrel-card as a user runs them: what they accept,
// their usage and their exit status; and the help of every program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "testkit/run.h"
#include "testkit/scratch.h"

namespace vantrel::tools {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

ran snapshot(std::vector<std::string> args) {
  args.insert(args.begin(), VANTREL_SNAPSHOT);
  return runTool(args);
}

TEST(SnapshotTool, NothingToDoIsAUsageError) {
  for (auto args : std::vector<std::vector<std::string>>{
           {}, {"--tap", "10,10"}, {"-screen", "954x1696"}, {"--state", "s.json"}}) {
    ran r = snapshot(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("nothing to do"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: vantrel-snapshot"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(SnapshotTool, OnlyKnownPanelsInEitherSpelling) {
  tempDir d;
  for (const char* spelling : {"-screen", "--screen"}) {
    // 1696x954 is no panel of the server's: a client asking for it gets 1620x2160.
    for (const char* size : {"2160x1620", "1696x954", "1000x1000", "954x16960", "abc"}) {
      const std::string png = d.path + "/never.png";
      ran r = snapshot({spelling, size, "--png", png});
      EXPECT_EQ(r.status, 2) << spelling << " " << size;
      EXPECT_NE(r.err.find("1620x2160, 1404x1872 or 954x1696"), std::string::npos) << r.err;
      EXPECT_FALSE(fs::exists(png));
    }
    const std::string png = d.path + "/move.png";
    ran r = snapshot({spelling, "954x1696", "-png", png});
    EXPECT_EQ(r.status, 0) << r.err;
    const picture p = readPNG(png);
    EXPECT_EQ(p.width, 954);
    EXPECT_EQ(p.height, 1696);
  }
}

TEST(SnapshotTool, OutputsItCannotWriteEndWithStatus1NamingThem) {
  tempDir d;
  const std::string bad = d.path + "/no/such/dir/";
  for (auto [option, file] : {std::pair{"--png", "x.png"}, {"--state-out", "s.json"}}) {
    ran r = snapshot({option, bad + file});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_NE(r.err.find("cannot write " + bad + file + ":"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
  }
  ran r = runTool({"/bin/sh", "-c", std::string(VANTREL_SNAPSHOT) + " --regions >/dev/full"});
  EXPECT_EQ(r.status, 1) << "regions lost on a full device: " << r.err;
}

using testkit::pointIn;
using testkit::slurp;

// Taps by name across the tabs give the same state and picture as taps on
// pixels of the same regions, each found in the listing of the frame it taps.
TEST(SnapshotTool, ANamedTapWorksTheRegionItsPixelsDo) {
  tempDir d;
  struct walk {
    std::string screen;
    std::vector<std::string> names;
    std::vector<std::string> after;  // state-file lines the taps make true
  };
  const walk walks[] = {
      {"1620x2160",
       {"TAB:RANGE-CARD", "CARD:FARTHER", "TAB:RIFLE", "RIFLE:UNITS:YD"},
       {"\"Tab\": 2,", "\"CardPage\": 1,", "\"Imperial\": true,"}},
      {"954x1696",
       {"SHOT:WIND-FROM:9", "SHOT:RANGE:+25", "TAB:LOAD", "LOAD:NEW-CHARGE:+0.1", "LOAD:ADD-POINT"},
       {"\"Tab\": 3,", "\"WindClock\": 9,", "\"Range\": 325,", "\"Points\": [\n"}},
  };
  for (const walk& w : walks) {
    SCOPED_TRACE(w.screen);
    std::vector<std::string> byName{VANTREL_SNAPSHOT, "--screen", w.screen}, byPixels = byName;
    for (const std::string& name : w.names) {
      std::vector<std::string> list = byPixels;
      list.push_back("--regions");
      ran r = runTool(list);
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string xy = pointIn(r.out, name);
      ASSERT_NE(xy, "") << name << " is not in\n" << r.out;
      byPixels.insert(byPixels.end(), {"--tap", xy});
      byName.insert(byName.end(), {"--tap", name});
    }
    byName.insert(byName.end(), {"--png", d / "name.png", "--state-out", d / "name.json"});
    byPixels.insert(byPixels.end(), {"--png", d / "xy.png", "--state-out", d / "xy.json"});
    ran named = runTool(byName), pixels = runTool(byPixels);
    ASSERT_EQ(named.status, 0) << named.err;
    ASSERT_EQ(pixels.status, 0) << pixels.err;
    const std::string state = slurp(d / "name.json");
    EXPECT_EQ(state, slurp(d / "xy.json"));
    for (const std::string& line : w.after) EXPECT_NE(state.find(line), std::string::npos) << line;
    EXPECT_EQ(slurp(d / "name.png"), slurp(d / "xy.png"));
  }
}

// A name the frame lacks depends on the state and the taps before it: a failed
// run (status 1) that writes nothing. A word that is neither X,Y nor a name is a
// bad command line (status 2).
TEST(SnapshotTool, ANameTheFrameLacksFailsTheRunAndWritesNothing) {
  tempDir d;
  const std::vector<std::string> outputs{"--png", d / "x.png", "--state-out", d / "x.json"};
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--tap", "TAB:NOPE"}, "--tap number 1: no touch region named \"TAB:NOPE\""},
      // On RIFLE there is no RANGE stepper.
      {{"--tap", "TAB:RIFLE", "--tap", "SHOT:RANGE:+25"},
       "--tap number 2: no touch region named \"SHOT:RANGE:+25\""},
      {{"--tap", "EXIT", "--tap", "1,1", "--tap=Exit"}, "--tap number 3: no touch region named "},
  };
  for (const auto& [taps, says] : cases) {
    std::vector<std::string> args{VANTREL_SNAPSHOT};
    args.insert(args.end(), taps.begin(), taps.end());
    args.insert(args.end(), outputs.begin(), outputs.end());
    ran r = runTool(args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("vantrel-snapshot: " + says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--regions"), std::string::npos) << "says how to list them: " << r.err;
    EXPECT_EQ(r.err.find("usage:"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(d.path));
  }
  for (const char* word : {"12", "tab:rifle", "1;2"}) {
    ran r = runTool({VANTREL_SNAPSHOT, "--tap", word, "--regions"});
    EXPECT_EQ(r.status, 2) << word;
    EXPECT_NE(r.err.find("want X,Y in panel pixels or the NAME of a touch region"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("usage: vantrel-snapshot"), std::string::npos) << r.err;
  }
}

// The picture goes through a temporary file of the tool's own making: a link
// planted at the old temporary name is neither followed nor removed.
TEST(SnapshotTool, APlantedLinkBesideThePictureIsNotFollowed) {
  tempDir d;
  std::ofstream(d / "victim") << "keep me";
  fs::create_symlink(d / "victim", d / "shot.png.tmp");
  ran r = runTool({VANTREL_SNAPSHOT, "--png", d / "shot.png"}, "", {{"HOME", d.path}});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(readPNG(d / "shot.png").width, 0);
  std::ifstream in(d / "victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me");
  EXPECT_TRUE(fs::is_symlink(d / "shot.png.tmp"));
}

// Each failed output names the file and the reason, and a device named as
// the output is never removed.
TEST(CardTool, FailedOutputsSayWhyAndRemoveNothing) {
  tempDir d;
  const std::map<std::string, std::optional<std::string>> env{{"HOME", d.path},
                                                              {"XDG_CONFIG_HOME", d.path}};
  for (const char* format : {"csv", "pdf", "png"}) {
    ran full = runTool({VANTREL_CARD, "--format", format, "-o", "/dev/full"}, "", env);
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("vantrel-card: cannot write /dev/full: No space left on device"),
              std::string::npos)
        << full.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
  ran missing = runTool({VANTREL_CARD, "--format", "pdf", "-o", "missing-dir/x.pdf"}, "", env);
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot write missing-dir/x.pdf: No such file or directory"),
            std::string::npos)
      << missing.err;
  EXPECT_NE(missing.err.find("state: none at " + d / "vantrel/state.json" +
                             ", using the first-run settings\n"),
            std::string::npos)
      << missing.err;
}

TEST(CardTool, OneDashOrTwo) {
  tempDir d;
  const std::map<std::string, std::optional<std::string>> env{{"HOME", d.path},
                                                              {"XDG_CONFIG_HOME", d.path}};
  ran two = runTool({VANTREL_CARD, "--format", "csv", "--rows=3", "--step", "25"}, "", env);
  ran one = runTool({VANTREL_CARD, "-format", "csv", "-rows=3", "-step", "25"}, "", env);
  ASSERT_EQ(two.status, 0) << two.err;
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, two.out);
  EXPECT_EQ(std::count(one.out.begin(), one.out.end(), '\n'), 4) << one.out;
  EXPECT_EQ(runTool({VANTREL_CARD, "-bogus"}).status, 2);
}

// Help is asked for, so it goes to standard output (to be paged or piped),
// and asking is no failure.
TEST(EveryProgram, HelpGoesToStandardOutputWithStatus0) {
  tempDir d;
  const std::map<std::string, std::optional<std::string>> env{{"HOME", d.path},
                                                              {"XDG_CONFIG_HOME", d.path}};
  const std::pair<const char*, const char*> programs[] = {
      {VANTREL_BIN, "-screen"},   {VANTREL_SIM, "--no-refresh-pause"}, {VANTREL_SNAPSHOT, "--tap"},
      {VANTREL_CARD, "--format"}, {VANTREL_ICON, "OUT.png"},
  };
  for (auto [program, mentions] : programs) {
    for (const char* help : {"-h", "--help"}) {
      ran r = runTool({program, help}, "", env);
      EXPECT_EQ(r.status, 0) << program << " " << help << ": " << r.err;
      EXPECT_NE(r.out.find(mentions), std::string::npos) << program << " " << help << ":\n"
                                                         << r.out;
      EXPECT_EQ(r.err, "") << program << " " << help;
    }
  }
  EXPECT_TRUE(fs::is_empty(d.path)) << "asking for help wrote nothing";
}

}  // namespace
}  // namespace vantrel::tools
