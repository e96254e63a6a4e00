// The SHOT tab: the firing solution for the selected profile under the current
// conditions, and the controls for those conditions with the wind clock dial.
#include <cmath>
#include <numbers>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

namespace {

// Vertical spread of the layout: a 2160-high canvas gives all zeros, and a
// taller one hands its extra height to the boxes (u), the button lines (D)
// and the gaps between the blocks (G).
struct ShotLayout {
  int D;  // extra height of one button line
  int u;  // extra height of a result box, and of each gap below it
  int G;  // extra height above the dial and the rows
};

ShotLayout shotLayout(const Context& cx) {
  const int E = extra(cx);
  const int D = E / 16;
  const int t = 7 * E / 8 - 155 * E / 720;
  const int u = t / 4;
  return {D, u, 2 * D + 3 * u};
}

constexpr double rangeSteps[] = {5, 25, 100};
constexpr double windSteps[] = {1, 5};

}  // namespace

std::string shotWarning(const solver::Point& pt, std::string_view muzzleWarning) {
  if (!pt.OK) return "The bullet does not reach this range";
  if (!muzzleWarning.empty()) return std::string(muzzleWarning);
  if (pt.Mach < 1.2) {
    return base::strf(
        "Transonic or subsonic at the target (Mach %.2f): expect less accurate predictions",
        pt.Mach);
  }
  return {};
}

void App::shotScreen(canvas& c) {
  const ShotLayout L = shotLayout(ctx);
  const Profile& p = st.prof();
  const turret& tr = turrets[static_cast<size_t>(p.Turret)];
  const solver::Shot s = st.shot();
  const double rangeFt = st.distFt(st.Range);
  // One solver run a frame: the zeroing and one flight to the target.
  const solver::Point pt = solver::Solve(s, {&rangeFt, 1}).front();
  const double elev = pt.ElevMil();
  const double wind = pt.WindMil();
  const Correction ce = correct(elev, tr);
  const Correction cw = correct(wind, tr);

  // ---- Results ---------------------------------------------------------------
  const int boxH = L.u + 410;
  resultBox(c, 50, 240, 745, boxH, "ELEVATION", ce.Value, ce.Unit, ce.Clicks, pt.OK,
            dirWord(elev, "UP", "DOWN"),
            base::strf("%s  ·  bullet %s %s", ce.Other.c_str(), st.smallLen(pt.Y).c_str(),
                       dirWord(pt.Y, "high", "low")));
  resultBox(c, 825, 240, 745, boxH, "WINDAGE", cw.Value, cw.Unit, cw.Clicks, pt.OK,
            dirWord(wind, "RIGHT", "LEFT"),
            base::strf("%s  ·  drift %s %s", cw.Other.c_str(), st.smallLen(pt.Z).c_str(),
                       dirWord(pt.Z, "right", "left")));

  const int statY = L.u + 672;
  if (pt.OK) {
    stat(c, 50, 380, statY, "VELOCITY AT TARGET", st.velStr(pt.Vel),
         base::strf("Mach %.2f", pt.Mach));
    stat(c, 430, 380, statY, "ENERGY", st.energyStr(solver::EnergyFtLb(p.WeightGr, pt.Vel)),
         base::strf("%.0f gr bullet", p.WeightGr));
    stat(c, 810, 380, statY, "TIME OF FLIGHT", base::strf("%.2f s", pt.TOF), "");
  }
  const solver::Air air = solver::Atmosphere(s.TempF, s.AltFt);
  stat(c, 1190, 380, statY, "AIR DENSITY", base::strf("%.0f%%", 100 * air.DensityRatio),
       "of sea-level standard");

  const std::string warning = notice.empty() ? shotWarning(pt, p.muzzle().Warning) : notice;
  if (!warning.empty()) {
    c.text(fontBold, c.fit(fontBold, 34, 1520, warning), red, 50, L.u + 846, warning);
  }
  c.fill(50, L.u + 866, 1520, 4, black);

  // ---- Controls --------------------------------------------------------------
  stepper(c, 2 * L.u + 890, "RANGE", "to target", base::strf("%.0f %s", st.Range, st.distUnit()),
          rangeSteps, &State::Range, 10, 2500);
  stepper(c, 2 * L.u + L.D + 1010, "WIND SPEED", "",
          base::strf("%.0f %s", st.WindSpeed, st.windUnit()), windSteps, &State::WindSpeed, 0, 100);
  windDial(c, 395, L.G + L.u / 2 + 1560, L.G + 1190);

  const bool imp = st.Imperial;
  const row rows[] = {
      {"SHOT ANGLE", base::strf("%.0f°", st.Angle), {1, 5}, -60, 60, &State::Angle},
      {"TEMPERATURE",
       base::strf("%.0f %s", st.Temp, imp ? "°F" : "°C"),
       {1, 5},
       -40,
       imp ? 120.0 : 50.0,
       &State::Temp},
      {"ALTITUDE",
       base::strf("%.0f %s", st.Alt, imp ? "ft" : "m"),
       {imp ? 100.0 : 50.0, imp ? 1000.0 : 500.0},
       0,
       imp ? 15000.0 : 4500.0,
       &State::Alt},
  };
  for (int i = 0; i < 3; ++i) {
    drawRow(c, rows[i], L.G + i * (L.D + L.u / 2 + 250) + 1240);
  }
}

void App::windDial(canvas& c, int cx, int cy, int captionY) {
  const int clock = static_cast<int>(st.WindClock);
  c.text(fontBold, 38, black, 50, captionY, "WIND FROM");
  c.textRight(fontBold, 38, blue, cx + 345, captionY, base::strf("%d o'clock", clock));

  for (int i = 1; i <= 12; ++i) {
    const double th = std::numbers::pi * i / 6;
    const int px = cx + nearest(275 * std::sin(th));
    const int py = cy - nearest(275 * std::cos(th));
    const bool chosen = i == clock;
    if (chosen) {
      c.disc(px, py, 58, blue);
    } else {
      c.disc(px, py, 58, black);
      c.disc(px, py, 54, white);
    }
    c.label(fontBold, 46, chosen ? white : black, px - 58, py - 58, 116, 116, base::strf("%d", i));
    // Squares off the axes overlap their neighbours at a corner; the region
    // added first (the lower hour) takes a touch there.
    c.addHit(px - 66, py - 66, px + 66, py + 66, [this, i] { st.WindClock = i; });
  }

  c.arrow(cx, cy + 80, cx, cy - 80, 7, black);
  if (st.WindSpeed > 0) {
    // From outside the chosen numeral towards the centre: the way the wind blows.
    const double phi = std::numbers::pi * clock / 6;
    c.arrow(cx + 200 * std::sin(phi), cy - 200 * std::cos(phi), cx + 105 * std::sin(phi),
            cy - 105 * std::cos(phi), 7, red);
  }
  // On a tall canvas the words line sits beside the ALTITUDE buttons (x from
  // 800) rather than below them; there it shrinks to end 30 short of them.
  const ShotLayout L = shotLayout(ctx);
  const int rowsBottom = L.G + 2 * (L.D + L.u / 2 + 250) + 1240 + 30 + btnH(ctx);
  const int wordsY = cy + 393;
  const int room = wordsY < rowsBottom ? 720 : 1520;
  const std::string words = windWords(clock) + "  ·  black arrow = your shot";
  c.text(fontRegular, c.fit(fontRegular, 32, room, words), black, 50, wordsY, words);
}

}  // namespace vantrel::ui
