// The RIFLE tab: choosing, copying, deleting and resetting profiles, editing
// their figures, and switching the unit system of the whole program.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

// Turns the selected profile into a page of controls, and taps on them into changes of the state.
// rifleScreen takes the profile once for drawing; the handlers go back to st when they run, and
// the steppers name a Profile field instead of holding one profile's value. Unlike the bullet's
// size on the second page, the figures here are stored in the unit they are shown in, so no
// conversion factor is passed. Deleting and resetting are the two changes here that can offer
// UNDO. barrelEstimate only formats the caption beside the barrel length.
std::string barrelEstimate(const Profile& p) {
  return base::strf("estimate %.0f fps (%.0f fps at %.0f in)", p.barrelVelocity(), p.RefMV,
                    p.RefBarrel);
}

void App::rifleScreen(canvas& c) {
  const RifleLayout& L = lay.rifle;
  Profile& p = st.prof();
  const auto n = static_cast<std::int64_t>(st.Profiles.size());

  // ---- Line 0: choosing the profile ------------------------------------
  c.button(
      L.prev, "PREV", Look::outlined, [this] { st.selectPrev(); }, "RIFLE:PREV");
  c.button(
      L.next, "NEXT", Look::outlined, [this] { st.selectNext(); }, "RIFLE:NEXT");
  // The name and the status are the RENAME control, framed; UNDO, while
  // offered, takes the frame's right end.
  const bool undoHere = st.UndoKind == Undo::deleted || st.UndoKind == Undo::reset;
  const Rect& rename = undoHere ? L.renameBeside : L.rename;
  c.box(rename, 2, black);
  c.addHit(
      rename,
      [this] {
        st.RiflePage = renamePage;
        st.NameDraft = st.prof().Name;
        st.NameShift = false;
      },
      "RIFLE:RENAME");
  c.label(fontBold, 46, black, undoHere ? L.nameBeside : L.name, p.Name);
  // A notice (a copy refused, a save that failed) takes the place of the
  // status line, where the tap that caused it is.
  const Rect& status = undoHere ? L.statusBeside : L.status;
  if (notice.empty()) {
    c.label(fontRegular, 30, blue, status,
            base::strf("%s %d of %d", p.Custom ? "custom" : "preset", static_cast<int>(st.Sel + 1),
                       static_cast<int>(n)));
  } else {
    c.label(fontRegular, 30, red, status, notice);
  }
  undoButton(c, L.undo, true, "RIFLE:UNDO");

  // ---- Line 1: copy, and delete or reset ---------------------------------
  c.button(
      L.copy, "COPY AS NEW CUSTOM LOAD", Look::outlined, [this] { st.copyProfile(); },
      "RIFLE:COPY");
  if (p.Custom) {
    c.button(
        L.other, "DELETE THIS CUSTOM LOAD", Look::outlined,
        [this] {
          const auto at = static_cast<std::size_t>(st.Sel);
          Profile was = st.prof();
          if (st.deleteProfile()) offerUndo(Undo::deleted, at, std::move(was));
        },
        "RIFLE:DELETE");
  } else {
    c.button(
        L.other, "RESET TO PRESET VALUES", Look::outlined,
        [this] {
          const auto at = static_cast<std::size_t>(st.Sel);
          Profile was = st.prof();
          if (st.resetProfile()) offerUndo(Undo::reset, at, std::move(was));
        },
        "RIFLE:RESET");
  }

  // ---- Lines 2 to 12: the profile's figures and the unit system ----------
  stepper(c, L.weight,
          {quantity(&Profile::WeightGr), "BULLET WEIGHT", "energy only", "RIFLE:BULLET-WEIGHT"});
  // What the one BC stands for, where the drag is more than a BC against G1 or G7.
  const std::string_view bcSub = p.banded()    ? "not used: the velocity bands set it (MORE)"
                                 : p.ownDrag() ? "the coefficient for the own drag below"
                                               : "from the bullet maker, for the model below";
  stepper(c, L.bc, {quantity(&Profile::BC), "BALLISTIC COEFF.", bcSub, "RIFLE:BALLISTIC-COEFF"});

  static constexpr std::array<std::string_view, 2> dragModels{"G1 (flat base)", "G7 (boat tail)"};
  if (p.DragTable.empty()) {
    chips(
        c, L.dragModel, "DRAG MODEL", dragModels, p.G7 ? 1 : 0,
        [this](int i) { st.prof().G7 = i == 1; }, "RIFLE:DRAG-MODEL");
  } else {
    // The profile's own table in place of the choice, beside G1 and G7,
    // which turn it off without losing it.
    const std::string own = base::strf("own drag, %zu rows", p.DragTable.size());
    const std::array<std::string_view, 3> options{own, "G1 (flat base)", "G7 (boat tail)"};
    static constexpr std::array<std::string_view, 3> names{"OWN-DRAG", "G1", "G7"};
    chips(
        c, L.dragOwn, "DRAG MODEL", options, p.DragOff ? (p.G7 ? 2 : 1) : 0,
        [this](int i) {
          Profile& q = st.prof();
          q.DragOff = i != 0;
          if (i != 0) q.G7 = i == 2;
        },
        "RIFLE:DRAG-MODEL", names);
  }

  static constexpr std::array<std::string_view, 3> sources{"BARREL LENGTH", "CHRONOGRAPH",
                                                           "LOAD TABLE"};
  chips(
      c, L.velocityFrom, "VELOCITY FROM", sources, static_cast<int>(p.VelSrc),
      [this](int i) { st.prof().setVelSrc(static_cast<VelSource>(i)); }, "RIFLE:VELOCITY-FROM");

  const std::string estimate = barrelEstimate(p);
  stepper(c, L.barrel,
          {quantity(&Profile::Barrel), "BARREL LENGTH", estimate, "RIFLE:BARREL-LENGTH"});
  stepper(c, L.perInch,
          {quantity(&Profile::FpsPerIn), "FPS PER INCH", "velocity change per inch of barrel",
           "RIFLE:FPS-PER-INCH"});
  stepper(c, L.chrono,
          {quantity(&Profile::ChronoMV), "CHRONOGRAPH", "your measured muzzle velocity",
           "RIFLE:CHRONOGRAPH"});
  stepper(c, L.zero, {quantity(&Profile::Zero), "ZERO RANGE", "", "RIFLE:ZERO-RANGE"});
  stepper(c, L.sight,
          {quantity(&Profile::SightH), "SIGHT HEIGHT", "bore centre to scope centre",
           "RIFLE:SIGHT-HEIGHT"});

  std::array<std::string_view, turrets.size()> clicks{};
  for (std::size_t i = 0; i < turrets.size(); ++i) clicks[i] = turrets[i].title;
  chips(
      c, L.turret, "TURRET CLICK", clicks, static_cast<int>(p.Turret),
      [this](int i) { st.prof().setTurret(i); }, "RIFLE:TURRET-CLICK");

  // Metric winds in km/h or, chosen beside the units, in m/s.
  const bool mps = st.WindMps;
  const std::array<std::string_view, 2> systems{
      mps ? "m \u00b7 m/s \u00b7 \u00b0C" : "m \u00b7 km/h \u00b7 \u00b0C",
      "yd \u00b7 mph \u00b7 \u00b0F"};
  if (!st.Imperial)
    c.button(
        L.windMps, "WIND IN M/S", mps ? Look::primary : Look::outlined,
        [this, mps] { st.WindMps = !mps; }, "RIFLE:WIND-MPS");
  chips(
      c, L.units, "UNITS", systems, st.Imperial ? 1 : 0, [this](int i) { st.setImperial(i == 1); },
      "RIFLE:UNITS");
}

}  // namespace vantrel::ui
