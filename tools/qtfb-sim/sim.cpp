// vantrel-sim: runs vantrel on a desktop. It starts the server stand-in on
// /tmp/qtfb.sock, starts vantrel (found beside this program) against it, and
// shows the panel in a window where a mouse click is a pen tap. Without a
// display it writes the panel to a PNG after every update and takes commands
// on standard input instead.
#include <SDL.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.h"
#include "tools/qtfb-sim/child.h"
#include "tools/qtfb-sim/frames.h"
#include "tools/qtfb-sim/modes.h"
#include "tools/qtfb-sim/server.h"
#include "tools/qtfb-sim/session.h"
#include "tools/qtfb-sim/sim_options.h"

namespace vantrel::tools {
namespace {

using namespace std::chrono_literals;

std::atomic<bool> interrupted{false};

// Slow builds (sanitizers, an emulator) take a while for the first frame;
// this is only ever reached when something is wrong.
constexpr auto firstFramePatience = 30s;

// Whether path can be written at all, so that a hopeless one stops the
// simulator before anything starts; the writes themselves still check.
bool writable(const std::string& path) {
  struct stat st {};
  int err = 0;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else {
    std::string dir = std::filesystem::path(path).parent_path().string();
    if (dir.empty()) dir = ".";
    if (::access(dir.c_str(), W_OK | X_OK) != 0) err = errno;
  }
  if (err != 0)
    std::fprintf(stderr, "vantrel-sim: cannot write %s: %s\n", path.c_str(), std::strerror(err));
  return err == 0;
}

int run(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto parsed = parseSimArgs(args);
  if (!parsed) {
    std::fprintf(stderr, "vantrel-sim: %s\n%s", parsed.error().c_str(), simUsage);
    return 2;
  }
  if (parsed->help) {
    std::fputs(simUsage, stdout);
    return 0;
  }
  SimOptions opts = *parsed;
  const ui::dims panel = opts.panel;

  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  bool headless = opts.headless || ((!display || !*display) && (!wayland || !*wayland));

  auto bin = findVantrel();
  if (!bin) {
    std::fprintf(stderr, "vantrel-sim: vantrel not found beside %s nor at %s\n", argv[0],
                 VANTREL_BUILT_BINARY);
    return 1;
  }

  std::uint32_t updateEvent = 0;
  bool sdl = false;
  if (!headless) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
      std::fprintf(stderr, "vantrel-sim: no window (%s); running headless\n", SDL_GetError());
      headless = true;
    } else if (const char* driver = SDL_GetCurrentVideoDriver();
               driver &&
               (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
      // SDL falls back to these without a reachable display: a window there
      // would show nothing to anyone.
      std::printf("vantrel-sim: no display (SDL's video driver is \"%s\"); running headless\n",
                  driver);
      headless = true;
    } else {
      sdl = true;
      updateEvent = SDL_RegisterEvents(1);
    }
  }
  // Frames go to a PNG only without a window; the path is settled, and
  // checked, before anything starts.
  std::string png;
  auto choosePng = [&] {
    if (opts.png.empty()) {
      auto d = defaultPngPath();
      if (!d) {
        std::fprintf(stderr, "vantrel-sim: %s\n", d.error().c_str());
        return false;
      }
      opts.png = *d;
    }
    png = opts.png;
    return writable(png);
  };
  if (headless && !choosePng()) return 1;

  // Updates reach the main thread through an eventfd (read when headless)
  // and an SDL event (for the window); a burst of messages becomes one redraw.
  int updates = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> queued{false};
  frameCopy frames(panel.width, panel.height);
  std::atomic<Server*> live{nullptr};
  const std::chrono::milliseconds pause = opts.refreshPause ? realRefreshPause : 0ms;
  ServerOptions o;
  o.refreshPause = pause;
  o.onMessage = [&, sdl](const ClientMessage& m) {
    Server* sp = live.load();
    if (!m.isUpdate() || !sp) return;
    frames.onMessage(m, *sp);
    std::uint64_t one = 1;
    (void)!::write(updates, &one, sizeof one);
    if (sdl && !queued.exchange(true)) {
      SDL_Event e{};
      e.type = updateEvent;
      SDL_PushEvent(&e);
    }
  };
  auto server = Server::Start(std::move(o));
  if (!server) {
    std::fprintf(stderr, "vantrel-sim: %s\n", server.error().c_str());
    return 1;
  }
  Server& s = **server;
  live = &s;

  struct sigaction sa {};
  sa.sa_handler = [](int) { interrupted = true; };
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  if (headless)
    std::printf("vantrel-sim: panel %dx%d, written to %s after every update\n", panel.width,
                panel.height, png.c_str());
  else
    std::printf("vantrel-sim: panel %dx%d\n", panel.width, panel.height);
  std::fflush(stdout);

  child vantrel;
  if (!vantrel.start(*bin, panel)) return 1;
  session ss{s, frames, vantrel, interrupted, png, pause};
  ss.statePath = model::statePath();

  // Nothing is shown or written before the program's first frame is in.
  const auto until = std::chrono::steady_clock::now() + firstFramePatience;
  while (!frames.waitFirst(100ms)) {
    if (ss.over() || std::chrono::steady_clock::now() > until) {
      if (!vantrel.ended() && !interrupted)
        std::fprintf(stderr, "vantrel-sim: no frame from vantrel after %lld s\n",
                     static_cast<long long>(firstFramePatience.count()));
      if (s.Disconnected())
        ss.endAfterClose();
      else
        ss.endByUser(interrupted ? "interrupted" : "no first frame");
      ss.reportEnd(" before its first frame");
      return *vantrel.status != 0 ? *vantrel.status : 1;
    }
  }

  int failed = 0;
  if (!headless && runWindow(ss, updateEvent, queued, opts.scale) < 0) {
    headless = true;
    if (!choosePng()) failed = 1;
  }
  if (headless && !failed) {
    ss.png = png;
    failed = runHeadless(ss, updates);
  }

  // The user ends vantrel as the launcher does (SIGTERM); a program that
  // ended its session, or whose session the server ended, ends by itself.
  if (interrupted)
    ss.endByUser("interrupted");
  else if (s.Disconnected())
    ss.endAfterClose();
  else
    ss.endByUser(ss.userEnd.empty() ? "ending" : ss.userEnd);
  const int status = *vantrel.status;
  ss.reportEnd();
  // No SDL_Quit: it would unload the X libraries SDL opened, and the leak
  // checker of the sanitizer build could then no longer tell their
  // allocations from ours. The process ends here anyway.
  if (status != 0) return status;
  return failed || ss.writeFailed ? 1 : 0;
}

}  // namespace
}  // namespace vantrel::tools

// SDL's video start-up leaves allocations in the system's D-Bus and X
// libraries at exit; the sanitizer build should report only our own leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\n";
}

int main(int argc, char** argv) { return vantrel::tools::run(argc, argv); }
