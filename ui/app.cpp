#include "ui/app.h"
#include "ui/ui_internal.h"

#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "model/card.h"

namespace vantrel::ui {

const std::array<const char*, 4> tabNames{"SHOT", "RANGE CARD", "RIFLE", "LOAD"};

namespace {

// "Range, Temp, BC", or the first four and how many more.

}  // namespace

// ---- Application object ----------------------------------------------------

App::App(Display* display, std::function<void()> exitFn, Context drawing)
    : ctx(std::move(drawing)),
      lay(ctx),
      path(statePath()),
      disp(display),
      onExit(std::move(exitFn)) {
  Loaded l = openState(path);
  st = std::move(l.St);
  guard.Keep = l.Keep;
  // The first-run state opens on SHOT, whose warning line says where the
  // user's settings went.
  if (!l.KeptAs.empty()) notice = "Saved settings could not be read; kept as " + l.KeptAs;
  // Figures brought into range are named on SHOT too, which the program
  // opens on for it; the file keeps them until the next save.
  if (!l.Changed.empty()) {
    notice = rangeNotice(l.Changed);
    st.Tab = Screen::shot;
  }
}

// The header and every screen read the selected profile through prof(), so a
// state handed in from outside is tidied first like a loaded one.
App::App(Display* display, std::function<void()> exitFn, std::string file, State initial,
         Context drawing)
    : ctx(std::move(drawing)),
      lay(ctx),
      st(std::move(initial)),
      path(std::move(file)),
      disp(display),
      onExit(std::move(exitFn)) {
  st.sanitize();
}

void App::Show() {
  std::lock_guard lock(mu);
  present();
}

void App::Prepare() {
  std::lock_guard lock(mu);
  const State kept = st;
  std::vector<hit> keptHits = std::move(hits);
  ctx.SetMeasureOnly(true);
  for (const Screen tab : {Screen::shot, Screen::card, Screen::rifle, Screen::load}) {
    for (const std::int64_t page : {0, 1, 2, 3}) {
      st = kept;
      st.setTab(tab);
      st.ShotPage = tab == Screen::shot ? page : kept.ShotPage;
      st.RiflePage = tab == Screen::rifle ? page : kept.RiflePage;
      if (page == 1 && tab != Screen::shot && tab != Screen::rifle) continue;
      // SHOT's pages 2 and 3 are the wind pages; RIFLE's 2 the rename keyboard,
      // not prepared, and 3 the bands page.
      if (page == 2 && tab != Screen::shot) continue;
      if (page == vantrel::model::bandsPage && tab != Screen::shot && tab != Screen::rifle)
        continue;
      canvas c = ctx.newCanvas();
      drawFrame(c);
    }
  }
  ctx.SetMeasureOnly(false);
  st = kept;
  hits = std::move(keptHits);
}

void App::FlyAhead() {
  std::lock_guard lock(mu);
  State ahead = st;
  if (st.Tab == Screen::card) ++ahead.CardPage;
  const std::vector<double> ranges = model::cardRanges(ahead, lay.card.rows);
  if (ranges.empty()) return;
  const double ft = ahead.distFt(ranges.back());
  const std::span<const double> last{&ft, 1};
  (void)solved.Solve(st.shot(), last);
  if (st.WindSpreadMph != 0) {
    (void)solvedLow.Solve(st.bracketShot(-1), last);
    (void)solvedHigh.Solve(st.bracketShot(1), last);
  }
}

// Only a tap that lands on a region changes anything. After the action the
// state is tidied and saved before the frame that shows it; a tab change
// ends with a full refresh so the e-ink panel loses the old screen's ghost.
void App::Touch(int x, int y) {
  std::lock_guard lock(mu);
  // The notice of a kept file lasts until the first touch, that of a failed
  // save until a save succeeds.
  notice = unsaved;
  const int i = firstHolding(hits, x, y);
  if (i < 0) return;
  const hit* h = &hits[static_cast<std::size_t>(i)];
  State before = st;
  offering = returning = refreshAsked = false;
  told.clear();
  if (h->fn) h->fn();
  st.sanitize();
  // UNDO lasts until the next change to the profiles or the conditions; a
  // tab or page change keeps it. An action that offers one but changes
  // nothing leaves the offer before it.
  const bool sameSettings = st.sameSettings(before);
  if (offering && sameSettings) {
    st.UndoKind = before.UndoKind;
    st.UndoAt = before.UndoAt;
    st.UndoSel = before.UndoSel;
    st.UndoProfile = before.UndoProfile;
  } else if (!offering && !sameSettings) {
    st.clearUndo();
  }
  const bool newPage = st.Tab != before.Tab || st.ShotPage != before.ShotPage ||
                       st.RiflePage != before.RiflePage || st.CardPage != before.CardPage;
  store(std::move(before));
  // What the action says lasts until the next touch; a failed save's notice
  // goes first.
  if (!told.empty() && unsaved.empty()) notice = told;
  present();
  if ((newPage || refreshAsked) && disp != nullptr) disp->DeepRefresh();
}

// A state the reader would refuse is never written: the next start would
// set it aside and every profile with it. An action that would grow the
// state past that size is undone instead, so the settings stay savable;
// UNDO's copy of a profile is given up first, and UNDO itself, which brings
// back what was there, is never refused.
void App::store(State before) {
  const auto lean = [](State s) {
    s.clearUndo();
    return s;
  };
  std::expected<std::string, StateError> doc = stateDocument(st);
  if (doc && doc->size() > maxStateBytes && st.UndoKind != Undo::none)
    doc = stateDocument(lean(st));
  bool undone = false;
  if (doc && doc->size() > maxStateBytes && !returning) {
    std::optional<std::string> old = encodeState(lean(before));
    if (old && old->size() < doc->size()) {
      st = std::move(before);
      doc = stateDocument(st);
      if (doc && doc->size() > maxStateBytes) doc = std::move(*old);
      undone = true;
    }
  }
  if (!path.empty() && guard.allows(path)) {
    const std::expected<void, StateError> saved =
        doc ? writeStateFile(path, *doc) : std::unexpected(doc.error());
    if (saved) {
      guard.saved();
      unsaved.clear();
    } else {
      guard.failed(path, saved.error());
      unsaved = "Settings could not be saved: " + saved.error().reason();
    }
    notice = unsaved;
  }
  if (undone) notice = "Not done: the settings would pass the state file's 4 MiB limit";
}

void App::Edit(const std::function<void(State&)>& change) {
  std::lock_guard lock(mu);
  change(st);
  Render();
}

std::span<const std::uint8_t> App::RenderFrame() {
  std::lock_guard lock(mu);
  return Render();
}

// What the presented frame drew is kept row by row, so a tap redraws and
// hands over only the rows whose drawing it changed.
void App::present() {
  canvas c = shown.begin(ctx);
  drawFrame(c);
  hits = std::move(c.hits);
  if (disp == nullptr) {
    shown.finish(c);
    return;
  }
  if (disp->BeginRows(ctx.panelW(), ctx.panelH())) shown.forget();
  shown.finish(c, [this](int y, std::span<const std::uint8_t> row) { disp->Row(y, row); });
  disp->EndRows();
}

// A frame drawn afresh on a canvas of its own, leaving the presented one
// as it is.
std::span<const std::uint8_t> App::Render() {
  canvas c = ctx.newCanvas(std::move(frame));
  drawFrame(c);
  hits = std::move(c.hits);
  frame = std::move(c.img);
  return frame;
}

// ---- Frames ----------------------------------------------------------------

const std::array<App::Frame, 10> App::frameTable{{
    {Screen::shot, 0, "shot.", false, {&App::shotResults, &App::shotControls}},
    {Screen::card, 0, "card.", false, {&App::cardScreen}},
    {Screen::rifle, 0, "rifle.", false, {&App::rifleScreen, &App::moreControl}},
    {Screen::load, 0, "load.", false, {&App::loadScreen}},
    // The second pages in place of the first pages' controls; AIR and MORE
    // open them, BACK closes them.
    {Screen::shot, 1, "shotAir.", true, {&App::shotResults, &App::airPage}},
    // WIND SPEED's caption opens the wind page, which opens the target and
    // Coriolis page.
    {Screen::shot, 2, "shotWind.", true, {&App::shotResults, &App::windPage}},
    {Screen::shot, 3, "shotTarget.", true, {&App::shotResults, &App::targetPage}},
    {Screen::rifle, 1, "rifleMore.", false, {&App::morePage}},
    {Screen::rifle, 2, "keyboard.", false, {&App::keyboardPage}},
    // The BC's velocity bands, from the second page.
    {Screen::rifle, bandsPage, "rifleBands.", false, {&App::velocityBands}},
}};

std::int64_t pageOf(const State& s) {
  if (s.Tab == Screen::shot) return s.ShotPage;
  if (s.Tab == Screen::rifle) return s.RiflePage;
  return 0;
}

std::span<const App::Frame> App::frames() { return frameTable; }

const App::Frame& App::frameOf(const State& s) {
  const std::int64_t page = pageOf(s);
  for (const Frame& f : frameTable)
    if (f.tab == s.Tab && f.page == page) return f;
  return frameTable.front();
}

// Header first, then the screen, then the tab bar: regions are tried in the
// order they were added, so the header and the screen win over the bar.
void App::drawFrame(canvas& c) {
  header(c);
  for (const auto draw : frameOf(st).draw)
    if (draw != nullptr) (this->*draw)(c);
  tabBar(c);
}

void App::offerUndo(std::int64_t kind, std::size_t at, Profile before) {
  offering = true;
  // The profile changed or deleted was the one selected.
  st.offerUndo(kind, static_cast<std::int64_t>(at), static_cast<std::int64_t>(at),
               std::move(before));
}

// The profile as it was comes back, the selection with it, and the tap saves
// it like any other, so the file is as it was too; the tab and page stay.
void App::undoButton(canvas& c, const Rect& r, bool rifle, const char* name) {
  const bool here = rifle ? st.UndoKind == Undo::deleted || st.UndoKind == Undo::reset
                          : st.UndoKind == Undo::removed || st.UndoKind == Undo::replaced;
  if (!here) return;
  c.fill(r, white);
  c.button(
      r, "UNDO", Look::outlined,
      [this] {
        returning = true;
        st.undoLast();
      },
      name);
}

// ---- Tab bar ---------------------------------------------------------------

// The active tab is a black block with a white name; a thin separator stands
// only between two inactive tabs, since the block already marks its edges.
void App::tabBar(canvas& c) {
  const ShellLayout& L = lay.shell;
  c.fill(L.barRule, black);
  const auto active = static_cast<int>(st.Tab);
  for (int i = 0; i < static_cast<int>(tabNames.size()); ++i) {
    const Rect& tab = L.tab[i];
    if (i == active) {
      c.fill(tab, black);
      c.label(fontBold, 44, white, tab, tabNames[i]);
    } else {
      c.label(fontBold, 44, black, tab, tabNames[i]);
      if (i > 0 && i - 1 != active) c.fill(L.separator[i], black);
    }
    c.addHit(
        tab, [this, i] { st.setTab(static_cast<Screen>(i)); }, "TAB:" + nameOf(tabNames[i]));
  }
}

}  // namespace vantrel::ui
