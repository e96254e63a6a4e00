// The LOAD tab: the selected profile's table of chronographed charges, the
// charge in use within the measured span, and the switch that makes the table
// the source of the muzzle velocity. It only interpolates between measured
// points and never suggests a charge.
#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

namespace {

constexpr std::size_t tableLines = 7;  // as many points as addPoint keeps
constexpr double metresPerFoot = 0.3048;

}  // namespace

std::optional<std::size_t> replacedPoint(const Profile& p) {
  const double charge = round(p.NewCharge, 0.1);
  for (std::size_t j = 0; j < p.Points.size(); ++j)
    if (std::fabs(p.Points[j].Charge - charge) < 0.05) return j;
  return std::nullopt;
}

std::string addPointFace(const Profile& p) {
  if (const auto j = replacedPoint(p))
    return base::strf("REPLACE %.1f gr: %.0f \u2192 %.0f fps", p.Points[*j].Charge,
                      p.Points[*j].FPS, p.NewFPS);
  if (p.Points.size() >= tableLines) return "TABLE FULL: REMOVE A POINT TO ADD ANOTHER";
  return base::strf("ADD POINT: %.1f gr = %.0f fps", p.NewCharge, p.NewFPS);
}

std::string chargeVelocityLine(const Profile& p) {
  const LoadVelocity lv = p.loadVelocity();
  if (!lv.OK) return "";
  return base::strf("Velocity for %.1f gr:  %.0f fps  (%.0f m/s)", p.Charge, lv.FPS,
                    lv.FPS * metresPerFoot);
}

void App::loadScreen(canvas& c) {
  const LoadLayout& L = lay.load;
  Profile& p = st.prof();

  // ---- Title, explanation and warning -------------------------------------
  textIn(c, fontBold, black, L.title, "LOAD TABLE: YOUR CHRONOGRAPHED CHARGES");
  textIn(c, fontRegular, black, L.explain1,
         "Enter powder charges you have fired over a chronograph in this rifle. The calculator");
  textIn(c, fontRegular, black, L.explain2,
         "works out the velocity for charges in between and never goes outside what you "
         "measured.");
  // The warning nearly spans the canvas at 32; where a panel's hinting makes
  // it run past the right margin it shrinks to end there like every line.
  fitIn(c, fontBold, red, L.warning,
        "It does not suggest charges. Take charge weights only from a published load manual.");

  // ---- The table -------------------------------------------------------------
  c.fill(L.headBand, blue);
  textIn(c, fontBold, white, L.chargeHead, "CHARGE");
  textIn(c, fontBold, white, L.velocityHead, "VELOCITY");

  for (std::size_t j = 0; j < tableLines; ++j) {
    const LoadLine& ln = L.line[j];
    c.fill(ln.rule, black);
    textIn(c, fontMono, black, ln.number, base::strf("%d", static_cast<int>(j) + 1));
    if (j < p.Points.size()) {
      const LoadPoint& pt = p.Points[j];
      textIn(c, fontMonoBold, black, ln.charge, base::strf("%.1f gr", pt.Charge));
      textIn(c, fontMonoBold, black, ln.fps, base::strf("%.0f fps", pt.FPS));
      textIn(c, fontMono, black, ln.metric, base::strf("%.0f m/s", pt.FPS * metresPerFoot));
      c.button(
          ln.remove, "REMOVE", Look::outlined,
          [this, j] {
            Profile was = st.prof();
            if (st.prof().removePoint(j))
              offerUndo(Undo::removed, static_cast<std::size_t>(st.Sel), std::move(was));
          },
          base::strf("LOAD:REMOVE:%d", static_cast<int>(j) + 1));
    } else if (j == p.Points.size()) {
      textIn(c, fontRegular, blue, ln.hint,
             "empty: set a charge and velocity below, then ADD POINT");
    }
  }

  // ---- The point being entered ----------------------------------------------
  textIn(c, fontBold, blue, L.newPoint, "NEW POINT");
  stepper(c, L.newCharge,
          {quantity(&Profile::NewCharge), "CHARGE", "grains of powder", "LOAD:NEW-CHARGE"});
  stepper(c, L.newFps,
          {quantity(&Profile::NewFPS), "VELOCITY", "chronograph average", "LOAD:NEW-VELOCITY"});
  // A charge already in the table replaces that point's velocity, which the
  // button says and UNDO takes back; a full table still takes such a charge,
  // so the button keeps its action when it says the table is full. While
  // UNDO is offered it stands at the button's right end.
  const bool replacing = replacedPoint(p).has_value();
  const bool undoHere = st.UndoKind == Undo::removed || st.UndoKind == Undo::replaced;
  c.button(
      undoHere ? L.addBeside : L.add, addPointFace(p), Look::outlined,
      [this] {
        Profile was = st.prof();
        const bool replaces = replacedPoint(was).has_value();
        st.prof().addPoint();
        if (replaces) offerUndo(Undo::replaced, static_cast<std::size_t>(st.Sel), std::move(was));
      },
      replacing ? "LOAD:REPLACE" : "LOAD:ADD-POINT");
  undoButton(c, L.undo, false, "LOAD:UNDO");

  c.fill(L.rule, black);

  // ---- The charge in use ---------------------------------------------------------
  textIn(c, fontBold, blue, L.inUseCaption, "CHARGE IN USE");
  if (p.loadVelocity().OK) {
    const double first = p.Points.front().Charge;
    const double last = p.Points.back().Charge;
    const std::string span = base::strf("measured span %.1f to %.1f gr", first, last);
    stepper(c, L.inUse, {quantity(&Profile::Charge), "CHARGE", span, "LOAD:CHARGE-IN-USE"});
    textIn(c, fontBold, black, L.velocity, chargeVelocityLine(p));
  } else {
    textIn(c, fontRegular, black, L.hint, "Add at least two points to interpolate between them.");
  }

  // Leaving the load table always returns to the barrel estimate, whichever
  // source was chosen before it.
  const bool inUse = p.VelSrc == VelSource::loadTable;
  c.button(
      L.use,
      inUse ? "IN USE FOR MUZZLE VELOCITY (TAP TO GO BACK TO BARREL LENGTH)"
            : "USE THIS LOAD TABLE FOR MUZZLE VELOCITY",
      inUse ? Look::primary : Look::outlined, [this] { st.prof().toggleLoadTable(); },
      "LOAD:USE-TABLE");
}

}  // namespace vantrel::ui
