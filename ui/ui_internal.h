// What only the shell, the widgets and the screens share: the widgets'
// helpers and the texts the screens derive from the state (the layout is in
// layout.h). Not for use outside ui/.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "ui/app.h"
#include "ui/layout.h"

namespace vantrel::ui {

// ---- Widget helpers ----------------------------------------------------------

// "+5", "-0.05", "+1000": shortest round-trip decimal, no exponent.
std::string stepLabel(double x);

// The size of a result box's value when it, its unit and its direction word
// (gap after it at size 150) share room units of width: 150 unless that is
// too wide.
int resultSize(const Context& cx, std::string_view value, std::string_view unit,
               std::string_view dir, int room, int gap);

// The part of a region's name a caption or a face gives (see app.h).
std::string nameOf(std::string_view text);

// A text on its slot's baseline: at the slot's size from its left edge, the
// same fitted within its width, or at its size ending at its right edge.
void textIn(canvas& c, fontKind kind, Color col, const TextSlot& s, std::string_view text);
void fitIn(canvas& c, fontKind kind, Color col, const TextSlot& s, std::string_view text);
void rightIn(canvas& c, fontKind kind, Color col, const TextSlot& s, std::string_view text);

// ---- Screens -------------------------------------------------------------------

// The SHOT screen's warning line for a solver row, the muzzle warning and
// the bullet's stability: not reached, then the muzzle warning, then the
// turret's travel passed, then an unstable bullet, then transonic; empty when
// none applies.
std::string shotWarning(const solver::Point& pt, std::string_view muzzleWarning,
                        std::string_view stability = {}, std::string_view travel = {});
// How far past the profile's turret travel the elevation is and what to hold
// instead, in the turret's unit; empty within the travel or without one.
std::string travelWarning(const Profile& p, const solver::Point& pt);

// What the solution holds beyond the standard model, for the header's
// summary line: "  ·  spin drift  ·  powder temp.", empty when neither is on.
std::string fieldTags(const State& s);

// The line under WIND SPEED that opens the wind page: what it has set
// ("2 zones  ·  ±3 km/h  ›"), or what it offers.
std::string windControlText(const State& s);

// Screen texts that follow from the profile (RIFLE and LOAD tabs).
// "estimate 2520 fps (2600 fps at 24 in)": the BARREL LENGTH explanation.
std::string barrelEstimate(const Profile& p);
// The point of the table the add button would replace: the one within 0.05
// grain of the new charge, rounded as addPoint rounds it.
std::optional<std::size_t> replacedPoint(const Profile& p);
// The add button's face: "REPLACE 42.0 gr: 2600 → 2650 fps" where it
// replaces a point, else "ADD POINT: ..." or, with 7 points, "TABLE FULL: ...".
std::string addPointFace(const Profile& p);
// "Velocity for 41.0 gr:  2550 fps  (777 m/s)"; empty below two points.
std::string chargeVelocityLine(const Profile& p);

}  // namespace vantrel::ui
