// vantrel-sim as a user runs it: headless with commands on standard input,
// and (under a virtual X server, when one is installed) with its window. Its
// frames are checked against what vantrel-snapshot renders for the same
// panel and taps. The simulator listens on the fixed /tmp/qtfb.sock, so the
// tests run in a private mount namespace.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "testkit/run.h"
#include "testkit/scratch.h"
#include "tools/qtfb-sim/private_mounts.h"

extern char** environ;

namespace vantrel::tools {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

std::string whyNoNamespace = "not set up";

struct privateMounts : ::testing::Environment {
  void SetUp() override { whyNoNamespace = enterPrivateMounts(); }
};
[[maybe_unused]] auto* const mounts = ::testing::AddGlobalTestEnvironment(new privateMounts);

// The panel as the server's RGB565 memory holds it: each channel cut to its
// top bits and widened again.
std::vector<std::uint8_t> as565(std::vector<std::uint8_t> rgb) {
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const unsigned bits = i % 3 == 1 ? 6 : 5, v = rgb[i] >> (8 - bits);
    rgb[i] = static_cast<std::uint8_t>(v << (8 - bits) | v >> (2 * bits - 8));
  }
  return rgb;
}

bool blank(const picture& p) {
  return std::all_of(p.rgb.begin(), p.rgb.end(), [](std::uint8_t b) { return b == 0xFF; });
}

struct simRun : ::testing::Test {
  tempDir dir;
  std::string home;

  void SetUp() override {
    if (!whyNoNamespace.empty())
      GTEST_SKIP() << "vantrel-sim listens on the fixed /tmp/qtfb.sock; these tests need a "
                      "private mount namespace (root or CAP_SYS_ADMIN): "
                   << whyNoNamespace;
    home = dir.path + "/home";
    fs::create_directories(dir.path + "/run");
    fs::create_directories(home);
  }

  // A headless run in a first-run home, frames under dir/run by default.
  ran sim(std::vector<std::string> args, const std::string& input,
          std::map<std::string, std::optional<std::string>> env = {}) {
    args.insert(args.begin(), VANTREL_SIM);
    env.try_emplace("DISPLAY", std::nullopt);
    env.try_emplace("WAYLAND_DISPLAY", std::nullopt);
    env.try_emplace("HOME", home);
    env.try_emplace("XDG_CONFIG_HOME", home + "/.config");
    env.try_emplace("XDG_RUNTIME_DIR", dir.path + "/run");
    return runTool(args, input, env);
  }

  // What the tablet shows for a first-run state, the panel and the taps.
  std::vector<std::uint8_t> expected(const std::string& screen,
                                     const std::vector<std::string>& taps = {}) {
    const std::string out = dir.path + "/expected.png";
    std::vector<std::string> args{VANTREL_SNAPSHOT, "--screen", screen, "--png", out};
    for (const auto& t : taps) args.insert(args.end(), {"--tap", t});
    ran r = runTool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return as565(readPNG(out).rgb);
  }
};

TEST_F(simRun, FirstFrameIsTheProgramsEvenWhenTheUserQuitsAtOnce) {
  const auto want = expected("1620x2160");
  ASSERT_FALSE(want.empty());
  const std::string png = dir.path + "/frame.png";
  for (int i = 0; i < 20; ++i) {
    fs::remove(png);
    ran r = sim({"--png", png, "--no-refresh-pause"}, "quit\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("first frame: " + png + "\n"), std::string::npos) << r.out;
    const picture p = readPNG(png);
    ASSERT_FALSE(blank(p)) << "run " << i;
    ASSERT_EQ(p.rgb, want) << "run " << i;
  }
}

TEST_F(simRun, PngAsTheFirstCommandWritesTheFirstFrame) {
  const auto want = expected("1620x2160");
  const std::string png = dir.path + "/first.png";
  for (int i = 0; i < 20; ++i) {
    fs::remove(png);
    ran r = sim({"-screen", "1620x2160", "-no-refresh-pause"},
                "png " + png + "\n");  // end of input quits
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_NE(r.out.find("wrote " + png + "\n"), std::string::npos) << r.out;
    const picture p = readPNG(png);
    ASSERT_FALSE(blank(p)) << "run " << i;
    ASSERT_EQ(p.rgb, want) << "run " << i;
  }
}

TEST_F(simRun, PngAfterATapWritesTheFrameTheTapMade) {
  const std::string png = dir.path + "/after.png";
  // The RANGE CARD tab, then the RIFLE tab: each sends updates and a full refresh.
  ran r = sim({"--screen", "954x1696"}, "tap 340 1640\ntap 580 1640\npng " + png + "\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const picture p = readPNG(png);
  EXPECT_EQ(p.width, 954);
  EXPECT_EQ(p.height, 1696);
  EXPECT_EQ(p.rgb, expected("954x1696", {"340,1640", "580,1640"}));
}

TEST_F(simRun, EveryKnownPanelIsShownAtItsOwnSize) {
  for (const char* screen : {"1404x1872"}) {
    const std::string png = dir.path + "/" + screen + ".png";
    ran r = sim({"--screen", screen, "--png", png}, "quit\n");
    ASSERT_EQ(r.status, 0) << screen << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("panel ") + screen), std::string::npos) << r.out;
    const picture p = readPNG(png);
    EXPECT_EQ(std::to_string(p.width) + "x" + std::to_string(p.height), screen);
    EXPECT_EQ(p.rgb, expected(screen)) << screen;
  }
}

TEST_F(simRun, UnknownPanelSizesAreUsageErrorsBeforeAnythingStarts) {
  for (const char* size : {"1000x1000", "10x10", "954x16960", "abc", "2160x1620", "1696x954", ""}) {
    for (const char* spelling : {"-screen", "--screen"}) {
      ran r = sim({spelling, size}, "quit\n");
      EXPECT_EQ(r.status, 2) << spelling << " " << size << r.err;
      EXPECT_NE(r.err.find("1620x2160, 1404x1872 or 954x1696"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("usage: vantrel-sim"), std::string::npos) << r.err;
      EXPECT_EQ(r.out, "") << "nothing started";
    }
  }
  EXPECT_FALSE(fs::exists("/tmp/qtfb.sock"));
  EXPECT_TRUE(fs::is_empty(dir.path + "/run")) << "no frame was written";
}

TEST_F(simRun, UnwritablePngEndsWithAnErrorNamingIt) {
  const std::string bad = dir.path + "/no/such/dir/x.png";
  ran r = sim({"--png", bad}, "quit\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("cannot write " + bad + ": No such file or directory"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("first frame"), std::string::npos) << r.out;

  // A png command that fails is reported, the session goes on, and the end says so.
  const std::string good = dir.path + "/good.png";
  r = sim({}, "png " + bad + "\npng " + good + "\nquit\n");
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("cannot write " + bad), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(".tmp"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("wrote " + good), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(good));
}

// "png PATH" takes the rest of the line, blanks and all; a command given
// words it does not take says which it ignored.
TEST_F(simRun, PngTakesAPathWithBlanksAndIgnoredWordsAreSaid) {
  fs::create_directories(dir.path + "/pics");
  const std::string spaced = dir.path + "/pics/my picture.png";
  ran r = sim({"-no-refresh-pause"},
              "png " + spaced + "  \nregions of the screen\ntap TAB:RIFLE twice\nquit now\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("wrote " + spaced + "\n"), std::string::npos) << r.out;
  EXPECT_EQ(readPNG(spaced).width, 1620);
  EXPECT_FALSE(fs::exists(dir.path + "/pics/my")) << "never the first word alone";
  for (const char* said : {"regions: ignoring \"of the screen\"\n",
                           "tap TAB:RIFLE: ignoring \"twice\"\n", "quit: ignoring \"now\"\n"})
    EXPECT_NE(r.out.find(said), std::string::npos) << said << " in\n" << r.out;
  EXPECT_NE(r.out.find("tap TAB:RIFLE at "), std::string::npos) << "the tap is still made";
}

// No picture goes over vantrel's state file or its lock file, by any name.
TEST_F(simRun, PngNeverWritesOverTheStateFileOrItsLock) {
  const std::string state = home + "/.config/vantrel/state.json";
  const std::string link = dir.path + "/link.png";
  fs::create_symlink(state, link);
  // The tap saves the state; then every png aimed at it is refused.
  ran r =
      sim({"-no-refresh-pause"}, "tap TAB:RIFLE\npng " + state + "\npng " + link + "\npng " + home +
                                     "/.config/vantrel/../vantrel/state.json.lock\nquit\n");
  EXPECT_EQ(r.status, 1) << "a png asked for was not written: " << r.out << r.err;
  EXPECT_NE(r.err.find(state + " is the state file; it is not written over"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(link + " is the state file; it is not written over"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("state.json.lock is the state file's lock file; it is not written over"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.out.find("wrote "), std::string::npos) << r.out;
  const std::string saved = slurp(state);
  EXPECT_EQ(saved.substr(0, 1), "{") << "still the state: " << saved.substr(0, 8);
  EXPECT_NE(saved.find("\"Tab\": 2"), std::string::npos) << saved;
}

TEST_F(simRun, DefaultPngIsTheUsersOwn) {
  ran r = sim({}, "quit\n");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string runPng = dir.path + "/run/vantrel-sim.png";
  EXPECT_NE(r.out.find("written to " + runPng), std::string::npos) << r.out;
  EXPECT_FALSE(blank(readPNG(runPng)));

  // Without a runtime directory: a new one only this user can enter.
  fs::create_directories(dir.path + "/tmp");
  r = sim({}, "quit\n", {{"XDG_RUNTIME_DIR", std::nullopt}, {"TMPDIR", dir.path + "/tmp"}});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string prefix = "first frame: " + dir.path + "/tmp/vantrel-sim-";
  const std::size_t at = r.out.find(prefix);
  ASSERT_NE(at, std::string::npos) << r.out;
  const std::string png = r.out.substr(at + 13, r.out.find('\n', at) - at - 13);
  EXPECT_FALSE(blank(readPNG(png))) << png;
  struct stat st {};
  ASSERT_EQ(::stat(fs::path(png).parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_NE(r.out.find("written to " + png), std::string::npos) << "printed at start: " << r.out;
}

TEST_F(simRun, HelpAndBadOptions) {
  for (const char* help : {"-h", "--help", "-help"}) {
    ran r = sim({help}, "");
    EXPECT_EQ(r.status, 0) << help;
    EXPECT_NE(r.out.find("--scale F"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--no-refresh-pause"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "") << help;
  }
  for (auto args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--scale", "0"}, {"-scale", "x"}, {"--png"}, {"--headless=1"}}) {
    ran r = sim(args, "");
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("usage: vantrel-sim"), std::string::npos) << r.err;
  }
}

// ---- Behaving like the tablet ------------------------------------------------------

// Taps on 1620x2160: the RANGE CARD and SHOT tabs, and the RANGE stepper.
const std::string cardTab = "tap 607 2095\n", shotTab = "tap 202 2095\n",
                  stepper = "tap 1500 940\n";

// The seconds from a tap to its first update, as the simulator says it.
double redrawDelay(const std::string& reply) {
  const std::string key = ": redrawn after ";
  const auto at = reply.find(key);
  return at == std::string::npos ? -1 : std::stod(reply.substr(at + key.size()));
}

// A headless simulator driven one command at a time, so that the test knows
// when each was sent and when its reply came.
struct liveSim {
  pid_t pid = -1;
  int in = -1, out = -1;
  std::string buffered;

  liveSim(std::vector<std::string> args, const std::vector<std::string>& env) {
    args.insert(args.begin(), VANTREL_SIM);
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    for (auto& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    int toSim[2], fromSim[2];
    if (::pipe2(toSim, O_CLOEXEC) != 0 || ::pipe2(fromSim, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, toSim[0], 0);
    posix_spawn_file_actions_adddup2(&fa, fromSim[1], 1);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(toSim[0]);
    ::close(fromSim[1]);
    in = toSim[1];
    out = fromSim[0];
  }
  ~liveSim() {
    if (in >= 0) ::close(in);  // end of input: the simulator quits
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    if (out >= 0) ::close(out);
  }
  void send(const std::string& line) { (void)!::write(in, line.data(), line.size()); }
  // The next line that starts with prefix; empty after end of output.
  std::string lineStarting(const std::string& prefix) {
    for (;;) {
      for (std::size_t nl; (nl = buffered.find('\n')) != std::string::npos;) {
        std::string line = buffered.substr(0, nl);
        buffered.erase(0, nl + 1);
        if (line.starts_with(prefix)) return line;
      }
      char buf[512];
      const ssize_t n = ::read(out, buf, sizeof buf);
      if (n <= 0) return {};
      buffered.append(buf, static_cast<std::size_t>(n));
    }
  }
};

// Every simulator started beside a running one says so and ends with status
// 1 at once, the sixth and seventh as the first: none of them waits on the
// running one's socket.
TEST_F(simRun, EverySimulatorBesideARunningOneSaysSoAndEnds) {
  const std::vector<std::string> env{
      "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
      "XDG_RUNTIME_DIR=" + dir.path + "/run",
      std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
  liveSim running({"--no-refresh-pause"}, env);
  ASSERT_GT(running.pid, 0);
  ASSERT_NE(running.lineStarting("commands:"), "");
  for (int i = 2; i <= 8; ++i) {
    SCOPED_TRACE("simulator " + std::to_string(i));
    const ran r = sim({"--no-refresh-pause"}, "quit\n");
    ASSERT_TRUE(r.status.has_value()) << "it hung";
    EXPECT_EQ(*r.status, 1);
    EXPECT_NE(r.err.find("vantrel-sim: another server is listening on /tmp/qtfb.sock"),
              std::string::npos)
        << r.err;
  }
  // The running one is still served.
  running.send("tap TAB:RANGE-CARD\n");
  EXPECT_NE(running.lineStarting("tap TAB:RANGE-CARD"), "");
}

// After a full refresh the tablet's server reads nothing for about a second,
// so a control tapped right after a tab change is redrawn late; the simulator
// shows that unless told not to.
TEST_F(simRun, RefreshPauseDelaysTheTapRightAfterATabChange) {
  using clock = std::chrono::steady_clock;
  const std::vector<std::string> env{
      "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
      "XDG_RUNTIME_DIR=" + dir.path + "/run",
      std::string("PATH=") + (std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin")};
  for (bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "pause" : "--no-refresh-pause");
    std::vector<std::string> args;
    if (!pause) args.push_back("--no-refresh-pause");
    liveSim sim(args, env);
    ASSERT_GT(sim.pid, 0);
    ASSERT_NE(sim.lineStarting("commands:"), "");
    sim.send(cardTab);
    ASSERT_NE(redrawDelay(sim.lineStarting("tap 607 2095:")), -1);
    // The tab change back to SHOT: its full refresh reaches the server after
    // this moment, and with the pause nothing more is read for a second.
    const auto tabChange = clock::now();
    sim.send(shotTab);
    ASSERT_NE(redrawDelay(sim.lineStarting("tap 202 2095:")), -1);
    const auto stepperSent = clock::now();
    sim.send(stepper);
    const std::string reply = sim.lineStarting("tap 1500 940:");
    const double after = redrawDelay(reply);
    ASSERT_NE(after, -1) << reply;
    // When the stepper's update reached the server, counted from the tab
    // change: at least the pause (less the moment the simulator takes to read
    // the command), or about a tab change's round trip without it.
    const double arrived = std::chrono::duration<double>(stepperSent - tabChange).count() + after;
    if (pause) {
      EXPECT_GE(arrived, 0.9) << reply;
    } else {
      EXPECT_LT(after, 0.5) << "a stepper is redrawn at once: " << reply;
    }
  }
}

TEST_F(simRun, QuitEndsTheProgramWithSigtermAsTheLauncherDoes) {
  for (auto [input, what] : {std::pair{"quit\n", "quit"}, {"", "end of input"}}) {
    ran r = sim({"--no-refresh-pause"}, input);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(std::string("vantrel-sim: ") + what +
                         "; sending SIGTERM to vantrel, as the launcher does\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("vantrel-sim: vantrel ended with status 0\n"), std::string::npos) << r.out;
    // vantrel's own log, on the simulator's standard error: the signal, and the
    // connection still open when it came.
    EXPECT_NE(r.err.find(" ending on SIGTERM\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("the server closed the connection"), std::string::npos) << r.err;
  }
}

TEST_F(simRun, ExitEndsTheProgramByItself) {
  ran r = sim({"--no-refresh-pause"}, "tap 1470 98\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("tap 1470 98: the session ended\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("vantrel-sim: vantrel ended with status 0\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("SIGTERM"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(" ending on EXIT\n"), std::string::npos) << r.err;
}

TEST_F(simRun, TapRepliesSayWhatHappenedInWords) {
  const std::string png = dir.path + "/run/vantrel-sim.png";
  ran r = sim({"--no-refresh-pause"}, cardTab + stepper + "tap 5 5\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("tap 607 2095: redrawn after "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" s, then the whole panel refreshed; " + png + "\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("tap 5 5: nothing redrawn (no control there, or nothing changed)\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("message"), std::string::npos) << "no internal counts: " << r.out;
}

// With DISPLAY set but no X server, SDL may fall back to a driver that shows
// nothing; the simulator then runs headless, and says so.
TEST_F(simRun, NoDisplayDriversRunHeadless) {
  const auto want = expected("1620x2160", {"607,2095"});
  for (const char* driver : {"offscreen", "dummy", ""}) {
    SCOPED_TRACE(driver);
    std::map<std::string, std::optional<std::string>> env{{"DISPLAY", ":97"}};
    if (*driver) env["SDL_VIDEODRIVER"] = driver;
    const std::string png = dir.path + "/" + driver + "x.png";
    ran r = sim({"--no-refresh-pause"}, cardTab + "png " + png + "\nquit\n", env);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (*driver) {
      EXPECT_NE(r.out.find(std::string("vantrel-sim: no display (SDL's video driver is \"") +
                           driver + "\"); running headless\n"),
                std::string::npos)
          << r.out;
    }
    EXPECT_NE(r.out.find("first frame: "), std::string::npos) << r.out << r.err;
    EXPECT_EQ(readPNG(png).rgb, want) << "the tap was taken and the panel written";
  }
}

// ---- Taps by name ------------------------------------------------------------------

using testkit::pointIn;
using testkit::slurp;

// The lines listed by each "regions" command, in order, with their headings.
struct listing {
  std::string heading, lines;
};
std::vector<listing> listings(const std::string& out) {
  std::vector<listing> all;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("regions: ")) continue;
    listing l{line, {}};
    const std::size_t n = std::stoul(line.substr(9));
    for (std::size_t i = 0; i < n && std::getline(in, line); ++i) l.lines += line + "\n";
    all.push_back(l);
  }
  return all;
}

// Named taps across the tabs leave vantrel with the same state and panel as
// taps on pixels of the same regions, each found in the listing of the frame
// it taps.
TEST_F(simRun, NamedTapsWorkTheRegionsTheirPixelsDo) {
  struct walk {
    std::string screen;
    std::vector<std::string> names;
  };
  const walk walks[] = {
      {"1620x2160", {"TAB:RANGE-CARD", "CARD:FARTHER", "TAB:RIFLE", "RIFLE:UNITS:YD"}},
      {"954x1696",
       {"SHOT:WIND-FROM:9", "SHOT:RANGE:+25", "TAB:LOAD", "LOAD:NEW-CHARGE:+0.1",
        "LOAD:ADD-POINT"}},
  };
  for (const walk& w : walks) {
    SCOPED_TRACE(w.screen);
    fs::remove_all(home);
    fs::create_directories(home);
    std::vector<std::string> pixels;
    std::string input;
    for (const std::string& name : w.names) {
      std::vector<std::string> args{VANTREL_SNAPSHOT, "--screen", w.screen, "--regions"};
      for (const auto& p : pixels) args.insert(args.end(), {"--tap", p});
      ran r = runTool(args);
      ASSERT_EQ(r.status, 0) << r.err;
      pixels.push_back(pointIn(r.out, name));
      ASSERT_NE(pixels.back(), "") << name << " is not in\n" << r.out;
      input += "tap " + name + "\n";
    }
    const std::string png = dir.path + "/named.png";
    ran r = sim({"--screen", w.screen, "--no-refresh-pause"}, input + "png " + png + "\nquit\n");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& name : w.names)
      EXPECT_NE(r.out.find("tap " + name + " at "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(": nothing redrawn"), std::string::npos) << "every tap worked: " << r.out;
    EXPECT_EQ(readPNG(png).rgb, expected(w.screen, pixels));

    std::vector<std::string> args{VANTREL_SNAPSHOT, "--screen", w.screen, "--state-out",
                                  dir.path + "/pixels.json"};
    for (const auto& p : pixels) args.insert(args.end(), {"--tap", p});
    ASSERT_EQ(runTool(args).status, 0);
    EXPECT_EQ(slurp(home + "/.config/vantrel/state.json"), slurp(dir.path + "/pixels.json"));
  }
  // The tab bar's documented places: RANGE CARD at 607 2095, and 405 px apart.
  ran r = sim({"--no-refresh-pause"}, "tap TAB:RANGE-CARD\ntap TAB:RIFLE\nquit\n");
  EXPECT_NE(r.out.find("tap TAB:RANGE-CARD at 607 2095: redrawn after "), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("tap TAB:RIFLE at 1012 2095: redrawn after "), std::string::npos) << r.out;
}

// A name the screen lacks is answered like a malformed command: the reply says
// so and how to list the names, and the session goes on (status 0).
TEST_F(simRun, ANameTheScreenLacksIsSaidAndTheSessionGoesOn) {
  ran r = sim({"--no-refresh-pause"},
              "tap TAB:NOPE\ntap RIFLE:NEXT\ntap tab:rifle\ntap\ntap TAB:RIFLE\ntap RIFLE:NEXT\n"
              "tap SHOT:RANGE:+25\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string firstRun =
      " on the screen of the first-run state; \"regions\" lists the names\n";
  EXPECT_NE(r.out.find("tap TAB:NOPE: no touch region named \"TAB:NOPE\"" + firstRun),
            std::string::npos)
      << r.out;
  // RIFLE's controls are not on the first-run SHOT screen, but are once on RIFLE.
  EXPECT_NE(r.out.find("tap RIFLE:NEXT: no touch region named \"RIFLE:NEXT\"" + firstRun),
            std::string::npos)
      << r.out;
  const std::string usage = "usage: tap X Y (panel pixels) or tap NAME (a touch region's name)\n";
  const std::size_t first = r.out.find(usage);
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(usage, first + 1), std::string::npos) << "a bare tap too: " << r.out;
  EXPECT_NE(r.out.find("tap TAB:RIFLE at 1012 2095: redrawn after "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tap RIFLE:NEXT at "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("tap SHOT:RANGE:+25: no touch region named \"SHOT:RANGE:+25\" on the "
                       "screen of the state vantrel last saved; \"regions\" lists the names\n"),
            std::string::npos)
      << r.out;
}

// The simulator's list is the snapshot tool's for the state vantrel saved, on
// the same panel; before any save, the first-run state's.
TEST_F(simRun, RegionsAreTheSnapshotToolsForTheSavedState) {
  const std::string statePath = home + "/.config/vantrel/state.json";
  ran r = sim({"--screen", "954x1696", "--no-refresh-pause"},
              "regions\ntap 800 1600\nregions\ntap LOAD:ADD-POINT\nregions\nquit\n");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const auto lists = listings(r.out);
  ASSERT_EQ(lists.size(), 3u) << r.out;
  EXPECT_EQ(lists[0].heading,
            "regions: " + std::to_string(std::ranges::count(lists[0].lines, '\n')) +
                ", laid out from the first-run state, nothing saved yet in " + statePath +
                ", in the order a tap tries them:");
  ran first = runTool({VANTREL_SNAPSHOT, "--screen", "954x1696", "--regions"});
  EXPECT_EQ(lists[0].lines, first.out);

  // After the TAB:LOAD tap: LOAD's regions, and the snapshot tool's for the saved file.
  EXPECT_NE(lists[1].heading.find("laid out from the state vantrel last saved in " + statePath),
            std::string::npos)
      << lists[1].heading;
  EXPECT_NE(lists[1].lines.find(" LOAD:ADD-POINT\n"), std::string::npos) << lists[1].lines;
  ran load = runTool({VANTREL_SNAPSHOT, "--screen", "954x1696", "--tap", "800,1600", "--regions"});
  EXPECT_EQ(lists[1].lines, load.out);
  ran saved =
      runTool({VANTREL_SNAPSHOT, "--screen", "954x1696", "--state", statePath, "--regions"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(lists[2].lines, saved.out);
  // The point added has its own remove button.
  EXPECT_EQ(lists[1].lines.find(" LOAD:REMOVE:1\n"), std::string::npos) << lists[1].lines;
  EXPECT_NE(lists[2].lines.find(" LOAD:REMOVE:1\n"), std::string::npos) << lists[2].lines;
}

// ---- The window, under a virtual X server ----------------------------------------

struct xServer {
  pid_t pid = -1;
  std::string display;  // ":N"; empty when none could be started
  std::string why;      // why not

  xServer() {
    const char* paths[] = {"/usr/bin/Xvfb", "/usr/local/bin/Xvfb"};
    const char* bin = nullptr;
    for (const char* p : paths)
      if (::access(p, X_OK) == 0) bin = p;
    if (!bin) {
      why = "Xvfb is not installed (Debian package xvfb)";
      return;
    }
    int fds[2];
    if (::pipe(fds) != 0) return;
    std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{bin, "-displayfd",   fd,          "-screen",
                                  "0", "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid, bin, &fa, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    char buf[32] = {};
    std::string n;
    for (ssize_t got; pid > 0 && (got = ::read(fds[0], buf, sizeof buf)) > 0;) {
      n.append(buf, static_cast<std::size_t>(got));
      if (n.find('\n') != std::string::npos) break;
    }
    ::close(fds[0]);
    if (n.empty() || n.find('\n') == std::string::npos) {
      why = "Xvfb did not start";
      return;
    }
    display = ":" + n.substr(0, n.find('\n'));
  }
  ~xServer() {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      ::waitpid(pid, nullptr, 0);
    }
  }
};

TEST_F(simRun, WindowTakesAScaleAndSaysWhenTheProgramEnded) {
  xServer x;
  if (x.display.empty()) GTEST_SKIP() << "no virtual X server for the window: " << x.why;
  // EXIT, typed through a pipe; end of input leaves the window open, so only
  // the program's own end closes it.
  ran r = sim({"--scale", "0.25"}, "tap 1470 98\n",
              {{"DISPLAY", x.display}, {"SDL_AUDIODRIVER", "dummy"}});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("vantrel-sim: window 405x540 for the 1620x2160 panel\n"), std::string::npos)
      << r.out << r.err;
  EXPECT_NE(r.out.find("vantrel-sim: vantrel ended with status 0; closing the window\n"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_TRUE(fs::is_empty(dir.path + "/run")) << "a window writes no PNG of its own";
  EXPECT_TRUE(fs::exists(home + "/.config/vantrel/state.json")) << "EXIT saved the state";
}

// Presses the close button of the top-level window titled title on display,
// as a window manager does: a WM_DELETE_WINDOW message. Xlib is opened at run
// time, so the tests need no X headers; the types are Xlib's on a 64-bit
// machine. False when the window is not (yet) there or Xlib is missing.
bool pressCloseButton(const std::string& display, const std::string& title) {
  using Display = void;
  using Window = unsigned long;
  using Atom = unsigned long;
  struct clientMessage {
    int type;  // ClientMessage, 33
    unsigned long serial;
    int sendEvent;
    Display* display;
    Window window;
    Atom messageType;
    int format;
    long data[5];
  };
  union event {
    clientMessage client;
    long pad[24];  // the size of an XEvent
  };
  static void* const x11 = ::dlopen("libX11.so.6", RTLD_NOW);
  if (!x11) return false;
  auto fn = [](const char* name) { return ::dlsym(x11, name); };
  auto open = reinterpret_cast<Display* (*)(const char*)>(fn("XOpenDisplay"));
  auto close = reinterpret_cast<int (*)(Display*)>(fn("XCloseDisplay"));
  auto root = reinterpret_cast<Window (*)(Display*)>(fn("XDefaultRootWindow"));
  auto tree = reinterpret_cast<int (*)(Display*, Window, Window*, Window*, Window**, unsigned*)>(
      fn("XQueryTree"));
  auto name = reinterpret_cast<int (*)(Display*, Window, char**)>(fn("XFetchName"));
  auto release = reinterpret_cast<int (*)(void*)>(fn("XFree"));
  auto atom = reinterpret_cast<Atom (*)(Display*, const char*, int)>(fn("XInternAtom"));
  auto send = reinterpret_cast<int (*)(Display*, Window, int, long, event*)>(fn("XSendEvent"));
  auto flush = reinterpret_cast<int (*)(Display*)>(fn("XFlush"));
  if (!open || !close || !root || !tree || !name || !release || !atom || !send || !flush)
    return false;
  Display* d = open(display.c_str());
  if (!d) return false;
  bool sent = false;
  Window r = 0, parent = 0, *kids = nullptr;
  unsigned n = 0;
  if (tree(d, root(d), &r, &parent, &kids, &n) != 0) {
    for (unsigned i = 0; i < n && !sent; ++i) {
      char* text = nullptr;
      if (name(d, kids[i], &text) == 0 || !text) continue;
      const bool match = title == text;
      release(text);
      if (!match) continue;
      event e{};
      e.client.type = 33;
      e.client.window = kids[i];
      e.client.messageType = atom(d, "WM_PROTOCOLS", 0);
      e.client.format = 32;
      e.client.data[0] = static_cast<long>(atom(d, "WM_DELETE_WINDOW", 0));
      sent = send(d, kids[i], 0, 0, &e) != 0;
    }
    if (kids) release(kids);
  }
  flush(d);
  close(d);
  return sent;
}

// The launcher's close button sends SIGTERM and leaves the connection open;
// the window's does the same.
TEST_F(simRun, ClosingTheWindowEndsTheProgramWithSigterm) {
  xServer x;
  if (x.display.empty()) GTEST_SKIP() << "no virtual X server for the window: " << x.why;
  auto run = std::async(std::launch::async, [&] {
    return sim({"--scale", "0.25", "--no-refresh-pause"}, "",
               {{"DISPLAY", x.display}, {"SDL_AUDIODRIVER", "dummy"}});
  });
  bool pressed = false;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pressed && std::chrono::steady_clock::now() < until &&
         run.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
    pressed = pressCloseButton(x.display, "Vantrel 1620x2160");
  if (!pressed) {
    if (!::dlopen("libX11.so.6", RTLD_NOW)) GTEST_SKIP() << "no libX11 to press the button with";
    ADD_FAILURE() << "no window titled \"Vantrel 1620x2160\" appeared";  // the run times out
  }
  ran r = run.get();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("vantrel-sim: window closed; sending SIGTERM to vantrel, as the launcher "
                       "does\n"),
            std::string::npos)
      << r.out << r.err;
  EXPECT_NE(r.out.find("vantrel-sim: vantrel ended with status 0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(" ending on SIGTERM\n"), std::string::npos) << "vantrel's log: " << r.err;
}

}  // namespace
}  // namespace vantrel::tools
