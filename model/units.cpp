/*
 * Formats quantities for display and converts the stored settings when the unit system changes.
 * The Imperial flag says which system the settings are in, so flag and numbers must change
 * together, as setImperial does. The string methods instead take one fixed unit under either flag,
 * feet or Fahrenheit for instance, and convert only for metric output.
 */
#include <cmath>

#include "base/format.h"
#include "model/state.h"

namespace vantrel::model {

const char* State::distUnit() const { return Imperial ? "yd" : "m"; }
const char* State::windUnit() const { return Imperial ? "mph" : "km/h"; }

// d is in the unit distUnit names: 100 yd gives 300 ft.
double State::distFt(double d) const { return Imperial ? 3 * d : d / 0.3048; }

std::string State::smallLen(double ft) const {
  if (Imperial) return base::strf("%.1f in", 12 * std::fabs(ft));
  return base::strf("%.0f cm", 30.48 * std::fabs(ft));
}

std::string State::velStr(double fps) const {
  if (Imperial) return base::strf("%.0f fps", fps);
  return base::strf("%.0f m/s", fps * 0.3048);
}

std::string State::energyStr(double ftLb) const {
  if (Imperial) return base::strf("%.0f ft-lb", ftLb);
  return base::strf("%.0f J", ftLb * 1.3558179);
}

std::string State::pressureStr(double inHg) const {
  if (Imperial) return base::strf("%.2f inHg", inHg);
  return base::strf("%.0f hPa", inHg * 33.8639);
}

std::string State::powderSensStr(double fpsPerF) const {
  if (Imperial) return base::strf("%.1f fps per \u00b0F", fpsPerF);
  // The factor is 0.3048 * 1.8, since a Celsius degree spans 1.8 Fahrenheit ones; a rate takes no
  // offset of 32.
  return base::strf("%.2f m/s per \u00b0C", fpsPerF * 0.54864);
}

std::string State::tempStr(double tempF) const {
  if (Imperial) return base::strf("%.0f \u00b0F", tempF);
  return base::strf("%.0f \u00b0C", (tempF - 32) / 1.8);
}

std::string twistText(double twistIn) {
  // Zero counts as R; %g drops trailing zeros, so -7.5 gives "1:7.5 in L".
  return base::strf("1:%g in %s", std::fabs(twistIn), twistIn < 0 ? "L" : "R");
}

// Converted values are rounded to what a stepper would show, so switching
// there and back does not always restore the start: a 5.0 cm sight height
// becomes 2.0 in, then 5.1 cm.
void State::setImperial(bool on) {
  // A repeat call would otherwise scale numbers that are already converted.
  if (on == Imperial) return;
  Imperial = on;
  if (on) {
    Range = std::round(Range / 0.9144);
    WindSpeed = std::round(WindSpeed / 1.609344);
    Temp = std::round(9 * Temp / 5 + 32);
    Alt = round(Alt / 0.3048, 50);
  } else {
    Range = std::round(0.9144 * Range);
    WindSpeed = std::round(1.609344 * WindSpeed);
    Temp = std::round((Temp - 32) * 5 / 9);
    Alt = round(0.3048 * Alt, 50);
  }
  // The one flag covers all profiles, so none may be skipped.
  for (Profile& p : Profiles) {
    if (on) {
      p.Zero = std::round(p.Zero / 0.9144);
      p.SightH = round(p.SightH / 2.54, 0.1);
    } else {
      p.Zero = std::round(0.9144 * p.Zero);
      p.SightH = round(2.54 * p.SightH, 0.1);
    }
  }
}

// Zero of either sign, and NaN, fail both comparisons and give the empty string.
const char* dirWord(double v, const char* pos, const char* neg) {
  if (v > 0) return pos;
  if (v < 0) return neg;
  return "";
}

}  // namespace vantrel::model
