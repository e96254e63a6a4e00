// The SHOT tab: the firing solution for the selected profile under the current
// conditions, and the controls for those conditions with the wind clock dial.
#include <cmath>
#include <numbers>

#include "base/format.h"
#include "model/card.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

std::string travelWarning(const Profile& p, const solver::Point& pt) {
  const double travel = p.travelMil();
  // Written as a negated "greater than" so that an elevation that is not a number also gives no
  // warning.
  if (travel == 0 || !pt.OK || !(pt.ElevMil() > travel)) return {};
  const turret& tr = p.turretRow();
  const double scale = tr.mil ? 1 : solver::MilToMOA(1);
  const char* unit = tr.mil ? "MIL" : "MOA";
  const int dec = static_cast<int>(tr.decimals);
  // Subtract in mil first, then scale: 2 mil over is about 6.88 MOA on an MOA turret.
  const double over = (pt.ElevMil() - travel) * scale;
  return base::strf("%.*f %s past the turret's travel: dial %.*f %s and hold %.*f %s over", dec,
                    over, unit, dec, p.TurretTravel, unit, dec, over, unit);
}

// One line holds one message, so the order of the tests is the precedence: the first that applies
// hides the rest. The views are copied into the returned string, which may therefore outlive the
// caller's temporaries.
std::string shotWarning(const solver::Point& pt, std::string_view muzzleWarning,
                        std::string_view stability, std::string_view travel) {
  // Must come first: the Mach number of a point that was not reached says nothing about the
  // target.
  if (!pt.OK) return "The bullet does not reach this range";
  if (!muzzleWarning.empty()) return std::string(muzzleWarning);
  if (!travel.empty()) return std::string(travel);
  if (!stability.empty()) return std::string(stability);
  // Compares the unrounded value, so 1.20 passes while 1.196 warns although it is printed as 1.20.
  if (pt.Mach < 1.2) {
    return base::strf(
        "Transonic or subsonic at the target (Mach %.2f): expect less accurate predictions",
        pt.Mach);
  }
  return {};
}

void App::shotResults(canvas& c) {
  const ShotLayout& L = lay.shot;
  const Profile& p = st.prof();
  const turret& tr = p.turretRow();
  const solver::Shot s = st.shot();
  // The solver takes its ranges in feet, whatever unit Range is shown in. A single range goes in,
  // so front() below is the target's point.
  const double rangeFt = st.distFt(st.Range);
  // One solver run a frame: the zeroing and one flight to the target.
  const solver::Point pt = solved.Solve(s, {&rangeFt, 1}).front();
  const Aim aim = aimAt(pt, tr);
  const double elev = aim.ElevMil, wind = aim.WindMil;
  const Correction &ce = aim.Elev, &cw = aim.Wind;
  // With a spread, the windage of the bracket's weaker and stronger winds;
  // with a target speed, the lead: beside the windage, never in it.
  std::string bracket = cw.Other;
  // The bracket replaces the windage's usual second reading. Each end carries its own R or L,
  // because a wide spread can put the two on opposite sides; the unit is written once, since both
  // go through the same turret.
  if (st.WindSpreadMph != 0) {
    const double lo = solvedLow.Solve(st.bracketShot(-1), {&rangeFt, 1}).front().WindMil();
    const double hi = solvedHigh.Solve(st.bracketShot(1), {&rangeFt, 1}).front().WindMil();
    const Correction cl = correct(lo, tr), ch = correct(hi, tr);
    bracket = base::strf("W1 %s%s  \u00b7  W2 %s%s %s", dirWord(lo, "R ", "L "), cl.Value.c_str(),
                         dirWord(hi, "R ", "L "), ch.Value.c_str(), ch.Unit.c_str());
  }
  std::string lead;
  // Without a flight to the target there is no lead, and the text stays empty.
  if (st.TargetMph != 0 && pt.OK) {
    const double l = st.leadMil(pt);
    const Correction cl = correct(l, tr);
    lead = base::strf("lead %s %s %s  \u00b7  %s", cl.Value.c_str(), cl.Unit.c_str(),
                      dirWord(l, "RIGHT", "LEFT"), cl.Other.c_str());
  }

  // ---- Results ---------------------------------------------------------------
  resultBox(c, L.elevation, "ELEVATION", ce.Value, ce.Unit, ce.Clicks, pt.OK,
            dirWord(elev, "UP", "DOWN"),
            base::strf("%s  ·  bullet %s %s%s", ce.Other.c_str(), st.smallLen(pt.Y).c_str(),
                       dirWord(pt.Y, "high", "low"), p.powderOn() ? "  ·  powder temp." : ""));
  // The large word is the way to correct, the one in the note the way the bullet drifts, so the
  // two normally oppose each other.
  resultBox(c, L.windage, "WINDAGE", cw.Value, cw.Unit, cw.Clicks, pt.OK,
            dirWord(wind, "RIGHT", "LEFT"),
            base::strf("%s  ·  drift %s %s%s", bracket.c_str(), st.smallLen(pt.Z).c_str(),
                       dirWord(pt.Z, "right", "left"), p.spinOn() ? "  ·  with spin" : ""));

  // These three blocks need a completed flight. AIR DENSITY depends on the conditions alone and is
  // drawn either way.
  if (pt.OK) {
    stat(c, L.stat[0], "VELOCITY AT TARGET", st.velStr(pt.Vel), base::strf("Mach %.2f", pt.Mach));
    stat(c, L.stat[1], "ENERGY", st.energyStr(solver::EnergyFtLb(p.WeightGr, pt.Vel)),
         base::strf("%.0f gr bullet", p.WeightGr));
    stat(c, L.stat[2], "TIME OF FLIGHT", base::strf("%.2f s", pt.TOF), lead);
  }
  const solver::Air air = st.air();
  // A barometer's reading stands for the altitude's standard pressure.
  stat(c, L.stat[3], "AIR DENSITY", base::strf("%.0f%%", 100 * air.DensityRatio),
       st.Pressure != 0 ? "with the barometer's " + st.pressureStr(st.Pressure)
                        : std::string("of sea-level standard"));

  // A pending notice takes the line from every shot warning, even that of a range not reached.
  const std::string warning =
      notice.empty()
          ? shotWarning(pt, st.muzzle().Warning, st.stabilityWarning(), travelWarning(p, pt))
          : notice;
  if (!warning.empty()) fitIn(c, fontBold, red, L.warning, warning);
  c.fill(L.separator, black);
  airControl(c);
}

// ---- Controls ------------------------------------------------------------------

void App::shotControls(canvas& c) {
  const ShotLayout& L = lay.shot;
  stepper(c, L.range, {quantity(&State::Range), "RANGE", "to target", "SHOT:RANGE"});
  stepper(c, L.windSpeed,
          {quantity(&State::WindSpeed, st), "WIND SPEED", windControlText(st), "SHOT:WIND-SPEED"});
  windControl(c);
  windDial(c, L.dial);

  // The last string of each row is the prefix of its buttons' region names, as in
  // SHOT:ALTITUDE:+50, by which the tests tap them.
  const StepperRow rows[] = {
      {quantity(&State::Angle), "SHOT ANGLE", "", "SHOT:SHOT-ANGLE"},
      {quantity(&State::Temp), "TEMPERATURE", "", "SHOT:TEMPERATURE"},
      {quantity(&State::Alt), "ALTITUDE", "", "SHOT:ALTITUDE"},
  };
  // Rows pair with the layout by index, so the order above is the order on screen.
  for (int i = 0; i < 3; ++i) stepper(c, L.row[i], rows[i]);
  // The solution takes the barometer's pressure; the altitude no longer counts.
  if (st.Pressure != 0) fitIn(c, fontRegular, blue, L.altitudeNote, "not used: barometer");
}

void App::windDial(canvas& c, const DialLayout& L) {
  const int clock = static_cast<int>(st.WindClock);
  textIn(c, fontBold, black, L.caption, "WIND FROM");
  rightIn(c, fontBold, blue, L.clock, base::strf("%d o'clock", clock));

  // Hours run from 1 and the layout arrays from 0, hence i - 1. The tap handler captures i by
  // value because it runs after this loop has ended.
  for (int i = 1; i <= 12; ++i) {
    const Rect& numeral = L.numeral[i - 1];
    const int px = numeral.midX(), py = numeral.midY();
    const bool chosen = i == clock;
    if (chosen) {
      c.disc(px, py, L.discR, blue);
    } else {
      // The ring is a black disc with a smaller white one on top, so the order matters; the
      // numeral is drawn after both.
      c.disc(px, py, L.discR, black);
      c.disc(px, py, L.ringR, white);
    }
    c.label(fontBold, 46, chosen ? white : black, numeral, base::strf("%d", i));
    // Squares off the axes overlap their neighbours at a corner; the region
    // added first (the lower hour) takes a touch there.
    c.addHit(
        L.region[i - 1], [this, i] { st.WindClock = i; }, base::strf("SHOT:WIND-FROM:%d", i));
  }

  const int cx = L.cx, cy = L.cy;
  // Screen y grows downwards, so the arrow from cy + shotHalf to cy - shotHalf points up, towards
  // 12.
  c.arrow(cx, cy + L.shotHalf, cx, cy - L.shotHalf, L.arrowR, black);
  if (st.WindSpeed > 0) {
    // From outside the chosen numeral towards the centre: the way the wind blows.
    const double phi = std::numbers::pi * clock / 6;
    // The angle is 30 degrees an hour, clockwise from 12, so x takes the sine and y the negated
    // cosine. At 3 o'clock they are 1 and 0, and the arrow lies level, starting windFrom to the
    // right of the centre.
    c.arrow(cx + L.windFrom * std::sin(phi), cy - L.windFrom * std::cos(phi),
            cx + L.windTo * std::sin(phi), cy - L.windTo * std::cos(phi), L.arrowR, red);
  }
  fitIn(c, fontRegular, black, L.words, windWords(clock) + "  ·  black arrow = your shot");
}

}  // namespace vantrel::ui
