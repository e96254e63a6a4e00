// What the programs never do to the state file, run as a user runs them: no
// tool writes a picture or a state over it, its lock file or the file it
// reads; every writer takes the lock and a temporary name of its own; nothing
// at the lock file's name can make a program wait.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <regex>

#include "testkit/run.h"
#include "testkit/scratch.h"

namespace vantrel::tools {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

// A configuration home with a saved state (the first-run state after a tap
// on RIFLE) for every program run here.
struct savedState : ::testing::Test {
  tempDir d;
  std::string state, lock;
  std::map<std::string, std::optional<std::string>> env;

  void SetUp() override {
    env = {{"HOME", d.path}, {"XDG_CONFIG_HOME", d / "cfg"}};
    state = d / "cfg/vantrel/state.json";
    lock = state + ".lock";
    fs::create_directories(d / "cfg/vantrel");
    // Made beside it and moved in: no tool writes the state file itself.
    ran r =
        runTool({VANTREL_SNAPSHOT, "--tap", "TAB:RIFLE", "--state-out", d / "made.json"}, "", env);
    ASSERT_EQ(r.status, 0) << r.err;
    fs::rename(d / "made.json", state);
    ASSERT_NE(slurp(state).find("\"Tab\": 2"), std::string::npos);
  }
  ran run(std::vector<std::string> args, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    return runTool(args, "", env, timeout);
  }
};

std::vector<std::string> with(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(savedState, NoToolWritesOverTheStateFileItsLockOrTheFileItReads) {
  const std::string bytes = slurp(state);
  const std::string mine = d / "mine.json";
  fs::copy_file(state, mine);
  fs::create_symlink(state, d / "link.json");
  ASSERT_EQ(::link(state.c_str(), (d / "hard.json").c_str()), 0);
  { std::ofstream(lock) << ""; }
  struct refusal {
    std::string target, says;
  };
  const std::string isState = " is the state file; it is not written over";
  const std::vector<refusal> targets = {
      {state, state + isState},
      {d / "cfg/vantrel/../vantrel/state.json", "state.json" + isState},
      {d / "link.json", d / "link.json" + isState},
      {d / "hard.json", d / "hard.json" + isState},
      {lock, lock + " is the state file's lock file; it is not written over"},
  };
  for (const refusal& t : targets) {
    SCOPED_TRACE(t.target);
    const std::vector<std::vector<std::string>> commands = {
        {VANTREL_SNAPSHOT, "--png", t.target},
        {VANTREL_SNAPSHOT, "--png", d / "other.png", "--state-out", t.target},
        {VANTREL_SNAPSHOT, "--state", state, "--state-out", t.target},
        {VANTREL_CARD, "--format", "pdf", "-o", t.target},
        {VANTREL_CARD, "--format", "csv", "-o", t.target},
    };
    for (const auto& c : commands) {
      ran r = run(c);
      EXPECT_EQ(r.status, 1) << c[0] << " " << c[1] << ": " << r.err;
      EXPECT_NE(r.err.find(t.says), std::string::npos) << r.err;
    }
  }
  // The file a tool reads is its state file too, by any of its names.
  for (const std::string& out : {mine, d / "./mine.json"}) {
    ran r = run({VANTREL_SNAPSHOT, "--state", mine, "--png", out});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find(isState), std::string::npos) << r.err;
  }
  EXPECT_EQ(slurp(state), bytes);
  EXPECT_EQ(slurp(mine), bytes);
  EXPECT_EQ(slurp(lock), "");
  EXPECT_FALSE(fs::exists(d / "other.png")) << "refused before anything is written";
}

// Names up to the file system's 255 bytes are taken for every output,
// whatever the temporary file beside it is called.
TEST_F(savedState, OutputsTakeTheLongestNameTheFileSystemTakes) {
  for (size_t len : {243u, 250u, 255u}) {
    SCOPED_TRACE(len);
    const std::string png = d / (std::string(len - 4, 'p') + ".png");
    ran r = run({VANTREL_SNAPSHOT, "--png", png});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readPNG(png).width, 1620);
    const std::string pdf = d / (std::string(len - 4, 'c') + ".pdf");
    r = run({VANTREL_CARD, "--state", state, "--format", "pdf", "-o", pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(slurp(pdf).substr(0, 5), "%PDF-");
  }
}

// The elevation that gives this velocity at 800 m: 9.5 MIL and a little more
// or less, so that two writers store different velocities.
std::vector<std::string> trueWrite(const std::string& state, const char* elev) {
  return {VANTREL_CARD, "true", "--state", state, "--range", "800", "--elev", elev, "--write"};
}

// "Muzzle velocity: ... before, 801 m/s trued (2628 fps)": the stored figure.
std::string truedFps(const std::string& out) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(R"(trued \((\d+) fps\))"))) return "";
  return m[1];
}

// The selected profile's stored chronograph velocity: the ChronoMV of the
// profile "Sel" counts to.
std::string storedFps(const std::string& state) {
  const std::string text = slurp(state);
  std::smatch sel;
  if (!std::regex_search(text, sel, std::regex(R"("Sel": (\d+))"))) return "";
  int skip = std::stoi(sel[1]);
  const std::regex chrono(R"("ChronoMV": (\d+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), chrono);
       it != std::sregex_iterator(); ++it)
    if (skip-- == 0) return (*it)[1];
  return "";
}

TEST_F(savedState, TrueWriteTakesTheLockAndATemporaryOfItsOwn) {
  // No lock file yet: the writer makes it. A folder at the name a single
  // shared temporary would have (another writer's) is not in its way.
  fs::create_directory(state + ".tmp");
  ran r = run(trueWrite(state, "9.5"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(storedFps(state), truedFps(r.out)) << r.out;
  EXPECT_TRUE(fs::is_regular_file(lock)) << "the lock file is made when missing";
  EXPECT_TRUE(fs::is_directory(state + ".tmp")) << "not the writer's to remove";

  // Held by another process: refused, and the message says what it knows.
  const std::string before = slurp(state);
  {
    const int held = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    r = run(trueWrite(state, "9.8"));
    ::close(held);
  }
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("not written: " + state +
                       " is in use: a running Vantrel would overwrite this change (close it "
                       "first), or another vantrel-card is writing it (try again)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(slurp(state), before);
}

// Two writers at once: each writes or is told it was refused, and the file
// holds the velocity of one that said it wrote; no temporary stays.
TEST_F(savedState, TwoTrueWritesAtOnceEachWriteOrAreTruthfullyRefused) {
  for (int round = 0; round < 6; round++) {
    SCOPED_TRACE(round);
    if (round % 2 == 1) fs::remove(lock);  // with and without a lock file there
    auto a = std::async(std::launch::async, [&] { return run(trueWrite(state, "9.3")); });
    auto b = std::async(std::launch::async, [&] { return run(trueWrite(state, "9.9")); });
    const ran ra = a.get(), rb = b.get();
    std::set<std::string> wrote;
    for (const ran* r : {&ra, &rb}) {
      ASSERT_TRUE(r->status == 0 || r->status == 1) << r->err;
      if (r->status == 0) {
        EXPECT_NE(r->out.find("Written to " + state), std::string::npos) << r->out;
        wrote.insert(truedFps(r->out));
      } else {
        EXPECT_NE(r->err.find("is in use"), std::string::npos) << r->err;
      }
    }
    ASSERT_FALSE(wrote.empty()) << ra.err << rb.err;
    EXPECT_TRUE(wrote.contains(storedFps(state))) << storedFps(state);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(d / "cfg/vantrel"))
      left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"state.json", "state.json.lock"}));
  }
}

// A FIFO at the lock file's name would hold an open without O_NONBLOCK until
// a writer came: the programs refuse it at once and say why.
TEST_F(savedState, AFifoAtTheLockFileMakesNoProgramWait) {
  ASSERT_EQ(::mkfifo(lock.c_str(), 0644), 0);
  const std::string before = slurp(state);
  const std::string why = "cannot use " + lock + ": not a regular file";

  ran card = run(trueWrite(state, "9.5"), std::chrono::seconds(20));
  ASSERT_TRUE(card.status) << "vantrel-card waited on the FIFO";
  EXPECT_EQ(*card.status, 1);
  EXPECT_NE(card.err.find("not written: " + why), std::string::npos) << card.err;
  EXPECT_EQ(slurp(state), before);

  // vantrel goes on without the guard, as where no lock file can be made,
  // and says so before it connects (a server may or may not be listening
  // here: whether it then runs or ends is no matter).
  ran vantrel = run({VANTREL_BIN, "-screen", "1620x2160"}, std::chrono::seconds(10));
  EXPECT_NE(vantrel.err.find(why + "; running without the guard against a second Vantrel"),
            std::string::npos)
      << "vantrel waited on the FIFO: " << vantrel.err;
  EXPECT_TRUE(fs::is_fifo(lock)) << "left as it was";
}

// Started by hand, vantrel shows nothing: its help says so, and how to start it.
TEST(VantrelHelp, SaysThatStartedByHandItShowsNothing) {
  tempDir d;
  ran r = runTool({VANTREL_BIN, "-h"}, "", {{"HOME", d.path}, {"XDG_CONFIG_HOME", d.path}});
  ASSERT_EQ(r.status, 0);
  for (const char* says :
       {"Start it from the app launcher.", "vantrel connects, shows nothing and gets no input"})
    EXPECT_NE(r.out.find(says), std::string::npos) << says << " in\n" << r.out;
}

}  // namespace
}  // namespace vantrel::tools
