// The application object: owns the state, renders whole frames (header, the
// active tab's screen, tab bar), answers taps through the last frame's touch
// regions, and hands frames to the display host through Display.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "draw/draw.h"
#include "model/quantities.h"
#include "model/state.h"
#include "solver/solver.h"
#include "ui/display.h"
#include "ui/layout.h"

namespace vantrel::ui {

// The shell and the screens are written in the terms of the model and the
// drawing layer they sit on.
using namespace vantrel::model;
using namespace vantrel::draw;

// The tabs' captions, left to right.
extern const std::array<const char*, 4> tabNames;

// Touch regions are named for what they show, so that a tool or a test can
// pick one without its coordinates: words upper case, blanks as "-", a text
// cut before " (" or " ·" and without a final ".", parts joined by ":".
//   EXIT, REFRESH             the header's buttons (REFRESH: a full refresh by hand)
//   TAB:SHOT, TAB:RANGE-CARD  the tab bar
//   SCREEN:CAPTION:FACE       a stepper, row or chip button: SHOT:RANGE:+25,
//                             SHOT:ALTITUDE:-1000, RIFLE:DRAG-MODEL:G7,
//                             RIFLE:TURRET-CLICK:1/4-MOA, RIFLE:UNITS:YD
//   SHOT:WIND-FROM:3          the dial's hours, 1 to 12
//   CARD:STEP:50, CARD:CLOSER, CARD:FARTHER, CARD:LINE:1 (from the top)
//   RIFLE:PREV, RIFLE:NEXT, RIFLE:COPY, RIFLE:DELETE, RIFLE:RESET,
//   RIFLE:UNDO, LOAD:UNDO     after a delete or reset, a remove or replace, until
//                             the next change to the profiles or the conditions
//   LOAD:REMOVE:1 (by line number), LOAD:NEW-CHARGE:+0.1,
//   LOAD:NEW-VELOCITY:+5, LOAD:ADD-POINT (LOAD:REPLACE where the charge is in
//   the table already), LOAD:CHARGE-IN-USE:+0.5, LOAD:USE-TABLE
//   RIFLE:RENAME              opens the keyboard, whose keys are RIFLE:KEY: and
//                             what they type or do: RIFLE:KEY:M (m or M, as SHIFT
//                             has it), RIFLE:KEY:7, RIFLE:KEY:., RIFLE:KEY:SPACE,
//                             RIFLE:KEY:SHIFT, RIFLE:KEY:BACKSPACE, RIFLE:KEY:OK,
//                             RIFLE:KEY:CANCEL
//   SHOT:AIR                  the AIR DENSITY block: opens (and closes) the air page
//   SHOT:PRESSURE-FROM:BAROMETER, SHOT:STATION-PRESSURE:+1, SHOT:HUMIDITY:+10,
//   SHOT:BACK                 the air page
//   RIFLE:MORE                the second page, RIFLE:BACK back to the first
//   RIFLE:TWIST:+0.25, RIFLE:TWIST-DIRECTION:LEFT, RIFLE:BULLET-LENGTH:+1,
//   RIFLE:BULLET-DIAMETER:+0.01, RIFLE:POWDER-SENS:+0.1, RIFLE:POWDER-TEMP:-5
//                             the second page
//   RIFLE:DRAG-MODEL:OWN-DRAG the own drag table's chip, beside G1 and G7, while
//                             the profile has one
//   RIFLE:BANDS               the second page's way to the bands page, where
//   RIFLE:BANDS:OFF, RIFLE:BANDS:3 set how many, RIFLE:BAND-1-FROM:+5 and
//   RIFLE:BAND-1-BC:+0.001    step a band's velocity and BC (band 1 the fastest),
//   RIFLE:BANDS-BACK          back to the second page
// A name is unique within a frame.

// ---- Widgets -----------------------------------------------------------------

// A stepper's row: the settable number, its caption, its explanatory line
// (may be empty) and the name its buttons' regions start with. Its value,
// steps, limits and what a step below the bottom does come from the
// quantities table.
struct StepperRow {
  const Quantity& q;
  std::string_view label;
  std::string_view sub;
  std::string_view name;
};

// The page a state's tab shows: SHOT's or RIFLE's page (ShotPage,
// RiflePage), 0 for the tab's first and on the tabs that have no other.
std::int64_t pageOf(const State& s);

class App {
 public:
  // A frame the application can show: the page of a tab, the prefix of the
  // layout parts it draws in, and how it is drawn between the header and the
  // tab bar. The one place that decides which page a tab shows.
  struct Frame {
    Screen tab;
    std::int64_t page;
    const char* layout;    // "shotAir.": the parts of its own
    bool results = false;  // SHOT's results above the separator stay in view
    std::array<void (App::*)(canvas&), 2> draw{};  // in order; a null one draws nothing
  };
  // Every frame, the tabs' first pages first, in tab order.
  static std::span<const Frame> frames();
  // The frame a state shows; the first for a state no frame has.
  static const Frame& frameOf(const State& s);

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
  // Builds the glyphs of the screens and pages not shown, by laying each out
  // without drawing it, so that their first visit costs what a later one does.
  // Changes nothing else; for the wait after the first frame.
  void Prepare();
  // Flies the kept flights on to the last range of the range card's page
  // and, on the card, of its next page, so that a tab change to the card
  // after a change of the shot, and FARTHER, find their rows flown. The rows
  // are those the frames would get anyway; changes nothing shown. For the
  // time after a frame, while the panel shows it.
  void FlyAhead();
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
  // A stepper over a settable number, on a stepper line or on one of SHOT's
  // four-button rows: one widget, laid out either way. Region names are the
  // row's name, ":" and the button's face.
  void stepper(canvas& c, const StepperLayout& L, const StepperRow& r);
  void stepper(canvas& c, const RowLayout& L, const StepperRow& r);
  // Region names are name, ":" and nameOf the option, or the option's own
  // name where names are given.
  void chips(canvas& c, const ChipsLayout& L, std::string_view label,
             std::span<const std::string_view> options, int sel, std::function<void(int)> fn,
             std::string_view name, std::span<const std::string_view> names = {});
  void resultBox(canvas& c, const ResultBoxLayout& L, std::string_view title,
                 std::string_view value, std::string_view unit, std::int64_t clicks, bool reached,
                 std::string_view direction, std::string_view note);
  void stat(canvas& c, const StatLayout& L, std::string_view title, std::string_view value,
            std::string_view note);

  // The layouts of this panel.
  const Layouts& layouts() const { return lay; }

 private:
  struct stepPlace;
  void stepLine(canvas& c, const stepPlace& P, const StepperRow& r);
  void present();
  void store(State before);
  // Called by an action that changes or removes something measured or set
  // (DELETE, RESET, REMOVE, REPLACE) with the profile's index and the
  // profile as it was: UNDO offers it back until the next change to the
  // profiles or the conditions.
  void offerUndo(std::int64_t kind, std::size_t at, Profile before);
  // UNDO on the RIFLE or LOAD screen, while it offers a change made there.
  void undoButton(canvas& c, const Rect& r, bool rifle, const char* name);
  std::span<const std::uint8_t> Render();
  void drawFrame(canvas& c);
  void header(canvas& c);
  void tabBar(canvas& c);

  // Screens, one per tab: SHOT's results and the controls below them.
  void shotResults(canvas& c);
  void shotControls(canvas& c);
  void windDial(canvas& c, const DialLayout& L);
  void cardScreen(canvas& c);
  void rifleScreen(canvas& c);
  void loadScreen(canvas& c);
  // The second pages, drawn in place of SHOT's and RIFLE's controls, and
  // the controls that open them.
  void airControl(canvas& c);
  void airPage(canvas& c);
  void windControl(canvas& c);
  void windPage(canvas& c);
  void targetPage(canvas& c);
  void clockControl(canvas& c, const ClockLayout& L, std::function<std::int64_t&()> hour,
                    const char* format, const std::string& name);
  void moreControl(canvas& c);
  void morePage(canvas& c);
  // RIFLE's bands page, opened from the second page.
  void velocityBands(canvas& c);
  // RIFLE's rename keyboard, in place of the first page.
  void keyboardPage(canvas& c);

  static const std::array<Frame, 10> frameTable;

  std::mutex mu;
  Context ctx;  // the panel's metrics, fonts and glyphs
  Layouts lay;  // where everything goes on this panel
  State st;
  std::string path;
  SaveGuard guard;            // refuses saves over a file that could not be read
  std::string notice;         // the SHOT warning line, when not empty
  std::string unsaved;        // the notice while saves fail; empty after one succeeds
  bool offering = false;      // the running action offers UNDO
  bool returning = false;     // the running action is UNDO: it may bring back a larger file
  bool refreshAsked = false;  // the running action asks for a full refresh
  std::string told;           // what the running action says on SHOT's warning line
  Display* disp;              // may be null: frames are rendered but not shown
  std::vector<hit> hits;
  std::function<void()> onExit;
  std::vector<std::uint8_t> frame;  // the last raster RenderFrame or Edit made, reused by the next
  Raster shown;                     // the frame last presented, redrawn where a frame changes it
  solver::SolveCache solved;        // the solver's results for the last shot
  // The bracket's two ends, kept the same way while a spread is set.
  solver::SolveCache solvedLow, solvedHigh;
};

}  // namespace vantrel::ui
