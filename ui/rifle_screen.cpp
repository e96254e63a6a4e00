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
  static constexpr std::array weightSteps{1.0, 10.0};
  stepper(c, L.weight, "BULLET WEIGHT", "energy only", base::strf("%.0f gr", p.WeightGr),
          weightSteps, &Profile::WeightGr, 15, 800, "RIFLE:BULLET-WEIGHT");

  static constexpr std::array bcSteps{0.001, 0.01};
  stepper(c, L.bc, "BALLISTIC COEFF.", "from the bullet maker, for the model below",
          base::strf("%.3f", p.BC), bcSteps, &Profile::BC, 0.05, 1.2, "RIFLE:BALLISTIC-COEFF");

  static constexpr std::array<std::string_view, 2> dragModels{"G1 (flat base)", "G7 (boat tail)"};
  chips(
      c, L.dragModel, "DRAG MODEL", dragModels, p.G7 ? 1 : 0,
      [this](int i) { st.prof().G7 = i == 1; }, "RIFLE:DRAG-MODEL");

  static constexpr std::array<std::string_view, 3> sources{"BARREL LENGTH", "CHRONOGRAPH",
                                                           "LOAD TABLE"};
  chips(
      c, L.velocityFrom, "VELOCITY FROM", sources, static_cast<int>(p.VelSrc),
      [this](int i) { st.prof().setVelSrc(static_cast<VelSource>(i)); }, "RIFLE:VELOCITY-FROM");

  static constexpr std::array barrelSteps{0.5, 2.0};
  stepper(c, L.barrel, "BARREL LENGTH", barrelEstimate(p), base::strf("%.1f in", p.Barrel),
          barrelSteps, &Profile::Barrel, 4, 40, "RIFLE:BARREL-LENGTH");

  static constexpr std::array perInchSteps{1.0, 5.0};
  stepper(c, L.perInch, "FPS PER INCH", "velocity change per inch of barrel",
          base::strf("%.0f fps", p.FpsPerIn), perInchSteps, &Profile::FpsPerIn, 0, 80,
          "RIFLE:FPS-PER-INCH");

  static constexpr std::array chronoSteps{5.0, 50.0};
  stepper(c, L.chrono, "CHRONOGRAPH", "your measured muzzle velocity",
          base::strf("%.0f fps", p.ChronoMV), chronoSteps, &Profile::ChronoMV, 300, 4500,
          "RIFLE:CHRONOGRAPH");

  static constexpr std::array zeroSteps{5.0, 25.0};
  stepper(c, L.zero, "ZERO RANGE", "", base::strf("%.0f %s", p.Zero, st.distUnit()), zeroSteps,
          &Profile::Zero, 10, 600, "RIFLE:ZERO-RANGE");

  static constexpr std::array sightStepsIn{0.1, 0.5};
  static constexpr std::array sightStepsCm{0.1, 1.0};
  if (st.Imperial) {
    stepper(c, L.sight, "SIGHT HEIGHT", "bore centre to scope centre",
            base::strf("%.1f in", p.SightH), sightStepsIn, &Profile::SightH, 0, 6,
            "RIFLE:SIGHT-HEIGHT");
  } else {
    stepper(c, L.sight, "SIGHT HEIGHT", "bore centre to scope centre",
            base::strf("%.1f cm", p.SightH), sightStepsCm, &Profile::SightH, 0, 15,
            "RIFLE:SIGHT-HEIGHT");
  }

  std::array<std::string_view, turrets.size()> clicks{};
  for (std::size_t i = 0; i < turrets.size(); ++i) clicks[i] = turrets[i].title;
  chips(
      c, L.turret, "TURRET CLICK", clicks, static_cast<int>(p.Turret),
      [this](int i) { st.prof().Turret = i; }, "RIFLE:TURRET-CLICK");

  static constexpr std::array<std::string_view, 2> systems{"m \u00b7 km/h \u00b7 \u00b0C",
                                                           "yd \u00b7 mph \u00b7 \u00b0F"};
  chips(
      c, L.units, "UNITS", systems, st.Imperial ? 1 : 0, [this](int i) { st.setImperial(i == 1); },
      "RIFLE:UNITS");
}

}  // namespace vantrel::ui
