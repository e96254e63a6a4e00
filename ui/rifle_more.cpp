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

namespace {

// Draws a page of the tab from the state each time morePage is called, and gives each control the
// change a tap makes. A FieldStep tells fieldStepper which Profile field to change, the factor and
// offset from the stored unit to the shown one, and the limits in the shown unit. The stored
// figures therefore stay in inches, ft/s per degF and degF whichever units are shown. MORE and
// BACK only set st.RiflePage, so the page survives a change of tab. The lines on stability and
// velocity are worked out from the same state and store nothing.
constexpr double mmPerIn = 25.4;

}  // namespace

void App::moreControl(canvas& c) {
  c.button(
      lay.rifle.more, "MORE: TWIST, BULLET SIZE, POWDER TEMPERATURE", Look::outlined,
      [this] { st.RiflePage = 1; }, "RIFLE:MORE");
}

void App::morePage(canvas& c) {
  const RifleMoreLayout& L = lay.rifleMore;
  // p serves this drawing only; the tap handlers call st.prof() again, so they change the profile
  // that is selected when the tap comes.
  const Profile& p = st.prof();
  const bool imp = st.Imperial;

  c.label(fontBold, 46, black, L.name, p.Name);
  if (notice.empty()) {
    c.label(fontRegular, 30, blue, L.status, "page 2: twist, bullet size and powder temperature");
  } else {
    c.label(fontRegular, 30, red, L.status, notice);
  }

  // ---- The twist and the bullet: stability and spin drift -------------------
  static constexpr std::array twistSteps{0.25, 1.0};
  // The sign of TwistIn holds the hand, so the limits apply to its size and the last flag marks
  // the field as signed: a step of +0.25 from -10 gives -10.25, not -9.75. Zero means off: a step
  // up from it lands on the minimum, 5, and a step down from 5 returns to 0.
  FieldStep twist{&Profile::TwistIn, 1, 0, minTwistIn, maxTwistIn, true, minTwistIn, true};
  fieldStepper(c, L.twist, "TWIST", "inches a turn of the rifling; off below 1:5",
               p.TwistIn == 0 ? "off" : twistText(p.TwistIn), twistSteps, twist, "RIFLE:TWIST");

  if (p.TwistIn != 0) {
    static constexpr std::array<std::string_view, 2> hands{"RIGHT", "LEFT"};
    chips(
        c, L.hand, "TWIST DIRECTION", hands, p.TwistIn < 0 ? 1 : 0,
        [this](int i) {
          double& t = st.prof().TwistIn;
          // Tapping the hand already chosen must not flip it: at -10, LEFT (i = 1) leaves -10,
          // while RIGHT makes it 10. A twist of 0 has no sign to carry a hand, so the chips are
          // drawn only once it is set.
          if ((t < 0) != (i == 1)) t = -t;
        },
        "RIFLE:TWIST-DIRECTION");
  } else {
    fitIn(c, fontBold, black, L.hand.caption, "TWIST DIRECTION");
    fitIn(c, fontRegular, blue, L.handOff, "once the twist is set");
  }

  // Lengths in millimetres or inches, stored in inches.
  const double len = imp ? 1 : mmPerIn;
  static constexpr std::array lengthStepsIn{0.01, 0.1};
  static constexpr std::array lengthStepsMm{0.1, 1.0};
  // The limits are scaled to the shown unit, but the last value, where the length comes on, stays
  // in inches. In millimetres that is 7.62, and a step of 1 from there gives 8.6, not 8.62,
  // because steps land on the grid of the finest one.
  FieldStep length{&Profile::BulletLenIn, len, 0, minBulletLenIn * len, maxBulletLenIn * len, true,
                   minBulletLenIn};
  const std::string lengthText = p.BulletLenIn == 0 ? "off"
                                 : imp              ? base::strf("%.2f in", p.BulletLenIn)
                                       : base::strf("%.1f mm", p.BulletLenIn * mmPerIn);
  fieldStepper(c, L.length, "BULLET LENGTH",
               imp ? "tip to base; off below 0.30 in" : "tip to base; off below 7.6 mm", lengthText,
               imp ? std::span<const double>(lengthStepsIn) : lengthStepsMm, length,
               "RIFLE:BULLET-LENGTH");

  static constexpr std::array diameterStepsIn{0.001, 0.01};
  static constexpr std::array diameterStepsMm{0.01, 0.1};
  // A step that would pass the minimum stops on it first: 4.32 mm less 0.01 gives 4.318 mm (0.17
  // in), and only the next step down turns the diameter off.
  FieldStep diameter{
      &Profile::BulletDiaIn, len, 0, minBulletDiaIn * len, maxBulletDiaIn * len, true,
      minBulletDiaIn};
  const std::string diameterText = p.BulletDiaIn == 0 ? "off"
                                   : imp              ? base::strf("%.3f in", p.BulletDiaIn)
                                         : base::strf("%.2f mm", p.BulletDiaIn * mmPerIn);
  fieldStepper(c, L.diameter, "BULLET DIAMETER", imp ? "off below 0.170 in" : "off below 4.32 mm",
               diameterText, imp ? std::span<const double>(diameterStepsIn) : diameterStepsMm,
               diameter, "RIFLE:BULLET-DIAMETER");

  // An unstable bullet is said in red; the solution still counts its drift.
  if (!p.spinOn()) {
    // Stability needs all three figures, so it is not asked for before they are set. It falls with
    // the square of the twist length: Sg 2.43 at 1:10 becomes 0.61 at 1:20, which takes the red
    // branch.
    fitIn(c, fontRegular, blue, L.stability,
          "Spin drift is left out until the twist, bullet length and diameter are all set");
  } else if (st.unstable()) {
    fitIn(c, fontBold, red, L.stability, st.stabilityWarning());
  } else {
    fitIn(c, fontBold, black, L.stability,
          base::strf("Sg %.2f: stable; windage includes spin drift", st.sg()));
  }

  // ---- The powder -------------------------------------------------------------
  // m/s per degC or ft/s per degF, stored in ft/s per degF.
  const double sens = imp ? 1 : 0.54864;
  static constexpr std::array sensStepsF{0.1, 1.0};
  static constexpr std::array sensStepsC{0.05, 0.5};
  // The metric factor is 0.3048 x 1.8, so a tap of +0.5 m/s per degC from 0 stores 0.5 / 0.54864,
  // about 0.911. The sensitivity may be negative, so 0 is an ordinary value inside the range and
  // no switch-on value is passed.
  FieldStep powder{&Profile::PowderSens, sens, 0, minPowderSens * sens, maxPowderSens * sens};
  fieldStepper(c, L.powderSens, "POWDER SENS.", "velocity change a degree of the powder; 0 = off",
               p.PowderSens == 0 ? "off" : st.powderSensStr(p.PowderSens),
               imp ? std::span<const double>(sensStepsF) : sensStepsC, powder, "RIFLE:POWDER-SENS");

  // degC or degF, stored in degF.
  const double scale = imp ? 1 : 1 / 1.8, offset = imp ? 0 : -32 / 1.8;
  static constexpr std::array tempSteps{1.0, 5.0};
  // Shown is stored x scale + offset. A reference of 0 degF shows as -17.8 degC; +5 lands on the
  // whole degree -13 rather than -12.8, and 8.6 degF is stored.
  FieldStep reference{&Profile::PowderRefF, scale, offset, minPowderRefF * scale + offset,
                      maxPowderRefF * scale + offset};
  fieldStepper(c, L.powderTemp, "POWDER TEMP.", "air temperature the velocities were measured at",
               st.tempStr(p.PowderRefF), tempSteps, reference, "RIFLE:POWDER-TEMP");

  // A warning outranks the powder line. With 1 ft/s per degF, a reference of 59 degF and 23 degF
  // today, FPS is SourceFPS less 36.
  const Muzzle mv = st.muzzle();
  if (!mv.Warning.empty()) {
    fitIn(c, fontBold, red, L.velocity, mv.Warning);
  } else if (mv.Powder) {
    fitIn(c, fontBold, black, L.velocity,
          base::strf("Muzzle velocity %s at %s today (%s at %s)", st.velStr(mv.FPS).c_str(),
                     st.tempStr(st.tempF()).c_str(), st.velStr(mv.SourceFPS).c_str(),
                     st.tempStr(p.PowderRefF).c_str()));
  } else {
    fitIn(c, fontRegular, blue, L.velocity,
          "With the sensitivity off the velocity does not change with the temperature");
  }

  c.button(
      L.back, "BACK TO THE FIRST PAGE", Look::outlined, [this] { st.RiflePage = 0; }, "RIFLE:BACK");
}

}  // namespace vantrel::ui
