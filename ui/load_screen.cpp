// The LOAD tab: the selected profile's table of chronographed charges, the
// charge in use within the measured span, and the switch that makes the table
// the source of the muzzle velocity. It only interpolates between measured
// points and never suggests a charge.
#include <array>
#include <cstddef>
#include <string>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

namespace {

constexpr std::size_t tableLines = 7;  // as many points as addPoint keeps
constexpr double metresPerFoot = 0.3048;

}  // namespace

std::string addPointFace(const Profile& p) {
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
  const int X = extra(ctx);
  const int B = btnH(ctx);
  const int d = X / 16;
  const int e = X / 24;
  const int cg = ((7 * X) / 8 - 7 * e - 5 * d) / 3;
  const int A = 7 * e + cg;
  const int P = e + 96;  // height of one table line

  Profile& p = st.prof();

  // ---- Title, explanation and warning -------------------------------------
  c.text(fontBold, 44, black, 50, 282, "LOAD TABLE: YOUR CHRONOGRAPHED CHARGES");
  c.text(fontRegular, 32, black, 50, 334,
         "Enter powder charges you have fired over a chronograph in this rifle. The calculator");
  c.text(fontRegular, 32, black, 50, 376,
         "works out the velocity for charges in between and never goes outside what you "
         "measured.");
  // The warning nearly spans the canvas at 32; where a panel's hinting makes
  // it run past the right margin it shrinks to end there like every line.
  constexpr const char* warning =
      "It does not suggest charges. Take charge weights only from a published load manual.";
  c.text(fontBold, c.fit(fontBold, 32, 1520, warning), red, 50, 426, warning);

  // ---- The table -------------------------------------------------------------
  c.fill(50, 462, 1520, 64, blue);
  c.text(fontBold, 30, white, 160, 505, "CHARGE");
  c.text(fontBold, 30, white, 450, 505, "VELOCITY");

  for (std::size_t j = 0; j < tableLines; ++j) {
    const int f = static_cast<int>(j) * P;
    const int g = f + P / 2;
    c.fill(50, f + e + 621, 1520, 1, black);
    c.text(fontMono, 36, black, 70, g + 538, base::strf("%d", static_cast<int>(j) + 1));
    if (j < p.Points.size()) {
      const LoadPoint& pt = p.Points[j];
      c.text(fontMonoBold, 40, black, 160, g + 540, base::strf("%.1f gr", pt.Charge));
      c.text(fontMonoBold, 40, black, 450, g + 540, base::strf("%.0f fps", pt.FPS));
      c.text(fontMono, 36, black, 750, g + 540, base::strf("%.0f m/s", pt.FPS * metresPerFoot));
      c.button(1320, f + 534, 250, e + 78, "REMOVE", Look::outlined, [this, j] {
        Profile& q = st.prof();
        if (j >= q.Points.size()) return;
        q.Points.erase(q.Points.begin() + static_cast<std::ptrdiff_t>(j));
        q.PointsSet = true;  // the table has held points: an empty one is now []
        q.clampCharge();
      });
    } else if (j == p.Points.size()) {
      c.text(fontRegular, 32, blue, 160, g + 538,
             "empty: set a charge and velocity below, then ADD POINT");
    }
  }

  // ---- The point being entered ----------------------------------------------
  c.text(fontBold, 38, blue, 50, A + 1258, "NEW POINT");
  static constexpr std::array newChargeSteps{0.1, 1.0};
  stepper(c, A + 1282, "CHARGE", "grains of powder", base::strf("%.1f gr", p.NewCharge),
          newChargeSteps, &Profile::NewCharge, 1, 150);
  static constexpr std::array newFpsSteps{5.0, 50.0};
  stepper(c, A + d + 1402, "VELOCITY", "chronograph average", base::strf("%.0f fps", p.NewFPS),
          newFpsSteps, &Profile::NewFPS, 300, 4500);
  // A full table still takes a charge that replaces an existing point's
  // velocity, so the button keeps its action when it says the table is full.
  c.button(50, A + 2 * d + 1522, 1520, B, addPointFace(p), Look::outlined,
           [this] { st.prof().addPoint(); });

  c.fill(50, A + 3 * d + 1640, 1520, 4, black);

  // ---- The charge in use ---------------------------------------------------------
  c.text(fontBold, 38, blue, 50, A + 3 * d + cg + 1692, "CHARGE IN USE");
  if (p.loadVelocity().OK) {
    const double first = p.Points.front().Charge;
    const double last = p.Points.back().Charge;
    static constexpr std::array chargeSteps{0.1, 0.5};
    stepper(c, A + 3 * d + cg + 1716, "CHARGE",
            base::strf("measured span %.1f to %.1f gr", first, last),
            base::strf("%.1f gr", p.Charge), chargeSteps, &Profile::Charge, first, last);
    c.text(fontBold, 44, black, 50, A + 4 * d + cg + 1882, chargeVelocityLine(p));
  } else {
    c.text(fontRegular, 34, black, 50, A + 3 * d + cg + 1776,
           "Add at least two points to interpolate between them.");
  }

  // Leaving the load table always returns to the barrel estimate, whichever
  // source was chosen before it.
  const bool inUse = p.VelSrc == 2;
  c.button(50, A + 4 * d + 2 * cg + 1916, 1520, B,
           inUse ? "IN USE FOR MUZZLE VELOCITY (TAP TO GO BACK TO BARREL LENGTH)"
                 : "USE THIS LOAD TABLE FOR MUZZLE VELOCITY",
           inUse ? Look::primary : Look::outlined, [this] {
             Profile& q = st.prof();
             q.VelSrc = q.VelSrc == 2 ? 0 : 2;
           });
}

}  // namespace vantrel::ui
