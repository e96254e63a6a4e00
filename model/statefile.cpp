// The state file: where it lives, its document (written by hand for an exact
// layout, read with nlohmann/json), and the load and save around it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <set>
#include <span>
#include <variant>

#include <nlohmann/json.hpp>

#include "base/fd.h"
#include "base/format.h"
#include "base/log.h"
#include "base/quote.h"
#include "base/replace.h"
#include "model/quantities.h"
#include "model/state.h"

namespace vantrel::model {

namespace {

// ---- Fields --------------------------------------------------------------

using json = nlohmann::ordered_json;
using status = std::expected<void, std::string>;

struct writer;

// A list member of a record (a state's profiles, a profile's load points):
// read and written through the same rows as the record itself, each item a
// record of its own fields (listOf below makes one).
template <class T>
struct list {
  status (*read)(const json& arr, T& r, const std::string& at);
  void (*write)(writer& w, const T& r, int depth);
  bool (*empty)(const T& r);
  // The repair of a list as read: its own rule, then its items' lists, whose
  // names go to moved when their rules brought them into range. True when
  // its own rule did.
  std::expected<bool, std::string> (*repair)(T& r, std::vector<std::string>& moved);
};

// A list's own rule, run on the record as read: true when it brought the list
// into range (dropped or moved items), which the start notice names; an
// error when the record cannot be used at all.
template <class T>
using listRule = std::expected<bool, std::string> (*)(T&);

// A member of a record in document order: the field it holds, or one of the
// record's lists. An optional member is written only when its field is set
// (not 0, not empty), so that a file that never used it keeps today's bytes.
enum class written { always, whenSet };

template <class T>
struct field {
  const char* name;
  std::variant<double T::*, std::int64_t T::*, bool T::*, std::string T::*, VelSource T::*,
               Screen T::*, const list<T>*>
      at;
  written when = written::always;
};

// ---- Writer --------------------------------------------------------------

// An object or array being written: each item on its own line, one blank of
// indent per level, the closing bracket back at the opening line's indent.
struct block {
  std::string& out;
  int depth;  // nesting level of the line that opened the block
  char close;
  bool empty = true;

  block(std::string& out, int depth, char open, char close) : out(out), depth(depth), close(close) {
    out += open;
  }
  void item() {
    out += empty ? "\n" : ",\n";
    empty = false;
    out.append(static_cast<size_t>(depth + 1), ' ');
  }
  void member(const char* name) {
    item();
    out += '"';
    out += name;
    out += "\": ";
  }
  void end() {
    if (!empty) {
      out += '\n';
      out.append(static_cast<size_t>(depth), ' ');
    }
    out += close;
  }
};

// Whether a field holds anything but its zero: a number not equal to 0 (so
// -0 is not set, and a NaN is, to be refused as in any other field), a flag
// that is true, a text that is not empty, a list that holds an item.
template <class T>
bool isSet(const T& r, const field<T>& f) {
  if (auto m = std::get_if<double T::*>(&f.at)) return !(r.*(*m) == 0);
  if (auto m = std::get_if<std::int64_t T::*>(&f.at)) return r.*(*m) != 0;
  if (auto m = std::get_if<bool T::*>(&f.at)) return r.*(*m);
  if (auto m = std::get_if<std::string T::*>(&f.at)) return !(r.*(*m)).empty();
  if (auto l = std::get_if<const list<T>*>(&f.at)) return !(*l)->empty(r);
  return true;
}

struct writer {
  std::string out;
  bool finite = true;  // false once a float could not be written

  template <class T>
  void record(const T& r, std::span<const field<T>> fields, int depth) {
    block b(out, depth, '{', '}');
    for (const field<T>& f : fields) {
      if (f.when == written::whenSet && !isSet(r, f)) continue;
      b.member(f.name);
      if (auto m = std::get_if<double T::*>(&f.at)) {
        double v = r.*(*m);
        if (!std::isfinite(v))
          finite = false;
        else  // -0 would read back as the integer 0, so it is written as 0
          out += jsonNumber(v == 0 ? 0.0 : v);
      } else if (auto m = std::get_if<std::int64_t T::*>(&f.at)) {
        out += std::to_string(r.*(*m));
      } else if (auto m = std::get_if<VelSource T::*>(&f.at)) {
        out += std::to_string(static_cast<std::int64_t>(r.*(*m)));
      } else if (auto m = std::get_if<Screen T::*>(&f.at)) {
        out += std::to_string(static_cast<std::int64_t>(r.*(*m)));
      } else if (auto m = std::get_if<bool T::*>(&f.at)) {
        out += r.*(*m) ? "true" : "false";
      } else if (auto m = std::get_if<std::string T::*>(&f.at)) {
        out += jsonString(r.*(*m));
      } else {
        std::get<const list<T>*>(f.at)->write(*this, r, depth + 1);
      }
    }
    b.end();
  }
};

// ---- Reader --------------------------------------------------------------

bool foldEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); i++) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The field a member names: the exact spelling first, else any letter case.
template <class T>
const field<T>* lookup(std::string_view key, std::span<const field<T>> fields) {
  for (const field<T>& f : fields)
    if (key == f.name) return &f;
  for (const field<T>& f : fields)
    if (foldEqual(key, f.name)) return &f;
  return nullptr;
}

std::unexpected<std::string> wrong(const std::string& at, const char* want, const json& v) {
  return std::unexpected(base::strf("%s: want %s, got %s", at.c_str(), want, v.type_name()));
}

status storeFloat(const json& v, double& out, const std::string& at) {
  switch (v.type()) {
    case json::value_t::number_float:
      out = v.get<double>();
      if (!std::isfinite(out)) return std::unexpected(at + ": number beyond the double range");
      return {};
    case json::value_t::number_integer:
      out = static_cast<double>(v.get<std::int64_t>());
      return {};
    case json::value_t::number_unsigned:
      out = static_cast<double>(v.get<std::uint64_t>());
      return {};
    default:
      return wrong(at, "a number", v);
  }
}

// The parser keeps a number with a fraction or an exponent, or one too large
// for 64 bits, as a float: none of them is an integer here.
status storeInt(const json& v, std::int64_t& out, const std::string& at) {
  switch (v.type()) {
    case json::value_t::number_integer:
      out = v.get<std::int64_t>();
      return {};
    case json::value_t::number_unsigned: {
      std::uint64_t u = v.get<std::uint64_t>();
      if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return std::unexpected(at + ": integer out of range");
      out = static_cast<std::int64_t>(u);
      return {};
    }
    case json::value_t::number_float:
      return std::unexpected(
          at + ": want an integer, got a fraction, an exponent or a value beyond 64 bits");
    default:
      return wrong(at, "an integer", v);
  }
}

// A choice is stored as its number; any integer is taken, and sanitize
// brings one outside the choices back to the first.
template <class E>
status storeEnum(const json& v, E& out, const std::string& at) {
  std::int64_t n = 0;
  status st = storeInt(v, n, at);
  if (st) out = static_cast<E>(n);
  return st;
}

template <class T>
status decodeRecord(const json& obj, T& r, std::span<const field<T>> fields,
                    const std::string& at) {
  if (!obj.is_object()) return wrong(at, "an object", obj);
  for (const auto& item : obj.items()) {
    const json& v = item.value();
    const field<T>* f = lookup(item.key(), fields);
    if (f == nullptr) continue;
    std::string here = at.empty() ? f->name : at + "." + f->name;
    // A null member leaves its field as it was.
    if (v.is_null()) continue;
    status st;
    if (auto m = std::get_if<double T::*>(&f->at)) {
      st = storeFloat(v, r.*(*m), here);
    } else if (auto m = std::get_if<std::int64_t T::*>(&f->at)) {
      st = storeInt(v, r.*(*m), here);
    } else if (auto m = std::get_if<VelSource T::*>(&f->at)) {
      st = storeEnum(v, r.*(*m), here);
    } else if (auto m = std::get_if<Screen T::*>(&f->at)) {
      st = storeEnum(v, r.*(*m), here);
    } else if (auto m = std::get_if<bool T::*>(&f->at)) {
      if (!v.is_boolean()) return wrong(here, "true or false", v);
      r.*(*m) = v.get<bool>();
    } else if (auto m = std::get_if<std::string T::*>(&f->at)) {
      if (!v.is_string()) return wrong(here, "text", v);
      r.*(*m) = v.get<std::string>();
    } else {
      if (!v.is_array()) return wrong(here, "an array", v);
      st = std::get<const list<T>*>(f->at)->read(v, r, here);
    }
    if (!st) return st;
  }
  return {};
}

// ---- Lists ---------------------------------------------------------------

// Array elements that are null stay all-zero records.
template <class E>
status decodeList(const json& arr, std::vector<E>& out, std::span<const field<E>> fields,
                  const std::string& at) {
  out.clear();
  for (size_t i = 0; i < arr.size(); i++) {
    E r{};
    if (!arr[i].is_null()) {
      status st = decodeRecord(arr[i], r, fields, base::strf("%s[%zu]", at.c_str(), i));
      if (!st) return st;
    }
    out.push_back(std::move(r));
  }
  return {};
}

// Repairs the lists of a record as read, each by its own rule and then its
// items' lists, in document order.
template <class T>
status repairRecord(T& r, std::span<const field<T>> fields, std::vector<std::string>& moved) {
  for (const field<T>& f : fields) {
    if (auto l = std::get_if<const list<T>*>(&f.at)) {
      const std::expected<bool, std::string> st = (*l)->repair(r, moved);
      if (!st) return std::unexpected(st.error());
      if (*st && std::ranges::find(moved, f.name) == moved.end()) moved.emplace_back(f.name);
    }
  }
  return {};
}

// The rule of the list member Items of T, whose items are records of the
// fields Fields. With Held, a list that has never held an item is written
// as null and one emptied since as []; reading any array sets Held. Tidy,
// when given, is the list's own rule (listRule).
template <class T, class E, std::vector<E> T::*Items, const auto& Fields, bool T::*Held = nullptr,
          listRule<T> Tidy = nullptr>
constexpr list<T> listOf{
    [](const json& arr, T& r, const std::string& at) -> status {
      if constexpr (Held != nullptr) r.*Held = true;
      return decodeList<E>(arr, r.*Items, Fields, at);
    },
    [](writer& w, const T& r, int depth) {
      const std::vector<E>& items = r.*Items;
      if constexpr (Held != nullptr) {
        if (!(r.*Held) && items.empty()) {
          w.out += "null";
          return;
        }
      }
      block b(w.out, depth, '[', ']');
      for (const E& e : items) {
        b.item();
        w.record<E>(e, Fields, depth + 1);
      }
      b.end();
    },
    [](const T& r) { return (r.*Items).empty(); },
    [](T& r, std::vector<std::string>& moved) -> std::expected<bool, std::string> {
      bool own = false;
      if constexpr (Tidy != nullptr) {
        const std::expected<bool, std::string> st = Tidy(r);
        if (!st) return st;
        own = *st;
      }
      for (E& e : r.*Items) {
        status st = repairRecord<E>(e, Fields, moved);
        if (!st) return std::unexpected(st.error());
      }
      return own;
    },
};

// A load table as read: see tidyPoints. Its repair is not named.
std::expected<bool, std::string> tidyPoints(Profile& p) {
  p.tidyPoints();
  return false;
}

// The bullet's own drag and the BC's bands as read: see tidyDragTable and
// tidyBands.
std::expected<bool, std::string> tidyDragTable(Profile& p) { return p.tidyDragTable(); }
std::expected<bool, std::string> tidyBands(Profile& p) { return p.tidyBands(); }

// The profiles as read: at least one, and the presets the file lacks (new in
// this version, say) joining at the end; the stored profiles stay exactly as
// the user left them.
std::expected<bool, std::string> mergePresets(State& s) {
  if (s.Profiles.empty()) return std::unexpected("no profiles");
  std::set<std::string, std::less<>> ids;
  for (const Profile& p : s.Profiles) ids.insert(p.ID);
  for (const Profile& row : presets)
    if (!ids.contains(row.ID)) s.Profiles.push_back(fresh(row, s.Imperial));
  return false;
}

// ---- Records ---------------------------------------------------------------

// A settable number, named as its row of the quantities table names it and
// written as the row says.
template <class T>
field<T> number(double T::*m) {
  const Quantity& q = quantity(m);
  return {q.name, m, q.whenSet ? written::whenSet : written::always};
}

const field<LoadPoint> pointFields[] = {
    {"Charge", &LoadPoint::Charge},
    {"FPS", &LoadPoint::FPS},
};

constexpr const list<Profile>* points =
    &listOf<Profile, LoadPoint, &Profile::Points, pointFields, &Profile::PointsSet, tidyPoints>;

const field<solver::DragRow> dragRowFields[] = {
    {"Mach", &solver::DragRow::Mach},
    {"Cd", &solver::DragRow::Cd},
};

constexpr const list<Profile>* dragTable =
    &listOf<Profile, solver::DragRow, &Profile::DragTable, dragRowFields, nullptr, tidyDragTable>;

const field<solver::BCBand> bandFields[] = {
    {"FPS", &solver::BCBand::FPS},
    {"BC", &solver::BCBand::BC},
};

constexpr const list<Profile>* bcBands =
    &listOf<Profile, solver::BCBand, &Profile::BCBands, bandFields, nullptr, tidyBands>;

const field<Profile> profileFields[] = {
    {"ID", &Profile::ID},
    {"Name", &Profile::Name},
    {"Custom", &Profile::Custom},
    number(&Profile::WeightGr),
    number(&Profile::BC),
    {"G7", &Profile::G7},
    {"RefMV", &Profile::RefMV},
    {"RefBarrel", &Profile::RefBarrel},
    number(&Profile::FpsPerIn),
    number(&Profile::Barrel),
    number(&Profile::ChronoMV),
    {"VelSrc", &Profile::VelSrc},
    {"Points", points},
    number(&Profile::Charge),
    number(&Profile::NewCharge),
    number(&Profile::NewFPS),
    number(&Profile::Zero),
    number(&Profile::SightH),
    {"Turret", &Profile::Turret},
    number(&Profile::TwistIn),
    number(&Profile::BulletLenIn),
    number(&Profile::BulletDiaIn),
    number(&Profile::PowderSens),
    number(&Profile::PowderRefF),
    number(&Profile::TurretTravel),
    {"TruedMV", &Profile::TruedMV, written::whenSet},
    {"TruedAt", &Profile::TruedAt, written::whenSet},
    {"DragTable", dragTable, written::whenSet},
    {"BCBands", bcBands, written::whenSet},
    {"DragOff", &Profile::DragOff, written::whenSet},
    {"TruedBC", &Profile::TruedBC, written::whenSet},
    {"TruedBCAt", &Profile::TruedBCAt, written::whenSet},
};

constexpr const list<State>* profiles =
    &listOf<State, Profile, &State::Profiles, profileFields, nullptr, mergePresets>;
// UNDO's profile, kept only while UNDO is offered.
constexpr const list<State>* undoProfile =
    &listOf<State, Profile, &State::UndoProfile, profileFields>;

const field<Zone> zoneFields[] = {
    {"FromFt", &Zone::FromFt},
    {"SpeedMph", &Zone::SpeedMph},
    {"Clock", &Zone::Clock},
};

constexpr const list<State>* zones = &listOf<State, Zone, &State::Zones, zoneFields>;

const field<State> stateFields[] = {
    {"Profiles", profiles},
    {"Sel", &State::Sel},
    {"Imperial", &State::Imperial},
    {"Tab", &State::Tab},
    number(&State::Range),
    number(&State::WindSpeed),
    {"WindClock", &State::WindClock},
    number(&State::Angle),
    number(&State::Temp),
    number(&State::Alt),
    number(&State::Pressure),
    number(&State::Humidity),
    {"CardStep", &State::CardStep},
    {"CardPage", &State::CardPage},
    {"NextID", &State::NextID},
    {"ShotPage", &State::ShotPage, written::whenSet},
    {"RiflePage", &State::RiflePage, written::whenSet},
    {"NameDraft", &State::NameDraft, written::whenSet},
    {"NameShift", &State::NameShift, written::whenSet},
    {"UndoKind", &State::UndoKind, written::whenSet},
    {"UndoAt", &State::UndoAt, written::whenSet},
    {"UndoSel", &State::UndoSel, written::whenSet},
    {"UndoProfile", undoProfile, written::whenSet},
    {"Zones", zones, written::whenSet},
    number(&State::WindSpreadMph),
    number(&State::TargetMph),
    {"TargetClock", &State::TargetClock, written::whenSet},
    {"Coriolis", &State::Coriolis, written::whenSet},
    number(&State::LatitudeDeg),
    number(&State::AzimuthDeg),
    {"WindMps", &State::WindMps, written::whenSet},
};

// ---- Files ---------------------------------------------------------------

// The whole file, or why it cannot be read. Only a regular file is read: a
// FIFO or a device at the path must not hang or feed the start-up. A state
// file is a few kilobytes; anything over maxStateBytes is not one, and must
// not be read whole into the memory the program may use.
std::expected<std::string, StateError> readFile(const std::string& path) {
  auto cannot = [&](std::error_code why, bool absent = false) {
    return std::unexpected(
        StateError{absent ? StateError::Kind::absent : StateError::Kind::unreadable,
                   "cannot read " + path, why, ""});
  };
  auto tooBig = [&] {
    return std::unexpected(StateError{
        StateError::Kind::rejected, path, {}, base::strf("larger than %zu bytes", maxStateBytes)});
  };
  base::Fd f(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  // Only a path where no file is, or can be, means there is no state file;
  // anything else there may hold the user's settings.
  if (!f)
    return cannot(base::lastError(), errno == ENOENT || errno == ENOTDIR || errno == ENAMETOOLONG);
  struct stat st;
  if (::fstat(f.get(), &st) != 0) return cannot(base::lastError());
  if (S_ISDIR(st.st_mode)) return cannot(base::sysError(EISDIR));
  if (!S_ISREG(st.st_mode)) return cannot(make_error_code(StateCause::notRegular));
  if (st.st_size > static_cast<off_t>(maxStateBytes)) return tooBig();
  std::string text;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(f.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return cannot(base::lastError());
    }
    if (n == 0) return text;
    // The file may grow while it is read.
    if (text.size() + static_cast<size_t>(n) > maxStateBytes) return tooBig();
    text.append(buf, static_cast<size_t>(n));
  }
}

// mkdir -p with 0755 for every directory it makes, from the top down in a
// loop: a path may be nested deeper than recursion could follow. The system
// refuses a prefix longer than it takes, which ends the walk early. The
// failure reads "cannot make the folder DIR", with the errno of the step that
// failed.
std::expected<void, base::Error> makeDirs(const std::string& dir) {
  auto fail = [&](int err) {
    return std::unexpected(base::Error{"cannot make the folder " + dir, base::sysError(err)});
  };
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return fail(ENOTDIR);
  }
  if (dir.size() >= PATH_MAX) return fail(ENAMETOOLONG);  // no directory can be made there
  for (size_t i = 1; i < dir.size(); i++) {
    if (dir[i] != '/' || dir[i - 1] == '/') continue;
    if (::mkdir(dir.substr(0, i).c_str(), 0755) != 0 && errno != EEXIST) return fail(errno);
  }
  if (::mkdir(dir.c_str(), 0755) == 0) return {};
  if (errno != EEXIST) return fail(errno);
  if (::stat(dir.c_str(), &st) != 0) return fail(errno);
  if (S_ISDIR(st.st_mode)) return {};
  return fail(ENOTDIR);
}

// Renames without replacing what is already at `to`. The failure reads
// "cannot move FROM to TO", with its errno (EEXIST when `to` is taken).
std::expected<void, base::Error> renameNoReplace(const std::string& from, const std::string& to) {
  auto fail = [&](int err) {
    return std::unexpected(base::Error{"cannot move " + from + " to " + to, base::sysError(err)});
  };
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return fail(errno);
  // A file system without the flag: one process owns the directory, so a
  // check first is enough.
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return fail(EEXIST);
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return fail(errno);
}

// A rejected file would be replaced by the first save, losing whatever the
// user had in it; keep it beside the new one under a name that is not taken.
// The new path, or nothing when the file stays where it is.
std::optional<std::string> moveAside(const std::string& path, const std::string& why) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string base = path + ".bad-" + stamp;
  std::string dest = base;
  auto moved = renameNoReplace(path, dest);
  for (int n = 1; !moved && moved.error().code == std::errc::file_exists && n < 1000; n++) {
    dest = base + "-" + std::to_string(n);
    moved = renameNoReplace(path, dest);
  }
  if (moved) {
    base::logf("%s; moved it to %s and started with the first-run state", why.c_str(),
               dest.c_str());
    return dest;
  }
  base::logf(
      "%s; cannot move it aside (%s), started with the first-run state and will not save "
      "over it",
      why.c_str(), moved.error().code.message().c_str());
  return std::nullopt;
}

std::string fileName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Lexical clean of a slash-separated path: no empty or "." elements, ".."
// resolved against the element before it (dropped at the root).
std::string cleanPath(std::string_view p) {
  bool rooted = !p.empty() && p[0] == '/';
  std::vector<std::string_view> parts;
  size_t i = 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string_view::npos) j = p.size();
    std::string_view e = p.substr(i, j - i);
    i = j + 1;
    if (e.empty() || e == ".") continue;
    if (e == "..") {
      if (!parts.empty() && parts.back() != "..")
        parts.pop_back();
      else if (!rooted)
        parts.push_back(e);
      continue;
    }
    parts.push_back(e);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); k++) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  return out.empty() ? "." : out;
}

}  // namespace

// ---- Numbers and strings -------------------------------------------------

std::string jsonNumber(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(end - buf));  // "-1.2345e+02"
  size_t e = sci.find('e');
  std::string_view mant = sci.substr(0, e);
  std::string_view exp = sci.substr(e + 1);

  double a = std::fabs(v);
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    std::string out(mant);
    out += 'e';
    out += exp[0];
    size_t z = 1;
    while (z + 1 < exp.size() && exp[z] == '0') z++;
    out += exp.substr(z);
    return out;
  }

  std::string out;
  if (mant[0] == '-') {
    out += '-';
    mant.remove_prefix(1);
  }
  std::string digits;
  for (char c : mant)
    if (c != '.') digits += c;
  int x = 0;
  std::from_chars(exp.data() + (exp[0] == '+' ? 1 : 0), exp.data() + exp.size(), x);
  int point = x + 1;  // digits before the decimal point
  int n = static_cast<int>(digits.size());
  if (point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-point), '0');
    out += digits;
  } else if (point >= n) {
    out += digits;
    out.append(static_cast<size_t>(point - n), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(point));
    out += '.';
    out += digits.substr(static_cast<size_t>(point));
  }
  return out;
}

std::string jsonString(std::string_view s) { return base::quote(s, base::jsonQuoting); }

// ---- Document ------------------------------------------------------------

std::optional<std::string> encodeState(const State& s) {
  writer w;
  w.record<State>(s, stateFields, 0);
  if (!w.finite) return std::nullopt;
  return std::move(w.out);
}

std::expected<State, std::string> decodeState(std::string_view text) {
  // The parser takes a NUL byte for the end of its input and would accept
  // whatever follows one; JSON text never holds a raw NUL.
  if (size_t nul = text.find('\0'); nul != text.npos)
    return std::unexpected(base::strf("NUL byte at offset %zu", nul));
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    // Drop the library's "[json.exception.parse_error.101] " tag.
    std::string_view what = e.what();
    if (size_t close = what.find("] "); what.starts_with("[json.") && close != what.npos)
      what.remove_prefix(close + 2);
    return std::unexpected(std::string(what));
  }
  if (!doc.is_object())
    return std::unexpected(base::strf("the document is %s, not an object", doc.type_name()));
  State s{};
  status st = decodeRecord<State>(doc, s, stateFields, "");
  if (!st) return std::unexpected(st.error());
  return s;
}

// ---- Errors ----------------------------------------------------------------

namespace {

class stateCat final : public std::error_category {
 public:
  const char* name() const noexcept override { return "state"; }
  std::string message(int c) const override {
    switch (static_cast<StateCause>(c)) {
      case StateCause::notFinite:
        return "a value is not a finite number";
      case StateCause::overLimit:
        return "over the state file's 4 MiB limit";
      case StateCause::notRegular:
        return "not a regular file";
      case StateCause::held:
        return "held by another process";
    }
    return "unknown error";
  }
};

}  // namespace

const std::error_category& stateCategory() {
  static const stateCat cat;
  return cat;
}

std::error_code make_error_code(StateCause c) { return {static_cast<int>(c), stateCategory()}; }

// ---- Location, load and save ---------------------------------------------

std::string statePath() {
  std::string dir;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && *xdg != '\0') {
    if (xdg[0] != '/') return "";
    dir = xdg;
  } else if (home != nullptr && *home != '\0') {
    dir = std::string(home) + "/.config";
  } else {
    return "";
  }
  return cleanPath(dir + "/vantrel/state.json");
}

std::expected<State, std::string> parseState(std::string_view text,
                                             std::vector<std::string>* changed) {
  auto s = decodeState(text);
  if (!s) return std::unexpected(s.error());
  // Each list by its own rule: the profiles with the presets, each load
  // table, drag table and the bands; then the numbers.
  std::vector<std::string> moved;
  if (status st = repairRecord<State>(*s, stateFields, moved); !st)
    return std::unexpected(st.error());
  for (std::string& name : bringIntoRange(*s))
    if (std::ranges::find(moved, name) == moved.end()) moved.push_back(std::move(name));
  if (changed != nullptr) *changed = std::move(moved);
  s->sanitize();
  return std::move(*s);
}

std::expected<State, StateError> readState(const std::string& path,
                                           std::vector<std::string>* changed) {
  auto text = readFile(path);
  if (!text) return std::unexpected(text.error());
  auto s = parseState(*text, changed);
  if (!s) return std::unexpected(StateError{StateError::Kind::rejected, path, {}, s.error()});
  return std::move(*s);
}

Loaded openState(const std::string& path) {
  if (path.empty()) return {defaultState(), "", false, {}};
  std::vector<std::string> changed;
  auto s = readState(path, &changed);
  if (s) return {std::move(*s), "", false, std::move(changed)};
  if (s.error().kind == StateError::Kind::absent) return {defaultState(), "", false, {}};
  // Whatever stands at the path may hold the user's settings: keep it.
  if (auto dest = moveAside(path, s.error().text()))
    return {defaultState(), fileName(*dest), false, {}};
  return {defaultState(), fileName(path), true, {}};
}

State loadState(const std::string& path) { return openState(path).St; }

bool SaveGuard::allows(const std::string& path) {
  if (!Keep) return true;
  auto now = std::chrono::steady_clock::now();
  if (!lastLog || now - *lastLog >= std::chrono::minutes(1)) {
    base::logf("not saving to %s: it holds a file that could not be read", path.c_str());
    lastLog = now;
  }
  return false;
}

void SaveGuard::failed(const std::string& path, const StateError& e) {
  const auto now = std::chrono::steady_clock::now();
  // Each save has a temporary of its own: the same failure names another
  // file every time, so the reason is what tells a new failure.
  const std::string why = e.reason();
  if (why == lastFailure && lastLog && now - *lastLog < std::chrono::minutes(1)) return;
  base::logf("settings not saved to %s: %s", path.c_str(), e.text().c_str());
  lastFailure = why;
  lastLog = now;
}

std::expected<std::string, StateError> stateDocument(const State& s) {
  std::optional<std::string> doc = encodeState(s);
  if (!doc)
    return std::unexpected(
        StateError{StateError::Kind::notSaved, "", make_error_code(StateCause::notFinite), ""});
  return std::move(*doc);
}

// The new document goes to a temporary file of this writer's own that
// reaches the disk before it is renamed over the old one, and the rename
// itself is synced with the directory: after a power loss the file holds the
// old state or the new one, never a truncated mix. No file or link already
// beside it is ever opened or removed, and two writers never share a name.
// On any failure the old file stays as it was.
std::expected<void, StateError> writeStateFile(const std::string& path, std::string_view doc) {
  auto fail = [](std::string step, std::error_code why) {
    return std::unexpected(StateError{StateError::Kind::notSaved, std::move(step), why, ""});
  };
  if (doc.size() > maxStateBytes) return fail("", make_error_code(StateCause::overLimit));
  if (auto made = makeDirs(base::dirOf(path)); !made)
    return fail(std::move(made.error().step), made.error().code);
  auto w = base::replaceFile(path, doc, {.mode = 0644, .sync = true});
  if (!w) return fail(std::move(w.error().step), w.error().code);
  return {};
}

std::expected<void, StateError> State::save(const std::string& path) const {
  if (path.empty()) return {};
  auto doc = stateDocument(*this);
  if (!doc) return std::unexpected(doc.error());
  return writeStateFile(path, *doc);
}

// ---- One writer --------------------------------------------------------------

namespace {

// A temporary of a save of the state file at path: its name and ".tmp-",
// a process id and six letters or digits, as base::temporaryName makes it.
bool isTemporaryOf(std::string_view entry, std::string_view file) {
  const std::string_view mark = ".tmp-";
  if (!entry.starts_with(file) || entry.substr(file.size()).substr(0, mark.size()) != mark)
    return false;
  std::string_view rest = entry.substr(file.size() + mark.size());
  std::size_t digits = 0;
  while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
  if (digits == 0 || digits >= rest.size() || rest[digits] != '-') return false;
  rest.remove_prefix(digits + 1);
  if (rest.size() != 6) return false;
  return std::ranges::all_of(
      rest, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
}

// With the lock held no other writer is saving, so every temporary of a
// save beside the state file was left by one that was killed before its
// rename: removed, and said in the log. Only regular files of that exact
// pattern are touched.
void removeLeftTemporaries(const std::string& path) {
  const std::string dir = base::dirOf(path), file = fileName(path);
  base::Fd d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!d) return;
  DIR* list = ::fdopendir(::dup(d.get()));
  if (list == nullptr) return;
  std::vector<std::string> left;
  while (const dirent* e = ::readdir(list)) {
    if (isTemporaryOf(e->d_name, file)) left.emplace_back(e->d_name);
  }
  ::closedir(list);
  int removed = 0;
  for (const std::string& name : left) {
    struct stat st;
    if (::fstatat(d.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
      continue;
    if (::unlinkat(d.get(), name.c_str(), 0) == 0) ++removed;
  }
  if (removed > 0)
    base::logf("removed %d temporary file%s beside %s left by saves that did not finish", removed,
               removed == 1 ? "" : "s", path.c_str());
}

}  // namespace

std::expected<StateLock, StateError> lockState(const std::string& path, LockFile how) {
  const std::string lock = path + ".lock";
  auto fail = [](StateError::Kind kind, std::string step, std::error_code why) {
    return std::unexpected(StateError{kind, std::move(step), why, ""});
  };
  // O_NONBLOCK: a FIFO at the name would otherwise hold the open until a
  // writer came, and the program would wait for ever.
  int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  if (how == LockFile::make) {
    if (auto made = makeDirs(base::dirOf(path)); !made)
      return fail(StateError::Kind::noLock, std::move(made.error().step), made.error().code);
    flags |= O_CREAT;
  }
  // Read-only is enough for flock, and opens a lock file that is already
  // there even in a folder that has become read-only.
  base::Fd f(::open(lock.c_str(), flags, 0644));
  if (!f) return fail(StateError::Kind::noLock, "cannot open " + lock, base::lastError());
  struct stat st;
  if (::fstat(f.get(), &st) != 0)
    return fail(StateError::Kind::noLock, "cannot open " + lock, base::lastError());
  if (!S_ISREG(st.st_mode))
    return fail(StateError::Kind::noLock, "cannot use " + lock,
                make_error_code(StateCause::notRegular));
  while (::flock(f.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK)
      return fail(StateError::Kind::busy, lock, make_error_code(StateCause::held));
    return fail(StateError::Kind::noLock, "cannot lock " + lock, base::lastError());
  }
  removeLeftTemporaries(path);
  return StateLock{std::move(f), lock};
}

}  // namespace vantrel::model
