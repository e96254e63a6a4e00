// The application object: owns the state, renders whole frames (header, the
// active tab's screen, tab bar), answers taps through the last frame's touch
// regions, and hands frames to the display host through Display.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw.h"
#include "model/state.h"
#include "ui/display.h"

namespace vantrel::ui {

// The shell and the screens are written in the terms of the model and the
// drawing layer they sit on.
using namespace vantrel::model;
using namespace vantrel::draw;

// The tabs' captions, left to right.
extern const std::array<const char*, 4> tabNames;

// ---- Widgets -----------------------------------------------------------------

// A number a widget changes: a field of the state or of the selected
// profile, looked up in the state when a button is tapped, so that no action
// holds a pointer into a state that may have changed since its frame.
class Field {
 public:
  Field(double State::*f) : inState(f) {}
  Field(double Profile::*f) : inProfile(f) {}
  double& of(State& s) const { return inState ? s.*inState : s.prof().*inProfile; }

 private:
  double State::*inState = nullptr;
  double Profile::*inProfile = nullptr;
};

// One adjustable quantity of the SHOT screen's lower right block.
struct row {
  std::string label;  // caption
  std::string value;  // formatted current value with its unit
  double steps[2];    // small, large
  double lo, hi;      // inclusive limits
  Field v;            // what the buttons change
};

class App {
 public:
  // Loads the state from statePath(). Frames are drawn with the given
  // context, whose metrics are the panel's.
  App(Display* display, std::function<void()> onExit, Context drawing = {});
  // Starts from the given state; saves go to path (empty: never saved).
  App(Display* display, std::function<void()> onExit, std::string path, State st,
      Context drawing = {});
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Renders and presents a frame.
  void Show();
  // One tap in panel pixels.
  void Touch(int x, int y);

  // For tools and tests; not to be called from inside an action.
  const State& state() const { return st; }
  // Changes the state from outside a tap (tests), untidied and unsaved, and
  // renders it without presenting, so the touch regions are those of the
  // changed state.
  void Edit(const std::function<void(State&)>& change);
  const std::vector<hit>& regions() const { return hits; }
  const Context& context() const { return ctx; }
  // Renders a frame without presenting it; returns its raster.
  std::span<const std::uint8_t> RenderFrame();

  // ---- Widgets (draw and register regions on the frame's canvas) ----------
  void stepper(canvas& c, int y, std::string_view label, std::string_view sub,
               std::string_view value, std::span<const double> steps, Field v, double lo,
               double hi);
  void chips(canvas& c, int y, std::string_view label, int x0,
             std::span<const std::string_view> options, int sel, std::function<void(int)> fn);
  void resultBox(canvas& c, int x, int y, int w, int h, std::string_view title,
                 std::string_view value, std::string_view unit, std::int64_t clicks, bool reached,
                 std::string_view direction, std::string_view note);
  void stat(canvas& c, int x, int w, int y, std::string_view title, std::string_view value,
            std::string_view note);
  void drawRow(canvas& c, const row& r, int y);

 private:
  void present();
  void store(State before);
  std::span<const std::uint8_t> Render();
  void header(canvas& c);
  void tabBar(canvas& c);

  // Screens, one per tab.
  void shotScreen(canvas& c);
  void windDial(canvas& c, int cx, int cy, int captionY);
  void cardScreen(canvas& c);
  void rifleScreen(canvas& c);
  void loadScreen(canvas& c);

  std::mutex mu;
  Context ctx;  // the panel's metrics, fonts and glyphs
  State st;
  std::string path;
  SaveGuard guard;      // refuses saves over a file that could not be read
  std::string notice;   // the SHOT warning line, when not empty
  std::string unsaved;  // the notice while saves fail; empty after one succeeds
  Display* disp;        // may be null: frames are rendered but not shown
  std::vector<hit> hits;
  std::function<void()> onExit;
  std::vector<std::uint8_t> frame;  // the last raster, reused by the next canvas
};

}  // namespace vantrel::ui
