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
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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

// ---- Touch regions and layout parts by name --------------------------------

// The panel rectangle of a logical one, its corners converted as the
// primitives convert them.
inline PanelRect panelRect(Rect r, const Metrics& m) {
  return {m.sc(r.x), m.sc(r.y), m.sc(r.right()), m.sc(r.bottom())};
}

// The region named name among hits; fails the test when there is none.
inline const hit* regionNamed(const std::vector<hit>& hits, std::string_view name) {
  for (const hit& h : hits)
    if (h.name == name) return &h;
  ADD_FAILURE() << "no touch region named " << name;
  return nullptr;
}

// Where a tap on the region named name lands: its centre, in panel pixels.
// Fails the test when there is no such region or an earlier region takes its
// centre (the tap would work another control).
inline std::optional<std::pair<int, int>> centreOf(const std::vector<hit>& hits,
                                                   std::string_view name) {
  const hit* h = regionNamed(hits, name);
  if (h == nullptr) return std::nullopt;
  const int x = h->x0 + (h->x1 - h->x0) / 2, y = h->y0 + (h->y1 - h->y0) / 2;
  const int first = firstHolding(hits, x, y);
  if (first < 0 || &hits[static_cast<std::size_t>(first)] != h) {
    ADD_FAILURE() << "the centre of " << name << " is not its own";
    return std::nullopt;
  }
  return std::pair{x, y};
}

// A tap on the region named name of the application's last frame.
inline void tap(App& a, std::string_view name) {
  if (const auto at = centreOf(a.regions(), name)) a.Touch(at->first, at->second);
}

// The layout part named name ("rifle.weight.plus[1]"); fails the test when
// there is none.
inline std::optional<Part> partNamed(const Layouts& L, std::string_view name) {
  for (Part& p : parts(L))
    if (p.name == name) return std::move(p);
  ADD_FAILURE() << "no layout part named " << name;
  return std::nullopt;
}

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
  // A tap at the centre of the region named name in the last frame (the
  // scheme is in ui/app.h: "RIFLE:BULLET-WEIGHT:+10", "TAB:LOAD").
  void tap(std::string_view name) {
    texts.clear();
    testkit::tap(*app, name);
  }
  // Where the region named name lies in the last frame, or else the layout's
  // part of that name ("rifle.status", "load.line[2].rule"), in panel
  // pixels; fails the test when neither has the name.
  PanelRect rect(std::string_view name) const {
    for (const hit& h : regions())
      if (h.name == name) return {h.x0, h.y0, h.x1, h.y1};
    const std::optional<Part> p = partNamed(app->layouts(), name);
    return p ? panelRect(p->r, metrics()) : PanelRect{0, 0, 0, 0};
  }
  // The layout's part named name, in logical units.
  Part part(std::string_view name) const {
    return partNamed(app->layouts(), name).value_or(Part{});
  }
  Frame frame() const { return {display.frame, display.w}; }
  const State& state() const { return app->state(); }
  // Changes the state as App::Edit does: the regions follow the change.
  void edit(const std::function<void(State&)>& change) {
    texts.clear();
    app->Edit(change);
  }
  const std::vector<hit>& regions() const { return app->regions(); }
  // Taps the keys of RIFLE's rename keyboard that type text, each by its
  // region's name: letters with SHIFT as they need it, a blank as SPACE.
  void type(std::string_view text) {
    for (const char ch : text) {
      const bool upper = ch >= 'A' && ch <= 'Z', lower = ch >= 'a' && ch <= 'z';
      if ((upper || lower) && upper != state().NameShift) tap("RIFLE:KEY:SHIFT");
      if (ch == ' ')
        tap("RIFLE:KEY:SPACE");
      else
        tap(std::string("RIFLE:KEY:") + static_cast<char>(lower ? ch - 'a' + 'A' : ch));
    }
  }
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
inline int hitIndex(const std::vector<hit>& hits, int x, int y) { return firstHolding(hits, x, y); }

// ---- A text fits -------------------------------------------------------------

// The rectangles a frame of the given tab and page draws in (its row of the
// application's frames): the shell's and the frame's own, with SHOT's
// results above the separator where the frame keeps them in view.
inline std::vector<Part> frameParts(const std::vector<Part>& all, std::int64_t tab,
                                    std::int64_t page = 0) {
  State s;
  s.Tab = static_cast<Screen>(tab);
  s.ShotPage = s.RiflePage = page;
  const App::Frame& f = App::frameOf(s);
  int separator = 0;
  for (const Part& p : all)
    if (p.name == "shot.separator") separator = p.r.y;
  std::vector<Part> out;
  for (const Part& p : all) {
    const bool in = p.name.starts_with("shell.") || p.name.starts_with(f.layout) ||
                    (f.results && p.name.starts_with("shot.") && p.r.bottom() <= separator);
    if (in) out.push_back(p);
  }
  return out;
}

// What is wrong with where a frame of the given tab (and page) put its texts,
// one line a fault; nothing when every text fits. A text fits when a
// rectangle of the shell or of its screen (not the tab bar or a result box,
// which hold many texts, nor the AIR DENSITY control) holds the middle of
// its ink and all of it, a framed button's 4 in from its frame, give or take
// two pixels sideways (hinting can put a glyph's ink a little before its pen
// or past its advance, and layouts measure by advances); and no two texts'
// ink meet.
inline std::vector<std::string> misfits(const Metrics& m, const std::vector<Part>& all,
                                        std::int64_t tab, const std::vector<TextInk>& texts,
                                        std::int64_t page = 0) {
  constexpr int bearing = 2;
  const std::vector<Part> drawn = frameParts(all, tab, page);
  const auto show = [](const TextInk& t) {
    std::ostringstream os;
    os << "\"" << t.text << "\" inked " << PanelRect{t.x0, t.y0, t.x1, t.y1};
    return os.str();
  };
  std::vector<std::string> out;
  for (const TextInk& t : texts) {
    // The smallest rectangle that holds the middle of the ink is named when
    // none holds it all.
    const int mx = (t.x0 + t.x1) / 2, my = (t.y0 + t.y1) / 2;
    const Part* own = nullptr;
    bool inside = false;
    for (const Part& p : drawn) {
      if (p.name == "shell.bar" || p.name.ends_with(".box") || p.name == "shot.air" ||
          !holds(panelRect(p.r, m), mx, my))
        continue;
      if (own == nullptr || p.r.w * p.r.h < own->r.w * own->r.h) own = &p;
      const PanelRect in = panelRect(p.kind == Part::button ? p.r.inset(4) : p.r, m);
      inside = inside || (t.x0 >= in.x0 - bearing && t.x1 <= in.x1 + bearing && t.y0 >= in.y0 &&
                          t.y1 <= in.y1);
    }
    if (own == nullptr) {
      out.push_back(show(t) + " is in no rectangle");
    } else if (!inside) {
      std::ostringstream os;
      os << show(t) << " outside " << own->name << " " << panelRect(own->r, m);
      out.push_back(os.str());
    }
  }
  for (std::size_t i = 0; i < texts.size(); ++i)
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      const TextInk &a = texts[i], &b = texts[j];
      if (a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
        out.push_back(show(a) + " runs into " + show(b));
    }
  return out;
}

// Two panel rectangles share a pixel.
inline bool shareAPixel(PanelRect a, PanelRect b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// The region named name among hits, or null: for a test that a region is
// absent as well as present.
inline const hit* findRegion(const std::vector<hit>& hits, std::string_view name) {
  for (const hit& h : hits)
    if (h.name == name) return &h;
  return nullptr;
}

}  // namespace vantrel::testkit
