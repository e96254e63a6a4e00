// vantrel-sim: runs vantrel on a desktop. It starts the server stand-in on
// /tmp/qtfb.sock, starts vantrel (found beside this program) against it, and
// shows the panel in a window where a mouse click is a pen tap. Without a
// display it writes the panel to a PNG after every update and takes commands
// on standard input instead.
#include <SDL.h>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/png.h"
#include "tools/qtfb-sim/server.h"

extern char** environ;

namespace vantrel::tools {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::atomic<bool> interrupted{false};

void usage(std::FILE* to) {
  std::fputs(
      "usage: vantrel-sim [-screen WxH] [--headless] [--png PATH]\n"
      "  -screen WxH   panel size, passed to vantrel (e.g. 954x1696)\n"
      "  --headless    no window: write the panel to a PNG after every update and read\n"
      "                commands on standard input (the default without a display)\n"
      "  --png PATH    where the headless panel goes (default /tmp/vantrel-sim.png)\n",
      to);
}

// vantrel beside this program, else the one of the build tree it came from.
std::optional<std::string> findVantrel() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    fs::path beside = self.parent_path() / "vantrel";
    if (::access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  if (::access(VANTREL_BUILT_BINARY, X_OK) == 0) return std::string(VANTREL_BUILT_BINARY);
  return std::nullopt;
}

// ---- The vantrel process ---------------------------------------------------------

struct child {
  pid_t pid = -1;
  std::optional<int> status;  // exit status once ended; 128 + signal when killed

  bool start(const std::string& bin, const std::string& screen) {
    std::vector<std::string> args{bin};
    if (!screen.empty()) args.insert(args.end(), {"-screen", screen});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    // Its own process group: Ctrl-C stops the simulator, which then ends the
    // session properly, instead of killing vantrel mid-frame.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
    int rc = ::posix_spawn(&pid, bin.c_str(), &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
      std::fprintf(stderr, "vantrel-sim: cannot start %s: %s\n", bin.c_str(), std::strerror(rc));
      return false;
    }
    return true;
  }

  bool ended() {
    if (status) return true;
    int ws = 0;
    if (::waitpid(pid, &ws, WNOHANG) == pid)
      status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    return status.has_value();
  }

  // Waits for the end after the session was closed; vantrel ends by itself
  // then, so the signal is only for one that hangs.
  int finish() {
    for (int i = 0; i < 300 && !ended(); ++i) std::this_thread::sleep_for(10ms);
    if (!ended()) {
      ::kill(pid, SIGTERM);
      for (int i = 0; i < 100 && !ended(); ++i) std::this_thread::sleep_for(10ms);
    }
    if (!ended()) {
      ::kill(pid, SIGKILL);
      int ws = 0;
      ::waitpid(pid, &ws, 0);
      status = 128 + SIGKILL;
    }
    return *status;
  }
};

// ---- Headless: PNG and commands --------------------------------------------------

bool savePanel(const Server& s, const std::string& path) {
  auto r = writePNG(path, s.RGB(), s.Width(), s.Height(), PngSpeed::fast);
  if (!r) std::fprintf(stderr, "vantrel-sim: %s\n", r.error().c_str());
  return r.has_value();
}

// Waits for the frame a tap causes: up to a second for the first message,
// then until 100 ms pass without one. A tap on no control sends nothing.
void settle(Server& s, std::size_t before) {
  if (!s.WaitFor(before, 1s, [](const ClientMessage&) { return true; })) return;
  for (std::size_t n = s.Messages().size();;) {
    std::this_thread::sleep_for(100ms);
    std::size_t now = s.Messages().size();
    if (now == n) return;
    n = now;
  }
}

int runHeadless(Server& s, child& vantrel, int updates, const std::string& png) {
  std::printf(
      "vantrel-sim: panel %dx%d, written to %s after every update\n"
      "commands: tap X Y (panel pixels), png PATH, quit\n",
      s.Width(), s.Height(), png.c_str());
  if (savePanel(s, png)) std::printf("first frame: %s\n", png.c_str());
  std::fflush(stdout);

  std::string pending;
  bool quit = false;
  while (!quit && !interrupted && !vantrel.ended() && !s.Disconnected()) {
    pollfd p[2] = {{0, POLLIN, 0}, {updates, POLLIN, 0}};
    if (::poll(p, 2, 100) <= 0) continue;
    if (p[1].revents & POLLIN) {
      std::uint64_t n;
      (void)!::read(updates, &n, sizeof n);
      savePanel(s, png);
    }
    if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
    char buf[512];
    ssize_t n = ::read(0, buf, sizeof buf);
    if (n <= 0) break;  // end of input: as quit
    pending.append(buf, static_cast<std::size_t>(n));
    for (std::size_t nl; !quit && (nl = pending.find('\n')) != std::string::npos;) {
      std::istringstream line(pending.substr(0, nl));
      pending.erase(0, nl + 1);
      std::string cmd;
      line >> cmd;
      if (cmd.empty()) continue;
      if (cmd == "quit") {
        quit = true;
      } else if (cmd == "tap") {
        int x, y;
        if (!(line >> x >> y)) {
          std::printf("usage: tap X Y\n");
        } else {
          std::size_t before = s.Messages().size();
          s.Tap(x, y);
          settle(s, before);
          savePanel(s, png);
          std::printf("tap %d %d: %zu messages; %s\n", x, y, s.Messages().size() - before,
                      png.c_str());
        }
      } else if (cmd == "png") {
        std::string path;
        if (!(line >> path))
          std::printf("usage: png PATH\n");
        else if (savePanel(s, path))
          std::printf("wrote %s\n", path.c_str());
      } else {
        std::printf("unknown command %s; commands: tap X Y, png PATH, quit\n", cmd.c_str());
      }
      std::fflush(stdout);
    }
  }
  return 0;
}

// ---- Window ------------------------------------------------------------------------

int runWindow(Server& s, child& vantrel, std::uint32_t updateEvent, std::atomic<bool>& queued) {
  const int w = s.Width(), h = s.Height();
  // Scaled to fit the desktop, never enlarged.
  SDL_Rect usable{0, 0, w, h};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0) usable = {0, 0, dm.w, dm.h};
  }
  const double scale =
      std::min({1.0, 0.95 * usable.w / w, 0.92 * usable.h / h});  // room for the title bar
  const int ww = std::max(1, static_cast<int>(w * scale)),
            wh = std::max(1, static_cast<int>(h * scale));
  std::string title = "Vantrel " + std::to_string(w) + "x" + std::to_string(h);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     ww, wh, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
  SDL_Texture* tex =
      ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, w, h)
          : nullptr;
  if (!tex) {
    std::fprintf(stderr, "vantrel-sim: window: %s\n", SDL_GetError());
    return -1;
  }

  auto show = [&] {
    // RGB565 little-endian is SDL's RGB565 on this (little-endian) machine.
    auto raw = s.Raw();
    if (raw.size() >= static_cast<std::size_t>(w) * h * 2)
      SDL_UpdateTexture(tex, nullptr, raw.data(), 2 * w);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, nullptr, nullptr);
    SDL_RenderPresent(ren);
  };
  // Window pixels to panel pixels, not clamped: a drag may end outside.
  auto panel = [&](int x, int y) {
    int cw, ch;
    SDL_GetWindowSize(win, &cw, &ch);
    return std::pair{static_cast<int>(static_cast<long long>(x) * w / std::max(cw, 1)),
                     static_cast<int>(static_cast<long long>(y) * h / std::max(ch, 1))};
  };

  show();
  bool down = false;
  for (;;) {
    if (interrupted || vantrel.ended() || s.Disconnected()) break;
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, 100)) continue;
    if (e.type == SDL_QUIT) break;
    if (e.type == updateEvent) {
      queued = false;
      show();
    } else if (e.type == SDL_WINDOWEVENT) {
      show();
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
      down = true;
      auto [x, y] = panel(e.button.x, e.button.y);
      s.SendInput(32, x, y, 100);
    } else if (e.type == SDL_MOUSEMOTION && down) {
      auto [x, y] = panel(e.motion.x, e.motion.y);
      s.SendInput(34, x, y, 100);
    } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && down) {
      down = false;
      auto [x, y] = panel(e.button.x, e.button.y);
      s.SendInput(33, x, y, 0);
    }
  }
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  return 0;
}

int run(int argc, char** argv) {
  std::string screen, png = "/tmp/vantrel-sim.png";
  bool headless = false;
  static const option options[] = {
      {"screen", required_argument, nullptr, 's'}, {"headless", no_argument, nullptr, 'H'},
      {"png", required_argument, nullptr, 'p'},    {"h", no_argument, nullptr, 'h'},
      {"help", no_argument, nullptr, 'h'},         {nullptr, 0, nullptr, 0},
  };
  for (int opt; (opt = ::getopt_long_only(argc, argv, "", options, nullptr)) != -1;) {
    switch (opt) {
      case 's':
        screen = optarg;
        break;
      case 'H':
        headless = true;
        break;
      case 'p':
        png = optarg;
        break;
      case 'h':
        usage(stdout);
        return 0;
      default:
        usage(stderr);
        return 2;
    }
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) headless = true;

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
    } else {
      sdl = true;
      updateEvent = SDL_RegisterEvents(1);
    }
  }

  // Updates reach the main thread through an eventfd (read when headless)
  // and an SDL event (for the window); a burst of messages becomes one redraw.
  int updates = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  std::atomic<bool> queued{false};
  ServerOptions o;
  o.onMessage = [&, sdl](const ClientMessage& m) {
    if (!m.isUpdate()) return;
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

  struct sigaction sa {};
  sa.sa_handler = [](int) { interrupted = true; };
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  child vantrel;
  if (!vantrel.start(*bin, screen)) return 1;
  while (!s.WaitConnected(100ms))
    if (vantrel.ended() || interrupted) {
      std::fprintf(stderr, "vantrel-sim: vantrel ended before connecting (status %d)\n",
                   vantrel.ended() ? *vantrel.status : -1);
      if (!vantrel.ended()) ::kill(vantrel.pid, SIGTERM);
      return 1;
    }

  if (!headless && runWindow(s, vantrel, updateEvent, queued) < 0) headless = true;
  if (headless) runHeadless(s, vantrel, updates, png);

  // Closing the session is how the user ends vantrel (its window closing).
  s.CloseConnection();
  int status = vantrel.finish();
  if (status != 0) std::fprintf(stderr, "vantrel-sim: vantrel ended with status %d\n", status);
  // No SDL_Quit: it would unload the X libraries SDL opened, and the leak
  // checker of the sanitizer build could then no longer tell their
  // allocations from ours. The process ends here anyway.
  return status;
}

}  // namespace
}  // namespace vantrel::tools

// SDL's video start-up leaves allocations in the system's D-Bus and X
// libraries at exit; the sanitizer build should report only our own leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libX11.so\nleak:libSDL2\n";
}

int main(int argc, char** argv) { return vantrel::tools::run(argc, argv); }
