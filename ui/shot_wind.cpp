// SHOT's wind page and its target and Earth page: the wind farther out in up
// to three zones, the bracket a shooter holds between, a moving target's
// speed and direction, and the Earth's rotation. The results above stay in
// view and follow each tap. WIND SPEED's caption opens the wind page; the
// wind page leads to the target and Earth page.
#include <cstdint>
#include <string>
#include <vector>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

namespace {

constexpr double mphToFps = 5280.0 / 3600;

std::int64_t earlier(std::int64_t h) { return h <= 1 ? 12 : h - 1; }
std::int64_t later(std::int64_t h) { return h >= 12 ? 1 : h + 1; }

}  // namespace

std::string windControlText(const State& s) {
  std::vector<std::string> on;
  if (!s.Zones.empty())
    on.push_back(base::strf("%zu zone%s", s.Zones.size(), s.Zones.size() == 1 ? "" : "s"));
  if (s.WindSpreadMph != 0) on.push_back("\u00b1" + s.windStr(s.WindSpreadMph));
  if (s.TargetMph != 0) on.push_back("target");
  if (s.Coriolis) on.push_back("Coriolis");
  if (on.empty()) return "zones, bracket, target, Coriolis \u203a";
  std::string out;
  for (const std::string& t : on) out += (out.empty() ? "" : "  \u00b7  ") + t;
  return out + " \u203a";
}

void App::windControl(canvas& c) {
  c.addHit(
      lay.shot.wind, [this] { st.ShotPage = 2; }, "SHOT:WIND");
}

// The hour is looked up in the state when a button is tapped, as a
// stepper's number is.
void App::clockControl(canvas& c, const ClockLayout& L, std::function<std::int64_t&()> hour,
                       const char* format, const std::string& name) {
  c.button(
      L.prev, "\u2039", Look::outlined, [hour] { hour() = earlier(hour()); }, name + ":PREV");
  c.label(fontBold, 38, black, L.value, base::strf(format, static_cast<int>(hour())));
  c.button(
      L.next, "\u203a", Look::outlined, [hour] { hour() = later(hour()); }, name + ":NEXT");
}

void App::windPage(canvas& c) {
  const ShotWindLayout& L = lay.shotWind;
  const std::size_t n = st.Zones.size();
  for (std::size_t i = 0; i < maxZones; ++i) {
    const int k = static_cast<int>(i);
    const std::string zone = base::strf("SHOT:ZONE-%d", k + 1);
    const std::string caption = base::strf("ZONE %d FROM", k + 1);
    if (i < n) {
      stepper(c, L.from[i],
              {quantity(Member(&Zone::FromFt, k)), caption,
               "where this wind starts; below its first step it is off", zone + "-FROM"});
      // The clock in the speed line's caption place, the speed's caption empty.
      clockControl(
          c, L.clock[i], [this, i]() -> std::int64_t& { return st.Zones[i].Clock; },
          "from %d o'clock", zone + "-CLOCK");
      stepper(c, L.speed[i], {quantity(Member(&Zone::SpeedMph, k), st), "", "", zone + "-SPEED"});
      continue;
    }
    if (i > n) continue;
    // The next zone, off until added: 100 past the zone before it (or the
    // muzzle), on the steps' grid, with the main wind.
    const Quantity& from = quantity(Member(&Zone::FromFt, k));
    const Shown& sh = from.in(st.Imperial);
    const double before = i == 0 ? 0 : st.Zones[i - 1].FromFt;
    const double startFt = (round(before * sh.scale, sh.steps.v[0]) + 100) / sh.scale;
    textIn(c, fontBold, black, L.from[i].caption, caption);
    fitIn(c, fontRegular, blue, L.from[i].sub,
          i == 0 ? std::string("off: the main wind blows all the way")
                 : base::strf("off: zone %d blows to the end", k));
    if (startFt > maxZoneFt) continue;
    c.button(
        L.add[i], "ADD", Look::outlined,
        [this, startFt] {
          const double mph = st.shot().WindFps / mphToFps;
          st.Zones.push_back({startFt, std::round(mph), st.WindClock});
        },
        zone + ":ADD");
  }

  stepper(c, L.spread,
          {quantity(&State::WindSpreadMph, st), "WIND SPREAD",
           "the bracket: every wind this much weaker and stronger", "SHOT:WIND-SPREAD"});
  fitIn(c, fontRegular, black, L.note,
        "Each zone's wind blows from its start to the next zone; the main wind from the muzzle");
  c.button(
      L.target, "TARGET AND CORIOLIS \u203a", Look::outlined, [this] { st.ShotPage = 3; },
      "SHOT:TARGET-AND-CORIOLIS");
  c.button(
      L.back, "BACK TO RANGE AND WIND", Look::outlined, [this] { st.ShotPage = 0; }, "SHOT:BACK");
}

void App::targetPage(canvas& c) {
  const ShotTargetLayout& L = lay.shotTarget;
  stepper(c, L.speed,
          {quantity(&State::TargetMph, st), "TARGET SPEED", "a moving target: its lead is held",
           "SHOT:TARGET-SPEED"});
  textIn(c, fontBold, black, L.towardCaption, "TARGET MOVES TOWARD");
  if (st.TargetMph != 0) {
    clockControl(
        c, L.toward, [this]() -> std::int64_t& { return st.TargetClock; }, "%d o'clock",
        "SHOT:TARGET-CLOCK");
    const double rangeFt = st.distFt(st.Range);
    const solver::Point pt = solved.Solve(st.shot(), {&rangeFt, 1}).front();
    const double lead = st.leadMil(pt);
    const Correction cl = correct(lead, st.prof().turretRow());
    fitIn(c, fontRegular, black, L.lead,
          pt.OK ? base::strf("Lead at %.0f %s: %s %s %s  \u00b7  %s, in %.2f s of flight", st.Range,
                             st.distUnit(), cl.Value.c_str(), cl.Unit.c_str(),
                             dirWord(lead, "RIGHT", "LEFT"), cl.Other.c_str(), pt.TOF)
                : std::string("Lead: the bullet does not reach this range"));
  } else {
    fitIn(c, fontRegular, blue, L.lead, "No target speed: no lead");
  }

  static constexpr std::array<std::string_view, 2> onOff{"OFF", "ON"};
  chips(
      c, L.coriolis, "CORIOLIS", onOff, st.Coriolis ? 1 : 0,
      [this](int i) { st.Coriolis = i == 1; }, "SHOT:CORIOLIS");
  const char* used = st.Coriolis ? "" : "; used with Coriolis on";
  stepper(c, L.latitude,
          {quantity(&State::LatitudeDeg), "LATITUDE", std::string("of the shooter") + used,
           "SHOT:LATITUDE"});
  stepper(c, L.bearing,
          {quantity(&State::AzimuthDeg), "BEARING",
           std::string("of the shot, from true north") + used, "SHOT:BEARING"});
  fitIn(c, fontRegular, blue, L.earth,
        "North of the equator the bullet goes right, south left; fired east it strikes high, "
        "west low");
  c.button(
      L.wind, "\u2039 WIND ZONES", Look::outlined, [this] { st.ShotPage = 2; }, "SHOT:WIND-ZONES");
  c.button(
      L.back, "BACK TO RANGE AND WIND", Look::outlined, [this] { st.ShotPage = 0; }, "SHOT:BACK");
}

}  // namespace vantrel::ui
