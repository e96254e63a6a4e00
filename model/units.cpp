/*
 * Turns figures into text and units for the system the state's Imperial flag selects. The text
 * functions take fixed units (feet, ft/s, inHg, Fahrenheit) and convert only for display, while
 * setImperial rewrites the user's stored numbers in place, so those have meaning only together
 * with the flag.
 */
#include <cmath>

#include "base/format.h"
#include "model/quantities.h"
#include "model/state.h"

namespace vantrel::model {

const char* State::distUnit() const { return Imperial ? "yd" : "m"; }
const char* State::windUnit() const { return Imperial ? "mph" : WindMps ? "m/s" : "km/h"; }

double State::distFt(double d) const { return Imperial ? 3 * d : d / 0.3048; }

std::string State::smallLen(double ft) const {
  // The sign is dropped, so the direction has to be told separately, as dirWord does.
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
  // 0.54864 is 0.3048 * 1.8: feet to metres, and a Celsius degree spans 1.8 Fahrenheit ones.
  return base::strf("%.2f m/s per \u00b0C", fpsPerF * 0.54864);
}

std::string State::tempStr(double tempF) const {
  if (Imperial) return base::strf("%.0f \u00b0F", tempF);
  return base::strf("%.0f \u00b0C", (tempF - 32) / 1.8);
}

// The sign carries the hand of the twist: -8 gives "1:8 in L", and zero reads as R.
std::string twistText(double twistIn) {
  return base::strf("1:%g in %s", std::fabs(twistIn), twistIn < 0 ? "L" : "R");
}

// Converted values are rounded to what a stepper would show (the quantities
// table's conversions), so switching there and back does not always restore
// the start: a 5.0 cm sight height becomes 2.0 in, then 5.1 cm.
void State::setImperial(bool on) {
  // Without this return, a repeated call would convert numbers already in the target units.
  if (on == Imperial) return;
  Imperial = on;
  for (const Quantity& q : quantities()) {
    if (q.kept != Kept::user || q.mps) continue;
    if (!q.at.perProfile()) {
      double& v = this->*q.at.stateMember();
      v = q.convert(v, on);
      continue;
    }
    // The flag is shared by the whole state, so the profiles not selected must be converted too.
    for (Profile& p : Profiles) {
      double& v = p.*q.at.profileMember();
      v = q.convert(v, on);
    }
  }
}

const char* dirWord(double v, const char* pos, const char* neg) {
  if (v > 0) return pos;
  if (v < 0) return neg;
  return "";
}

}  // namespace vantrel::model
