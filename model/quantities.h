// The settable numbers, one row each: the state-file member a number lives
// in, the unit it is kept in, its limits, its steps, how it reads on screen
// and what the unit switch makes of it. The steppers, the repair of a loaded
// file, the unit switch and the tests all read these rows; no limit or step
// is written anywhere else.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>

#include "model/state.h"

namespace vantrel::model {

// A number of the state or of the selected profile, looked up in the state
// each time it is used, so that nothing holds a pointer into a state that
// may have changed since.
class Member {
 public:
  constexpr Member(double State::*f) : inState(f) {}
  constexpr Member(double Profile::*f) : inProfile(f) {}
  // A member of the state's zone i, which must exist when it is used.
  constexpr Member(double Zone::*f, int i) : inZone(f), zone(i) {}
  // A figure of the selected profile's velocity band i (from the slowest).
  constexpr Member(double solver::BCBand::*f, std::size_t i) : inBand(f), band(i) {}
  // Only a zone or band the state has: the screens draw their steppers for it alone.
  double& of(State& s) const {
    if (inZone) return s.Zones[static_cast<std::size_t>(zone)].*inZone;
    return inState ? s.*inState : inProfile ? s.prof().*inProfile : s.prof().BCBands[band].*inBand;
  }
  // A zone or band the state does not have reads as 0 (off).
  double of(const State& s) const {
    if (inZone) {
      const auto i = static_cast<std::size_t>(zone);
      return i < s.Zones.size() ? s.Zones[i].*inZone : 0;
    }
    if (inState) return s.*inState;
    if (inProfile) return s.prof().*inProfile;
    const auto& b = s.prof().BCBands;
    return band < b.size() ? b[band].*inBand : 0;
  }
  // A member of every profile, not of the state itself.
  bool perProfile() const { return inProfile != nullptr; }
  int zoneIndex() const { return zone; }
  std::size_t bandIndex() const { return band; }
  double State::*stateMember() const { return inState; }
  double Profile::*profileMember() const { return inProfile; }
  bool operator==(const Member&) const = default;

 private:
  double State::*inState = nullptr;
  double Profile::*inProfile = nullptr;
  double Zone::*inZone = nullptr;
  int zone = 0;
  double solver::BCBand::*inBand = nullptr;
  std::size_t band = 0;
};

// The unit a number is kept in: the user's (the unit switch converts it in
// place, rounded as a stepper would show it; the state file holds it in the
// system its Imperial names), or a fixed one whatever the system.
enum class Kept { user, fixed };

// What a step below the bottom of the range does.
enum class Off {
  never,     // it stops at the bottom; 0 is a value like any other
  below,     // one step more turns the number off (0); a step up from off starts it
  keepSign,  // the same, the steps moving the size and the sign staying (the twist's hand)
};

// When the number is brought into its range.
enum class Repair {
  whenRead,  // only in a file as it is read, to the widest range the screens reach
  always,    // after every change too: the formulas behind it hold only in range
  never,     // kept by other rules (the charge in use, within the load table's span)
};

struct Limits {
  double lo = 0, hi = 0;  // inclusive
  bool operator==(const Limits&) const = default;
};

// A stepper's steps, smallest first; the first is also every button's grid.
struct Steps {
  std::array<double, 3> v{};
  std::size_t n = 0;
  constexpr Steps() = default;
  constexpr Steps(std::initializer_list<double> l) {
    for (double x : l) v[n++] = x;
  }
  std::span<const double> span() const { return {v.data(), n}; }
};

// How one unit system shows a number.
struct Shown {
  const char* format = nullptr;  // printf format of the shown value: "%.0f m"
  Steps steps;                   // in the shown unit
  double scale = 1, offset = 0;  // shown = kept x scale + offset (a fixed-unit number)
  Limits limits{};               // a number kept in the user's units: its range in this system
};

struct Quantity {
  const char* name;  // the state-file member
  Member at;
  Kept kept;
  Limits fixed{};  // a fixed-unit number: its range in that unit, while on
  // How each system shows it; a number both show alike gives metric only.
  Shown metric, imperial{};
  Off off = Off::never;
  Repair repair = Repair::whenRead;
  const char* zeroText = nullptr;  // shown in place of the value at 0 ("off")
  // The kept value in the shown unit's text, where the format alone does not
  // give it (the twist's "1:10 in R"); the format is used when null.
  std::string (*text)(const State&, double kept) = nullptr;
  // The kept value a step up from off starts at; the bottom of the range when null.
  double (*start)(const State&) = nullptr;
  // What a step that turns the number on (from 0) sets beside it, so that
  // turning it on leaves the solution as it was (the powder's reference
  // temperature starts at the day's).
  void (*turnedOn)(State&) = nullptr;
  // The unit switch: a user-unit value converted to the other system,
  // rounded as its stepper shows it.
  double (*convert)(double v, bool toImperial) = nullptr;
  // The limits are the selected profile's load-table span, not fixed ones.
  bool loadSpan = false;
  // A zone's start: its limits keep it minZoneGapFt past the zone before it
  // (or the muzzle) and short of the one after it.
  bool zoneSpan = false;
  // A band's velocity: within the fixed range and a first step clear of the
  // bands beside it, so that the bands keep their order and no two share one.
  bool bandSpan = false;
  // The state file holds the member only when it is not 0, so that a file
  // that never set it keeps its bytes.
  bool whenSet = false;
  // A wind speed's row for metric winds in m/s (WindMps): the same member
  // shown another way. The repair, the unit switch and the state file take
  // the member's first row; quantity(m, s) picks this one.
  bool mps = false;

  const Shown& in(bool imp) const { return imp && imperial.format != nullptr ? imperial : metric; }
};

// Every settable number, the state's first, then each profile's: the order
// in which bringIntoRange names them.
std::span<const Quantity> quantities();

// The row of a member; every settable member has one.
const Quantity& quantity(Member m);
// The row a stepper of the state shows: for a wind speed in metric units
// with WindMps, its m/s row.
const Quantity& quantity(Member m, const State& s);

// The range a stepper keeps the number in, in its kept unit: the system's
// for a user-unit number, the fixed one otherwise (while on). The muzzle
// velocity's is limits(&Profile::ChronoMV), the BC's limits(&Profile::BC).
Limits limits(Member m, bool imperial = false);
Limits limits(const Quantity& q, bool imperial);
// The same range in the shown unit.
Limits shownLimits(const Quantity& q, bool imperial);
// The range a number read from a file is brought into: a stepper's range,
// widened for a user-unit number by what the unit switch makes of the other
// system's range (600 m is 656 yd), so that no value the screens could have
// made is changed.
Limits readLimits(const Quantity& q, bool imperial);

// A stepper's limits in the shown unit for the state as it is: the load
// table's span for the charge in use. The kept value a step up from off
// starts at.
Limits stepLimits(const Quantity& q, const State& s);
double stepStart(const Quantity& q, const State& s);
// A step of q's stepper in the state as it is now, by delta in the shown
// unit (the BAROMETER chip's first step).
void stepNow(const Quantity& q, State& s, double delta);
// A stepper's step of q's member in s (see step below), with what q's
// turnedOn sets when the step turns the number on.
void stepIn(const Quantity& q, State& s, bool imperial, double delta, double quantum, Limits shown,
            double start);

// The bullet diameter, inches, that a profile's name (or, failing that, its
// preset's) gives by its calibre (".308 Win" 0.308, "6.5 Creedmoor" 0.264);
// 0 when neither names one.
double calibreIn(const Profile& p);

// A kept value in its shown unit, and the text a stepper shows for it.
double shownValue(const Quantity& q, bool imperial, double kept);
std::string valueText(const Quantity& q, const State& s);
std::string valueText(const Quantity& q, const State& s, double kept);

// v = clamp(round(v + delta, quantum), lo, hi); lo wins when lo > hi, and a
// value that is not a number lands at hi.
void bump(double& v, double delta, double quantum, double lo, double hi);

// One step of a stepper: v moves by delta in the shown unit, snapped to
// quantum and kept within lo and hi (shown units; lo wins when lo > hi), or
// turns off or on at the bottom as q's Off says. A value that is not a
// number is pulled into the range.
void step(const Quantity& q, bool imperial, double& v, double delta, double quantum, Limits shown,
          double start);

}  // namespace vantrel::model
