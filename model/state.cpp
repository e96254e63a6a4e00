#include <algorithm>
#include <cmath>
#include <set>
#include <span>
#include <type_traits>

#include "base/format.h"
#include "model/quantities.h"
#include "model/state.h"

namespace vantrel::model {

double round(double v, double step) { return std::round(v / step) * step; }

// ---- Presets and first run -----------------------------------------------

namespace {

Profile row(const char* id, const char* name, double weightGr, double bc, bool g7, double refMV,
            double refBarrel, double fpsPerIn) {
  Profile p;
  p.ID = id;
  p.Name = name;
  p.WeightGr = weightGr;
  p.BC = bc;
  p.G7 = g7;
  p.RefMV = refMV;
  p.RefBarrel = refBarrel;
  p.FpsPerIn = fpsPerIn;
  return p;
}

constexpr bool G1 = false;
constexpr bool G7 = true;

}  // namespace

const std::vector<Profile> presets = {
    row("22lr-40", ".22 LR 40 gr standard velocity", 40, 0.120, G1, 1070, 20, 0),
    row("223-55", ".223 Rem 55 gr FMJ", 55, 0.243, G1, 3240, 24, 25),
    row("223-77", ".223 Rem 77 gr SMK", 77, 0.190, G7, 2750, 24, 25),
    row("243-100", ".243 Win 100 gr SP", 100, 0.356, G1, 2960, 24, 25),
    row("6cm-108", "6mm Creedmoor 108 gr ELD-M", 108, 0.270, G7, 2960, 24, 25),
    row("65cm-140", "6.5 Creedmoor 140 gr ELD-M", 140, 0.326, G7, 2710, 24, 22),
    row("65cm-143", "6.5 Creedmoor 143 gr ELD-X", 143, 0.315, G7, 2700, 24, 22),
    row("270-130", ".270 Win 130 gr SP", 130, 0.336, G1, 3060, 24, 25),
    row("7rm-162", "7mm Rem Mag 162 gr ELD-X", 162, 0.315, G7, 2940, 24, 30),
    row("762x39-123", "7.62x39 123 gr FMJ", 123, 0.275, G1, 2350, 20, 20),
    row("3030-150", ".30-30 Win 150 gr SP", 150, 0.193, G1, 2390, 24, 15),
    row("303-174", ".303 British 174 gr FMJ", 174, 0.467, G1, 2440, 25, 20),
    row("308-150", ".308 Win 150 gr SP", 150, 0.314, G1, 2820, 24, 20),
    row("308-168", ".308 Win 168 gr SMK", 168, 0.224, G7, 2650, 24, 20),
    row("308-175", ".308 Win 175 gr SMK", 175, 0.243, G7, 2600, 24, 20),
    row("3006-180", ".30-06 Sprg 180 gr SP", 180, 0.383, G1, 2700, 24, 20),
    row("300wm-200", ".300 Win Mag 200 gr ELD-X", 200, 0.301, G7, 2850, 24, 30),
    row("300prc-212", ".300 PRC 212 gr ELD-X", 212, 0.336, G7, 2860, 24, 30),
    row("338lm-250", ".338 Lapua Mag 250 gr Scenar", 250, 0.322, G7, 2970, 27, 30),
};

Profile fresh(const Profile& row, bool imperial) {
  Profile p = row;
  p.Barrel = p.RefBarrel;
  p.ChronoMV = p.RefMV;
  p.NewCharge = 40;
  p.NewFPS = p.RefMV;
  p.Zero = 100;
  p.SightH = imperial ? 2.0 : 5.0;
  return p;
}

State defaultState() {
  State s;
  s.Sel = 0;
  s.Imperial = false;
  s.Tab = Screen::shot;
  s.Range = 300;
  s.WindSpeed = 10;
  s.WindClock = 3;
  s.Angle = 0;
  s.Temp = 15;
  s.Alt = 100;
  s.CardStep = 50;
  s.CardPage = 0;
  s.NextID = 1;
  for (const Profile& r : presets) {
    s.Profiles.push_back(fresh(r, false));
    if (r.ID == "308-175") s.Sel = static_cast<std::int64_t>(s.Profiles.size()) - 1;
  }
  return s;
}

std::optional<Profile> presetByID(std::string_view id) {
  for (const Profile& r : presets) {
    if (r.ID == id) return r;
  }
  return std::nullopt;
}

// ---- Custom copies ---------------------------------------------------------

// A hand-edited file may hold a "custom-N" at or past NextID, and NextID
// stops at its ceiling, where counting on would give the same number twice.
std::int64_t freeCustomNumber(const State& s) {
  std::set<std::string, std::less<>> ids;
  for (const Profile& p : s.Profiles) ids.insert(p.ID);
  const auto taken = [&](std::int64_t n) { return ids.contains("custom-" + std::to_string(n)); };
  std::int64_t n = std::clamp<std::int64_t>(s.NextID, 1, maxNextID);
  while (n < maxNextID && taken(n)) n++;
  // Fewer profiles than numbers: one of the first size() + 1 is free.
  for (std::int64_t k = 1; taken(n); k++) n = k;
  return n;
}

namespace {

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

std::string baseName(std::string_view name) {
  // Only the exact prefix a copy gets ("Custom 12: ") is taken off; any
  // other name is kept whole.
  constexpr std::string_view word = "Custom";
  if (!name.starts_with(word)) return std::string(name);
  std::size_t i = word.size();
  const std::size_t blanksFrom = i;
  while (i < name.size() && name[i] == ' ') ++i;
  if (i == blanksFrom) return std::string(name);
  if (i < name.size() && (name[i] == '+' || name[i] == '-')) ++i;
  const std::size_t digitsFrom = i;
  while (i < name.size() && isDigit(name[i])) ++i;
  if (i == digitsFrom || i >= name.size() || name[i] != ':') return std::string(name);
  std::string_view rest = name.substr(i + 1);
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  return std::string(rest);
}

// ---- Changes the screens make ------------------------------------------------

void State::selectNext() {
  const auto n = static_cast<std::int64_t>(Profiles.size());
  Sel = (Sel + 1) % n;
}

void State::selectPrev() {
  const auto n = static_cast<std::int64_t>(Profiles.size());
  Sel = (Sel + n - 1) % n;
}

void State::copyProfile() {
  // The copy is a value: its load table is its own from here on.
  Profile copy = prof();
  copy.Custom = true;
  // NextID is 64-bit; %lld keeps a large counter whole. The number is one no
  // profile's ID has yet, even with NextID at its ceiling.
  const std::int64_t number = freeCustomNumber(*this);
  const auto id = static_cast<long long>(number);
  copy.ID = base::strf("custom-%lld", id);
  copy.Name = base::strf("Custom %lld: %s", id, baseName(prof().Name).c_str());
  NextID = std::max(NextID, number + 1);
  Profiles.push_back(std::move(copy));
  Sel = static_cast<std::int64_t>(Profiles.size()) - 1;
}

// The list must never become empty: every frame draws the selected profile.
// Loading always brings the presets back, so the count only guards a state
// built some other way.
bool State::deleteProfile() {
  if (Profiles.size() < 2 || !prof().Custom) return false;
  Profiles.erase(Profiles.begin() + Sel);
  const auto count = static_cast<std::int64_t>(Profiles.size());
  if (Sel >= count) Sel = count - 1;
  return true;
}

bool State::resetProfile() {
  const auto row = presetByID(prof().ID);
  if (!row) return false;
  prof() = fresh(*row, Imperial);
  return true;
}

bool Profile::removePoint(std::size_t j) {
  if (j >= Points.size()) return false;
  Points.erase(Points.begin() + static_cast<std::ptrdiff_t>(j));
  PointsSet = true;  // the table has held points: an empty one is now []
  clampCharge();
  return true;
}

void Profile::toggleLoadTable() {
  VelSrc = VelSrc == VelSource::loadTable ? VelSource::barrel : VelSource::loadTable;
}

const turret& Profile::turretRow() const {
  if (Turret < 0 || Turret >= static_cast<std::int64_t>(turrets.size())) return turrets[0];
  return turrets[static_cast<std::size_t>(Turret)];
}

// ---- Loaded figures -----------------------------------------------------------

namespace {

// An input whose 0 means off: 0 and below (or not a number) stay off, the
// rest is brought into [lo, hi].
double onOrOff(double v, Limits l) {
  if (!(v > 0)) return 0;
  return std::clamp(v, l.lo, l.hi);
}

// v as the repair after every change leaves it: not a number is 0 (off).
double tidied(const Quantity& q, double v) {
  const Limits l = q.fixed;
  switch (q.off) {
    case Off::below:
      return onOrOff(v, l);
    case Off::keepSign:
      return v < 0 ? -onOrOff(-v, l) : onOrOff(v, l);
    case Off::never:
      break;
  }
  if (std::isnan(v)) return 0;
  return std::clamp(v, l.lo, l.hi);
}

double tidiedAlways(const Quantity& q, double v) {
  return q.repair == Repair::always ? tidied(q, v) : v;
}

// v as a file read brings it into range.
double brought(const Quantity& q, bool imperial, double v) {
  if (q.repair == Repair::always) return tidied(q, v);
  const Limits l = readLimits(q, imperial);
  return std::clamp(v, l.lo, l.hi);
}

// Brings every member of r that q's rows name into range by fn, adding a
// row's name to changed once when its member moves.
template <class R, class F>
void bringRecord(R& r, std::span<const Quantity> qs, std::vector<std::string>* changed, F&& fn) {
  for (const Quantity& q : qs) {
    if (q.repair == Repair::never || q.mps || q.at.perProfile() != std::is_same_v<R, Profile>)
      continue;
    double& v = [&]() -> double& {
      if constexpr (std::is_same_v<R, Profile>)
        return r.*q.at.profileMember();
      else
        return r.*q.at.stateMember();
    }();
    const double w = fn(q, v);
    if (w == v) continue;
    v = w;
    if (changed != nullptr && std::ranges::find(*changed, q.name) == changed->end())
      changed->emplace_back(q.name);
  }
}

// The zones as the flight takes them: each start within 30 to 15000 ft,
// speed within 0 to 100 mph and clock hour 1 to 12 (else 3, as WindClock);
// then in rising order, a zone closer than minZoneGapFt to the one kept
// before it dropped, and no more than maxZones. True when anything changed.
bool repairZones(std::vector<Zone>& zones) {
  const std::vector<Zone> was = zones;
  for (Zone& z : zones) {
    z.FromFt = std::clamp(z.FromFt, minZoneGapFt, maxZoneFt);
    z.SpeedMph = std::clamp(z.SpeedMph, 0.0, 100.0);
    if (z.Clock < 1 || z.Clock > 12) z.Clock = 3;
  }
  std::ranges::stable_sort(zones, {}, &Zone::FromFt);
  std::vector<Zone> kept;
  for (const Zone& z : zones) {
    if (kept.size() == maxZones) break;
    const double after = kept.empty() ? 0 : kept.back().FromFt;
    if (z.FromFt - after < minZoneGapFt) continue;
    kept.push_back(z);
  }
  zones = std::move(kept);
  return zones != was;
}

// The target's direction: 0 while no target speed was ever set, else 1 to 12.
bool repairTargetClock(State& s) {
  const std::int64_t was = s.TargetClock;
  if (s.TargetClock != 0 && (s.TargetClock < 1 || s.TargetClock > 12)) s.TargetClock = 3;
  if (s.TargetMph != 0 && s.TargetClock == 0) s.TargetClock = 3;
  return s.TargetClock != was;
}

}  // namespace

void State::tidyZones() {
  std::erase_if(Zones, [](const Zone& z) { return z.FromFt == 0; });
  repairZones(Zones);
}

std::vector<std::string> bringIntoRange(State& s) {
  std::vector<std::string> changed;
  const auto fn = [imp = s.Imperial](const Quantity& q, double v) { return brought(q, imp, v); };
  // A bearing past a full turn is the same bearing.
  if (!(s.AzimuthDeg >= 0 && s.AzimuthDeg < 360)) {
    s.AzimuthDeg =
        std::isfinite(s.AzimuthDeg) ? std::fmod(std::fmod(s.AzimuthDeg, 360) + 360, 360) : 0;
    changed.emplace_back("AzimuthDeg");
  }
  bringRecord(s, quantities(), &changed, fn);
  if (repairZones(s.Zones)) changed.emplace_back("Zones");
  if (repairTargetClock(s)) changed.emplace_back("TargetClock");
  for (Profile& p : s.Profiles) bringRecord(p, quantities(), &changed, fn);
  return changed;
}

// ---- The bullet's own drag and the bands ----------------------------------------

std::string Profile::dragName() const {
  std::string name = ownDrag() ? "own drag" : G7 ? "G7" : "G1";
  if (banded()) name += " bands";
  return name;
}

bool Profile::tidyDragTable() {
  if (DragTable.empty()) return false;
  bool flies = DragTable.size() >= 2 && DragTable.size() <= maxDragRows;
  for (std::size_t i = 0; flies && i < DragTable.size(); ++i) {
    const solver::DragRow& r = DragTable[i];
    // Written so that a NaN fails each test.
    if (!(r.Mach >= 0 && r.Mach <= maxDragMach && r.Cd > 0 && std::isfinite(r.Cd))) flies = false;
    if (i > 0 && !(r.Mach > DragTable[i - 1].Mach)) flies = false;
  }
  if (flies) return false;
  DragTable.clear();
  return true;
}

void Profile::setBandCount(std::size_t n) {
  n = std::min(n, solver::maxBCBands);
  if (n == 0) {
    BCBands.clear();
    return;
  }
  n = std::max<std::size_t>(n, 2);
  if (BCBands.empty()) {
    static constexpr double from[] = {0, 1600, 2100, 2600, 3100};
    for (std::size_t i = 0; i < n; ++i) BCBands.push_back({from[i], BC});
    return;
  }
  if (BCBands.size() > n) BCBands.resize(n);
  while (BCBands.size() < n) {
    const solver::BCBand top = BCBands.back();
    const double next = std::min(top.FPS + 500, (top.FPS + maxBandFps) / 2);
    // No room left above the fastest band.
    if (!(next >= top.FPS + 10)) return;
    BCBands.push_back({next, top.BC});
  }
}

bool Profile::tidyBands() {
  if (BCBands.empty()) return false;
  const Limits bc = limits(&Profile::BC);
  bool moved = false;
  for (solver::BCBand& b : BCBands) {
    const solver::BCBand was = b;
    b.FPS = std::isnan(b.FPS) ? 0 : std::clamp(b.FPS, 0.0, maxBandFps);
    b.BC = std::isnan(b.BC) ? bc.lo : std::clamp(b.BC, bc.lo, bc.hi);
    if (!(b == was)) moved = true;
  }
  std::ranges::stable_sort(BCBands, {}, &solver::BCBand::FPS);
  // The first band at each FPS in the file's order stays.
  const auto dup = std::ranges::unique(BCBands, {}, &solver::BCBand::FPS);
  if (!dup.empty()) {
    BCBands.erase(dup.begin(), dup.end());
    moved = true;
  }
  if (BCBands.size() > solver::maxBCBands) {
    BCBands.resize(solver::maxBCBands);
    moved = true;
  }
  if (BCBands.size() < 2) {
    BCBands.clear();
    moved = true;
  }
  return moved;
}

// ---- Repair --------------------------------------------------------------

// Only the values that index something or choose among fixed options are
// repaired; the figures the steppers own are left as loaded, so a stored value
// is never changed behind the user's back. The field inputs (twist, bullet,
// powder, pressure, humidity) are the exception: the solver's formulas hold
// only within their ranges, so a value from a hand-edited file is brought
// into them.
void State::sanitize() {
  if (Sel < 0 || Sel >= static_cast<std::int64_t>(Profiles.size())) Sel = 0;
  if (Tab < Screen::shot || Tab > Screen::load) Tab = Screen::shot;
  if (ShotPage < 0 || ShotPage > 3) ShotPage = 0;
  if (RiflePage < 0 || RiflePage > bandsPage) RiflePage = 0;
  if (RiflePage != renamePage) {
    NameDraft.clear();
    NameShift = false;
  }
  if (WindClock < 1 || WindClock > 12) WindClock = 3;
  if (!(CardStep == 10 || CardStep == 25 || CardStep == 50 || CardStep == 100)) CardStep = 50;
  if (CardPage < 0) CardPage = 0;
  if (CardPage > maxCardPage) CardPage = maxCardPage;
  if (NextID <= 0) NextID = 1;
  if (NextID > maxNextID) NextID = maxNextID;
  for (Profile& p : Profiles) {
    if (p.Turret < 0 || p.Turret >= static_cast<std::int64_t>(turrets.size())) p.Turret = 0;
    if (p.VelSrc < VelSource::barrel || p.VelSrc > VelSource::loadTable)
      p.VelSrc = VelSource::barrel;
    p.clampField();
  }
  bringRecord(*this, quantities(), nullptr, tidiedAlways);
  tidyZones();
  repairTargetClock(*this);
  // An UNDO that does not fit the list it would go back into is dropped.
  const auto n = static_cast<std::int64_t>(Profiles.size());
  const bool undoFits = UndoKind >= Undo::deleted && UndoKind <= Undo::replaced &&
                        UndoProfile.size() == 1 && UndoAt >= 0 &&
                        UndoAt < n + (UndoKind == Undo::deleted ? 1 : 0) && UndoSel >= 0 &&
                        UndoSel < n + (UndoKind == Undo::deleted ? 1 : 0);
  if (!undoFits) clearUndo();
  if (UndoProfile.size() == 1) UndoProfile.front().clampField();
}

void State::offerUndo(std::int64_t kind, std::int64_t at, std::int64_t sel, Profile before) {
  UndoKind = kind;
  UndoAt = at;
  UndoSel = sel;
  UndoProfile.assign(1, std::move(before));
}

bool State::undoLast() {
  if (UndoKind == Undo::none || UndoProfile.size() != 1) return false;
  const auto n = static_cast<std::int64_t>(Profiles.size());
  if (UndoKind == Undo::deleted && UndoAt <= n) {
    Profiles.insert(Profiles.begin() + UndoAt, std::move(UndoProfile.front()));
  } else if (UndoKind != Undo::deleted && UndoAt < n) {
    Profiles[static_cast<std::size_t>(UndoAt)] = std::move(UndoProfile.front());
  } else {
    clearUndo();
    return false;
  }
  Sel = UndoSel;
  clearUndo();
  return true;
}

void State::clearUndo() {
  UndoKind = Undo::none;
  UndoAt = 0;
  UndoSel = 0;
  UndoProfile.clear();
}

bool State::sameSettings(const State& o) const {
  const auto settings = [](State s) {
    s.Tab = Screen::shot;
    s.ShotPage = s.RiflePage = s.CardPage = 0;
    s.CardStep = 0;
    s.NameDraft.clear();
    s.NameShift = false;
    s.clearUndo();
    return s;
  };
  return settings(*this) == settings(o);
}

void Profile::clampField() {
  bringRecord(*this, quantities(), nullptr, tidiedAlways);
  if (!(TruedMV > 0)) TruedMV = 0;
  if (!(TruedBC > 0)) TruedBC = 0;
}

std::string rangeNotice(const std::vector<std::string>& changed) {
  constexpr std::size_t shown = 4;
  std::string out = "Out of range in the saved settings, brought into range: ";
  for (std::size_t i = 0; i < changed.size() && i < shown; ++i) out += (i ? ", " : "") + changed[i];
  if (changed.size() > shown) out += base::strf(" and %zu more", changed.size() - shown);
  return out;
}

std::string Profile::bcTruedText() const {
  if (!bcTrued()) return {};
  return TruedBCAt.empty() ? "BC trued" : "BC trued " + TruedBCAt;
}

void Profile::setTurret(std::int64_t row) {
  const double mil = travelMil();
  Turret = row;
  if (mil == 0) return;
  const Limits l = limits(&Profile::TurretTravel);
  const double v = turretRow().mil ? mil : solver::MilToMOA(mil);
  TurretTravel = std::clamp(round(v, 0.5), l.lo, l.hi);
}

double Profile::travelMil() const {
  if (TurretTravel == 0) return 0;
  return turretRow().mil ? TurretTravel : TurretTravel / solver::MilToMOA(1);
}

}  // namespace vantrel::model
