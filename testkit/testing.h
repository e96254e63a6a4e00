// Test support for the application and its screens: a recording Display, an
// application over a given state that never touches the user's state file,
// a scratch configuration directory, and pixel and touch-region helpers.
// Tests only (it uses GoogleTest).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw.h"
#include "model/state.h"
#include "testkit/ink.h"
#include "testkit/scratch.h"
#include "ui/app.h"

namespace vantrel::testkit {

using namespace vantrel::ui;

// ---- Display fake ----------------------------------------------------------

// Keeps a copy of the last presented frame and the order of the calls.
class RecordingDisplay : public Display {
 public:
  void DeepRefresh() override {
    ++deepRefreshes;
    calls.push_back('D');
  }
  void Present(std::span<const std::uint8_t> pixels, int width, int height) override {
    ++presents;
    calls.push_back('P');
    frame.assign(pixels.begin(), pixels.end());
    w = width;
    h = height;
  }

  int deepRefreshes = 0;
  int presents = 0;
  std::string calls;                // 'P' per Present, 'D' per DeepRefresh, in order
  std::vector<std::uint8_t> frame;  // the last presented RGBA frame
  int w = 0, h = 0;                 // its size in pixels
};

// ---- Frames ----------------------------------------------------------------

// An RGBA frame and its width in pixels: a presented frame, a canvas, or a
// raster of the 1620-wide panel.
struct Frame {
  std::span<const std::uint8_t> px;
  int panelW = 1620;

  Frame(std::span<const std::uint8_t> img, int width = 1620) : px(img), panelW(width) {}
  Frame(const std::vector<std::uint8_t>& img) : px(img) {}
  Frame(const canvas& c) : px(c.img), panelW(c.cols) {}
};

// ---- Scratch configuration directory --------------------------------------

// Points XDG_CONFIG_HOME and HOME at a fresh temporary directory for the
// life of the object, so that nothing reads or writes the user's real state
// file; restores both variables and removes the directory afterwards.
class TempConfigHome {
  tempDir scratch;
  envVar xdg{"XDG_CONFIG_HOME", scratch.path.c_str()};
  envVar home{"HOME", scratch.path.c_str()};

 public:
  const std::string dir = scratch.path;

  // Where the application keeps its state while this object lives.
  std::string statePath() const { return dir + "/vantrel/state.json"; }
};

// ---- Application over a given state ----------------------------------------

// The last of texts drawn as s; fails the test when there is none.
inline TextInk inkOf(const std::vector<TextInk>& texts, std::string_view s) {
  for (auto it = texts.rbegin(); it != texts.rend(); ++it)
    if (it->text == s) return *it;
  ADD_FAILURE() << "\"" << s << "\" was not drawn";
  return {};
}

// A recording display and an application on a width x height panel over st
// that is never saved (empty path). The first frame is shown, so regions()
// and display.frame are ready; display.presents is 1 afterwards. Its drawing
// context reports every text it draws, with where the ink went, to texts.
struct AppFixture {
  AppFixture(State st = defaultState(), int width = 1620, int height = 2160,
             std::function<void()> onExit = {})
      : app(std::make_unique<App>(&display, std::move(onExit), std::string(), std::move(st),
                                  probing(width, height))) {
    app->Show();
  }

  // A tap at a logical point, converted to panel pixels as the primitives do.
  void tap(int x, int y) {
    texts.clear();
    app->Touch(cx().sc(x), cx().sc(y));
  }
  Frame frame() const { return {display.frame, display.w}; }
  const State& state() const { return app->state(); }
  // Changes the state as App::Edit does: the regions follow the change.
  void edit(const std::function<void(State&)>& change) {
    texts.clear();
    app->Edit(change);
  }
  const std::vector<hit>& regions() const { return app->regions(); }
  // The application's drawing context: its metrics and fonts.
  const Context& cx() const { return app->context(); }
  const Metrics& metrics() const { return cx().metrics(); }

  // The last text drawn as s since the last tap or edit; fails the test when
  // there is none.
  TextInk ink(std::string_view s) const { return inkOf(texts, s); }
  bool drew(std::string_view s) const {
    for (const TextInk& t : texts)
      if (t.text == s) return true;
    return false;
  }

  RecordingDisplay display;
  std::vector<TextInk> texts;  // drawn since the last tap or edit (or the start)
  std::unique_ptr<App> app;

 private:
  Context probing(int width, int height) {
    Context c(width, height);
    c.SetTextProbe([this](const TextInk& t) { texts.push_back(t); });
    return c;
  }
};

// A tap at a logical point of any application, in panel pixels.
inline void tap(App& a, int x, int y) { a.Touch(a.context().sc(x), a.context().sc(y)); }

// ---- Pixels ----------------------------------------------------------------

// The panel pixels that lie wholly inside the logical rectangle (x, y, w, h)
// on a panel with the given metrics (by default 1620 x 2160, where the scale
// is 1): a fill of it covers them whichever way it rounds its edges. Empty
// when the rectangle is thinner than a pixel.
inline PanelRect covered(int x, int y, int w, int h, const Metrics& m = {}) {
  const auto in = [&](int v) { return static_cast<int>(std::ceil(v * m.scale - 1e-9)); };
  const auto out = [&](int v) { return static_cast<int>(std::floor(v * m.scale + 1e-9)); };
  return {in(x), in(y), out(x + w), out(y + h)};
}

// The panel rectangle of a touch region added with logical corners.
inline PanelRect hitRect(int x0, int y0, int x1, int y1, const Metrics& m = {}) {
  return {m.sc(x0), m.sc(y0), m.sc(x1), m.sc(y1)};
}
inline PanelRect rectOf(const hit& h) { return {h.x0, h.y0, h.x1, h.y1}; }

// The pixel at panel (x, y) of a frame.
inline Color pixel(Frame img, int x, int y) {
  const std::size_t i = (static_cast<std::size_t>(y) * img.panelW + x) * 4;
  return {img.px[i], img.px[i + 1], img.px[i + 2], img.px[i + 3]};
}

// How many pixels of r have colour c.
inline int count(Frame img, PanelRect r, Color c) {
  int n = 0;
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) n += pixel(img, x, y) == c;
  return n;
}

// Every pixel of r has colour c; r must hold a pixel.
inline ::testing::AssertionResult allOf(Frame img, PanelRect r, Color c) {
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return ::testing::AssertionFailure() << r << " is empty";
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x) {
      const Color p = pixel(img, x, y);
      if (!(p == c))
        return ::testing::AssertionFailure()
               << "pixel (" << x << "," << y << ") of " << r << " is " << int(p.r) << ","
               << int(p.g) << "," << int(p.b) << "," << int(p.a);
    }
  return ::testing::AssertionSuccess();
}

// Some pixel of r has colour c.
inline ::testing::AssertionResult anyOf(Frame img, PanelRect r, Color c) {
  if (count(img, r, c) > 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no pixel of " << r << " has the colour";
}

// Two frames agree on every pixel of r.
inline ::testing::AssertionResult same(Frame a, Frame b, PanelRect r) {
  for (int y = r.y0; y < r.y1; ++y)
    for (int x = r.x0; x < r.x1; ++x)
      if (!(pixel(a, x, y) == pixel(b, x, y)))
        return ::testing::AssertionFailure()
               << "frames differ at (" << x << "," << y << ") within " << r;
  return ::testing::AssertionSuccess();
}

// ---- Touch regions ---------------------------------------------------------

// Index of the first region holding panel pixel (x, y), as Touch finds it; -1 if none.
inline int hitIndex(const std::vector<hit>& hits, int x, int y) {
  for (std::size_t i = 0; i < hits.size(); ++i)
    if (hits[i].x0 <= x && x < hits[i].x1 && hits[i].y0 <= y && y < hits[i].y1)
      return static_cast<int>(i);
  return -1;
}

}  // namespace vantrel::testkit
