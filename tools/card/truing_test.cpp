#include "tools/card/truing.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/format.h"
#include "model/card.h"
#include "model/state.h"
#include "testkit/scratch.h"
#include "tools/card/card_print.h"
#include "tools/card/card_run.h"
#include "tools/card/true_command.h"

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
  p.VelSrc = 2;
  return {metric, imperial};
}

// ---- The search ----------------------------------------------------------------

TEST(TrueVelocity, RecoversAKnownVelocity) {
  for (const model::State& s : knownStates()) {
    const double v0 = s.prof().muzzle().FPS;
    for (double change : {-83.0, -12.5, 0.0, 47.0, 140.0}) {
      for (double range : {250.0, 600.0, 1000.0}) {
        double ft = s.distFt(range);
        double seen = elevMil(s.shot(), v0 + change, ft);
        auto v = trueVelocity(s.shot(), ft, seen);
        ASSERT_TRUE(v.has_value()) << range;
        EXPECT_NEAR(*v, v0 + change, 0.25) << s.Imperial << " " << range << " " << change;
      }
    }
  }
}

TEST(TrueVelocity, UnexplainableElevationsGiveTheSpan) {
  model::State s = model::defaultState();
  double ft = s.distFt(600);
  double fastest = elevMil(s.shot(), fastestFps, ft);
  double slowest = elevMil(s.shot(), slowestFps, ft);
  ASSERT_GT(slowest, fastest);

  for (double e : {fastest - 0.01, -1.0, slowest + 1}) {
    auto v = trueVelocity(s.shot(), ft, e);
    ASSERT_FALSE(v.has_value()) << e;
    ASSERT_TRUE(v.error().FastMil.has_value());
    EXPECT_DOUBLE_EQ(*v.error().FastMil, fastest);
    EXPECT_DOUBLE_EQ(*v.error().SlowMil, slowest);
  }
  // The ends themselves are explained.
  EXPECT_EQ(trueVelocity(s.shot(), ft, fastest).value_or(0), fastestFps);
  EXPECT_EQ(trueVelocity(s.shot(), ft, slowest).value_or(0), slowestFps);

  // Reached only from some velocity on: an elevation steeper than that
  // velocity's is not explained by the bullet barely getting there.
  double edge = s.distFt(3000);
  solver::Shot slow = s.shot();
  slow.MV = slowestFps;
  std::vector<double> r = {edge};
  ASSERT_FALSE(solver::Solve(slow, r)[0].OK);
  auto steep = trueVelocity(s.shot(), edge, 1500);
  ASSERT_FALSE(steep.has_value()) << *steep;
  EXPECT_FALSE(steep.error().SlowMil.has_value());
  EXPECT_TRUE(steep.error().FastMil.has_value());

  // Beyond the flight even at the fastest.
  auto far = trueVelocity(s.shot(), s.distFt(30000), 100);
  ASSERT_FALSE(far.has_value());
  EXPECT_FALSE(far.error().FastMil.has_value());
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
      EXPECT_EQ(after.prof().VelSrc, 1);
      EXPECT_EQ(after.prof().muzzle().FPS, after.prof().ChronoMV);
      // Through the program's own writer, and nothing else changed.
      EXPECT_EQ(slurp(path), *model::encodeState(after));
      after.prof().ChronoMV = before.prof().ChronoMV;
      after.prof().VelSrc = before.prof().VelSrc;
      EXPECT_EQ(after, before);
      EXPECT_EQ(tree(d.path), (std::vector<std::string>{d / "vantrel", path}));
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
  double fastest = elevMil(s.shot(), fastestFps, s.distFt(600));
  const std::vector<std::vector<std::string>> cases = {
      {"--range", "600", "--elev", base::strf("%.6f", fastest - 0.05)},  // flatter than 5000 ft/s
      {"--range", "600", "--elev", "-0.5"},                              // below the zero's
      {"--range", "600", "--elev", "400"},                               // slower than 500 ft/s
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
  EXPECT_EQ(says.rfind("vantrel-card: no muzzle velocity from 152 m/s to 1524 m/s needs U 1500.0 "
                       "MIL at 3000 m: at 152 m/s the bullet does not get there, and at 1524 m/s "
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
    const double trued = model::round(*trueVelocity(start.shot(), ft, farMil), 1);
    EXPECT_NE(
        refused.err.find("vantrel-card: not written: the trued velocity " + start.velStr(trued) +
                         " differs from the current " + start.velStr(v0) + " by more than 10%"),
        std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(slurp(path), bytes);
    EXPECT_EQ(tree(d.path), files);

    // --force writes it anyway.
    cardResult forced =
        runCard({"true", "--state", path, "--range", "800", "--elev", far, "--write", "--force"});
    ASSERT_EQ(forced.status, 0) << forced.err;
    model::State after = *model::readState(path);
    EXPECT_EQ(after.prof().ChronoMV, trued);
    EXPECT_EQ(after.prof().VelSrc, 1);
  }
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
  EXPECT_EQ(refused.err, "state: " + path +
                             "\nvantrel-card: Vantrel is running and would overwrite this "
                             "change; close it first\n");
  EXPECT_EQ(slurp(path), bytes);
  EXPECT_EQ(tree(d.path), (std::vector<std::string>{d / "vantrel", path, path + ".lock"}));

  // Once it has ended (killed here: its lock file stays behind), the write is made.
  ASSERT_EQ(kill(vantrel, SIGKILL), 0);
  ASSERT_EQ(waitpid(vantrel, nullptr, 0), vantrel);
  const cardResult written = runCard(args);
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_NEAR(model::readState(path)->prof().ChronoMV, 2500, 1);
}

}  // namespace
}  // namespace vantrel::tools
