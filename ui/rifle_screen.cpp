// The RIFLE tab: choosing, copying, deleting and resetting profiles, editing
// their figures, and switching the unit system of the whole program.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

namespace {

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

}  // namespace

std::string baseName(std::string_view name) {
  // Only the exact prefix a copy gets ("Custom 12: ") is taken off, so that
  // copying a copy does not pile up prefixes; any other name is kept whole.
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

std::string barrelEstimate(const Profile& p) {
  return base::strf("estimate %.0f fps (%.0f fps at %.0f in)", p.barrelVelocity(), p.RefMV,
                    p.RefBarrel);
}

void App::rifleScreen(canvas& c) {
  const RifleLayout& L = lay.rifle;
  Profile& p = st.prof();
  const auto n = static_cast<std::int64_t>(st.Profiles.size());

  // ---- Line 0: choosing the profile ------------------------------------
  c.button(
      L.prev, "PREV", Look::outlined,
      [this] {
        const auto count = static_cast<std::int64_t>(st.Profiles.size());
        st.Sel = (st.Sel + count - 1) % count;
      },
      "RIFLE:PREV");
  c.button(
      L.next, "NEXT", Look::outlined,
      [this] {
        const auto count = static_cast<std::int64_t>(st.Profiles.size());
        st.Sel = (st.Sel + 1) % count;
      },
      "RIFLE:NEXT");
  c.label(fontBold, 46, black, L.name, p.Name);
  // A notice (a copy refused, a save that failed) takes the place of the
  // status line, where the tap that caused it is.
  if (notice.empty()) {
    c.label(fontRegular, 30, blue, L.status,
            base::strf("%s %d of %d", p.Custom ? "custom" : "preset", static_cast<int>(st.Sel + 1),
                       static_cast<int>(n)));
  } else {
    c.label(fontRegular, 30, red, L.status, notice);
  }

  // ---- Line 1: copy, and delete or reset ---------------------------------
  c.button(
      L.copy, "COPY AS NEW CUSTOM LOAD", Look::outlined,
      [this] {
        // The copy is a value: its load table is its own from here on.
        Profile copy = st.prof();
        copy.Custom = true;
        // NextID is 64-bit; %lld keeps a large counter whole. The number is one
        // no profile's ID has yet, even with NextID at its ceiling.
        const std::int64_t number = freeCustomNumber(st);
        const auto id = static_cast<long long>(number);
        copy.ID = base::strf("custom-%lld", id);
        copy.Name = base::strf("Custom %lld: %s", id, baseName(st.prof().Name).c_str());
        st.NextID = std::max(st.NextID, number + 1);
        st.Profiles.push_back(std::move(copy));
        st.Sel = static_cast<std::int64_t>(st.Profiles.size()) - 1;
      },
      "RIFLE:COPY");
  if (p.Custom) {
    c.button(
        L.other, "DELETE THIS CUSTOM LOAD", Look::outlined,
        [this] {
          // The list must never become empty: every frame draws the selected
          // profile. Loading always brings the presets back, so this only guards
          // a state built some other way.
          if (st.Profiles.size() < 2 || !st.prof().Custom) return;
          st.Profiles.erase(st.Profiles.begin() + st.Sel);
          const auto count = static_cast<std::int64_t>(st.Profiles.size());
          if (st.Sel >= count) st.Sel = count - 1;
        },
        "RIFLE:DELETE");
  } else {
    c.button(
        L.other, "RESET TO PRESET VALUES", Look::outlined,
        [this] {
          const auto row = presetByID(st.prof().ID);
          if (!row) return;
          st.prof() = fresh(*row, st.Imperial);
        },
        "RIFLE:RESET");
  }

  // ---- Lines 2 to 12: the profile's figures and the unit system ----------
  static constexpr std::array weightSteps{1.0, 10.0};
  stepper(c, L.weight, "BULLET WEIGHT", "energy only", base::strf("%.0f gr", p.WeightGr),
          weightSteps, &Profile::WeightGr, 15, 800, "RIFLE:BULLET-WEIGHT");

  static constexpr std::array bcSteps{0.001, 0.01};
  stepper(c, L.bc, "BALLISTIC COEFF.", "from the bullet maker, for the model below",
          base::strf("%.3f", p.BC), bcSteps, &Profile::BC, 0.05, 1.2, "RIFLE:BALLISTIC-COEFF");

  static constexpr std::array<std::string_view, 2> dragModels{"G1 (flat base)", "G7 (boat tail)"};
  chips(
      c, L.dragModel, "DRAG MODEL", dragModels, p.G7 ? 1 : 0,
      [this](int i) { st.prof().G7 = i == 1; }, "RIFLE:DRAG-MODEL");

  static constexpr std::array<std::string_view, 3> sources{"BARREL LENGTH", "CHRONOGRAPH",
                                                           "LOAD TABLE"};
  chips(
      c, L.velocityFrom, "VELOCITY FROM", sources, static_cast<int>(p.VelSrc),
      [this](int i) { st.prof().VelSrc = i; }, "RIFLE:VELOCITY-FROM");

  static constexpr std::array barrelSteps{0.5, 2.0};
  stepper(c, L.barrel, "BARREL LENGTH", barrelEstimate(p), base::strf("%.1f in", p.Barrel),
          barrelSteps, &Profile::Barrel, 4, 40, "RIFLE:BARREL-LENGTH");

  static constexpr std::array perInchSteps{1.0, 5.0};
  stepper(c, L.perInch, "FPS PER INCH", "velocity change per inch of barrel",
          base::strf("%.0f fps", p.FpsPerIn), perInchSteps, &Profile::FpsPerIn, 0, 80,
          "RIFLE:FPS-PER-INCH");

  static constexpr std::array chronoSteps{5.0, 50.0};
  stepper(c, L.chrono, "CHRONOGRAPH", "your measured muzzle velocity",
          base::strf("%.0f fps", p.ChronoMV), chronoSteps, &Profile::ChronoMV, 300, 4500,
          "RIFLE:CHRONOGRAPH");

  static constexpr std::array zeroSteps{5.0, 25.0};
  stepper(c, L.zero, "ZERO RANGE", "", base::strf("%.0f %s", p.Zero, st.distUnit()), zeroSteps,
          &Profile::Zero, 10, 600, "RIFLE:ZERO-RANGE");

  static constexpr std::array sightStepsIn{0.1, 0.5};
  static constexpr std::array sightStepsCm{0.1, 1.0};
  if (st.Imperial) {
    stepper(c, L.sight, "SIGHT HEIGHT", "bore centre to scope centre",
            base::strf("%.1f in", p.SightH), sightStepsIn, &Profile::SightH, 0, 6,
            "RIFLE:SIGHT-HEIGHT");
  } else {
    stepper(c, L.sight, "SIGHT HEIGHT", "bore centre to scope centre",
            base::strf("%.1f cm", p.SightH), sightStepsCm, &Profile::SightH, 0, 15,
            "RIFLE:SIGHT-HEIGHT");
  }

  std::array<std::string_view, turrets.size()> clicks{};
  for (std::size_t i = 0; i < turrets.size(); ++i) clicks[i] = turrets[i].title;
  chips(
      c, L.turret, "TURRET CLICK", clicks, static_cast<int>(p.Turret),
      [this](int i) { st.prof().Turret = i; }, "RIFLE:TURRET-CLICK");

  static constexpr std::array<std::string_view, 2> systems{"m \u00b7 km/h \u00b7 \u00b0C",
                                                           "yd \u00b7 mph \u00b7 \u00b0F"};
  chips(
      c, L.units, "UNITS", systems, st.Imperial ? 1 : 0, [this](int i) { st.setImperial(i == 1); },
      "RIFLE:UNITS");
}

}  // namespace vantrel::ui
