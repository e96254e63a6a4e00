// Touch regions by name: the lookup of a tap's point, and the layout of the
// state vantrel saved, which must never change that file.
#include "tools/regions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include "testkit/scratch.h"
#include "ui/layout.h"

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(RegionNames, WhatCountsAsAName) {
  for (std::string_view name : {"EXIT", "TAB:RANGE-CARD", "SHOT:RANGE:+25", "Z"})
    EXPECT_TRUE(looksLikeName(name)) << name;
  for (std::string_view word : {"607,2095", "-1,20", "x,2", "tab:rifle", "", ":TAB", "+25"})
    EXPECT_FALSE(looksLikeName(word)) << word;
}

TEST(RegionNames, CentreOfANamedRegionAndWhyThereIsNone) {
  const std::vector<NamedRegion> frame = {
      {0, 0, 100, 50, "A"},
      {10, 10, 21, 31, "B"},     // odd sizes: the centre rounds toward the corner
      {40, 0, 60, 50, "UNDER"},  // inside A, which a tap tries first
      {200, 200, 200, 260, "FLAT"},
  };
  EXPECT_EQ(centreOf(frame, "A")->x, 50);
  EXPECT_EQ(centreOf(frame, "A")->y, 25);
  // B's centre lies inside A too, but A's centre is A's: only B is covered.
  const auto b = centreOf(frame, "B");
  ASSERT_FALSE(b.has_value());
  EXPECT_EQ(b.error(), "the centre of \"B\" (15 20) is covered by A");
  EXPECT_EQ(centreOf(frame, "UNDER").error(), "the centre of \"UNDER\" (50 25) is covered by A");
  EXPECT_EQ(centreOf(frame, "FLAT").error(), "the touch region \"FLAT\" is empty");
  EXPECT_EQ(centreOf(frame, "C").error(), "no touch region named \"C\"");
  EXPECT_EQ(centreOf(frame, "a").error(), "no touch region named \"a\"") << "names are exact";
  EXPECT_EQ(centreOf(frame, "X\x1b[2J").error(), "no touch region named \"X\\x1b[2J\"")
      << "what the user typed is shown, not obeyed by the terminal";
  EXPECT_FALSE(centreOf({}, "A").has_value());
}

// On every panel and tab, a tap by name lands on its own region: no control's
// centre is covered by one a tap tries earlier, and every name is unique.
TEST(RegionNames, EveryRegionOfEveryScreenCanBeTappedByName) {
  for (const ui::dims panel : ui::knownPanels) {
    for (std::int64_t tab = 0; tab < 4; ++tab) {
      SCOPED_TRACE(std::to_string(panel.width) + "x" + std::to_string(panel.height) + " tab " +
                   std::to_string(tab));
      model::State st = model::defaultState();
      st.Tab = static_cast<model::Screen>(tab);
      const auto regions = layOut(st, panel.width, panel.height);
      ASSERT_GT(regions.size(), 5u);
      std::set<std::string> names;
      for (const NamedRegion& r : regions) {
        EXPECT_TRUE(looksLikeName(r.name)) << r.name;
        EXPECT_TRUE(names.insert(r.name).second) << "twice: " << r.name;
        const auto at = centreOf(regions, r.name);
        ASSERT_TRUE(at.has_value()) << at.error();
        EXPECT_TRUE(r.x0 <= at->x && at->x < r.x1 && r.y0 <= at->y && at->y < r.y1) << r.name;
        EXPECT_TRUE(0 <= at->x && at->x < panel.width && 0 <= at->y && at->y < panel.height)
            << r.name << " is off the panel";
      }
      EXPECT_TRUE(names.contains("TAB:RANGE-CARD"));
    }
  }
}

struct SavedRegions : ::testing::Test {
  testkit::tempDir dir;
  std::string path = dir.path + "/vantrel/state.json";
  void SetUp() override { fs::create_directories(dir.path + "/vantrel"); }
  std::vector<std::string> names(const std::vector<NamedRegion>& rs) {
    std::vector<std::string> out;
    for (const auto& r : rs) out.push_back(r.name);
    return out;
  }
};

TEST_F(SavedRegions, NothingSavedYetIsTheFirstRunStateAndWritesNothing) {
  const auto got = savedRegions(path, 954, 1696);
  ASSERT_TRUE(got.has_value()) << got.error();
  EXPECT_FALSE(got->saved);
  EXPECT_EQ(names(got->regions), names(layOut(model::defaultState(), 954, 1696)));
  EXPECT_TRUE(fs::is_empty(dir.path + "/vantrel"));
}

TEST_F(SavedRegions, ASavedStateIsLaidOutForThePanelAsked) {
  model::State st = model::defaultState();
  st.Tab = model::Screen::rifle;  // RIFLE
  const std::string doc = model::encodeState(st).value();
  std::ofstream(path) << doc;
  for (const ui::dims panel : ui::knownPanels) {
    const auto got = savedRegions(path, panel.width, panel.height);
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_TRUE(got->saved);
    const auto want = layOut(st, panel.width, panel.height);
    EXPECT_EQ(regionLines(got->regions), regionLines(want));
    EXPECT_NE(std::ranges::find(got->regions, "RIFLE:NEXT", &NamedRegion::name),
              got->regions.end());
    // The tab bar spans the panel's width at its foot, so it shows the size used.
    EXPECT_EQ(got->regions.back().x1, panel.width);
    EXPECT_EQ(got->regions.back().y1, panel.height);
  }
  EXPECT_EQ(slurp(path), doc);
}

// vantrel itself moves an unusable file aside when it starts; the names are
// not worth the user's file, which stays exactly where and as it was.
TEST_F(SavedRegions, AnUnusableFileIsAnErrorAndIsLeftAlone) {
  std::ofstream(path) << "{\"Profiles\": 7";
  const auto got = savedRegions(path, 1620, 2160);
  ASSERT_FALSE(got.has_value());
  EXPECT_NE(got.error().find(path), std::string::npos) << got.error();
  EXPECT_EQ(slurp(path), "{\"Profiles\": 7");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path + "/vantrel"), {}), 1);

  const auto none = savedRegions("", 1620, 2160);
  ASSERT_FALSE(none.has_value());
  EXPECT_NE(none.error().find("no configuration directory"), std::string::npos) << none.error();
}

}  // namespace
}  // namespace vantrel::tools
