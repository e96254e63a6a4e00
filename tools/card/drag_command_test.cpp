// vantrel-card drag and bands: a table brought in from a file and written
// out again, refused with its line and nothing written when it is not a
// table, the BC set to the sectional density, the bands set and removed.
#include "tools/card/drag_command.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/format.h"
#include "model/state.h"
#include "testkit/scratch.h"
#include "tools/card/card_run.h"

namespace vantrel::tools {
namespace {

using testkit::slurp;
using testkit::tempDir;

// Binary mode keeps the bytes exactly as given. The temporary stream is closed at the end of the
// statement, so the file is complete when put returns.
void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The G7 table as a bullet maker's CSV would give it, with a header line.
std::string g7Csv() {
  // The import test compares rows with exact equality, so these formats must keep all the decimals
  // of solver::g7Table: three for Mach and four for Cd.
  std::string t = "Mach,Cd\n";
  for (const solver::DragRow& r : solver::g7Table) t += base::strf("%.3f,%.4f\n", r.Mach, r.Cd);
  return t;
}

// Gives each test its own directory with a first-run state and a G7 table file. d has to be
// declared first, since the two paths are built from it during initialisation.
struct DragCommand : testing::Test {
  tempDir d;
  std::string state = d / "vantrel/state.json";
  std::string table = d / "g7.csv";
  void SetUp() override {
    model::defaultState().save(state);
    put(table, g7Csv());
  }
  // Adds --state to every command so that it works on the scratch file and not on the program's
  // own state. Tests that need another state, or none, call runCard directly.
  cardResult run(std::vector<std::string> args) {
    args.push_back("--state");
    args.push_back(state);
    return runCard(args);
  }
};

// Checks the stored rows one by one, then that flying the G7 numbers as an own table gives the
// same JSON card as the built-in G7.
TEST_F(DragCommand, ImportStoresTheTableInTheSelectedProfileAndSaysSo) {
  const cardResult r = run({"drag", "import", table});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("stored 84 rows, Mach 0 to 5, as the own drag of .308 Win 175 gr SMK"),
            std::string::npos)
      << r.out;
  const model::State s = *model::readState(state);
  ASSERT_EQ(s.prof().DragTable.size(), solver::g7Table.size());
  for (std::size_t i = 0; i < solver::g7Table.size(); ++i)
    EXPECT_EQ(s.prof().DragTable[i], solver::g7Table[i]) << "row " << i;
  EXPECT_EQ(s.prof().BC, 0.243);  // as it was, without --own
  // Only the selected profile has it.
  EXPECT_TRUE(s.Profiles[0].DragTable.empty());
  // G7 given as a table: the card says the same as with G7, and names it.
  const cardResult withTable = run({"--format", "json"});
  // The same state with only the table taken out, so any difference between the two cards could
  // come from nothing but the drag source.
  model::State plain = s;
  plain.prof().DragTable.clear();
  plain.save(d / "plain.json");
  const cardResult g7 = runCard({"--format", "json", "--state", d / "plain.json"});
  EXPECT_EQ(withTable.out, g7.out);
  EXPECT_NE(run({}).out.find("Drag: own table, 84 rows, BC 0.243\n"), std::string::npos);
}

// Comparing whole files shows that export loses no digits: one changed bit in a Mach or Cd would
// alter the saved text.
TEST_F(DragCommand, ImportExportImportGivesTheSameStateByteForByte) {
  ASSERT_EQ(run({"drag", "import", table}).status, 0);
  const std::string first = slurp(state);
  const cardResult e = run({"drag", "export", d / "out.csv"});
  ASSERT_EQ(e.status, 0) << e.err;
  // The export to standard output is the same text.
  const std::string csv = slurp(d / "out.csv");
  EXPECT_EQ(run({"drag", "export"}).out, csv);
  EXPECT_TRUE(csv.starts_with("Mach,Cd\n0,0.1198\n0.05,0.1197\n")) << csv.substr(0, 60);
  // The table is removed in between, so the final match must come from the second import and not
  // from what the first one left.
  ASSERT_EQ(run({"drag", "off"}).status, 0);
  EXPECT_TRUE(model::readState(state)->prof().DragTable.empty());
  ASSERT_EQ(run({"drag", "import", d / "out.csv"}).status, 0);
  EXPECT_EQ(slurp(state), first);
}

TEST_F(DragCommand, TheDrgLayoutHasCdFirst) {
  // Covers several rules at once: an upper case extension, a header of many words that includes a
  // number, and both a blank and a tab as separators.
  put(d / "bullet.DRG", "CFM 175 SMK 0.308 bullet's own\n0.2500 0.0\n0.2600\t1.0\n0.2400 2.0\n");
  ASSERT_EQ(run({"drag", "import", d / "bullet.DRG"}).status, 0);
  const std::vector<solver::DragRow> want = {{0, 0.25}, {1, 0.26}, {2, 0.24}};
  EXPECT_EQ(model::readState(state)->prof().DragTable, want);
}

// Each case must fail with status 1, name its reason, say that nothing was written and leave the
// state file the same byte for byte.
TEST_F(DragCommand, WhatIsNotATableIsRefusedWithItsLineAndNothingIsWritten) {
  std::string many = "Mach,Cd\n";
  for (int i = 0; i <= 200; ++i) many += base::strf("%g,0.3\n", i * 0.04);
  struct Case {
    const char* what;
    const char* name;
    std::string text;
    const char* says;
  };
  const Case cases[] = {
      {"falling Mach", "t.csv", "0,0.2\n1,0.4\n0.9,0.3\n",
       "line 3: Mach 0.9 does not rise from the row before's 1"},
      {"a Cd of 0", "t.csv", "Mach,Cd\n0,0.2\n1,0\n", "line 3: Cd 0 is not above 0"},
      {"a negative Cd", "t.csv", "0,-0.2\n1,0.3\n", "line 1: Cd -0.2 is not above 0"},
      {"one row", "t.csv", "Mach,Cd\n1,0.3\n", "one row: a drag table needs two rows or more"},
      {"words", "t.csv", "0,0.2\n1,high\n",
       "line 2: want two numbers, Mach and Cd, not \"1,high\""},
      {"words only", "t.csv", "Mach,Cd\nthis is not\n", "line 2: want two numbers"},
      {"empty", "t.csv", "", "no rows of Mach and Cd"},
      {"a header alone", "t.drg", "CFM header\n", "no rows of Mach and Cd"},
      {"three numbers", "t.csv", "0,0.2,7\n", "line 1: want two numbers"},
      {"past Mach 10", "t.csv", "0,0.2\n12,0.3\n", "line 2: Mach 12 is outside 0 to 10"},
      {"over 200 rows", "t.csv", many, "line 202: more than 200 rows"},
  };
  const std::string before = slurp(state);
  for (const Case& c : cases) {
    put(d / c.name, c.text);
    const cardResult r = run({"drag", "import", d / c.name});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << c.what << ": " << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << c.what;
    EXPECT_EQ(slurp(state), before) << c.what;
  }
  // A file that is not there, and a directory.
  EXPECT_EQ(run({"drag", "import", d / "none.csv"}).status, 1);
  // A directory can be opened for reading, so it is the regular file test that refuses it.
  EXPECT_EQ(run({"drag", "import", d.path}).status, 1);
  EXPECT_EQ(slurp(state), before);
}

// The first-run profile has no bullet diameter, so the first import must be refused; once 0.308 in
// is saved, the same import succeeds.
TEST_F(DragCommand, OwnSetsTheBCToTheSectionalDensityOrIsRefused) {
  const std::string before = slurp(state);
  const cardResult refused = run({"drag", "import", table, "--own"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("--own needs the bullet's diameter"), std::string::npos)
      << refused.err;
  EXPECT_EQ(slurp(state), before);

  model::State s = *model::readState(state);
  s.prof().BulletDiaIn = 0.308;
  s.save(state);
  // Also shows that options need not follow the words.
  const cardResult r = run({"--own", "drag", "import", table});  // --own before the words
  ASSERT_EQ(r.status, 0) << r.err;
  // 175 gr over 7000 over 0.308 in squared.
  EXPECT_EQ(model::readState(state)->prof().BC, 175.0 / 7000 / (0.308 * 0.308));
  EXPECT_NE(r.out.find("BC 0.264, the bullet's sectional density"), std::string::npos) << r.out;
}

// The two commands differ on purpose in status: with no table, export has nothing to deliver and
// fails, while off already has what it was asked for and succeeds.
TEST_F(DragCommand, ExportAndOffWithoutATable) {
  const cardResult e = run({"drag", "export"});
  EXPECT_EQ(e.status, 1);
  EXPECT_NE(e.err.find("has no drag table of its own"), std::string::npos);
  const std::string before = slurp(state);
  EXPECT_EQ(run({"drag", "off"}).status, 0);
  EXPECT_EQ(slurp(state), before);
}

// Every line here must end with status 2, the usage text and an untouched state. The bands cases
// cover a missing list, too few, a wrong separator, velocity and BC out of range, a repeated
// velocity, six bands, and --own, which only drag knows.
TEST_F(DragCommand, BadCommandLines) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"drag"},
           {"drag", "load", "x"},
           {"drag", "import"},
           {"drag", "export", "--own"},
           {"drag", "import", "a", "b"},
           {"bands"},
           {"bands", "2600:0.462"},
           {"bands", "2600=0.462", "0:0.4"},
           {"bands", "6000:0.4", "0:0.4"},
           {"bands", "2600:1.5", "0:0.4"},
           {"bands", "2600:0.4", "2600:0.5"},
           {"bands", "0:0.4", "1:0.4", "2:0.4", "3:0.4", "4:0.4", "5:0.4"},
           {"bands", "--own", "0:0.4", "1:0.4"}}) {
    const std::string before = slurp(state);
    const cardResult r = run(args);
    EXPECT_EQ(r.status, 2) << args.back() << ": " << r.err;
    // Only the start that both usage texts share is looked for, since the list mixes the two
    // commands.
    EXPECT_NE(r.err.find("usage: vantrel-card "), std::string::npos) << args.back();
    EXPECT_EQ(slurp(state), before);
  }
  const cardResult help = runCard({"drag", "-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: vantrel-card drag import FILE")) << help.out;
  EXPECT_TRUE(runCard({"bands", "--help"}).out.starts_with("usage: vantrel-card bands"));
}

// The bands are typed from fast to slow, stored from slow to fast and printed from fast to slow
// again, so both the sort and the reversed printing are tested.
TEST_F(DragCommand, BandsAreStoredAscendingAndRemoved) {
  const cardResult r = run({"bands", "2600:0.462", "2100:0.447", "1600:0.424", "0:0.405"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<solver::BCBand> want = {
      {0, 0.405}, {1600, 0.424}, {2100, 0.447}, {2600, 0.462}};
  EXPECT_EQ(model::readState(state)->prof().BCBands, want);
  EXPECT_NE(r.out.find("  BC 0.462 from 2600 ft/s\n  BC 0.447 from 2100 ft/s\n"
                       "  BC 0.424 from 1600 ft/s\n  BC 0.405 below 1600 ft/s\n"),
            std::string::npos)
      << r.out;
  // The card shows the velocities in m/s, rounded: 2600 ft/s times 0.3048 is 792.48, shown as 792,
  // and 1600 gives 487.68, shown as 488.
  EXPECT_NE(run({}).out.find("Drag: G7, BC bands 0.462 from 792 m/s, 0.447 from 640 m/s, 0.424 "
                             "from 488 m/s, 0.405 below\n"),
            std::string::npos);  // 2600, 2100 and 1600 fps in the state's metric units
  ASSERT_EQ(run({"bands", "off"}).status, 0);
  EXPECT_TRUE(model::readState(state)->prof().BCBands.empty());
  // Back to the first-run file, byte for byte.
  const std::string now = slurp(state);
  model::defaultState().save(d / "first.json");
  EXPECT_EQ(now, slurp(d / "first.json"));
}

}  // namespace
}  // namespace vantrel::tools
