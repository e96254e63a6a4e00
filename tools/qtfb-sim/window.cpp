#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tools/qtfb-sim/letterbox.h"
#include "tools/qtfb-sim/modes.h"

namespace vantrel::tools {

int runWindow(session& s, std::uint32_t updateEvent, std::atomic<bool>& queued,
              std::optional<double> scale) {
  const ui::dims panel{s.frames.width(), s.frames.height()};
  SDL_Rect usable{0, 0, 0, 0};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
    SDL_DisplayMode dm;
    if (SDL_GetDesktopDisplayMode(0, &dm) == 0) usable = {0, 0, dm.w, dm.h};
  }
  const ui::dims size = windowSize(panel, scale, usable.w, usable.h);
  const std::string title =
      "Vantrel " + std::to_string(panel.width) + "x" + std::to_string(panel.height);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     size.width, size.height, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* ren = win ? SDL_CreateRenderer(win, -1, 0) : nullptr;
  SDL_Texture* tex = ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB565,
                                             SDL_TEXTUREACCESS_STREAMING, panel.width, panel.height)
                         : nullptr;
  if (!tex) {
    std::fprintf(stderr, "vantrel-sim: window: %s\n", SDL_GetError());
    if (ren) SDL_DestroyRenderer(ren);
    if (win) SDL_DestroyWindow(win);
    return -1;
  }
  std::printf("vantrel-sim: window %dx%d for the %dx%d panel\n", size.width, size.height,
              panel.width, panel.height);
  std::fflush(stdout);

  // Where the panel sits in the window now, in window coordinates (for the
  // mouse) and in renderer pixels (for drawing; they differ on high-DPI screens).
  auto shownInWindow = [&] {
    int w, h;
    SDL_GetWindowSize(win, &w, &h);
    return letterbox(panel, w, h);
  };
  auto show = [&] {
    // RGB565 little-endian is SDL's RGB565 on this (little-endian) machine.
    if (auto f = s.frames.last()) SDL_UpdateTexture(tex, nullptr, f->rgb565.data(), 2 * f->width);
    int w, h;
    if (SDL_GetRendererOutputSize(ren, &w, &h) != 0) SDL_GetWindowSize(win, &w, &h);
    const rect r = letterbox(panel, w, h);
    const SDL_Rect dst{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(ren, 48, 48, 48, 255);
    SDL_RenderClear(ren);
    SDL_RenderCopy(ren, tex, nullptr, &dst);
    SDL_RenderPresent(ren);
  };
  auto pen = [&](int type, int x, int y, int pressure) {
    auto [px, py] = toPanel(shownInWindow(), panel, x, y);
    s.server.SendInput(type, px, py, pressure);
  };

  // Commands also come from a pipe or file, for scripts; a terminal is left
  // alone, and end of input leaves the window open.
  inputLines in;
  in.closed = ::isatty(0) == 1;

  show();
  bool down = false, quit = false;  // quit: the user closed the window or typed quit
  while (!quit && !s.over()) {
    for (const std::string& line : in.take())
      if (!s.command(line)) {
        s.userEnd = "quit";
        quit = true;
        break;
      }
    if (quit) break;
    SDL_Event e;
    if (!SDL_WaitEventTimeout(&e, 100)) continue;
    if (e.type == SDL_QUIT) {
      // As the launcher: SIGTERM, with the connection left open.
      s.userEnd = "window closed";
      quit = true;
      break;
    }
    if (e.type == updateEvent) {
      queued = false;
      show();
    } else if (e.type == SDL_WINDOWEVENT) {
      show();
    } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
      down = true;
      pen(32, e.button.x, e.button.y, 100);
    } else if (e.type == SDL_MOUSEMOTION && down) {
      pen(34, e.motion.x, e.motion.y, 100);
    } else if (e.type == SDL_MOUSEBUTTONUP && e.button.button == SDL_BUTTON_LEFT && down) {
      down = false;
      pen(33, e.button.x, e.button.y, 0);
    }
  }
  // The program ending by itself (EXIT) is said before the window goes; its
  // connection may close a moment before the process is gone.
  if (!quit && !s.interrupted) {
    s.endAfterClose();
    s.reportEnd("; closing the window");
  }
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(win);
  return 0;
}

}  // namespace vantrel::tools
