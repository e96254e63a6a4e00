/*
 * Runs the card tool through runCard on state files in scratch directories and checks exit status,
 * messages and the bytes left on disk. The Profiles tests save the state withCustoms builds,
 * export from it, import into the same or another state, and compare profiles by their encoded
 * text with the ID blanked. The CardTool tests use the same runner for the notice about settings
 * brought into range and for the elevation limit of printed paper. The figure 19 used throughout
 * is the number of profiles in the default state.
 */
#include "tools/card/profiles_command.h"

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

// Two custom profiles with every kind of member set: a load table, the field
// inputs, a trued velocity and BC, a turret travel, a name with quotes and
// letters beyond ASCII.
model::State withCustoms() {
  model::State s = model::defaultState();
  // Both customs start as copies of presets, so any member not set below keeps the preset's
  // figure.
  model::Profile a = s.prof();
  a.ID = "custom-1";
  a.Name = "Custom 1: \"Long\" .308 — 175 gr";
  a.Custom = true;
  a.Points = {{42, 2550}, {43.5, 2610}, {44, 2650}};
  a.PointsSet = true;
  a.Charge = 43;
  a.VelSrc = model::VelSource::loadTable;
  a.TwistIn = -10;
  a.BulletLenIn = 1.24;
  a.BulletDiaIn = 0.308;
  a.PowderSens = 1.2;
  a.PowderRefF = 59;
  a.TurretTravel = 28.5;
  a.TruedMV = a.ChronoMV = 2612;
  a.TruedAt = "800 m 2026-12-16";
  a.TruedBC = a.BC = 0.251;
  a.TruedBCAt = "1000 m 2026-12-17";
  model::Profile b = s.Profiles[3];
  b.ID = "custom-2";
  b.Name = "Custom 2: .243 Win 100 gr SP";
  b.Custom = true;
  b.Zero = 200;
  b.Turret = 3;
  s.Profiles.push_back(a);
  s.Profiles.push_back(b);
  // The next free number after custom-1 and custom-2, so the next import into this state starts at
  // custom-3.
  s.NextID = 3;
  // Nineteen presets and two customs make 21, so this is index 19: the first custom, a, is the
  // selected profile.
  s.Sel = static_cast<std::int64_t>(s.Profiles.size()) - 2;
  return s;
}

// A profile as the state file writes it, without its ID.
std::string bytesWithoutID(model::Profile p) {
  // An imported copy differs from its source in ID by design, so the ID is blanked on both sides.
  // Comparing encoded text covers what the state file stores without a list of members to keep up
  // to date.
  p.ID.clear();
  model::State one;
  one.Profiles = {p};
  return model::encodeState(one).value();
}

struct Profiles : testing::Test {
  // Must stay the first member: the paths below are built from it, and members are initialised in
  // the order declared.
  tempDir d;
  std::string from = d / "from/state.json", to = d / "to/state.json";
  std::string file = d / "profiles.json";
};

TEST_F(Profiles, ExportThenImportIntoAFreshStateGivesTheSameProfilesWithNewIDs) {
  const model::State src = withCustoms();
  ASSERT_TRUE(src.save(from));
  cardResult out = runCard({"profiles", "export", file, "--state", from});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_EQ(slurp(from), model::encodeState(src).value()) << "export leaves the state alone";

  ASSERT_TRUE(model::defaultState().save(to));
  // Here --state stands before "profiles", where the export above has it at the end; both orders
  // must work.
  cardResult in = runCard({"--state", to, "profiles", "import", file});
  ASSERT_EQ(in.status, 0) << in.err;
  const model::State got = *model::readState(to);
  const std::size_t n = src.Profiles.size();
  // The 19 presets already in the target plus all 21 exported profiles, 40 in all.
  ASSERT_EQ(got.Profiles.size(), 19 + n);
  for (std::size_t i = 0; i < n; ++i) {
    SCOPED_TRACE(src.Profiles[i].Name);
    const model::Profile& p = got.Profiles[19 + i];
    // Numbering follows the target's NextID, not the source's IDs: the source's custom-1 sits at
    // index 19 of the export and comes in as custom-20.
    EXPECT_EQ(p.ID, base::strf("custom-%zu", i + 1));
    EXPECT_TRUE(p.Custom);
    model::Profile want = src.Profiles[i];
    want.Custom = true;  // presets come in as custom copies
    EXPECT_EQ(bytesWithoutID(p), bytesWithoutID(want));
  }
  // The counter starts at 1 and 21 profiles are added, so it ends at 22.
  EXPECT_EQ(got.NextID, static_cast<std::int64_t>(1 + n));
  // Nothing already there changed: the presets and the rest of the state.
  model::State rest = got;
  // Cutting off the imported profiles and winding the counter back should leave exactly a default
  // state.
  rest.Profiles.resize(19);
  rest.NextID = 1;
  EXPECT_EQ(model::encodeState(rest), model::encodeState(model::defaultState()));
  EXPECT_NE(in.out.find(base::strf("Added %zu profiles", n)), std::string::npos) << in.out;
}

TEST_F(Profiles, SelectedExportsOneAndImportNeverOverwrites) {
  const model::State src = withCustoms();
  ASSERT_TRUE(src.save(from));
  // The options come before the verb here, which the parser allows because it judges the verb
  // last.
  ASSERT_EQ(runCard({"profiles", "--selected", "--state", from, "export", file}).status, 0);
  // Into the same state twice: two more profiles, each a copy with an ID of
  // its own; the one exported is as it was.
  for (int round = 0; round < 2; ++round)
    ASSERT_EQ(runCard({"profiles", "import", file, "--state", from}).status, 0);
  const model::State got = *model::readState(from);
  ASSERT_EQ(got.Profiles.size(), src.Profiles.size() + 2);
  EXPECT_EQ(got.Profiles[src.Profiles.size()].ID, "custom-3");
  EXPECT_EQ(got.Profiles[src.Profiles.size() + 1].ID, "custom-4");
  // Full equality, ID included, unlike the encoded comparison below: the old profiles must not
  // change at all.
  for (std::size_t i = 0; i < src.Profiles.size(); ++i) EXPECT_EQ(got.Profiles[i], src.Profiles[i]);
  EXPECT_EQ(bytesWithoutID(got.Profiles.back()), bytesWithoutID(src.prof()));
}

TEST_F(Profiles, ImportedIntoTheOtherUnitsTheFiguresAreConverted) {
  const model::State src = withCustoms();
  ASSERT_TRUE(src.save(from));
  ASSERT_EQ(runCard({"profiles", "export", file, "--state", from, "--selected"}).status, 0);
  model::State imperial = model::defaultState();
  // The exported state is metric, so the import has to convert.
  imperial.setImperial(true);
  ASSERT_TRUE(imperial.save(to));
  ASSERT_EQ(runCard({"profiles", "import", file, "--state", to}).status, 0);
  const model::State got = *model::readState(to);
  const model::Profile& p = got.Profiles.back();
  // 100 / 0.9144 is 109.36, which comes out as 109 yards; the sight height of 5.0 / 2.54 is 1.97,
  // which comes out as 2.0 inches.
  EXPECT_EQ(p.Zero, 109) << "100 m";
  EXPECT_EQ(p.SightH, 2.0) << "5.0 cm";
}

TEST_F(Profiles, AFileExportDidNotWriteIsRefusedAndNothingIsWritten) {
  const model::State src = withCustoms();
  ASSERT_TRUE(src.save(from));
  ASSERT_EQ(runCard({"profiles", "export", file, "--state", from}).status, 0);
  const std::string good = slurp(file);
  ASSERT_TRUE(model::defaultState().save(to));
  const std::string before = slurp(to);

  struct Case {
    const char* what;
    std::string text;
    const char* why;
  };
  // The cases stop at different checks. The cut file and the wrong type still open with the mark,
  // so they fail in decoding; the state file is sound but has no mark; the empty list decodes and
  // fails on the count. The text replaced, "WeightGr": 175, is 15 characters long, and if the
  // export stopped containing it, replace would throw.
  const Case cases[] = {
      {"cut off", good.substr(0, good.size() / 2), "damaged"},
      {"a figure's type",
       [&] {
         std::string t = good;
         t.replace(t.find("\"WeightGr\": 175"), 15, "\"WeightGr\": \"x\"");
         return t;
       }(),
       "damaged"},
      {"a state file", slurp(from), "does not begin"},
      {"no profiles", std::string("{\n \"VantrelProfiles\": 1,\n \"Profiles\": []\n}"),
       "no profile"},
      {"empty", "", "does not begin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool reads it.
    std::ofstream(file, std::ios::trunc) << c.text;
    cardResult r = runCard({"profiles", "import", file, "--state", to});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is refused"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.why), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written"), std::string::npos) << r.err;
    // Compared as bytes, so a state rewritten with the same meaning but other formatting would
    // still show.
    EXPECT_EQ(slurp(to), before) << "the state file's bytes";
  }
  // A missing file fails when it is opened, before its text is judged, so the "is refused" wording
  // is not expected here.
  cardResult none = runCard({"profiles", "import", d / "absent.json", "--state", to});
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(slurp(to), before);
}

TEST_F(Profiles, TheCommandLine) {
  const cardResult help = runCard({"profiles", "-h"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("vantrel-card profiles import FILE"), std::string::npos);
  EXPECT_NE(runCard({"-h"}).out.find("vantrel-card profiles --help"), std::string::npos);
  // Mistakes in the command line give status 2 and the usage text, where a file that cannot be
  // imported gives 1.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"profiles"},
                                              {"profiles", "import"},
                                              {"profiles", "send", file},
                                              {"profiles", "import", file, "--selected"},
                                              {"profiles", "export", "a", "b"},
                                              {"profiles", "export", "--state"}}) {
    const cardResult r = runCard(bad);
    EXPECT_EQ(r.status, 2) << bad.back();
    EXPECT_NE(r.err.find("usage: vantrel-card profiles"), std::string::npos) << r.err;
  }
  // Standard output without a FILE: the same document.
  ASSERT_TRUE(withCustoms().save(from));
  ASSERT_EQ(runCard({"profiles", "export", file, "--state", from}).status, 0);
  // Both routes add the same final newline, so the outputs match byte for byte.
  EXPECT_EQ(runCard({"profiles", "export", "--state", from}).out, slurp(file));
}

// ---- What the tools say of a repaired file -------------------------------------

TEST(CardTool, SaysWhatWasBroughtIntoRangeAsTheTabletDoes) {
  tempDir d;
  const std::string path = d / "state.json";
  model::State s = model::defaultState();
  s.Humidity = 140;  // the widest a file can hold; the formulas take 0 to 100
  ASSERT_TRUE(s.save(path));
  // The text card, the JSON card, "true" and the profile export all load the state, and each must
  // give the same notice.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--state", path},
        {"--state", path, "--format", "json"},
        {"true", "--state", path, "--range", "800", "--elev", "6"},
        {"profiles", "export", "--state", path}}) {
    const cardResult r = runCard(args);
    EXPECT_NE(r.err.find(": Out of range in the saved settings, brought into range: Humidity\n"),
              std::string::npos)
        << r.err;
  }
  // The same path with a state in range: the notice must be absent, so it cannot be something the
  // tool prints on every run.
  ASSERT_TRUE(model::defaultState().save(path));
  EXPECT_EQ(runCard({"--state", path}).err.find("Out of range"), std::string::npos);
}

// The paper ends at the profile's turret travel unless --max-elev says another.
TEST(CardTool, ThePapersMaxElevIsTheProfilesTravel) {
  tempDir d;
  const std::string path = d / "state.json";
  model::State s = model::defaultState();
  // Ten lines of 100 m fill page 0 up to 1000 m, so page 1 would start at 1100 m, already beyond
  // 10 MIL.
  s.prof().TurretTravel = 10;  // MIL: passed before 1100 m, page 1 of ten 100 m lines
  ASSERT_TRUE(s.save(path));
  const std::string svg = d / "card.svg";
  const cardResult r =
      runCard({"--state", path, "--format", "svg", "-o", svg, "--step", "100", "--page", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is past the bullet's reach or the turret's travel"), std::string::npos)
      << r.err;
  // The message above names either reach or travel as the cause. The same page printing once the
  // limit is raised to 60 shows that it was the travel.
  const cardResult wider = runCard({"--state", path, "--format", "svg", "-o", svg, "--step", "100",
                                    "--rows", "10", "--page", "1", "--max-elev", "60"});
  EXPECT_EQ(wider.status, 0) << wider.err;
}

}  // namespace
}  // namespace vantrel::tools
