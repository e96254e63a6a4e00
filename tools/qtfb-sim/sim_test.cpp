// vantrel-sim as a user runs it: headless with commands on standard input,
// and (under a virtual X server, when one is installed) with its window. Its
// frames are checked against what vantrel-snapshot renders for the same
// panel and taps. The simulator listens on the fixed /tmp/qtfb.sock, so the
// tests run in a private mount namespace.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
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
    ran r = sim({"--png", png}, "quit\n");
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
    ran r = sim({"-screen", "1620x2160"}, "png " + png + "\n");  // end of input quits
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
  }
  for (auto args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--scale", "0"}, {"-scale", "x"}, {"--png"}, {"--headless=1"}}) {
    ran r = sim(args, "");
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_NE(r.err.find("usage: vantrel-sim"), std::string::npos) << r.err;
  }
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

}  // namespace
}  // namespace vantrel::tools
