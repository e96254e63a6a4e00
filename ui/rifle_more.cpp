// RIFLE's second page: the rifling's twist and hand and the bullet's length
// and diameter, which give its stability and spin drift, and the powder's
// sensitivity to temperature with the temperature the velocities were
// measured at. MORE on the first page opens it, BACK in the same place
// closes it.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

void App::moreControl(canvas& c) {
  c.button(
      lay.rifle.more, "MORE: TWIST, BULLET SIZE, POWDER TEMPERATURE", Look::outlined,
      [this] { st.RiflePage = 1; }, "RIFLE:MORE");
}

void App::morePage(canvas& c) {
  const RifleMoreLayout& L = lay.rifleMore;
  const Profile& p = st.prof();
  const bool imp = st.Imperial;

  c.label(fontBold, 46, black, L.name, p.Name);
  if (notice.empty()) {
    c.label(fontRegular, 30, blue, L.status, "page 2: twist, bullet size and powder temperature");
  } else {
    c.label(fontRegular, 30, red, L.status, notice);
  }

  // ---- The twist and the bullet: stability and spin drift -------------------
  const Quantity& twist = quantity(&Profile::TwistIn);
  const std::string twistSub =
      base::strf("inches a turn of the rifling; off below 1:%g", limits(twist, imp).lo);
  stepper(c, L.twist, {twist, "TWIST", twistSub, "RIFLE:TWIST"});

  if (p.TwistIn != 0) {
    static constexpr std::array<std::string_view, 2> hands{"RIGHT", "LEFT"};
    chips(
        c, L.hand, "TWIST DIRECTION", hands, p.TwistIn < 0 ? 1 : 0,
        [this](int i) {
          double& t = st.prof().TwistIn;
          if ((t < 0) != (i == 1)) t = -t;
        },
        "RIFLE:TWIST-DIRECTION");
  } else {
    fitIn(c, fontBold, black, L.hand.caption, "TWIST DIRECTION");
    fitIn(c, fontRegular, blue, L.handOff, "once the twist is set");
  }

  // Lengths in millimetres or inches, kept in inches; each is off below the
  // bottom of its range.
  const auto offBelow = [this](const Quantity& q) {
    return "off below " + valueText(q, st, limits(q, st.Imperial).lo);
  };
  const Quantity& length = quantity(&Profile::BulletLenIn);
  stepper(c, L.length,
          {length, "BULLET LENGTH", "tip to base; " + offBelow(length), "RIFLE:BULLET-LENGTH"});
  const Quantity& diameter = quantity(&Profile::BulletDiaIn);
  stepper(c, L.diameter,
          {diameter, "BULLET DIAMETER", offBelow(diameter), "RIFLE:BULLET-DIAMETER"});

  // An unstable bullet is said in red; the solution still counts its drift.
  if (!p.spinOn()) {
    fitIn(c, fontRegular, blue, L.stability,
          "Spin drift is left out until the twist, bullet length and diameter are all set");
  } else if (st.unstable()) {
    fitIn(c, fontBold, red, L.stability, st.stabilityWarning());
  } else {
    fitIn(c, fontBold, black, L.stability,
          base::strf("Sg %.2f: stable; windage includes spin drift", st.sg()));
  }

  // ---- The powder -------------------------------------------------------------
  // m/s per degC or ft/s per degF, and degC or degF, kept in degrees F.
  stepper(c, L.powderSens,
          {quantity(&Profile::PowderSens), "POWDER SENS.",
           "velocity change a degree of the powder; 0 = off", "RIFLE:POWDER-SENS"});
  stepper(c, L.powderTemp,
          {quantity(&Profile::PowderRefF), "POWDER TEMP.",
           "air temperature the velocities were measured at", "RIFLE:POWDER-TEMP"});

  const Muzzle mv = st.muzzle();
  if (!mv.Warning.empty()) {
    fitIn(c, fontBold, red, L.velocity, mv.Warning);
  } else if (mv.Powder) {
    fitIn(c, fontBold, black, L.velocity,
          base::strf("Muzzle velocity %s at %s today; %s counts as measured at %s",
                     st.velStr(mv.FPS).c_str(), st.tempStr(st.tempF()).c_str(),
                     st.velStr(mv.SourceFPS).c_str(), st.tempStr(p.PowderRefF).c_str()));
  } else {
    fitIn(c, fontRegular, blue, L.velocity,
          "With the sensitivity off the velocity does not change with the temperature");
  }

  // ---- The turret ---------------------------------------------------------------
  // The card and the paper end where the elevation passes it; SHOT says what
  // to hold past it.
  const Quantity& travel = quantity(&Profile::TurretTravel);
  stepper(c, L.travel,
          {travel, "TURRET TRAVEL", "the most elevation the turret dials; " + offBelow(travel),
           "RIFLE:TURRET-TRAVEL"});

  // The BC's velocity bands have a page of their own.
  const std::string bands = p.banded() ? base::strf("BC BY VELOCITY: %zu BANDS", p.BCBands.size())
                                       : std::string("BC BY VELOCITY: OFF");
  c.button(
      L.bands, bands, Look::outlined, [this] { st.RiflePage = vantrel::model::bandsPage; },
      "RIFLE:BANDS");

  c.button(
      L.back, "BACK TO THE FIRST PAGE", Look::outlined, [this] { st.RiflePage = 0; }, "RIFLE:BACK");
}

}  // namespace vantrel::ui
