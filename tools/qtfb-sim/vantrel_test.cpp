// The real vantrel binary against the server stand-in. The binary's socket
// path is fixed (/tmp/qtfb.sock), so each test process runs in a private mount
// namespace with its own empty /tmp and /dev/shm, where no real server or
// other test can be met.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cmd/vantrel/fb_display.h"
#include "draw/draw.h"
#include "model/state.h"
#include "testkit/scratch.h"
#include "tools/qtfb-sim/private_mounts.h"
#include "tools/qtfb-sim/server.h"
#include "ui/app.h"

extern char** environ;

namespace vantrel::tools {
namespace {

using namespace std::chrono_literals;
using testkit::slurp;
namespace fs = std::filesystem;

constexpr auto patience = 10s;  // only ever reached when something is wrong

// ---- A private /tmp and /dev/shm -------------------------------------------------

std::string whyNoNamespace = "not set up";

// The program under test: the desktop build beside these tests, or another
// build of it named by VANTREL_TEST_BINARY (the tablet's, say), run under the
// program VANTREL_TEST_EMULATOR names when that is set (qemu-aarch64-static).
// It is opened before the private /tmp hides it (a checkout may live under
// /tmp) and started through its descriptor.
std::vector<std::string> program;

struct privateMounts : ::testing::Environment {
  void SetUp() override {
    whyNoNamespace.clear();
    auto fail = [](const char* step) {
      whyNoNamespace = step + std::string(": ") + std::strerror(errno);
    };
    const char* bin = std::getenv("VANTREL_TEST_BINARY");
    if (!bin || !*bin) bin = VANTREL_BIN;
    int fd = ::open(bin, O_PATH);  // inherited by the child, so not close-on-exec
    if (fd < 0) {
      ADD_FAILURE() << "cannot open the program under test " << bin << ": " << std::strerror(errno);
      return fail(bin);
    }
    if (const char* emu = std::getenv("VANTREL_TEST_EMULATOR"); emu && *emu)
      program.emplace_back(emu);
    program.push_back("/proc/self/fd/" + std::to_string(fd));

    whyNoNamespace = enterPrivateMounts();
  }
};
[[maybe_unused]] auto* const mounts = ::testing::AddGlobalTestEnvironment(new privateMounts);

#define NEED_PRIVATE_MOUNTS()                                                                 \
  if (!whyNoNamespace.empty())                                                                \
  GTEST_SKIP() << "these tests start vantrel on the fixed /tmp/qtfb.sock and need a private " \
                  "mount namespace (run as root or with CAP_SYS_ADMIN): "                     \
               << whyNoNamespace

// ---- The vantrel process ---------------------------------------------------------

struct process {
  pid_t pid = -1;
  int errFD = -1;
  std::string err;  // its standard error, complete after exited()
  std::thread reader;
  std::optional<int> status;

  process(std::vector<std::string> args, const std::string& home,
          std::vector<std::string> extraEnv = {}) {
    std::vector<std::string> env = std::move(extraEnv);
    for (char** e = environ; *e; ++e) {
      std::string_view v(*e);
      if (!v.starts_with("HOME=") && !v.starts_with("XDG_CONFIG_HOME=") &&
          !v.starts_with("QTFB_KEY="))
        env.emplace_back(v);
    }
    env.push_back("HOME=" + home);
    env.push_back("XDG_CONFIG_HOME=" + home + "/.config");
    args.insert(args.begin(), program.begin(), program.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    for (auto& e : env) envp.push_back(e.data());
    argv.push_back(nullptr);
    envp.push_back(nullptr);

    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    EXPECT_EQ(::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    errFD = fds[0];
    reader = std::thread([this] {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(errFD, buf, sizeof buf)) > 0) err.append(buf, static_cast<std::size_t>(n));
    });
  }

  ~process() {
    if (!status && pid > 0) {
      ::kill(pid, SIGKILL);
      exited();
    }
    if (reader.joinable()) reader.join();
    if (errFD >= 0) ::close(errFD);
  }

  // The exit status (128 + the signal for a killed process), or nothing while
  // it is still running after the timeout.
  std::optional<int> exited(std::chrono::milliseconds timeout = patience) {
    auto until = std::chrono::steady_clock::now() + timeout;
    while (!status) {
      int ws = 0;
      pid_t r = ::waitpid(pid, &ws, WNOHANG);
      if (r == pid) {
        status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        if (reader.joinable()) reader.join();
        break;
      }
      if (std::chrono::steady_clock::now() > until) break;
      std::this_thread::sleep_for(5ms);
    }
    return status;
  }
};

// ---- The frames the application draws, rendered here for comparison ----------

// The RGB565 bytes of the frame a first-run App shows after the given taps.
std::vector<std::uint8_t> expectedShm(const std::string& home,
                                      std::vector<std::pair<int, int>> taps = {}) {
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ui::App a(nullptr, {});
  a.Show();
  for (auto [x, y] : taps) a.Touch(x, y);
  auto px = a.RenderFrame();
  const draw::Context& cx = a.context();
  std::vector<std::uint8_t> shm(2 * static_cast<std::size_t>(cx.panelW()) * cx.panelH());
  cmd::convertLines(px, cx.panelW(), 0, cx.panelH(), shm);
  return shm;
}

// A point of the first-run frame that no touch region covers.
std::optional<std::pair<int, int>> noRegion(const std::string& home) {
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  ui::App a(nullptr, {});
  a.Show();
  for (int y = 300; y < a.context().panelH(); y += 10)
    for (int x = 5; x < a.context().panelW(); x += 10) {
      bool hit = false;
      for (const auto& h : a.regions())
        hit = hit || (x >= h.x0 && x < h.x1 && y >= h.y0 && y < h.y1);
      if (!hit) return std::pair{x, y};
    }
  return std::nullopt;
}

// ---- Fixture -----------------------------------------------------------------------

// A tap on the RANGE stepper: it stays on SHOT and saves.
constexpr std::pair<int, int> rangeTap{1500, 940};

std::string freshDir() {
  char tmpl[] = "/tmp/home_XXXXXX";
  return ::mkdtemp(tmpl);
}

struct vantrelRun : ::testing::Test {
  std::string home;     // the child's HOME
  std::string ownHome;  // the in-test application's HOME
  std::unique_ptr<Server> server;
  std::unique_ptr<process> proc;

  void SetUp() override {
    NEED_PRIVATE_MOUNTS();
    home = freshDir();
    ownHome = freshDir();
  }

  void startServer(ServerOptions o = {}) {
    auto s = Server::Start(std::move(o));
    ASSERT_TRUE(s) << s.error();
    server = std::move(*s);
  }
  void run(std::vector<std::string> args) {
    proc = std::make_unique<process>(std::move(args), home);
  }

  // Starts the server and vantrel on a 1620x2160 panel and waits for the first frame.
  void startShowing() {
    startServer();
    run({"-screen", "1620x2160"});
    ASSERT_TRUE(server->WaitConnected(patience)) << proc->err;
    ASSERT_TRUE(server->WaitFor(0, patience, [](const ClientMessage& m) { return m.isUpdate(); }))
        << "no frame";
  }

  std::vector<std::string> described(std::size_t from = 0) {
    std::vector<std::string> out;
    auto all = server->Messages();
    for (std::size_t i = from; i < all.size(); ++i) out.push_back(all[i].describe());
    return out;
  }
  std::string stateFile() const { return home + "/.config/vantrel/state.json"; }
};

// ---- Start-up ----------------------------------------------------------------------

TEST_F(vantrelRun, FirstFrameIsOneFullUpdateWithTheFrameInSharedMemory) {
  startShowing();
  EXPECT_EQ(server->Init()->describe(), "init key=245209899 format=3");
  EXPECT_EQ(described(), (std::vector<std::string>{"refresh mode 3", "full update"}));
  EXPECT_EQ(server->Raw(), expectedShm(ownHome)) << "the shared memory holds the frame in RGB565";
  EXPECT_FALSE(fs::exists(stateFile())) << "nothing is saved before a tap on a region";

  server->CloseConnection();
  EXPECT_EQ(proc->exited(), 0) << proc->err;
}

TEST_F(vantrelRun, TapOnATabUpdatesThenRefreshesTheWholePanelOnce) {
  startShowing();
  const std::size_t before = server->Messages().size();
  const int tabX = 405 + 200, tabY = 2160 - 65;  // RANGE CARD, the second tab
  ASSERT_TRUE(server->Tap(tabX, tabY));
  auto refresh =
      server->WaitFor(before, patience, [](const ClientMessage& m) { return m.isFullRefresh(); });
  ASSERT_TRUE(refresh) << proc->err;
  std::this_thread::sleep_for(200ms);  // anything more would come now
  auto msgs = server->Messages();
  ASSERT_EQ(*refresh, msgs.size() - 1) << "the full refresh comes last";
  ASSERT_GT(*refresh, before) << "updates come before the refresh";
  for (std::size_t i = before; i < *refresh; ++i)
    EXPECT_TRUE(msgs[i].isUpdate()) << msgs[i].describe();

  EXPECT_EQ(server->Raw(), expectedShm(ownHome, {{tabX, tabY}}));
  EXPECT_TRUE(fs::exists(stateFile()));

  server->CloseConnection();
  EXPECT_EQ(proc->exited(), 0) << proc->err;
}

TEST_F(vantrelRun, TapOnNoRegionAndEventsOtherThanReleasesSendNothing) {
  auto empty = noRegion(ownHome);
  ASSERT_TRUE(empty);
  startShowing();
  const std::size_t before = server->Messages().size();
  ASSERT_TRUE(server->Tap(empty->first, empty->second));
  // Presses and moves on a tab are not taps.
  for (int type : {16, 18, 32, 34, 48, 49, 64, 65}) ASSERT_TRUE(server->SendInput(type, 607, 2095));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(described(before), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(stateFile()));
  EXPECT_FALSE(proc->exited(0ms)) << "still running";

  ASSERT_TRUE(server->SendTerminate());
  EXPECT_EQ(proc->exited(), 0) << proc->err;
}

// ---- Endings -------------------------------------------------------------------

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Every end of a session is said in one log line, whatever ended it.
void expectOneEndingLine(const std::string& log, const std::string& line) {
  EXPECT_EQ(occurrences(log, " ending"), 1u) << log;
  EXPECT_EQ(occurrences(log, " " + line + "\n"), 1u) << log;
}

TEST_F(vantrelRun, ExitSavesTheStateAndEndsWithStatus0) {
  startShowing();
  ASSERT_TRUE(server->Tap(1470, 98));  // EXIT: logical (1370,50)-(1570,146)
  EXPECT_EQ(proc->exited(), 0) << proc->err;
  EXPECT_TRUE(fs::exists(stateFile()));
  EXPECT_TRUE(server->WaitDisconnected(patience));
  expectOneEndingLine(proc->err, "ending on EXIT");
}

TEST_F(vantrelRun, ServerEndingTheSessionEndsWithStatus0AndSaysWhy) {
  for (bool terminate : {false, true}) {
    SCOPED_TRACE(terminate ? "terminate message" : "connection closed");
    startShowing();
    if (terminate)
      ASSERT_TRUE(server->SendTerminate());
    else
      server->CloseConnection();
    EXPECT_EQ(proc->exited(), 0) << proc->err;
    expectOneEndingLine(proc->err, terminate ? "ending: the server sent terminate"
                                             : "ending: the server closed the connection");
    proc.reset();
    server.reset();
  }
}

// The server reads the key as a signed 32-bit number, and 4294967295 is its
// "no key": it answers the init, then closes the connection at the first
// update. The stand-in does the same, so the whole session shows the key at work.
TEST_F(vantrelRun, KeyReadingAsMinusOneIsSetAsideForTheDefaultKey) {
  const struct {
    const char* value;
    const char* why;
  } cases[] = {
      {"4294967295", "reads as -1 on the server, which takes it for no key"},
      {"12a", "not a plain decimal number of at most 32 bits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    startServer();
    proc = std::make_unique<process>(std::vector<std::string>{"-screen", "1620x2160"}, home,
                                     std::vector<std::string>{std::string("QTFB_KEY=") + c.value});
    ASSERT_TRUE(server->WaitConnected(patience)) << proc->err;
    EXPECT_EQ(server->Init()->describe(), "init key=245209899 format=3");
    ASSERT_TRUE(server->WaitFor(0, patience, [](const ClientMessage& m) { return m.isUpdate(); }));
    ASSERT_TRUE(server->Tap(rangeTap.first, rangeTap.second));
    ASSERT_TRUE(server->WaitFor(2, patience, [](const ClientMessage& m) { return m.isUpdate(); }))
        << "a tap after the first frame is drawn: " << proc->err;
    EXPECT_FALSE(server->Disconnected()) << server->Refused();
    server->CloseConnection();
    EXPECT_EQ(proc->exited(), 0) << proc->err;
    EXPECT_EQ(occurrences(proc->err, std::string(" ignoring QTFB_KEY \"") + c.value +
                                         "\": " + c.why + "; using the default key 245209899\n"),
              1u)
        << proc->err;
    proc.reset();
    server.reset();
  }
}

// ---- Start-up failures -----------------------------------------------------------

TEST_F(vantrelRun, SharedMemoryOneByteTooSmallIsFatal) {
  ServerOptions o;
  o.sizeDelta = -1;
  startServer(o);
  run({"-screen", "954x1696"});
  EXPECT_EQ(proc->exited(), 1);
  EXPECT_NE(proc->err.find("qtfb: shm is 3235967 bytes but 954x1696 needs 3235968; pass -screen "
                           "WxH for this panel\n"),
            std::string::npos)
      << proc->err;
  EXPECT_EQ(server->Init()->describe(), "init key=245209899 format=6");
}

TEST_F(vantrelRun, SharedMemoryFileShorterThanAnnouncedIsFatal) {
  ServerOptions o;
  o.shmID = 42;
  o.fileShortfall = 1;
  startServer(o);
  run({"-screen", "1620x2160"});
  EXPECT_EQ(proc->exited(), 1);
  EXPECT_NE(proc->err.find("qtfb: size of /dev/shm/qtfb_42 (6998399 bytes, announced 6998400): "
                           "shared memory smaller than announced\n"),
            std::string::npos)
      << proc->err;
}

TEST_F(vantrelRun, NoServer) {
  run({"-screen", "1620x2160"});
  EXPECT_EQ(proc->exited(), 1);
  EXPECT_NE(proc->err.find("qtfb: connect /tmp/qtfb.sock: No such file or directory\n"),
            std::string::npos)
      << proc->err;
  EXPECT_NE(proc->err.find(" start Vantrel from the app launcher, or start the framebuffer "
                           "server first\n"),
            std::string::npos)
      << proc->err;
}

// ---- Command line ---------------------------------------------------------------

TEST_F(vantrelRun, BadScreenIsLoggedAndDetectionGoesOn) {
  // A size whose layout would overflow is as bad as one that is not a size.
  for (std::string screen : {"abc", "1x200000"}) {
    SCOPED_TRACE(screen);
    startServer();
    run({"-screen", screen});
    ASSERT_TRUE(server->WaitConnected(patience)) << proc->err;
    EXPECT_EQ(server->Init()->describe(), "init key=245209899 format=3") << "1620x2160 detected";
    server->CloseConnection();
    EXPECT_EQ(proc->exited(), 0) << proc->err;
    EXPECT_NE(proc->err.find(" ignoring bad -screen \"" + screen + "\"\n"), std::string::npos)
        << proc->err;
    proc.reset();
    server.reset();
  }
}

TEST_F(vantrelRun, BadCommandLineGivesUsageAndStatus2) {
  for (auto args : {std::vector<std::string>{"-bogus"}, {"-screen"}}) {
    process p(args, home);
    EXPECT_EQ(p.exited(), 2) << args[0];
    EXPECT_NE(p.err.find("-screen"), std::string::npos) << p.err;
    EXPECT_NE(p.err.find("panel size WxH, overriding detection (e.g. 954x1696)"), std::string::npos)
        << p.err;
  }
}

// ---- Signals ---------------------------------------------------------------------

TEST_F(vantrelRun, SigtermDuringABurstOfTapsKeepsTheStateOfTheLastCompletedTouch) {
  // Range +25 on the SHOT screen: every tap changes the state.
  const int x = 1330, y = 940;
  constexpr int taps = 20;
  std::vector<std::string> after;  // the state file's text after 0, 1, ... taps
  {
    const std::string own = freshDir();
    ::setenv("HOME", own.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (own + "/.config").c_str(), 1);
    ui::App a(nullptr, {});
    a.Show();
    after.push_back(*model::encodeState(a.state()));
    for (int i = 0; i < taps; ++i) {
      a.Touch(x, y);
      after.push_back(*model::encodeState(a.state()));
      ASSERT_NE(after[after.size() - 1], after[after.size() - 2])
          << "tap " << i << " changed nothing";
    }
  }

  auto saved = [&] {
    std::ifstream in(stateFile());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto completed = [&](const std::string& text) {
    for (std::size_t k = 1; k < after.size(); ++k)
      if (text == after[k]) return k;
    return after.size();
  };

  startShowing();
  for (int i = 0; i < taps / 2; ++i) ASSERT_TRUE(server->Tap(x, y));
  // Once a few touches are saved, the rest of the taps and the signal at once.
  const auto until = std::chrono::steady_clock::now() + patience;
  while (completed(saved()) < 3 || completed(saved()) == after.size()) {
    ASSERT_LT(std::chrono::steady_clock::now(), until) << proc->err;
    std::this_thread::sleep_for(2ms);
  }
  for (int i = taps / 2; i < taps; ++i) server->Tap(x, y);
  ASSERT_EQ(::kill(proc->pid, SIGTERM), 0);

  EXPECT_EQ(proc->exited(), 0) << proc->err;
  EXPECT_EQ(occurrences(proc->err, " ending on SIGTERM\n"), 1u) << proc->err;
  EXPECT_TRUE(server->WaitDisconnected(patience));

  const std::string last = saved();
  ASSERT_TRUE(model::decodeState(last)) << last;
  const std::size_t done = completed(last);
  EXPECT_LT(done, after.size()) << "the saved state is the state after no whole number of taps";
  EXPECT_GE(done, 3u);
  EXPECT_LT(done, std::size_t(taps)) << "queued taps are left once the signal is seen";
  RecordProperty("touchesBeforeTheSignal", static_cast<int>(done));
  EXPECT_FALSE(fs::exists(stateFile() + ".tmp")) << "a save was cut short";
}

TEST_F(vantrelRun, EachStopSignalEndsWithStatus0AndOneLineNamingIt) {
  for (auto [sig, name] : {std::pair{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}}) {
    SCOPED_TRACE(name);
    startShowing();
    ASSERT_EQ(::kill(proc->pid, sig), 0);
    EXPECT_EQ(proc->exited(), 0) << proc->err;
    expectOneEndingLine(proc->err, std::string("ending on ") + name);
    EXPECT_TRUE(server->WaitDisconnected(patience)) << "the client closed its end";
    EXPECT_FALSE(fs::exists(stateFile())) << "nothing to save without a tap";
    proc.reset();
    server.reset();
  }
}

TEST_F(vantrelRun, StopSignalWithNobodyReadingTheLogStillEndsWithStatus0) {
  startServer();
  // As process does, but standard error is a pipe whose reader is gone.
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  std::vector<std::string> args = program,
                           env{"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config"};
  args.insert(args.end(), {"-screen", "1620x2160"});
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  for (auto& e : env) envp.push_back(e.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
  pid_t pid = -1;
  ASSERT_EQ(::posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  ::close(fds[0]);
  ::close(fds[1]);

  ASSERT_TRUE(server->WaitConnected(patience));
  ASSERT_TRUE(server->WaitFor(0, patience, [](const ClientMessage& m) { return m.isUpdate(); }));
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  int ws = 0;
  ASSERT_EQ(::waitpid(pid, &ws, 0), pid);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0)
      << (WIFSIGNALED(ws) ? "killed by signal " + std::to_string(WTERMSIG(ws))
                          : "exit status " + std::to_string(WEXITSTATUS(ws)));
}

// A server that takes the connection but never answers the init.
struct silentServer {
  int listener = -1, conn = -1;
  silentServer() {
    listener = ::socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, "/tmp/qtfb.sock");
    ::unlink(a.sun_path);
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(listener, 1), 0);
  }
  // Takes the connection and reads the init message; false if none came.
  bool acceptInit() {
    conn = ::accept(listener, nullptr, nullptr);
    char buf[64];
    return conn >= 0 && ::recv(conn, buf, sizeof buf, 0) == 24;
  }
  ~silentServer() {
    if (conn >= 0) ::close(conn);
    ::close(listener);
    ::unlink("/tmp/qtfb.sock");
  }
};

TEST_F(vantrelRun, SignalWhileTheServerHasNotAnsweredEndsAtOnce) {
  silentServer s;
  run({"-screen", "1620x2160"});
  ASSERT_TRUE(s.acceptInit()) << proc->err;
  ASSERT_EQ(::kill(proc->pid, SIGTERM), 0);
  EXPECT_EQ(proc->exited(), 0) << proc->err;
  EXPECT_EQ(occurrences(proc->err, " ending on SIGTERM\n"), 1u) << proc->err;
}

TEST_F(vantrelRun, ServerRefusingTheInitGetsTheHintToo) {
  silentServer s;
  run({"-screen", "1620x2160"});
  ASSERT_TRUE(s.acceptInit()) << proc->err;
  ::close(s.conn);  // how the server refuses an init
  s.conn = -1;
  EXPECT_EQ(proc->exited(), 1);
  EXPECT_NE(proc->err.find("qtfb: recv init response (n=0)"), std::string::npos) << proc->err;
  EXPECT_NE(proc->err.find(" start Vantrel from the app launcher, or start the framebuffer "
                           "server first\n"),
            std::string::npos)
      << proc->err;
}

// ---- Help and version -----------------------------------------------------------

// What the program writes on standard output, and its exit status; standard
// error goes to the file errFile.
std::pair<std::string, int> standardOutput(const std::string& option, const std::string& home,
                                           const std::string& errFile) {
  std::string cmd = "HOME='" + home + "' XDG_CONFIG_HOME='" + home + "/.config' ";
  for (const auto& a : program) cmd += a + " ";
  cmd += option + " 2>'" + errFile + "'";
  std::FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return {"", -1};
  std::string out;
  char buf[256];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, f)) out.append(buf, n);
  const int ws = ::pclose(f);
  return {out, WIFEXITED(ws) ? WEXITSTATUS(ws) : -1};
}

TEST_F(vantrelRun, HelpAndVersionExit0) {
  const std::string errFile = home + "/err.txt";
  // Help was asked for: standard output, so that it can be paged.
  for (const char* help : {"-h", "-help", "--help"}) {
    auto [out, status] = standardOutput(help, home, errFile);
    EXPECT_EQ(status, 0) << help;
    for (const char* what : {"-screen", "panel size WxH, overriding detection (e.g. 954x1696)",
                             "-version", "QTFB_KEY", "245209899", "4294967295", "state.json",
                             home.c_str(), "/tmp/qtfb.sock", "vantrel " VANTREL_VERSION "\n"})
      EXPECT_NE(out.find(what), std::string::npos) << help << " lacks " << what << ":\n" << out;
    std::ifstream err(errFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(err), {}), "") << help;
  }
  // The version goes to standard output, alone.
  for (const char* version : {"-version", "--version"}) {
    auto [out, status] = standardOutput(version, home, errFile);
    EXPECT_EQ(status, 0) << version;
    EXPECT_EQ(out, "vantrel " VANTREL_VERSION "\n") << version;
  }
}

// ---- A state file that cannot be used -------------------------------------------

// The first-run frame with the notice in the SHOT warning line: the notice's
// ink where it has any, the plain first-run frame everywhere else.
std::vector<std::uint8_t> withWarning(std::vector<std::uint8_t> plain, const std::string& text) {
  const draw::Context cx;
  draw::canvas c = cx.newCanvas();
  c.text(draw::fontBold, cx.fit(draw::fontBold, 34, 1520, text), draw::red, 50, 846, text);
  std::vector<std::uint8_t> line(plain.size());
  cmd::convertLines(c.img, cx.panelW(), 0, cx.panelH(), line);
  std::vector<std::uint8_t> blank(plain.size());
  cmd::convertLines(cx.newCanvas().img, cx.panelW(), 0, cx.panelH(), blank);
  bool ink = false;
  for (std::size_t i = 0; i + 1 < plain.size(); i += 2) {
    if (line[i] == blank[i] && line[i + 1] == blank[i + 1]) continue;
    EXPECT_EQ(plain[i], blank[i]) << "the warning line is empty on a first run";
    plain[i] = line[i];
    plain[i + 1] = line[i + 1];
    ink = true;
  }
  EXPECT_TRUE(ink);
  return plain;
}

std::vector<std::uint8_t> withNotice(std::vector<std::uint8_t> plain, const std::string& name) {
  return withWarning(std::move(plain), "Saved settings could not be read; kept as " + name);
}

std::vector<std::string> listDir(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Shows the first frame, checks it against want, taps once and checks that the
// notice is gone.
void noticeUntilFirstTap(vantrelRun& t, const std::vector<std::uint8_t>& want) {
  EXPECT_EQ(t.server->Raw(), want) << "the first frame names the kept file";
  const std::size_t before = t.server->Messages().size();
  ASSERT_TRUE(t.server->Tap(rangeTap.first, rangeTap.second));
  ASSERT_TRUE(t.server->WaitFor(before, patience, [](const ClientMessage& m) {
    return m.isUpdate();
  })) << t.proc->err;
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(t.server->Raw(), expectedShm(t.ownHome, {rangeTap})) << "the notice lasts one frame";
}

TEST_F(vantrelRun, UnusableStateFileIsKeptAndTheFirstFrameSaysSo) {
  for (bool directory : {false, true}) {
    SCOPED_TRACE(directory ? "a directory at the path" : "a malformed file");
    home = freshDir();
    ownHome = freshDir();  // the expected frames' application saves at its tap
    const std::string dir = home + "/.config/vantrel";
    fs::create_directories(dir);
    if (directory)
      fs::create_directory(stateFile());
    else
      std::ofstream(stateFile()) << "{\"Sel\": 1.5, \"Profiles\": [{\"ID\": \"mine\"}]}";

    startShowing();
    std::vector<std::string> names = listDir(dir);
    ASSERT_EQ(names.size(), 2u);
    ASSERT_EQ(names[0].rfind("state.json.bad-", 0), 0u) << names[0];
    EXPECT_EQ(names[1], "state.json.lock");
    noticeUntilFirstTap(*this, withNotice(expectedShm(ownHome), names[0]));

    EXPECT_TRUE(fs::is_regular_file(stateFile())) << "the tap saved a new file";
    if (!directory) {
      std::ifstream kept(dir + "/" + names[0]);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}),
                "{\"Sel\": 1.5, \"Profiles\": [{\"ID\": \"mine\"}]}");
    }
    server->CloseConnection();
    EXPECT_EQ(proc->exited(), 0) << proc->err;
    proc.reset();
    server.reset();
  }
}

// A directory that is a mount point can be neither read as a file nor renamed,
// whoever runs the program.
TEST_F(vantrelRun, StateFileThatCannotBeMovedIsNeverSavedOver) {
  const std::string dir = home + "/.config/vantrel";
  fs::create_directories(stateFile());
  ASSERT_EQ(::mount("tmpfs", stateFile().c_str(), "tmpfs", 0, "mode=0755"), 0)
      << std::strerror(errno);
  std::ofstream(stateFile() + "/settings") << "mine";

  startShowing();
  noticeUntilFirstTap(*this, withNotice(expectedShm(ownHome), "state.json"));
  ASSERT_TRUE(server->Tap(rangeTap.first, rangeTap.second));
  std::this_thread::sleep_for(200ms);
  server->CloseConnection();
  EXPECT_EQ(proc->exited(), 0) << proc->err;

  EXPECT_EQ(listDir(dir), (std::vector<std::string>{"state.json", "state.json.lock"}))
      << "no .tmp file left either";
  EXPECT_EQ(listDir(stateFile()), std::vector<std::string>{"settings"});
  EXPECT_NE(proc->err.find("cannot move it aside (Device or resource busy)"), std::string::npos)
      << proc->err;
  // Two skipped saves within a minute: one line.
  const std::string skip = "not saving to " + stateFile();
  const std::size_t at = proc->err.find(skip);
  EXPECT_NE(at, std::string::npos) << proc->err;
  EXPECT_EQ(proc->err.find(skip, at + 1), std::string::npos) << proc->err;
  ::umount2(stateFile().c_str(), MNT_DETACH);
}

// ---- Saves that fail, and one writer at a time --------------------------------

// A tap, then the frame it brings.
void tapAndWait(vantrelRun& t, std::pair<int, int> at) {
  const std::size_t before = t.server->Messages().size();
  ASSERT_TRUE(t.server->Tap(at.first, at.second));
  ASSERT_TRUE(t.server->WaitFor(before, patience, [](const ClientMessage& m) {
    return m.isUpdate();
  })) << t.proc->err;
  std::this_thread::sleep_for(200ms);
}

// A read-only configuration folder: every save fails, and the program says so
// on the SHOT warning line and once in the log, keeping the state in memory
// and the file as they were, until a save works again.
TEST_F(vantrelRun, ReadOnlyConfigFolderSaysSavesFailUntilOneWorks) {
  const std::string dir = home + "/.config/vantrel";
  fs::create_directories(dir);
  const std::string stored = *model::encodeState(model::defaultState());
  std::ofstream(stateFile()) << stored;
  ASSERT_EQ(::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr), 0)
      << std::strerror(errno);
  ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
      << std::strerror(errno);

  startShowing();
  EXPECT_EQ(server->Raw(), expectedShm(freshDir())) << "nothing to say before a save";
  const std::string notice = "Settings could not be saved: Read-only file system";
  tapAndWait(*this, rangeTap);
  EXPECT_EQ(server->Raw(), withWarning(expectedShm(freshDir(), {rangeTap}), notice));
  tapAndWait(*this, rangeTap);
  EXPECT_EQ(server->Raw(), withWarning(expectedShm(freshDir(), {rangeTap, rangeTap}), notice))
      << "the tap took effect in memory, and the notice stays";
  EXPECT_EQ(slurp(stateFile()), stored);
  EXPECT_EQ(listDir(dir), std::vector<std::string>{"state.json"});

  // The folder can be written again: the next tap saves, and the notice goes.
  ASSERT_EQ(::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND, nullptr), 0)
      << std::strerror(errno);
  const std::string expected = freshDir();
  const auto want = expectedShm(expected, {rangeTap, rangeTap, rangeTap});
  tapAndWait(*this, rangeTap);
  EXPECT_EQ(server->Raw(), want);
  EXPECT_EQ(slurp(stateFile()), slurp(expected + "/.config/vantrel/state.json"));
  server->CloseConnection();
  EXPECT_EQ(proc->exited(), 0) << proc->err;

  // Two failed saves for one reason: one line naming the file and the reason.
  // (The temporary file's name is the save's own: state.json.tmp-PID-XXXXXX.)
  const std::string failed =
      " settings not saved to " + stateFile() + ": cannot create " + stateFile() + ".tmp-";
  EXPECT_EQ(occurrences(proc->err, " settings not saved to "), 1u) << proc->err;
  EXPECT_EQ(occurrences(proc->err, failed), 1u) << proc->err;
  EXPECT_EQ(occurrences(proc->err, ": Read-only file system\n"), 1u) << proc->err;
  // No lock file could be made there: it runs as before, and says so.
  EXPECT_EQ(occurrences(proc->err, " cannot open " + stateFile() +
                                       ".lock: Read-only file system; running without the "
                                       "guard against a second Vantrel\n"),
            1u)
      << proc->err;
  ::umount2(dir.c_str(), MNT_DETACH);
}

// Every tap saves the whole state in memory, so a second Vantrel would undo
// the first one's changes: it ends before it connects. A lock file left by a
// killed one blocks nothing.
TEST_F(vantrelRun, OneVantrelAtATime) {
  startShowing();
  {
    process second({"-screen", "1620x2160"}, home);
    EXPECT_EQ(second.exited(), 1);
    EXPECT_EQ(occurrences(second.err, " another Vantrel is running (" + stateFile() +
                                          ".lock: held by another process); close it first\n"),
              1u)
        << second.err;
    EXPECT_EQ(second.err.find("qtfb"), std::string::npos) << "it never connected:\n" << second.err;
  }
  tapAndWait(*this, rangeTap);  // the first one runs on
  EXPECT_FALSE(proc->exited(0ms));

  ASSERT_EQ(::kill(proc->pid, SIGKILL), 0);
  EXPECT_EQ(proc->exited(), 128 + SIGKILL);
  ASSERT_TRUE(fs::exists(stateFile() + ".lock"));
  proc.reset();
  server.reset();
  startShowing();
  server->CloseConnection();
  EXPECT_EQ(proc->exited(), 0) << proc->err;
  EXPECT_EQ(proc->err.find("another Vantrel"), std::string::npos) << proc->err;
}

}  // namespace
}  // namespace vantrel::tools
