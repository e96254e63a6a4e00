// A profile's own drag table and BC bands in the state file and the
// solution: written only when set, read back as written, repaired as a file
// is read (what cannot be flown dropped, the rest brought into range, and
// nothing else lost), and handed to the solver.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "model/card.h"
#include "model/state.h"

namespace vantrel::model {
namespace {

// The selected profile with its own drag and bands, the rest first-run.
State withDrag(std::vector<solver::DragRow> table, std::vector<solver::BCBand> bands = {}) {
  State s = defaultState();
  s.prof().DragTable = std::move(table);
  s.prof().BCBands = std::move(bands);
  return s;
}

const std::vector<solver::DragRow> threeRows = {{0, 0.2}, {1, 0.4}, {2.5, 0.3}};

TEST(DragMembers, WrittenOnlyWhenSetAfterTheOthersAndReadBack) {
  // Without them the first-run document has none of the names.
  const std::string plain = *encodeState(defaultState());
  for (const char* name : {"DragTable", "BCBands", "DragOff", "Mach", "\"Cd\""})
    EXPECT_EQ(plain.find(name), std::string::npos) << name;

  State s = withDrag(threeRows, {{0, 0.405}, {2600, 0.462}});
  s.prof().DragOff = true;
  const std::string doc = *encodeState(s);
  // A profile's members are indented by three, a list's items by four and
  // their members by five, as the load points are.
  const std::string want =
      "   \"DragTable\": [\n"
      "    {\n"
      "     \"Mach\": 0,\n"
      "     \"Cd\": 0.2\n"
      "    },\n"
      "    {\n"
      "     \"Mach\": 1,\n"
      "     \"Cd\": 0.4\n"
      "    },\n"
      "    {\n"
      "     \"Mach\": 2.5,\n"
      "     \"Cd\": 0.3\n"
      "    }\n"
      "   ],\n"
      "   \"BCBands\": [\n"
      "    {\n"
      "     \"FPS\": 0,\n"
      "     \"BC\": 0.405\n"
      "    },\n"
      "    {\n"
      "     \"FPS\": 2600,\n"
      "     \"BC\": 0.462\n"
      "    }\n"
      "   ],\n"
      "   \"DragOff\": true\n"
      "  }";
  EXPECT_NE(doc.find("   \"Turret\": 0,\n" + want), std::string::npos) << doc;
  std::vector<std::string> changed;
  auto back = parseState(doc, &changed);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_EQ(*back, s);
  EXPECT_TRUE(changed.empty());

  // An empty list is the same as none, and is not written.
  State e = withDrag({});
  EXPECT_EQ(*encodeState(e), plain);
}

TEST(DragMembers, ATableThatCannotBeFlownIsDroppedAndNothingElseIsLost) {
  std::vector<solver::DragRow> many;
  for (int i = 0; i <= 200; ++i) many.push_back({i * 0.04, 0.3});
  struct Case {
    const char* what;
    std::vector<solver::DragRow> table;
    bool kept;
  };
  const Case cases[] = {
      {"two rows", {{0, 0.2}, {1, 0.3}}, true},
      {"three rows up to Mach 10", {{0, 0.2}, {1, 0.3}, {10, 0.2}}, true},
      {"falling Mach", {{0, 0.2}, {1, 0.4}, {0.9, 0.3}}, false},
      {"the same Mach twice", {{0, 0.2}, {1, 0.4}, {1, 0.3}}, false},
      {"a Cd of 0", {{0, 0.2}, {1, 0}}, false},
      {"a negative Cd", {{0, -0.2}, {1, 0.3}}, false},
      {"one row", {{1, 0.3}}, false},
      {"past Mach 10", {{0, 0.2}, {10.5, 0.3}}, false},
      {"below Mach 0", {{-0.5, 0.2}, {1, 0.3}}, false},
      {"201 rows", many, false},
  };
  for (const Case& c : cases) {
    State s = withDrag(c.table, {{0, 0.3}, {2000, 0.35}});
    s.prof().BC = 0.3;
    s.Range = 700;
    std::vector<std::string> changed;
    auto back = parseState(*encodeState(s), &changed);
    ASSERT_TRUE(back.has_value()) << c.what << ": " << back.error();
    State want = s;
    if (!c.kept) want.prof().DragTable.clear();
    EXPECT_EQ(*back, want) << c.what;
    EXPECT_EQ(changed, c.kept ? std::vector<std::string>{} : std::vector<std::string>{"DragTable"})
        << c.what;
    // Never a number the solver cannot fly.
    const double elev = solver::Solve(back->shot(), std::vector<double>{2100})[0].ElevMil();
    EXPECT_TRUE(std::isfinite(elev)) << c.what;
  }
}

TEST(DragMembers, BandsAreBroughtIntoRange) {
  using B = std::vector<solver::BCBand>;
  struct Case {
    const char* what;
    B bands, want;
    bool noticed;
  };
  const Case cases[] = {
      {"in range, in order", {{0, 0.405}, {1600, 0.424}}, {{0, 0.405}, {1600, 0.424}}, false},
      {"out of order: sorted, said nowhere",
       {{2600, 0.462}, {0, 0.405}, {2100, 0.447}},
       {{0, 0.405}, {2100, 0.447}, {2600, 0.462}},
       false},
      {"FPS past 5000", {{0, 0.3}, {6000, 0.4}}, {{0, 0.3}, {5000, 0.4}}, true},
      {"negative FPS", {{-10, 0.3}, {2000, 0.4}}, {{0, 0.3}, {2000, 0.4}}, true},
      {"BC past the BC's limits", {{0, 0.01}, {2000, 1.5}}, {{0, 0.05}, {2000, 1.2}}, true},
      {"the same FPS twice: the first stays",
       {{0, 0.3}, {2000, 0.4}, {2000, 0.5}},
       {{0, 0.3}, {2000, 0.4}},
       true},
      {"six bands: the lowest five",
       {{0, 0.3}, {1000, 0.31}, {1500, 0.32}, {2000, 0.33}, {2500, 0.34}, {3000, 0.35}},
       {{0, 0.3}, {1000, 0.31}, {1500, 0.32}, {2000, 0.33}, {2500, 0.34}},
       true},
      {"one band alone", {{0, 0.3}}, {}, true},
      {"two that merge into one", {{2000, 0.3}, {2000, 0.4}}, {}, true},
  };
  for (const Case& c : cases) {
    State s = withDrag({}, c.bands);
    std::vector<std::string> changed;
    auto back = parseState(*encodeState(s), &changed);
    ASSERT_TRUE(back.has_value()) << c.what;
    EXPECT_EQ(back->prof().BCBands, c.want) << c.what;
    EXPECT_EQ(changed, c.noticed ? std::vector<std::string>{"BCBands"} : std::vector<std::string>{})
        << c.what;
    // What was repaired reads back unchanged.
    std::vector<std::string> again;
    ASSERT_TRUE(parseState(*encodeState(*back), &again).has_value());
    EXPECT_TRUE(again.empty()) << c.what;
  }
}

TEST(DragMembers, ANullRowOrAWrongTypeInTheFile) {
  State s = withDrag(threeRows);
  std::string doc = *encodeState(s);
  // A null row is an all-zero row: a Cd of 0, so the table goes.
  std::string nulled = doc;
  const std::string first = "    {\n     \"Mach\": 0,\n     \"Cd\": 0.2\n    }";
  nulled.replace(nulled.find(first), first.size(), "    null");
  std::vector<std::string> changed;
  auto back = parseState(nulled, &changed);
  ASSERT_TRUE(back.has_value()) << back.error();
  EXPECT_TRUE(back->prof().DragTable.empty());
  EXPECT_EQ(changed, std::vector<std::string>{"DragTable"});
  // A Cd given as text is a document the reader refuses, as for any number.
  std::string text = doc;
  text.replace(text.find("\"Cd\": 0.4"), 9, "\"Cd\": \"0.4\"");
  auto refused = parseState(text);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("DragTable[1].Cd"), std::string::npos) << refused.error();
}

TEST(DragMembers, TheShotFliesTheTableUnlessItIsOffAndAlwaysTheBands) {
  State s = withDrag(threeRows, {{0, 0.3}, {2000, 0.35}});
  EXPECT_EQ(s.shot().Drag, threeRows);
  EXPECT_EQ(s.shot().Bands, s.prof().BCBands);
  s.prof().DragOff = true;
  EXPECT_TRUE(s.shot().Drag.empty());
  EXPECT_EQ(s.shot().Bands.size(), 2u);
  // Without either the shot is today's.
  EXPECT_EQ(withDrag({}).shot(), defaultState().shot());
}

TEST(DragMembers, TheDragInUseIsSaid) {
  struct Case {
    std::vector<solver::DragRow> table;
    std::vector<solver::BCBand> bands;
    bool off, g7;
    const char* want;
  };
  const Case cases[] = {
      {{}, {}, false, true, "G7 0.243"},
      {{}, {}, false, false, "G1 0.243"},
      {threeRows, {}, false, true, "own drag 0.243"},
      {threeRows, {}, true, false, "G1 0.243"},
      {{},
       {{0, 0.405}, {1600, 0.424}, {2100, 0.447}, {2600, 0.462}},
       false,
       false,
       "G1 bands 0.405-0.462"},
      {threeRows, {{0, 0.3}, {2000, 0.25}}, false, true, "own drag bands 0.250-0.300"},
  };
  for (const Case& c : cases) {
    State s = withDrag(c.table, c.bands);
    s.prof().DragOff = c.off;
    s.prof().G7 = c.g7;
    EXPECT_EQ(dragText(s.prof()), c.want);
    EXPECT_NE(summaryLine(s).find(std::string("175 gr  \u00b7  ") + c.want + "  \u00b7  "),
              std::string::npos)
        << summaryLine(s);
  }
}

TEST(DragMembers, TheBandsPagesCountAddsAndDropsBands) {
  using B = std::vector<solver::BCBand>;
  Profile p = fresh(presets[14], false);  // BC 0.243
  p.setBandCount(3);
  EXPECT_EQ(p.BCBands, (B{{0, 0.243}, {1600, 0.243}, {2100, 0.243}}));
  p.BCBands.back().BC = 0.3;
  // More: faster bands 500 ft/s apart with the BC of the one below.
  p.setBandCount(5);
  EXPECT_EQ(p.BCBands, (B{{0, 0.243}, {1600, 0.243}, {2100, 0.3}, {2600, 0.3}, {3100, 0.3}}));
  // Fewer: the fastest go.
  p.setBandCount(2);
  EXPECT_EQ(p.BCBands, (B{{0, 0.243}, {1600, 0.243}}));
  // Near the top of the range a new band takes half the room left: 4800 to 5000.
  p.BCBands = {{0, 0.3}, {4800, 0.4}};
  p.setBandCount(4);
  EXPECT_EQ(p.BCBands, (B{{0, 0.3}, {4800, 0.4}, {4900, 0.4}, {4950, 0.4}}));
  // With no room left none is added.
  p.BCBands = {{0, 0.3}, {4995, 0.4}};
  p.setBandCount(3);
  EXPECT_EQ(p.BCBands.size(), 2u);
  // One is two (a single band is no band), none turns them off, more than five is five.
  p.BCBands.clear();
  p.setBandCount(1);
  EXPECT_EQ(p.BCBands.size(), 2u);
  p.setBandCount(9);
  EXPECT_EQ(p.BCBands.size(), 5u);
  p.setBandCount(0);
  EXPECT_TRUE(p.BCBands.empty());
}

}  // namespace
}  // namespace vantrel::model
