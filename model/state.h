// The rifle, load and conditions model: the persisted state, its profiles and
// presets, muzzle velocity and load table, units and display strings, the shot
// solution with turret corrections, and the state file.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/fd.h"
#include "solver/solver.h"

namespace vantrel::model {

// v rounded to a multiple of step, halves going away from zero.
double round(double v, double step);

// ---- Records -------------------------------------------------------------

struct LoadPoint {
  double Charge;  // grains
  double FPS;     // chronographed average, ft/s

  bool operator==(const LoadPoint&) const = default;
};

struct Muzzle {
  double FPS;           // muzzle velocity, ft/s
  std::string Source;   // "chronograph", "load 42.5 gr", "20.0 in barrel"
  std::string Warning;  // empty unless the load table cannot be used or the estimate was raised
  // The powder's temperature changed FPS from the source's velocity (State's
  // muzzle() only); the source's own velocity then stays in SourceFPS.
  bool Powder = false;
  double SourceFPS = 0;
};

// The barrel estimate never goes below the slowest velocity a chronograph
// reads: below it the figures behind it are wrong, not the bullet slow.
constexpr double minBarrelFps = 300;
// The limits, steps and units of every settable number are in the table of
// quantities (quantities.h).

// Where the muzzle velocity comes from. The state file keeps the numbers.
enum class VelSource : std::int64_t { barrel = 0, chronograph = 1, loadTable = 2 };

// The four tabs, left to right. The state file keeps the numbers.
enum class Screen : std::int64_t { shot = 0, card = 1, rifle = 2, load = 3 };

struct turret;

// A wind farther out along the line of sight: from FromFt on (to the next
// zone's start or the end of the flight), SpeedMph from clock hour Clock.
struct Zone {
  double FromFt = 0;       // feet along the line of sight, 30 to 15000
  double SpeedMph = 0;     // 0 to 100
  std::int64_t Clock = 0;  // 1 to 12, as WindClock

  bool operator==(const Zone&) const = default;
};

// At most this many zones, rising, each at least minZoneGapFt past the one
// before it (and past the muzzle).
constexpr std::size_t maxZones = solver::maxWindZones;
constexpr double minZoneGapFt = 30;
constexpr double maxZoneFt = 15000;

struct LoadVelocity {
  bool OK;     // false when the table has fewer than 2 points
  double FPS;  // interpolated velocity, 0 when !OK
};

// A rifle with a load. Fields in state-file order.
struct Profile {
  std::string ID;    // a preset's own ID, or "custom-N"
  std::string Name;  // display name
  bool Custom = false;
  double WeightGr = 0;   // bullet weight, grains (energy only)
  double BC = 0;         // ballistic coefficient against the drag model below
  bool G7 = false;       // drag model: false G1, true G7
  double RefMV = 0;      // maker's muzzle velocity, ft/s
  double RefBarrel = 0;  // barrel length for RefMV, inches
  double FpsPerIn = 0;   // velocity change per inch of barrel, ft/s
  double Barrel = 0;     // this rifle's barrel, inches
  double ChronoMV = 0;   // chronographed muzzle velocity, ft/s
  VelSource VelSrc = VelSource::barrel;
  std::vector<LoadPoint> Points;  // ascending by Charge, at most 7
  double Charge = 0;              // charge in use, grains
  double NewCharge = 0;           // charge of the point being entered, grains
  double NewFPS = 0;              // velocity of the point being entered, ft/s
  double Zero = 0;                // zero range, yd or m
  double SightH = 0;              // sight height, in or cm
  std::int64_t Turret = 0;        // row of turrets
  // Field inputs, written to the state file only when set; 0 is off.
  double TwistIn = 0;      // rifling twist, inches per turn; negative: left hand
  double BulletLenIn = 0;  // bullet length, inches
  double BulletDiaIn = 0;  // bullet diameter, inches
  double PowderSens = 0;   // velocity change with the powder's temperature, ft/s per degree F
  double PowderRefF = 0;   // air temperature the profile's velocities were measured at, degF
  // The most elevation the turret dials, in its own unit (MIL or MOA as
  // Turret's row counts); 0: not set, no limit.
  double TurretTravel = 0;
  // A chronograph velocity found by truing: the ChronoMV it wrote (0: none)
  // and where and when ("800 m 2026-12-16"). It reads as trued while
  // ChronoMV still holds that velocity.
  double TruedMV = 0;
  std::string TruedAt;
  // The bullet's own drag (Mach, Cd rows, Mach rising), flown with BC as
  // its coefficient in place of the G1 or G7 table while DragOff is false;
  // empty: the table G7 names. Velocity bands of the BC (FPS the airspeed
  // from which a band's BC holds, ascending); empty: BC throughout. Each
  // written only when set.
  std::vector<solver::DragRow> DragTable;
  std::vector<solver::BCBand> BCBands;
  bool DragOff = false;  // the table is kept but not flown
  // The same for a BC found by truing: the BC it wrote (0: none) and where
  // and when. It reads as trued while BC still holds that value.
  double TruedBC = 0;
  std::string TruedBCAt;
  // Not a field of its own: false while the load table has never held a
  // point, which the state file writes as null rather than [].
  bool PointsSet = false;

  Muzzle muzzle() const;
  // RefMV + (Barrel - RefBarrel) * FpsPerIn, raised to minBarrelFps.
  double barrelVelocity() const;
  // The estimate was below minBarrelFps (or not a number) and was raised.
  bool barrelRaised() const;
  LoadVelocity loadVelocity() const;
  // Spin drift is in the solution: twist, bullet length and diameter all set.
  bool spinOn() const { return TwistIn != 0 && BulletLenIn != 0 && BulletDiaIn != 0; }
  // The powder's temperature changes the muzzle velocity.
  bool powderOn() const { return PowderSens != 0; }
  // ChronoMV is the velocity truing wrote, and not changed since.
  bool trued() const { return TruedMV != 0 && ChronoMV == TruedMV; }
  // The profile flies its own drag table.
  bool ownDrag() const { return !DragTable.empty() && !DragOff; }
  // The BC has velocity bands.
  bool banded() const { return !BCBands.empty(); }
  // The drag in use, as the header and the cards say it: "own drag", "G7",
  // "G1 bands", "own drag bands".
  std::string dragName() const;
  // Repairs the drag table read from a file: one that cannot be flown (one
  // row or more than maxDragRows, a Mach outside 0 to maxDragMach or not
  // rising, a Cd not above 0) is dropped whole. True when it was.
  bool tidyDragTable();
  // Repairs the bands read from a file: each brought into the FPS range and
  // the BC's limits, kept in ascending order of FPS, a later band at the FPS
  // of an earlier one and any past solver::maxBCBands left out, and one band
  // alone dropped. True when anything was moved or left out (the order aside).
  bool tidyBands();
  // The bands page's count: 0 removes the bands; from none, n bands from 0,
  // 1600, 2100, 2600 and 3100 ft/s, each with the profile's BC; more adds
  // faster ones 500 ft/s apart (closer near the top of the range), each with
  // the BC of the one below it; fewer drops the fastest. n is at most
  // solver::maxBCBands; 1 is taken as 2.
  void setBandCount(std::size_t n);
  // BC is the one truing wrote, and not changed since.
  bool bcTrued() const { return TruedBC != 0 && BC == TruedBC; }
  // "BC trued 800 m 2026-12-16", "BC trued", or empty while not trued.
  std::string bcTruedText() const;
  // The turret's travel in milliradians; 0 when not set.
  double travelMil() const;
  // Brings the field inputs into their ranges (the quantities whose repair
  // is Repair::always): one that can be off and is not above 0, or any not
  // a number, becomes 0 (off); any other value the nearer end of its range,
  // a twist keeping its hand.
  void clampField();
  void addPoint();
  void clampCharge();
  // Repairs a table read from a file: drops points whose charge or velocity
  // is not a positive number, brings velocities into the LOAD screen's
  // limits, merges charges within 0.05 grain of each other (the later one
  // wins, as addPoint would have it), keeps at most 7 points in ascending
  // order of charge, then clamps Charge into the span.
  void tidyPoints();

  // ---- Changes the screens make ----
  // Removes point j (from the first, 0), the later ones moving up, and keeps
  // Charge within the span; false when there is no such point.
  bool removePoint(std::size_t j);
  void setVelSrc(VelSource s) { VelSrc = s; }
  // Another row of turrets. A travel set in MIL becomes the same angle in
  // MOA (and back), to its stepper's half unit, within its range.
  void setTurret(std::int64_t row);
  // The LOAD screen's switch: the load table, or back to the barrel estimate
  // whichever source was chosen before.
  void toggleLoadTable();
  // The row of turrets that Turret names; row 0 for a value outside the table.
  const turret& turretRow() const;

  bool operator==(const Profile&) const = default;
};

// Why the state file could not be read, saved or locked: the failed step,
// naming its file, and the cause. The old file, if any, is as it was.
struct StateError {
  enum class Kind {
    absent,      // nothing at the path: the one case that means "no state file"
    unreadable,  // something is there that cannot be read
    rejected,    // read, but its content cannot be used
    notSaved,    // a save did not happen
    busy,        // another process holds the lock
    noLock,      // the lock could not be taken for another reason
  };
  Kind kind;
  std::string step;      // "cannot write /x/state.json.tmp-12-ab3d9k"; empty when nothing was tried
  std::error_code code;  // an errno, or one of the causes below
  std::string detail;    // what the reader found wrong in a rejected document
  // Short enough for the SHOT warning line: "Read-only file system".
  std::string reason() const { return detail.empty() ? code.message() : detail; }
  // "step: reason", or the reason alone.
  std::string text() const { return step.empty() ? reason() : step + ": " + reason(); }
  bool operator==(const StateError&) const = default;
};

// Causes of the model's own, beside the system's errno values.
enum class StateCause {
  notFinite = 1,  // "a value is not a finite number"
  overLimit,      // "over the state file's 4 MiB limit"
  notRegular,     // "not a regular file"
  held,           // "held by another process"
};
const std::error_category& stateCategory();
std::error_code make_error_code(StateCause c);

// Everything the user can set. Fields in state-file order. Range, WindSpeed,
// Temp and Alt (and each profile's Zero and SightH) are in the user's units.
struct State {
  std::vector<Profile> Profiles;
  std::int64_t Sel = 0;        // index into Profiles
  bool Imperial = false;       // yd, mph, degF, ft, in; else m, km/h, degC, m, cm
  Screen Tab = Screen::shot;   // the active tab
  double Range = 0;            // yd or m
  double WindSpeed = 0;        // mph or km/h
  std::int64_t WindClock = 0;  // direction the wind blows from, 1..12
  double Angle = 0;            // degrees, uphill positive
  double Temp = 0;             // degF or degC
  double Alt = 0;              // ft or m
  double Pressure = 0;         // station pressure, inHg; 0: from Alt (written only when set)
  double Humidity = 0;         // relative humidity, percent (written only when set)
  double CardStep = 0;         // 10, 25, 50 or 100, yd or m
  std::int64_t CardPage = 0;   // range-card page, from 0
  std::int64_t NextID = 0;     // number of the next custom copy
  // The page a tab shows, kept like Tab (written only when not 0): SHOT's
  // air page (1) in place of its range and wind controls (0), RIFLE's second
  // page (1) with the twist, bullet size and powder.
  std::int64_t ShotPage = 0;
  std::int64_t RiflePage = 0;
  // RIFLE's rename keyboard, open while RiflePage is renamePage: the name
  // being typed, and whether the letter keys type capitals (each written
  // only when set).
  std::string NameDraft;
  bool NameShift = false;
  // The one change UNDO can take back, written only while it is offered:
  // what it was (an Undo value), the index of the profile it changed or
  // deleted, the selection before it, and that profile as it was (one
  // element).
  std::int64_t UndoKind = 0;
  std::int64_t UndoAt = 0;
  std::int64_t UndoSel = 0;
  std::vector<Profile> UndoProfile;
  // Wind, target and Earth; each written only when set, off at 0 (false, empty).
  std::vector<Zone> Zones;       // winds farther out, rising
  double WindSpreadMph = 0;      // the bracket: every wind this much weaker and stronger
  double TargetMph = 0;          // a moving target's speed
  std::int64_t TargetClock = 0;  // the clock hour it moves toward (3: to the right)
  bool Coriolis = false;         // the Earth's rotation counts
  double LatitudeDeg = 0;        // north positive
  double AzimuthDeg = 0;         // bearing of fire, degrees clockwise from true north
  bool WindMps = false;          // metric winds in m/s rather than km/h (written only when set)

  Profile& prof() { return Profiles[static_cast<size_t>(Sel)]; }
  const Profile& prof() const { return Profiles[static_cast<size_t>(Sel)]; }
  void sanitize();

  // ---- Changes the screens make ----
  // The next or previous profile, wrapping around the list.
  void selectNext();
  void selectPrev();
  // Appends a custom copy of the selected profile (its own load table), named
  // "Custom N: " and the base name, and selects it; N is freeCustomNumber's.
  void copyProfile();
  // Removes the selected custom profile and selects the one after it, or the
  // new last one; false, nothing changed, for a preset or the only profile.
  bool deleteProfile();
  // Replaces the selected preset by fresh values of its preset row; false,
  // nothing changed, for a profile whose ID no preset row has.
  bool resetProfile();
  void setTab(Screen t) { Tab = t; }

  // UNDO: offers the profile at index at as it was before a change (kind is
  // an Undo value; for a DELETE the deleted profile), with the selection
  // before it, in place of any change offered before.
  void offerUndo(std::int64_t kind, std::int64_t at, std::int64_t sel, Profile before);
  // Puts the offered profile back and the selection with it; false when
  // nothing is offered. Nothing is offered afterwards.
  bool undoLast();
  void clearUndo();
  // The same profiles, selection, units and conditions: what differs is at
  // most which tab and page is shown, the card's step and page, the name
  // being typed and what UNDO offers.
  bool sameSettings(const State& o) const;

  // Units and display strings.
  const char* distUnit() const;  // "yd" or "m"
  const char* windUnit() const;  // "mph" or "km/h"
  double distFt(double d) const;
  std::string smallLen(double ft) const;
  std::string velStr(double fps) const;
  std::string energyStr(double ftLb) const;
  // A station pressure in inHg: "1013 hPa" or "29.92 inHg".
  std::string pressureStr(double inHg) const;
  // A powder sensitivity in ft/s per degree F: "0.55 m/s per °C" or "1.0 fps per °F".
  std::string powderSensStr(double fpsPerF) const;
  // A temperature in degrees F in the user's unit: "15 °C" or "59 °F".
  std::string tempStr(double tempF) const;
  void setImperial(bool on);

  // The solver's input for the selected profile and the conditions: the
  // zones and the Earth's rotation included.
  solver::Shot shot() const;
  // The shot with every wind (the main one and each zone's) spreadMph
  // weaker (sign -1, never below 0) or stronger (+1): the bracket's ends.
  solver::Shot bracketShot(int sign) const;
  // A wind speed in mph in the user's unit: "16 km/h", "4.5 m/s", "10 mph".
  std::string windStr(double mph) const;
  // The lead for a row: milliradians held toward where the target moves,
  // positive right; 0 without a target speed or for a row not reached.
  double leadMil(const solver::Point& p) const;
  // Drop the zones stepped off (FromFt 0) and keep the rest rising.
  void tidyZones();

  // Field conditions, each computed here once for every screen and tool.
  // The air temperature in degrees F.
  double tempF() const;
  // The station pressure the solution uses, inHg: Pressure, or the standard
  // pressure for Alt.
  double pressureInHg() const;
  // The air's density ratio (with Pressure and Humidity) and speed of sound.
  solver::Air air() const;
  // The muzzle velocity the solution uses: the selected profile's muzzle()
  // with the powder at the air's temperature, PowderSens x (tempF() -
  // PowderRefF) added when PowderSens is set, floored at minBarrelFps with a
  // warning.
  Muzzle muzzle() const;
  // The selected profile's gyroscopic stability (Miller) at muzzle(); 0 when
  // spin drift is off.
  double sg() const;
  // Spin drift is on and Sg is below 1.0.
  bool unstable() const;
  // "Bullet not stable in this twist: Sg 0.85, below 1.0", or empty.
  std::string stabilityWarning() const;

  // Writes the state file through a temporary file of its own beside it; on
  // failure the old file stays as it was and the error says why.
  std::expected<void, StateError> save(const std::string& path) const;

  bool operator==(const State&) const = default;
};

// What UNDO takes back (State::UndoKind).
namespace Undo {
constexpr std::int64_t none = 0, deleted = 1, reset = 2, removed = 3, replaced = 4;
}

// RiflePage's pages: the first, the second (MORE), the rename keyboard and
// the BC's velocity bands (from the second page).
constexpr std::int64_t riflePageMore = 1, renamePage = 2, bandsPage = 3;

// The longest profile name the rename keyboard makes: it fits the header,
// the RIFLE screen and the printed card on every panel.
constexpr std::size_t maxNameChars = 32;

// Upper ends sanitize keeps the counters at, far beyond any use and far from
// the end of their type, so that stepping and copying never overflow.
constexpr std::int64_t maxCardPage = 1'000'000;
constexpr std::int64_t maxNextID = 1'000'000'000'000;

// The number the next custom copy takes: NextID, or the nearest number after
// it whose "custom-N" no profile has, or failing that (NextID at its ceiling)
// the lowest free one. Never an ID already in the list.
std::int64_t freeCustomNumber(const State& s);

// The name without a leading "Custom N:" copy prefix, so that copying a copy
// does not pile up prefixes.
std::string baseName(std::string_view name);

// Brings every settable number into the range its row of the quantities
// table gives a value read from a file (readLimits: a stepper's range,
// widened by what switching the unit system makes of the other system's
// limits, so that no saved value the screens could have made is changed),
// the field inputs as clampField does. A zero or negative range, zero, BC or
// velocity thus never reaches the solver. Returns the state-file names of
// the members it changed, each once, in the order found; nothing for a
// state already inside.
std::vector<std::string> bringIntoRange(State& s);

// The rows a drag table holds at most, and the Mach numbers it spans.
constexpr std::size_t maxDragRows = 200;
constexpr double maxDragMach = 10;
// The velocities a BC band starts at, ft/s.
constexpr double maxBandFps = 5000;

// ---- Presets and first run -----------------------------------------------

extern const std::vector<Profile> presets;  // the 19 built-in rows

State defaultState();
Profile fresh(const Profile& row, bool imperial);
std::optional<Profile> presetByID(std::string_view id);

// ---- Turrets and corrections --------------------------------------------

struct turret {
  const char* title;  // "0.1 MIL"
  bool mil;           // graduated in milliradians, else minutes of angle
  double click;       // one click in the turret's unit
  int decimals;       // decimals a correction is shown with
};

extern const std::array<turret, 6> turrets;

struct Correction {
  std::string Value;    // in the turret's unit, with its decimals
  std::string Unit;     // "MIL" or "MOA"
  std::int64_t Clicks;  // never negative
  std::string Other;    // the same angle in the other unit ("11.9 MOA")
};

Correction correct(double mil, const turret& t);

// pos when v > 0, neg when v < 0, "" when v is 0.
const char* dirWord(double v, const char* pos, const char* neg);
std::string windWords(std::int64_t clock);
// A twist in inches per turn, negative for left hand: "1:10 in R", "1:8.5 in L".
std::string twistText(double twistIn);

// ---- State file ----------------------------------------------------------

// "$XDG_CONFIG_HOME/vantrel/state.json" or "$HOME/.config/vantrel/state.json",
// cleaned; empty when there is no configuration directory.
std::string statePath();

// Decodes a state document. Errors say why the document was rejected.
// The result is neither merged with the presets nor sanitized.
std::expected<State, std::string> decodeState(std::string_view json);

// Decodes and checks a state document, adds the presets it lacks, repairs the
// load tables and tidies the result. An empty profile list is an error.
// The names of the fields brought into range go to changed when given.
std::expected<State, std::string> parseState(std::string_view text,
                                             std::vector<std::string>* changed = nullptr);

// Reads the state file and parses it. A file over a few megabytes counts as
// rejected without being read.
std::expected<State, StateError> readState(const std::string& path,
                                           std::vector<std::string>* changed = nullptr);

// What the program and the tools say of a file whose fields were brought
// into range: "Out of range in the saved settings, brought into range: Range,
// BC" (four names at most, then how many more).
std::string rangeNotice(const std::vector<std::string>& changed);

struct Loaded {
  State St;
  // The file name the unusable file is now kept under: the moved-aside name,
  // or the state file's own when it could not be moved. Empty when the file
  // was used or absent.
  std::string KeptAs;
  // The unusable file is still at the path: saving would destroy it.
  bool Keep = false;
  // The fields of a used file that were brought into range (bringIntoRange).
  std::vector<std::string> Changed;
};

// The stored state, or the first-run state when there is none or it cannot be
// used. Anything at the path that cannot be used (unreadable, not a file,
// rejected) is moved aside (path + ".bad-" + local date and time) so that the
// next save cannot destroy it.
Loaded openState(const std::string& path);
State loadState(const std::string& path);

// The largest state file the reader takes; the writer never writes a larger
// one, which the next start would refuse.
constexpr std::size_t maxStateBytes = 4 << 20;

// Refuses every save of a session whose unusable file could not be moved
// aside; says so in the log at most once a minute. Says a failed save in the
// log too: once for each new reason, and again after a minute.
struct SaveGuard {
  bool Keep = false;
  std::optional<std::chrono::steady_clock::time_point> lastLog;
  std::string lastFailure;  // the reason last logged; empty after a save
  bool allows(const std::string& path);
  void failed(const std::string& path, const StateError& e);
  void saved() { lastFailure.clear(); }
};

// The state-file document for s, or nothing when a float is not finite.
std::optional<std::string> encodeState(const State& s);
// The same, or why it cannot be saved.
std::expected<std::string, StateError> stateDocument(const State& s);
// Writes a document as the state file, through a temporary file of this
// writer's own beside it (base::replaceFile) and a rename, both synced. A
// document over maxStateBytes is refused and nothing is written.
std::expected<void, StateError> writeStateFile(const std::string& path, std::string_view doc);

// ---- One writer ------------------------------------------------------------

// An advisory lock (flock) on path + ".lock" beside the state file, held for
// the life of the object and released by the system when the process ends,
// so a lock file left by a killed process never blocks.
struct StateLock {
  base::Fd Fd;
  std::string Path;  // the lock file
};

enum class LockFile {
  make,         // make the folder and the lock file when missing
  useExisting,  // an absent lock file means nobody has one
};

// The lock file is opened without waiting (a FIFO planted there cannot hold
// the program up) and must be a regular file; a link there is refused. Once
// the lock is held no other writer can be saving, so the temporaries that
// saves killed before their rename left beside the state file (regular
// files named as base::temporaryName names them) are removed, and said in
// the log.
std::expected<StateLock, StateError> lockState(const std::string& path,
                                               LockFile how = LockFile::make);

// The state file's text for a finite number: the shortest digits that read
// back as v, plain from 1e-6 up to 1e21, else with an exponent ("1e-7").
std::string jsonNumber(double v);
// s as a quoted JSON string with the standard escapes.
std::string jsonString(std::string_view s);

}  // namespace vantrel::model
