// Every text of every screen fits its rectangle of the layout (as
// testkit::misfits has it) at the extremes the controls reach, on the three
// panels: checked through the ink each drawn text leaves, which the canvas
// reports while a probe is set. Frames are laid out without a raster (the ink is worked out just
// the same, only not blended), and a state is checked only when its texts, their ink and the
// regions differ from those of every state before it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/format.h"
#include "draw/draw.h"
#include "model/card.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using testkit::PanelRect;

// ---- What a frame drew -----------------------------------------------------

struct Drawn {
  std::string what;  // the state, for messages
  std::int64_t tab;
  std::int64_t page;  // the tab's second page (1) or its first
  std::vector<TextInk> texts;
  std::vector<PanelRect> regions;
};

struct Panel {
  int w, h;
  bool imperial;
};

// One application for a whole sweep; its drawing context reports each text
// it draws to the frame being collected. A measuring one has no raster: it
// only lays the frame out.
struct Probed {
  Probed(const Panel& pn, bool measure)
      : app(nullptr, {}, "", defaultState(), probing(pn, measure)) {}
  Context probing(const Panel& pn, bool measure) {
    Context cx(pn.w, pn.h);
    cx.SetMeasureOnly(measure);
    cx.SetTextProbe([this](const TextInk& t) {
      if (into && t.x1 > t.x0) into->push_back(t);
    });
    return cx;
  }

  std::vector<TextInk>* into = nullptr;
  App app;
};

Drawn render(Probed& p, const State& st, std::string what) {
  Drawn d{std::move(what), static_cast<std::int64_t>(st.Tab), pageOf(st), {}, {}};
  p.into = &d.texts;
  p.app.Edit([&st](State& s) { s = st; });  // draws the frame of the new state
  p.into = nullptr;
  for (const hit& h : p.app.regions()) d.regions.push_back({h.x0, h.y0, h.x1, h.y1});
  return d;
}

// Everything the checks look at in a frame, as one text.
std::string key(const Drawn& d) {
  std::ostringstream os;
  os << d.tab << " " << d.page << "\n";
  for (const TextInk& t : d.texts)
    os << t.text << " " << t.x0 << " " << t.y0 << " " << t.x1 << " " << t.y1 << "\n";
  for (const PanelRect& r : d.regions) os << r << "\n";
  return os.str();
}

// The states of a sweep: each is laid out, and checked only when what the
// checks see differs from every state before it.
class Sweep {
 public:
  explicit Sweep(const Panel& pn) : measuring(pn, true) {}
  const Context& context() const { return measuring.app.context(); }

  template <typename Check>
  void check(const State& st, const std::string& what, Check&& c) {
    ++states;
    Drawn d = render(measuring, st, what);
    if (!seen.insert(key(d)).second) return;
    ++checked;
    c(d);
  }
  ~Sweep() { EXPECT_GT(checked, 0); }

 private:
  Probed measuring;
  std::set<std::string> seen;
  int states = 0, checked = 0;
};

// ---- Checks ----------------------------------------------------------------

bool meets(const TextInk& t, PanelRect r) {
  return t.x0 < r.x1 && r.x0 < t.x1 && t.y0 < r.y1 && r.y0 < t.y1;
}

std::string show(const TextInk& t) {
  std::ostringstream os;
  os << "\"" << t.text << "\" inked [" << t.x0 << "," << t.y0 << " .. " << t.x1 << "," << t.y1
     << ")";
  return os.str();
}

// Collects what is wrong with frames; reports the first few of each sweep.
// Every text fits (testkit::misfits says what that is), and a text that no
// touch region holds runs into none.
class Faults {
 public:
  explicit Faults(const Context& cx) : ctx(cx), all(parts(Layouts(cx))) {}
  void operator()(const Drawn& d) { check(d); }
  void check(const Drawn& d) {
    frames++;
    const auto& T = d.texts;
    if (T.empty()) add(d, "no text drawn");
    for (const std::string& fault : testkit::misfits(ctx.metrics(), all, d.tab, T, d.page))
      add(d, fault);
    for (const TextInk& t : T) {
      const int cx = (t.x0 + t.x1) / 2, cy = (t.y0 + t.y1) / 2;
      if (firstHolding(d.regions, cx, cy) >= 0) continue;
      for (const PanelRect& r : d.regions)
        if (meets(t, r)) add(d, show(t) + " runs into a touch region");
    }
  }

  ~Faults() {
    EXPECT_GT(frames, 0);
    std::string first;
    for (std::size_t i = 0; i < std::min<std::size_t>(list.size(), 40); ++i)
      first += list[i] + "\n";
    EXPECT_TRUE(list.empty()) << list.size() << " faults in " << frames << " frames:\n" << first;
  }

 private:
  void add(const Drawn& d, const std::string& s) { list.push_back(d.what + ": " + s); }
  const Context& ctx;
  const std::vector<Part> all;  // the layout's rectangles on this panel
  std::vector<std::string> list;
  int frames = 0;
};

// ---- States at the extremes ------------------------------------------------

struct Weather {
  const char* name;
  double wind;
  std::int64_t clock;
  double angle;
  bool hot;   // else the coldest
  bool high;  // else sea level
};

// Cold dense air with no angle gives the largest corrections; hot thin air
// carries the bullet farthest.
constexpr Weather weathers[] = {
    {"cold, wind 100 from 9", 100, 9, 0, false, false},
    {"cold, wind 100 from 3", 100, 3, 0, false, false},
    {"hot, high, wind 100 from 3, angle -45", 100, 3, -45, true, true},
    {"cold, high, no wind, angle 45", 0, 9, 45, false, true},
};

void setWeather(State& s, const Weather& w) {
  s.WindSpeed = w.wind;
  s.WindClock = w.clock;
  s.Angle = w.angle;
  s.Temp = w.hot ? (s.Imperial ? 120 : 50) : -40;
  s.Alt = w.high ? (s.Imperial ? 15000 : 4500) : 0;
}

// Profiles the RIFLE controls reach beyond the presets: the heaviest, slickest
// and fastest load with the farthest zero, and the lightest and slowest, each
// as a long-named copy.
Profile extremeProfile(bool fast, bool imperial) {
  Profile p = fresh(presets.back(), imperial);
  p.Custom = true;
  p.ID = fast ? "custom-998" : "custom-999";
  p.Name = base::strf("Custom %d: %s", fast ? 998 : 999, presets.back().Name.c_str());
  p.WeightGr = fast ? 800 : 15;
  p.BC = fast ? 1.2 : 0.05;
  p.G7 = fast;
  p.VelSrc = VelSource::chronograph;
  p.ChronoMV = fast ? 4500 : 300;
  p.Barrel = fast ? 40 : 4;
  p.FpsPerIn = fast ? 80 : 0;
  p.Zero = fast ? 600 : 10;
  p.SightH = fast ? (imperial ? 6 : 15) : 0;
  return p;
}

State stateFor(bool imperial, std::size_t profile, std::int64_t turret) {
  State s = defaultState();
  s.setImperial(imperial);
  s.Profiles.push_back(extremeProfile(true, imperial));
  s.Profiles.push_back(extremeProfile(false, imperial));
  s.Sel = static_cast<std::int64_t>(profile);
  s.prof().Turret = turret;
  return s;
}

std::size_t profileCount() { return presets.size() + 2; }

// The farthest range a card line at the largest step reaches (a tap on that
// line takes it to SHOT), and the farthest the RANGE stepper reaches in its
// largest steps from 25: 25, 125, ..., 2425, then 2500.
struct Reach {
  double card;
  double stepper;
};
Reach reach(const State& s) {
  std::vector<double> ranges;
  for (double r = 100; r <= 10000; r += 100) ranges.push_back(r);
  std::vector<double> steps;
  for (double r = 25; r <= 2425; r += 100) steps.push_back(r);
  steps.push_back(2500);
  ranges.insert(ranges.end(), steps.begin(), steps.end());
  std::vector<double> feet;
  for (double r : ranges) feet.push_back(s.distFt(r));
  std::sort(feet.begin(), feet.end());
  std::sort(ranges.begin(), ranges.end());
  const std::vector<solver::Point> pts = solver::Solve(s.shot(), feet);
  Reach out{0, 25};
  for (std::size_t i = 0; i < pts.size(); ++i) {
    if (!pts[i].OK) continue;
    if (std::fmod(ranges[i], 100) == 0) out.card = std::max(out.card, ranges[i]);
    if (std::find(steps.begin(), steps.end(), ranges[i]) != steps.end())
      out.stepper = std::max(out.stepper, ranges[i]);
  }
  return out;
}

std::string name(const State& s, const char* more) {
  return base::strf("%s, %s, turret %s, %s, range %.0f", s.Imperial ? "imperial" : "metric",
                    s.prof().Name.c_str(), s.prof().turretRow().title, more, s.Range);
}

// ---- The sweeps ------------------------------------------------------------

class TextFit : public ::testing::TestWithParam<Panel> {
 protected:
  bool imp() const { return GetParam().imperial; }
};

// SHOT: every profile and turret at the farthest ranges it reaches, in the
// weathers that make the corrections largest, and every preset at 2500 and
// at 25 with no wind.
TEST_P(TextFit, ShotScreen) {
  Sweep sweep(GetParam());
  Faults f(sweep.context());
  for (std::size_t p = 0; p < profileCount(); ++p)
    for (const Weather& w : weathers) {
      State s = stateFor(imp(), p, 0);
      s.Tab = Screen::shot;
      setWeather(s, w);
      const Reach r = reach(s);  // the turret does not change the flight
      for (std::int64_t t = 0; t < static_cast<std::int64_t>(turrets.size()); ++t) {
        // Every turret with the wider direction word, the finest MOA turret
        // in every weather, and one turret a profile at the stepper's ranges.
        const bool stepperRanges = &w == weathers && t == static_cast<std::int64_t>(p % 6);
        if (&w != &weathers[1] && t != 3 && !stepperRanges) continue;
        s.prof().Turret = t;
        s.Range = r.card;
        sweep.check(s, name(s, w.name), f);
        if (!stepperRanges) continue;
        s.Range = r.stepper;
        sweep.check(s, name(s, w.name), f);
        s.Range = 2500;
        sweep.check(s, name(s, w.name), f);
      }
    }
  for (std::size_t p = 0; p < profileCount(); ++p) {
    State s = stateFor(imp(), p, static_cast<std::int64_t>(p % turrets.size()));
    setWeather(s, weathers[3]);
    s.WindClock = static_cast<std::int64_t>(p % 12) + 1;  // each hour, 3 and 9 among them
    s.Range = 25;
    sweep.check(s, name(s, weathers[3].name), f);
  }
  // The load table chosen without two points: the muzzle warning line.
  State s = stateFor(imp(), profileCount() - 1, 3);
  s.prof().VelSrc = VelSource::loadTable;
  s.Range = 10;
  sweep.check(s, name(s, "load table without points"), f);
}

// RANGE CARD: the last page with a line the bullet reaches at the largest
// step, that line being the SHOT range (framed and bold), and the first page
// at the smallest step.
TEST_P(TextFit, CardScreen) {
  Sweep sweep(GetParam());
  Faults f(sweep.context());
  const int rows = cardLayout(sweep.context()).rows;
  for (std::size_t p = 0; p < profileCount(); ++p)
    for (std::int64_t t = 0; t < static_cast<std::int64_t>(turrets.size()); ++t) {
      State s = stateFor(imp(), p, t);
      s.Tab = Screen::card;
      setWeather(s, weathers[t % 2]);
      s.CardStep = 100;
      const double far = reach(s).card;
      s.CardPage = (static_cast<std::int64_t>(far / 100) - 1) / rows;
      s.Range = far;
      sweep.check(s, name(s, "last reached page"), f);
      if (t != 3) continue;
      // The widest conditions line: a two-digit hour, a negative angle and
      // the coldest, highest air.
      setWeather(s, {"", 100, 12, -45, false, true});
      s.CardStep = 10;
      s.CardPage = 0;
      s.Range = 10;
      sweep.check(s, name(s, "step 10, wind 100 from 12, angle -45, cold, high"), f);
    }
}

// RIFLE: every profile, each velocity source and turret in turn.
TEST_P(TextFit, RifleScreen) {
  Sweep sweep(GetParam());
  Faults f(sweep.context());
  for (std::size_t p = 0; p < profileCount(); ++p) {
    State s = stateFor(imp(), p, static_cast<std::int64_t>(p % turrets.size()));
    s.Tab = Screen::rifle;
    s.prof().VelSrc = static_cast<VelSource>(p % 3);
    sweep.check(s, name(s, ""), f);
  }
}

// LOAD: empty, one point, and a full table at the largest charges and
// velocities, with the new point and the charge in use at their ends.
TEST_P(TextFit, LoadScreen) {
  Sweep sweep(GetParam());
  Faults f(sweep.context());
  for (std::size_t n : {0, 1, 2, 7}) {
    for (bool top : {false, true}) {
      State s = stateFor(imp(), n % profileCount(), 0);
      s.Tab = Screen::load;
      Profile& p = s.prof();
      for (std::size_t i = 0; i < n; ++i) {
        const double k = static_cast<double>(n - 1 - i);
        p.Points.push_back(top ? LoadPoint{150.0 - 0.1 * k, 4500 - 50 * k}
                               : LoadPoint{1.0 + 0.1 * static_cast<double>(i), 300 + 5.0 * i});
      }
      p.PointsSet = n > 0;
      p.NewCharge = top ? 150 : 1;
      p.NewFPS = top ? 4500 : 300;
      p.Charge = n > 0 ? p.Points[top ? n - 1 : 0].Charge : 0;
      p.VelSrc = top ? VelSource::loadTable : VelSource::barrel;
      sweep.check(s, name(s, base::strf("%zu points%s", n, top ? ", largest" : "").c_str()), f);
    }
  }
}

// The second pages: RIFLE's with every profile at the ends of the twist, the
// bullet's size and the powder, stable and not; SHOT's air page with the
// pressure and humidity at their ends in the weathers, and both pages with
// every input off.
TEST_P(TextFit, SecondPages) {
  Sweep sweep(GetParam());
  Faults f(sweep.context());
  for (std::size_t p = 0; p < profileCount(); ++p) {
    State s = stateFor(imp(), p, static_cast<std::int64_t>(p % turrets.size()));
    s.Tab = Screen::rifle;
    s.RiflePage = 1;
    sweep.check(s, name(s, "second page, all off"), f);
    Profile& pr = s.prof();
    pr.TwistIn = p % 2 ? -19.75 : 5.25;
    pr.BulletLenIn = p % 2 ? 2.99 : 0.3;
    pr.BulletDiaIn = p % 2 ? 0.171 : 0.509;
    pr.PowderSens = p % 2 ? -4.9 : 4.9;
    pr.PowderRefF = p % 2 ? -40 : 120;
    pr.TurretTravel = p % 2 ? 200 : 1;
    s.Temp = p % 2 ? (imp() ? 120 : 50) : -40;  // the powder floor's warning on the slow ones
    sweep.check(s, name(s, "second page, ends"), f);
  }
  // SHOT with the barometer's notes and the turret's travel passed (its
  // warning line), and the card's lines past the travel, on every turret.
  for (std::int64_t t = 0; t < static_cast<std::int64_t>(turrets.size()); ++t) {
    State s = stateFor(imp(), profileCount() - 2, t);
    setWeather(s, weathers[0]);
    s.Pressure = 15;
    s.prof().TurretTravel = 1;
    s.Range = reach(s).card;
    s.Tab = Screen::shot;
    sweep.check(s, name(s, "barometer, past the travel"), f);
    s.Tab = Screen::card;
    s.CardStep = 100;
    s.CardPage = 0;
    sweep.check(s, name(s, "card past the travel"), f);
  }
  for (const Weather& w : weathers)
    for (double pressure : {0.0, 15.0, 31.99}) {
      State s = stateFor(imp(), 0, 3);
      s.Tab = Screen::shot;
      s.ShotPage = 1;
      setWeather(s, w);
      s.Range = 1000;
      s.Pressure = pressure;
      s.Humidity = pressure == 0 ? 0 : 100;
      Profile& pr = s.prof();
      pr.TwistIn = 20;
      pr.BulletLenIn = 3;
      pr.BulletDiaIn = 0.17;  // unstable: the warning line
      pr.PowderSens = 5;
      sweep.check(s, name(s, "air page"), f);
      // The range card's footer with the spin drift said, at the widest
      // conditions line the air gives.
      s.Tab = Screen::card;
      s.CardStep = 10;
      sweep.check(s, name(s, "card with spin drift"), f);
    }
}

// The rename keyboard: every key with SHIFT off and on, an empty name (its
// warning), and the longest name of the widest letters and of the narrowest,
// over a preset and a custom profile; and that longest name in the header
// and on RIFLE once it is the profile's.
TEST_P(TextFit, RenameKeyboard) {
  Sweep sweep(GetParam());
  Faults f(sweep.context());
  const std::string widest(maxNameChars, 'W'), narrowest(maxNameChars, 'l');
  for (std::size_t p : {std::size_t{0}, profileCount() - 1})
    for (const std::string& draft : {std::string(), widest, narrowest, std::string("Mine (2)")})
      for (bool shift : {false, true}) {
        State s = stateFor(imp(), p, 0);
        s.Tab = Screen::rifle;
        s.RiflePage = renamePage;
        s.NameDraft = draft;
        s.NameShift = shift;
        sweep.check(s, name(s, base::strf("keyboard, %zu typed", draft.size()).c_str()), f);
        if (draft.empty()) continue;
        s.prof().Name = draft;
        s.RiflePage = 0;
        sweep.check(s, name(s, "renamed"), f);
      }
}

// SHOT's wind page with no zone, one and three at the ends of their starts,
// speeds and hours, and the spread at its ends; the target and Coriolis page
// with the target at its fastest and the latitude and bearing at their
// widest; the main page and the card with the lead and the bracket on.
TEST_P(TextFit, WindPages) {
  Sweep sweep(GetParam());
  Faults f(sweep.context());
  const std::vector<std::vector<Zone>> zoneSets{
      {},
      {{15000, 100, 12}},
      {{30, 0, 1}, {7000, 100, 10}, {15000, 99, 12}},
  };
  for (std::size_t p = 0; p < profileCount(); p += 5) {
    for (const std::vector<Zone>& zones : zoneSets) {
      State s = stateFor(imp(), p, static_cast<std::int64_t>(p % turrets.size()));
      s.Tab = Screen::shot;
      s.ShotPage = 2;
      s.Range = 1000;
      s.WindSpeed = 100;
      s.Zones = zones;
      s.WindSpreadMph = zones.empty() ? 0 : 20;
      sweep.check(s, name(s, "wind page"), f);
      s.ShotPage = 3;
      s.TargetMph = zones.size() == 3 ? 60 : 0;
      s.TargetClock = 10;
      s.Coriolis = !zones.empty();
      s.LatitudeDeg = zones.size() == 3 ? -90 : 88;
      s.AzimuthDeg = zones.size() == 3 ? 359 : 288;
      sweep.check(s, name(s, "target page"), f);
      s.ShotPage = 0;
      sweep.check(s, name(s, "shot with lead and bracket"), f);
      s.Tab = Screen::card;
      s.CardStep = 100;
      sweep.check(s, name(s, "card with lead and bracket"), f);
    }
  }
}

// The bullet's own drag and the BC's bands: RIFLE's drag line with a table
// of the most rows, flown and turned off, the header's summary with the
// widest drag text, the second page's way to the bands, and the bands page
// with none, two and five bands at the ends of their ranges.
TEST_P(TextFit, OwnDragAndBands) {
  Sweep sweep(GetParam());
  Faults f(sweep.context());
  std::vector<solver::DragRow> table;
  for (std::size_t i = 0; i < maxDragRows; ++i)
    table.push_back({0.05 * static_cast<double>(i), 0.5});
  for (std::size_t p : {std::size_t{0}, std::size_t{14}, profileCount() - 2, profileCount() - 1})
    for (std::size_t n : {0, 2, 5})
      for (bool off : {false, true}) {
        State s = stateFor(imp(), p, 0);
        Profile& pr = s.prof();
        pr.DragTable = table;
        pr.DragOff = off;
        pr.setBandCount(n);
        // The widest figures: the fastest bands, BCs of three digits at both ends.
        for (std::size_t i = 0; i < pr.BCBands.size(); ++i) {
          pr.BCBands[i].FPS = maxBandFps - 10 * static_cast<double>(pr.BCBands.size() - 1 - i);
          pr.BCBands[i].BC = i % 2 ? 1.2 : 0.05;
        }
        if (n == 2) pr.BCBands[0].FPS = 0;
        s.Tab = Screen::rifle;
        sweep.check(s, name(s, base::strf("own drag%s, %zu bands", off ? " off" : "", n).c_str()),
                    f);
        s.RiflePage = riflePageMore;
        sweep.check(s, name(s, base::strf("second page, %zu bands", n).c_str()), f);
        s.RiflePage = bandsPage;
        sweep.check(s, name(s, base::strf("bands page, %zu bands", n).c_str()), f);
      }
}

INSTANTIATE_TEST_SUITE_P(Panels, TextFit,
                         ::testing::Values(Panel{1620, 2160, false}, Panel{1620, 2160, true},
                                           Panel{1404, 1872, false}, Panel{1404, 1872, true},
                                           Panel{954, 1696, false}, Panel{954, 1696, true}),
                         [](const auto& info) {
                           return base::strf("w%d_%s", info.param.w,
                                             info.param.imperial ? "imperial" : "metric");
                         });

}  // namespace
}  // namespace vantrel::ui
