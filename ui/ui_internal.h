// What only the shell, the widgets and the screens share: the layout's derived
// heights, the widgets' helpers, and the texts the screens derive from the
// state. Not for use outside ui/.
#pragma once

#include <string>
#include <string_view>

#include "ui/app.h"

namespace vantrel::ui {

// ---- Layout heights ----------------------------------------------------------

int extra(const Context& cx);  // logicalH - 2160
int tabH(const Context& cx);   // tab bar height
int btnH(const Context& cx);   // height of a button line

// ---- Widget helpers ----------------------------------------------------------

// "+5", "-0.05", "+1000": shortest round-trip decimal, no exponent.
std::string stepLabel(double x);
// v = clamp(round(v + delta, quantum), lo, hi); lo wins when lo > hi.
void bump(double& v, double delta, double quantum, double lo, double hi);

// The size of a result box's value when it, its unit and its direction word
// share room units of width: 150 unless that is too wide.
int resultSize(const Context& cx, std::string_view value, std::string_view unit,
               std::string_view dir, int room);

// ---- Screens -------------------------------------------------------------------

// Rows of the range card and their pitch for the current canvas height.
struct CardLayout {
  int pitch;  // height of one line
  int rows;   // lines per page, at least 1
};
CardLayout cardLayout(const Context& cx);

// The SHOT screen's warning line for a solver row and the muzzle warning:
// not reached, then the muzzle warning, then transonic; empty when none applies.
std::string shotWarning(const solver::Point& pt, std::string_view muzzleWarning);

// The name without a leading "Custom N:" copy prefix.
std::string baseName(std::string_view name);

// Screen texts that follow from the profile (RIFLE and LOAD tabs).
// "estimate 2520 fps (2600 fps at 24 in)": the BARREL LENGTH explanation.
std::string barrelEstimate(const Profile& p);
// The add button's face: "ADD POINT: ..." or, with 7 points, "TABLE FULL: ...".
std::string addPointFace(const Profile& p);
// "Velocity for 41.0 gr:  2550 fps  (777 m/s)"; empty below two points.
std::string chargeVelocityLine(const Profile& p);

}  // namespace vantrel::ui
