// SHOT's air page: the day's station pressure (or the altitude's standard
// one) and humidity, set below the results, which stay in view and follow
// each tap. The AIR DENSITY block opens and closes it; BACK closes it too.
#include <array>
#include <string>
#include <string_view>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

void App::airControl(canvas& c) {
  const ShotLayout& L = lay.shot;
  const bool open = st.ShotPage == 1;
  c.box(L.air, 4, black);
  rightIn(c, fontBold, blue, L.airTag, open ? "DONE" : "SET \u203a");
  c.addHit(
      L.air, [this, open] { st.ShotPage = open ? 0 : 1; }, "SHOT:AIR");
}

void App::airPage(canvas& c) {
  const ShotAirLayout& L = lay.shotAir;
  const bool imp = st.Imperial;

  // From the altitude, or the barometer's reading, which starts at the
  // altitude's standard pressure so that a few steps reach the day's.
  static constexpr std::array<std::string_view, 2> sources{"ALTITUDE", "BAROMETER"};
  chips(
      c, L.source, "PRESSURE FROM", sources, st.Pressure != 0 ? 1 : 0,
      [this](int i) {
        if (i == 0) {
          st.Pressure = 0;
        } else if (st.Pressure == 0) {
          stepNow(quantity(&State::Pressure), st, 1);
        }
      },
      "SHOT:PRESSURE-FROM");

  const std::string fromAlt = st.pressureStr(st.pressureInHg());
  const std::string pressureSub =
      st.Pressure == 0 ? "off: " + fromAlt + " from the altitude"
                       : std::string("what a barometer here reads, not sea-level corrected");
  stepper(c, L.pressure,
          {quantity(&State::Pressure), "STATION PRESSURE", pressureSub, "SHOT:STATION-PRESSURE"});
  stepper(c, L.humidity,
          {quantity(&State::Humidity), "HUMIDITY", "relative; 0 = off, dry air as the standard",
           "SHOT:HUMIDITY"});

  // What the density above is made of.
  const solver::Air air = st.air();
  fitIn(c, fontRegular, black, L.density1,
        base::strf("Density %.3f of standard:  %s%s  \u00b7  %.0f %s  \u00b7  humidity %.0f%%",
                   air.DensityRatio, st.pressureStr(st.pressureInHg()).c_str(),
                   st.Pressure == 0 ? " from the altitude" : " measured", st.Temp,
                   imp ? "\u00b0F" : "\u00b0C", st.Humidity));
  fitIn(c, fontRegular, blue, L.density2,
        "Damp air is lighter than dry; the speed of sound follows the temperature alone");

  c.button(
      L.back, "BACK TO RANGE AND WIND", Look::outlined, [this] { st.ShotPage = 0; }, "SHOT:BACK");
}

}  // namespace vantrel::ui
