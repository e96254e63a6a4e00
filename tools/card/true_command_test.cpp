#include "tools/card/true_command.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "base/format.h"
#include "model/card.h"
#include "model/quantities.h"
#include "model/state.h"
#include "model/truing.h"
#include "testkit/scratch.h"
#include "tools/card/card_print.h"
#include "tools/card/card_run.h"

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;
using testkit::slurp;
using testkit::tempDir;
using testkit::tree;

double elevMil(solver::Shot shot, double fps, double rangeFt) {
  shot.MV = fps;
  std::vector<double> r = {rangeFt};
  return solver::Solve(shot, r)[0].ElevMil();
}

// The first-run state in metric with a MIL turret, and imperial with a
// quarter-MOA turret and the load table's velocity in use.
std::vector<model::State> knownStates() {
  model::State metric = model::defaultState();
  model::State imperial = model::defaultState();
  imperial.setImperial(true);
  model::Profile& p = imperial.prof();
  p.Turret = 2;
  p.Points = {{42, 2550}, {44, 2650}};
  p.PointsSet = true;
  p.Charge = 43;
  p.VelSrc = model::VelSource::loadTable;
  return {metric, imperial};
}

// ---- The command ---------------------------------------------------------------

struct TrueCommand : testing::Test {
  tempDir d;
  std::string path = d / "vantrel/state.json";
};

TEST_F(TrueCommand, WritesTheTruedVelocityAsTheChronographsInBothUnitSystems) {
  for (const model::State& start : knownStates()) {
    start.save(path);
    const model::State before = *model::readState(path);
    const model::turret& tr = model::turrets[static_cast<size_t>(before.prof().Turret)];
    const double v0 = before.prof().muzzle().FPS;
    const double range = 700;
    const double truth = v0 - 61;
    const double mil = elevMil(before.shot(), truth, before.distFt(range));
    const double turret = tr.mil ? mil : solver::MilToMOA(mil);

    // The same shot given in each unit the command takes.
    struct given {
      const char* unit;
      double value;
    };
    const given forms[] = {{nullptr, turret},
                           {"mil", mil},
                           {"moa", solver::MilToMOA(mil)},
                           {"clicks", turret / tr.click}};
    for (const given& g : forms) {
      before.save(path);
      std::vector<std::string> args = {"true",
                                       "--state",
                                       path,
                                       "--range",
                                       base::strf("%g", range),
                                       "--elev",
                                       base::strf("%.9f", g.value),
                                       "--write"};
      if (g.unit) args.insert(args.end(), {"--unit", g.unit});
      cardResult r = runCard(args);
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "state: " + path + "\n");
      EXPECT_NE(r.out.find(before.velStr(v0)), std::string::npos) << r.out;
      EXPECT_NE(r.out.find(before.velStr(model::round(truth, 1))), std::string::npos) << r.out;

      model::State after = *model::readState(path);
      EXPECT_NEAR(after.prof().ChronoMV, truth, 1) << (g.unit ? g.unit : "turret");
      EXPECT_EQ(after.prof().VelSrc, model::VelSource::chronograph);
      EXPECT_EQ(after.prof().muzzle().FPS, after.prof().ChronoMV);
      // Through the program's own writer, and nothing else changed.
      EXPECT_EQ(slurp(path), *model::encodeState(after));
      // Marked as trued, with the range and the date, where the header
      // shows the velocity's source.
      EXPECT_EQ(after.prof().TruedMV, after.prof().ChronoMV);
      EXPECT_TRUE(std::regex_match(after.prof().TruedAt,
                                   std::regex("700 " + std::string(before.distUnit()) +
                                              " 20[0-9][0-9]-[01][0-9]-[0-3][0-9]")))
          << after.prof().TruedAt;
      EXPECT_EQ(after.prof().muzzle().Source, "trued " + after.prof().TruedAt);
      EXPECT_NE(model::summaryLine(after).find("(trued " + after.prof().TruedAt + ")"),
                std::string::npos);
      after.prof().ChronoMV = before.prof().ChronoMV;
      after.prof().VelSrc = before.prof().VelSrc;
      after.prof().TruedMV = before.prof().TruedMV;
      after.prof().TruedAt = before.prof().TruedAt;
      EXPECT_EQ(after, before);
      // The lock it wrote under is made beside the file.
      EXPECT_EQ(tree(d.path), (std::vector<std::string>{d / "vantrel", path, path + ".lock"}));
    }
  }
}

TEST_F(TrueCommand, WithoutWriteNothingIsWritten) {
  model::State s = model::defaultState();
  s.save(path);
  std::string bytes = slurp(path);
  auto files = tree(d.path);
  double mil = elevMil(s.shot(), 2500, s.distFt(800));
  cardResult r =
      runCard({"true", "--state", path, "--range", "800", "--elev", base::strf("%.6f", mil)});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Nothing written"), std::string::npos) << r.out;
  // The card's elevations before and after, from the same cell texts.
  EXPECT_NE(r.out.find("  800  "), std::string::npos) << r.out;
  EXPECT_EQ(slurp(path), bytes);
  EXPECT_EQ(tree(d.path), files);
}

TEST_F(TrueCommand, UnexplainableElevationsExitOneAndLeaveTheFile) {
  model::State s = model::defaultState();
  s.save(path);
  std::string bytes = slurp(path);
  auto files = tree(d.path);
  double fastest = elevMil(s.shot(), model::limits(&model::Profile::ChronoMV).hi, s.distFt(600));
  const std::vector<std::vector<std::string>> cases = {
      {"--range", "600", "--elev", base::strf("%.6f", fastest - 0.05)},  // flatter than 4500 ft/s
      {"--range", "600", "--elev", "-0.5"},                              // below the zero's
      {"--range", "600", "--elev", "400"},                               // slower than 300 ft/s
      {"--range", "30000", "--elev", "50"},                              // never reached
      {"--range", "3000", "--elev", "1500"},  // reached only when flatter
      {"--range", "100", "--elev", "0"},      // the zero range itself
  };
  for (auto args : cases) {
    args.insert(args.begin(), {"true", "--state", path, "--write"});
    cardResult r = runCard(args);
    EXPECT_EQ(r.status, 1) << args[5] << " " << args[7];
    EXPECT_EQ(r.out, "");
    // The state used, then one plain sentence.
    const std::string note = "state: " + path + "\n";
    EXPECT_EQ(r.err.rfind(note + "vantrel-card: ", 0), 0u) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    EXPECT_EQ(r.err.find("it takes the bullet"), std::string::npos) << r.err;
    EXPECT_EQ(slurp(path), bytes);
    EXPECT_EQ(tree(d.path), files);
  }
}

// Where one side of the search does not reach the range, the message says so
// in words that read as a sentence.
TEST_F(TrueCommand, AnUnexplainedElevationIsSaidInASentence) {
  model::State s = model::defaultState();
  s.save(path);
  cardResult r = runCard({"true", "--state", path, "--range", "3000", "--elev", "1500"});
  ASSERT_EQ(r.status, 1);
  const std::string says = r.err.substr(r.err.find("vantrel-card: "));
  // 300 and 4500 ft/s, the velocities a profile keeps, are 91 and 1372 m/s.
  EXPECT_EQ(says.rfind("vantrel-card: no muzzle velocity from 91 m/s to 1372 m/s (those a profile "
                       "keeps) needs U 1500.0 MIL at 3000 m: at 91 m/s the bullet does not get "
                       "there, and at 1372 m/s "
                       "it needs U ",
                       0),
            0u)
      << says;
  EXPECT_TRUE(says.ends_with(" MIL.\n")) << says;
}

// A click count typed as MIL, or a wrong range, shows as a velocity far from
// the one in use: shown in every unit, and not stored unless forced.
TEST_F(TrueCommand, GuardRailsAgainstAnImplausibleVelocity) {
  for (const model::State& start : knownStates()) {
    start.save(path);
    const std::string bytes = slurp(path);
    const auto files = tree(d.path);
    const model::turret& tr = model::turrets[static_cast<size_t>(start.prof().Turret)];
    const double v0 = start.prof().muzzle().FPS;
    const double range = 800;
    const double ft = start.distFt(range);

    // Within 10%: written; the observation is shown in both units and clicks.
    const double nearMil = elevMil(start.shot(), v0 * 0.95, ft);
    const double nearTurret = tr.mil ? nearMil : solver::MilToMOA(nearMil);
    cardResult ok = runCard({"--state", path, "true", "--range", "800", "--elev",
                             base::strf("%.9f", nearTurret), "--write"});
    ASSERT_EQ(ok.status, 0) << ok.err;
    model::Correction c = model::correct(nearMil, tr);
    EXPECT_NE(ok.out.find("Observed: U " + c.Value + " " + c.Unit + " (" + c.Other + ", " +
                          std::to_string(c.Clicks) + " clicks) at 800 " + start.distUnit()),
              std::string::npos)
        << ok.out;
    EXPECT_NEAR(model::readState(path)->prof().ChronoMV, v0 * 0.95, 1);

    // 20% slower: refused, nothing written, both velocities named.
    start.save(path);
    const double farMil = elevMil(start.shot(), v0 * 0.8, ft);
    const std::string far = base::strf("%.9f", tr.mil ? farMil : solver::MilToMOA(farMil));
    cardResult refused =
        runCard({"--write", "--range", "800", "true", "--elev", far, "--state", path});
    EXPECT_EQ(refused.status, 1);
    const double trued = model::round(
        *model::trueVelocity(start.shot(), ft, farMil, model::truingVelocities(start)), 1);
    EXPECT_NE(
        refused.err.find("vantrel-card: not written: the trued velocity " + start.velStr(trued) +
                         " differs from the current " + start.velStr(v0) + " by more than 10%"),
        std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(slurp(path), bytes);
    // Only the lock file of the write before has come.
    std::set<std::string> withLock(files.begin(), files.end());
    withLock.insert(path + ".lock");
    EXPECT_EQ(tree(d.path), std::vector<std::string>(withLock.begin(), withLock.end()));

    // --force writes it anyway.
    cardResult forced =
        runCard({"true", "--state", path, "--range", "800", "--elev", far, "--write", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    model::State after = *model::readState(path);
    EXPECT_EQ(after.prof().ChronoMV, trued);
    EXPECT_EQ(after.prof().VelSrc, model::VelSource::chronograph);
  }
}

// ---- Guard rails on what an observation can tell --------------------------------

double elevWithBC(solver::Shot shot, double bc, double rangeFt) {
  shot.BC = bc;
  std::vector<double> r = {rangeFt};
  return solver::Solve(shot, r)[0].ElevMil();
}

// At 50 m one click of elevation is worth far more than 2% of the velocity:
// refused without --force, warned of without --write, and a range where a
// click tells the velocity is named.
TEST_F(TrueCommand, AnObservationACoarserThanTheVelocityIsRefused) {
  const model::State s = model::defaultState();
  s.save(path);
  const std::string bytes = slurp(path);
  const std::vector<std::string> coarse = {"true", "--state", path, "--range",
                                           "50",   "--elev",  "0.1"};

  cardResult dry = runCard(coarse);
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("Nothing written"), std::string::npos) << dry.out;
  const std::string doubt = "at 50 m one click (0.1 MIL) is worth about ";
  EXPECT_NE(dry.err.find("vantrel-card: warning: " + doubt), std::string::npos) << dry.err;
  EXPECT_NE(dry.err.find("; --write stores it only with --force\n"), std::string::npos) << dry.err;
  const std::regex shoot("shoot at ([0-9]+) m or farther, where it is worth 2% or less");
  std::smatch at;
  ASSERT_TRUE(std::regex_search(dry.err, at, shoot)) << dry.err;
  const double better = std::stod(at[1]);
  EXPECT_GT(better, 50);
  EXPECT_EQ(std::fmod(better, s.CardStep), 0);

  std::vector<std::string> write = coarse;
  write.push_back("--write");
  cardResult refused = runCard(write);
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("vantrel-card: not written: " + doubt), std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find(", or give --force to write it\n"), std::string::npos) << refused.err;
  EXPECT_EQ(slurp(path), bytes);

  // The velocity that 0.1 MIL at 50 m gives, observed at the range named and
  // one step short of it: there a click tells it, here it does not.
  std::smatch fps;
  ASSERT_TRUE(std::regex_search(dry.out, fps, std::regex(" trued \\(([0-9]+) fps\\)"))) << dry.out;
  const double v = std::stod(fps[1]);
  for (double range : {better, better - s.CardStep}) {
    const std::string e = base::strf("%.6f", elevMil(s.shot(), v, s.distFt(range)));
    cardResult r =
        runCard({"true", "--state", path, "--range", base::strf("%g", range), "--elev", e});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("one click") == std::string::npos, range == better) << range << r.err;
  }

  write.push_back("--force");
  cardResult forced = runCard(write);
  ASSERT_EQ(forced.status, 0) << forced.err;
  EXPECT_NE(forced.err.find("; written as --force asks\n"), std::string::npos) << forced.err;
  EXPECT_NE(slurp(path), bytes);
}

// The dry run says what --write would refuse, as --write does.
TEST_F(TrueCommand, TheDryRunWarnsAsTheWriteRefuses) {
  model::defaultState().save(path);
  cardResult dry = runCard({"true", "--state", path, "--range", "800", "--elev", "95"});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.err.find("vantrel-card: warning: the trued velocity "), std::string::npos)
      << dry.err;
  EXPECT_NE(dry.err.find("by more than 10%"), std::string::npos) << dry.err;
  cardResult write =
      runCard({"true", "--state", path, "--range", "800", "--elev", "95", "--write"});
  EXPECT_EQ(write.status, 1);
  // The same doubts, one line each.
  auto doubts = [](const std::string& err, const std::string& lead) {
    std::vector<std::string> v;
    std::istringstream in(err);
    for (std::string l; std::getline(in, l);)
      if (l.rfind(lead, 0) == 0)
        v.push_back(l.substr(lead.size(), l.find_last_of(";,") - lead.size()));
    return v;
  };
  const auto warned = doubts(dry.err, "vantrel-card: warning: ");
  EXPECT_FALSE(warned.empty());
  EXPECT_EQ(warned, doubts(write.err, "vantrel-card: not written: "));
}

// With the powder's temperature in the solution the velocity found is the
// day's; what is stored is what the chronograph would read at the profile's
// reference temperature, and the command says so.
TEST_F(TrueCommand, WithPowderSensitivityTheReferenceVelocityIsStored) {
  model::State s = model::defaultState();  // 15 C: 59 F
  s.prof().VelSrc = model::VelSource::chronograph;
  s.prof().ChronoMV = 2600;
  s.prof().PowderSens = 1;
  s.prof().PowderRefF = 99;  // 40 F warmer: 2560 ft/s today
  ASSERT_EQ(s.muzzle().FPS, 2560);
  s.save(path);
  const std::string e = base::strf("%.6f", elevMil(s.shot(), 2500, s.distFt(700)));
  cardResult r = runCard({"true", "--state", path, "--range", "700", "--elev", e, "--write"});
  ASSERT_EQ(r.status, 0) << r.err;
  model::State after = *model::readState(path);
  // 2500 today is 2540 at 99 F.
  EXPECT_NEAR(after.prof().ChronoMV, 2540, 1);
  EXPECT_NEAR(after.muzzle().FPS, 2500, 1);
  EXPECT_TRUE(after.prof().trued());
  EXPECT_NE(
      r.out.find("the chronograph velocity at 37 \u00b0C is " + s.velStr(after.prof().ChronoMV)),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" as the chronograph velocity at the powder's reference of 37 \u00b0C (" +
                       s.velStr(model::round(after.muzzle().FPS, 1)) + " at today's 15 \u00b0C)"),
            std::string::npos)
      << r.out;
}

// Second-stage truing: the BC from an observed elevation far out.
TEST_F(TrueCommand, TheBCIsTruedFarOut) {
  for (const model::State& start : knownStates()) {
    SCOPED_TRACE(start.Imperial ? "imperial" : "metric");
    start.save(path);
    const model::turret& tr = model::turrets[static_cast<size_t>(start.prof().Turret)];
    const double bc0 = start.prof().BC;
    const double range = 1000;
    const double mil = elevWithBC(start.shot(), bc0 * 1.05, start.distFt(range));
    const double turret = tr.mil ? mil : solver::MilToMOA(mil);
    const std::string e = base::strf("%.9f", turret);
    cardResult r =
        runCard({"true", "--bc", "--state", path, "--range", "1000", "--elev", e, "--write"});
    ASSERT_EQ(r.status, 0) << r.err;
    model::State after = *model::readState(path);
    EXPECT_NEAR(after.prof().BC, bc0 * 1.05, 0.001);
    // The observation in both units and clicks; the BC before and after.
    const model::Correction c = model::correct(mil, tr);
    EXPECT_NE(r.out.find("Observed: U " + c.Value + " " + c.Unit + " (" + c.Other + ", " +
                         std::to_string(c.Clicks) + " clicks) at 1000 " + start.distUnit()),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(base::strf("BC (G7): %.3f before, %.3f trued", bc0, after.prof().BC)),
              std::string::npos)
        << r.out;
    // Marked as trued, where and when, as a trued velocity is: in the file,
    // in the summary line the header and the sheet show, and in the card's
    // text and JSON.
    const model::Profile& tp = after.prof();
    EXPECT_TRUE(tp.bcTrued());
    EXPECT_EQ(tp.TruedBC, tp.BC);
    EXPECT_TRUE(tp.TruedBCAt.starts_with("1000 " + std::string(start.distUnit()) + " "))
        << tp.TruedBCAt;
    EXPECT_NE(r.out.find("marked \"trued " + tp.TruedBCAt + "\""), std::string::npos) << r.out;
    EXPECT_NE(model::summaryLine(after).find(
                  base::strf("G7 %.3f (trued %s)", tp.BC, tp.TruedBCAt.c_str())),
              std::string::npos)
        << model::summaryLine(after);
    const cardResult text = runCard({"--state", path});
    EXPECT_NE(text.out.find(base::strf("G7 %.3f (BC trued %s)", tp.BC, tp.TruedBCAt.c_str())),
              std::string::npos)
        << text.out;
    const cardResult json = runCard({"--state", path, "--format", "json"});
    EXPECT_NE(json.out.find("\"bcTrued\": \"" + tp.TruedBCAt + "\""), std::string::npos)
        << json.out;
    // A BC stepped by hand afterwards is no longer the trued one.
    model::State stepped = after;
    stepped.prof().BC += 0.001;
    EXPECT_FALSE(stepped.prof().bcTrued());
    EXPECT_EQ(model::summaryLine(stepped).find("trued"), std::string::npos);
    // Nothing but the BC and its mark changed.
    after.prof().BC = bc0;
    after.prof().TruedBC = 0;
    after.prof().TruedBCAt.clear();
    EXPECT_EQ(after, start);
  }
}

TEST_F(TrueCommand, BCGuardRails) {
  const model::State s = model::defaultState();
  s.save(path);
  const std::string bytes = slurp(path);
  auto bcRun = [&](double range, double bc, std::vector<std::string> more) {
    std::vector<std::string> args = {
        "true",    "--bc",
        "--state", path,
        "--range", base::strf("%g", range),
        "--elev",  base::strf("%.9f", elevWithBC(s.shot(), bc, s.distFt(range)))};
    args.insert(args.end(), more.begin(), more.end());
    return runCard(args);
  };

  // Too short: refused with or without --write, and a far enough range named.
  for (const std::vector<std::string>& more :
       {std::vector<std::string>{}, std::vector<std::string>{"--write"}}) {
    cardResult shortRange = bcRun(300, 0.25, more);
    EXPECT_EQ(shortRange.status, 1);
    EXPECT_EQ(shortRange.out, "");
    EXPECT_NE(shortRange.err.find("vantrel-card: 300 m is too short to tell the BC from the "
                                  "velocity: 1% more BC moves the elevation 0.11 times as far as "
                                  "1% more velocity. True the velocity at this range (without "
                                  "--bc) and the BC at "),
              std::string::npos)
        << shortRange.err;
    EXPECT_EQ(slurp(path), bytes);
  }
  cardResult named = bcRun(300, 0.25, {});
  std::smatch at;
  ASSERT_TRUE(std::regex_search(named.err, at, std::regex("the BC at ([0-9]+) m or farther")));
  const double far = std::stod(at[1]);
  EXPECT_EQ(bcRun(far, 0.25, {}).status, 0);
  EXPECT_EQ(bcRun(far - s.CardStep, 0.25, {}).status, 1);

  // An implausible change: warned of, refused, forced.
  cardResult dry = bcRun(1000, 0.30, {});
  ASSERT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.err.find("vantrel-card: warning: the trued BC 0.300 differs from the current "
                         "0.243 by more than 10%"),
            std::string::npos)
      << dry.err;
  cardResult refused = bcRun(1000, 0.30, {"--write"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("vantrel-card: not written: the trued BC 0.300"), std::string::npos)
      << refused.err;
  EXPECT_EQ(slurp(path), bytes);
  ASSERT_EQ(bcRun(1000, 0.30, {"--write", "--force"}).status, 0);
  EXPECT_NEAR(model::readState(path)->prof().BC, 0.300, 0.001);

  // No BC the RIFLE screen takes explains it.
  s.save(path);
  cardResult none = runCard({"true", "--bc", "--state", path, "--range", "1000", "--elev", "2"});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("vantrel-card: no G7 BC from 0.050 to 1.200 (those a profile keeps) "
                          "needs U 2.0 MIL at 1000 m: "
                          "at BC 0.050 it needs U "),
            std::string::npos)
      << none.err;
  EXPECT_EQ(slurp(path), bytes);
}

// "true" is the command wherever it stands, but not as an option's value.
TEST_F(TrueCommand, TheCommandMayStandAnywhere) {
  model::defaultState().save(path);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--state", path, "true", "--range", "800", "--elev", "5"},
        std::vector<std::string>{"--range", "800", "--elev", "5", "--state", path, "true"},
        std::vector<std::string>{"-state=" + path, "--range=800", "true", "--elev", "5"}}) {
    cardResult r = runCard(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Nothing written"), std::string::npos) << r.out;
  }
  // The card command with a state file named "true" is still the card.
  cardResult card = runCard({"--state", "true", "--format", "json"});
  EXPECT_EQ(card.status, 1);
  EXPECT_NE(card.err.find("vantrel-card: "), std::string::npos) << card.err;
  EXPECT_EQ(card.err.find(trueUsage), std::string::npos) << card.err;
}

TEST_F(TrueCommand, BadCommandLinesAndHelp) {
  cardResult h = runCard({"true", "--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, trueUsage);

  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--range", "600"},
      {"--elev", "3"},
      {"--range", "0", "--elev", "3"},
      {"--range", "-5", "--elev", "3"},
      {"--range", "x", "--elev", "3"},
      {"--range", "600", "--elev", "nan"},
      {"--range", "600", "--elev", "3", "--unit", "furlong"},
      {"--range", "600", "--elev", "3", "--write=yes"},
      {"--range", "600", "--elev", "3", "--step", "30"},
      {"--range", "600", "--elev", "3", "--rows", "5"},
      {"--range", "600", "--elev", "3", "--force"},
      {"--range", "600", "--elev", "3", "--write", "--force=yes"},
      {"--range", "600", "--elev", "3", "--bc=yes"},
  };
  for (auto args : bad) {
    args.insert(args.begin(), "true");
    cardResult r = runCard(args);
    EXPECT_EQ(r.status, 2) << args.size();
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(trueUsage), std::string::npos);
  }

  // A state file that cannot be used is an error, as for the card.
  cardResult missing =
      runCard({"true", "--state", d / "none.json", "--range", "600", "--elev", "3"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(tree(d.path).empty());
}

// Vantrel holds a lock beside the state file while it runs and saves its
// state in memory at every tap, which would undo the write: none is made.
TEST_F(TrueCommand, WriteIsRefusedWhileVantrelRuns) {
  const model::State s = model::defaultState();
  ASSERT_TRUE(s.save(path));
  const std::string bytes = slurp(path);

  // Another process holding the lock, as a running Vantrel does.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t vantrel = fork();
  ASSERT_GE(vantrel, 0);
  if (vantrel == 0) {
    close(fds[0]);
    auto lock = model::lockState(path);
    const char held = lock ? 'y' : 'n';
    if (write(fds[1], &held, 1) != 1) _exit(1);
    for (;;) pause();
  }
  close(fds[1]);
  char held = 'n';
  ASSERT_EQ(read(fds[0], &held, 1), 1);
  close(fds[0]);
  ASSERT_EQ(held, 'y');

  const std::vector<std::string> args = {"true",
                                         "--state",
                                         path,
                                         "--range",
                                         "800",
                                         "--elev",
                                         base::strf("%.6f", elevMil(s.shot(), 2500, s.distFt(800))),
                                         "--write"};
  const cardResult refused = runCard(args);
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "state: " + path + "\nvantrel-card: not written: " + path +
                             " is in use: a running Vantrel would overwrite this change (close "
                             "it first), or another vantrel-card is writing it (try again)\n");
  EXPECT_EQ(slurp(path), bytes);
  EXPECT_EQ(tree(d.path), (std::vector<std::string>{d / "vantrel", path, path + ".lock"}));

  // Once it has ended (killed here: its lock file stays behind), the write is made.
  ASSERT_EQ(kill(vantrel, SIGKILL), 0);
  ASSERT_EQ(waitpid(vantrel, nullptr, 0), vantrel);
  const cardResult written = runCard(args);
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_NEAR(model::readState(path)->prof().ChronoMV, 2500, 1);
}

// A value the next read would bring into its range loses the trued mark: every
// --write stores only what a profile keeps, or nothing, whichever value the
// observation points to.
TEST_F(TrueCommand, WriteStoresNothingTheNextReadChanges) {
  model::State powder = model::defaultState();
  powder.prof().PowderSens = 1;
  powder.prof().PowderRefF = 99;  // 40 ft/s less today than at the reference
  struct Case {
    const char* what;
    model::State start;
    bool bc;
    double value;  // the velocity or BC the observation points to
    bool fits;     // a profile keeps it
  } cases[] = {
      {"4536 ft/s", model::defaultState(), false, model::limits(&model::Profile::ChronoMV).hi + 36,
       false},
      {"4490 ft/s", model::defaultState(), false, model::limits(&model::Profile::ChronoMV).hi - 10,
       true},
      {"280 ft/s", model::defaultState(), false, model::limits(&model::Profile::ChronoMV).lo - 20,
       false},
      {"4490 ft/s today, 4530 at the powder's reference", powder, false,
       model::limits(&model::Profile::ChronoMV).hi - 10, false},
      {"4440 ft/s today, 4480 at the powder's reference", powder, false,
       model::limits(&model::Profile::ChronoMV).hi - 60, true},
      {"BC 1.3", model::defaultState(), true, 1.3, false},
      {"BC 1.19", model::defaultState(), true, 1.19, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(c.start.save(path));
    const std::string bytes = slurp(path);
    const double range = c.bc ? 1000 : 300;
    const double ft = c.start.distFt(range);
    const double mil =
        c.bc ? elevWithBC(c.start.shot(), c.value, ft) : elevMil(c.start.shot(), c.value, ft);
    std::vector<std::string> args = {"true",
                                     "--state",
                                     path,
                                     "--range",
                                     base::strf("%g", range),
                                     "--elev",
                                     base::strf("%.9f", mil),
                                     "--write",
                                     "--force"};
    if (c.bc) args.push_back("--bc");
    const cardResult r = runCard(args);
    std::vector<std::string> changed;
    const auto after = model::readState(path, &changed);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(changed, std::vector<std::string>{});
    EXPECT_EQ(slurp(path), *model::encodeState(*after));
    if (c.fits) {
      ASSERT_EQ(r.status, 0) << r.err;
      if (c.bc)
        EXPECT_NEAR(after->prof().BC, c.value, 0.001);
      else
        EXPECT_NEAR(after->muzzle().FPS, c.value, 1);
    } else {
      EXPECT_EQ(r.status, 1) << r.out;
      EXPECT_NE(r.err.find("a profile keeps"), std::string::npos) << r.err;
      EXPECT_EQ(slurp(path), bytes);
    }
  }
}

// Two writers at once on one state file, one truing the BC and the other the
// velocity: each change is in the file afterwards, or the writer whose change
// is not says so and ends with status 1.
TEST_F(TrueCommand, TwoWritersAtOnceEachKeepTheirChange) {
  const model::State start = model::defaultState();
  const double v0 = start.prof().muzzle().FPS;
  const std::vector<std::string> bcArgs = {
      "true",    "--bc",
      "--state", path,
      "--range", "1000",
      "--elev",  base::strf("%.9f", elevWithBC(start.shot(), 0.25, start.distFt(1000))),
      "--write", "--force"};
  const std::vector<std::string> mvArgs = {
      "true",
      "--state",
      path,
      "--range",
      "700",
      "--elev",
      base::strf("%.9f", elevMil(start.shot(), v0 - 40, start.distFt(700))),
      "--write",
      "--force"};
  // What each writes alone.
  ASSERT_TRUE(start.save(path));
  ASSERT_EQ(runCard(bcArgs).status, 0);
  const double bc = model::readState(path)->prof().BC;
  ASSERT_TRUE(start.save(path));
  ASSERT_EQ(runCard(mvArgs).status, 0);
  const model::Profile mv = model::readState(path)->prof();
  ASSERT_NE(bc, start.prof().BC);
  ASSERT_NE(mv.ChronoMV, start.prof().ChronoMV);

  // Each writer in a process of its own, started together.
  struct Writer {
    pid_t pid;
    std::string out;
  };
  // Both wait for the go, so that they read the file at the same moment.
  auto launch = [&](const std::vector<std::string>& args, const std::string& out, int go[2]) {
    const pid_t pid = fork();
    if (pid == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) < 0) _exit(3);
      const cardResult r = runCard(args);
      std::ofstream(out) << r.out << r.err;
      _exit(r.status);
    }
    return Writer{pid, out};
  };
  auto finish = [](const Writer& w) {
    int status = -1;
    waitpid(w.pid, &status, 0);
    return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, slurp(w.out)};
  };
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(start.save(path));
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    const Writer a = launch(bcArgs, d / "bc.out", go);
    const Writer b = launch(mvArgs, d / "mv.out", go);
    close(go[0]);
    close(go[1]);  // the go: both reads return
    ASSERT_GT(a.pid, 0);
    ASSERT_GT(b.pid, 0);
    const auto [bcStatus, bcSaid] = finish(a);
    const auto [mvStatus, mvSaid] = finish(b);
    const model::Profile now = model::readState(path)->prof();
    for (const auto& [status, said, kept] :
         {std::tuple{bcStatus, bcSaid, now.BC == bc},
          std::tuple{mvStatus, mvSaid,
                     now.ChronoMV == mv.ChronoMV && now.VelSrc == model::VelSource::chronograph &&
                         now.TruedAt == mv.TruedAt}}) {
      if (status == 0) {
        EXPECT_NE(said.find("Written to " + path), std::string::npos) << said;
        EXPECT_TRUE(kept) << said;
      } else {
        EXPECT_EQ(status, 1) << said;
        EXPECT_NE(said.find("vantrel-card: not written: "), std::string::npos) << said;
        EXPECT_FALSE(kept) << said;
      }
    }
    EXPECT_TRUE(bcStatus == 0 || mvStatus == 0) << bcSaid << mvSaid;
  }
}

}  // namespace
}  // namespace vantrel::tools
