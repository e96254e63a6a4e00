// The layout as data, checked on each of the server's three panels: every
// rectangle inside the canvas, the touch regions of real frames non-empty,
// inside the panel, named once and apart from one another, a tap at each
// region's centre changing the field its name says, and each text's ink
// inside its rectangle in states where the texts are at their widest. One
// table pins the 1620x2160 rectangles to the documented positions.
#include "ui/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/format.h"
#include "model/card.h"
#include "model/state.h"
#include "testkit/testing.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {
namespace {

using testkit::AppFixture;
using testkit::PanelRect;

PanelRect rectOf(const hit& h) { return {h.x0, h.y0, h.x1, h.y1}; }
bool overlap(PanelRect a, PanelRect b) {
  return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

const char* const screens[] = {"shot.", "card.", "rifle.", "load."};

// ---- States ------------------------------------------------------------------

State onTab(State s, std::int64_t tab) {
  s.Tab = static_cast<Screen>(tab);
  return s;
}

// Values in the middle of every control's limits and on its steps' grid, so
// that each step button moves its value by exactly its face.
State midState(bool imperial) {
  State s = defaultState();
  s.setImperial(imperial);
  s.Range = 300;
  s.WindSpeed = 10;
  s.WindClock = 3;
  s.Angle = 0;
  s.Temp = 15;
  s.Alt = 1000;
  s.CardStep = 50;
  s.CardPage = 1;
  Profile& p = s.prof();
  p.SightH = imperial ? 2 : 5;
  p.Zero = 100;
  p.Points = {{41.0, 2540}, {42.0, 2580}, {43.5, 2650}};
  p.PointsSet = true;
  p.Charge = 42.5;
  return s;
}

// A custom profile at the far ends of what the controls reach (the ends the
// quantities table gives), with a long name: the texts of every screen at
// their widest.
State widest(bool imperial, std::int64_t clock) {
  State s = defaultState();
  s.setImperial(imperial);
  const auto top = [imperial](Member m) { return limits(m, imperial).hi; };
  const auto bottom = [imperial](Member m) { return limits(m, imperial).lo; };
  Profile p = fresh(presets.back(), imperial);
  p.Custom = true;
  p.ID = "custom-998";
  p.Name = "Custom 998: " + presets.back().Name + " with the longest name a user might type";
  p.WeightGr = top(&Profile::WeightGr);
  p.BC = top(&Profile::BC);
  p.G7 = true;
  p.VelSrc = VelSource::loadTable;  // the load table, whose use button has the longer face
  p.ChronoMV = top(&Profile::ChronoMV);
  p.Barrel = top(&Profile::Barrel);
  p.FpsPerIn = top(&Profile::FpsPerIn);
  p.Zero = top(&Profile::Zero);
  p.SightH = top(&Profile::SightH);
  p.Turret = 3;  // 1/8 MOA: the most digits and clicks
  for (int i = 0; i < 7; ++i) p.Points.push_back({149.4 + 0.1 * i, 4200 + 50.0 * i});
  p.PointsSet = true;
  p.Charge = top(&Profile::NewCharge);
  p.NewCharge = top(&Profile::NewCharge);
  p.NewFPS = top(&Profile::NewFPS);
  s.Profiles.push_back(p);
  s.Sel = static_cast<std::int64_t>(s.Profiles.size()) - 1;
  s.Range = top(&State::Range);
  s.WindSpeed = top(&State::WindSpeed);
  s.WindClock = clock;
  s.Angle = bottom(&State::Angle);
  s.Temp = bottom(&State::Temp);
  s.Alt = top(&State::Alt);
  s.CardStep = 10;
  return s;
}

// The slow .22 at a range it does not reach, and at one where it is
// transonic: the "--" boxes and the longest warning line.
State slow22(double range) {
  State s = defaultState();
  s.Sel = 0;
  s.Range = range;
  s.WindClock = 10;
  s.WindSpeed = 100;
  return s;
}

// A state on every tab, and a few that bring regions the others lack; taps
// are tried on the regions whose names start with only (all when empty).
struct Sample {
  State st;
  std::string only;
};

std::vector<Sample> regionStates() {
  std::vector<Sample> out;
  for (std::int64_t tab = 0; tab < 4; ++tab) out.push_back({onTab(midState(false), tab), ""});
  // Imperial steps on the SHOT rows.
  out.push_back({onTab(midState(true), 0), "SHOT:ALTITUDE"});
  // A custom copy: DELETE in place of RESET.
  State custom = onTab(midState(false), 2);
  Profile copy = custom.prof();
  copy.Custom = true;
  copy.ID = "custom-4";
  copy.Name = "Custom 4: " + copy.Name;
  custom.Profiles.insert(custom.Profiles.begin() + 2, copy);
  custom.Sel = 2;
  out.push_back({custom, "RIFLE:DELETE"});
  // The own drag table, flown and turned off: three chips on the drag line.
  for (bool off : {false, true}) {
    State own = onTab(midState(false), 2);
    own.prof().DragTable = {{0, 0.2}, {1, 0.4}, {3, 0.3}};
    own.prof().DragOff = off;
    out.push_back({own, "RIFLE:DRAG-MODEL"});
  }
  // The bands page with three bands, on the grid of each unit's first step.
  for (bool imperial : {false, true}) {
    State bands = onTab(midState(imperial), 2);
    bands.RiflePage = bandsPage;
    const double f = imperial ? 1 : 1 / 0.3048;  // a metric band at whole m/s
    bands.prof().BCBands = {{100 * f, 0.405}, {500 * f, 0.424}, {900 * f, 0.462}};
    out.push_back({bands, "RIFLE:BAND"});
    bands.prof().BCBands.clear();
    out.push_back({bands, "RIFLE:BAND"});
  }
  // A full load table: seven REMOVE buttons, and ADD POINT replacing a velocity.
  State full = onTab(midState(true), 3);
  full.prof().Points.clear();
  for (int i = 0; i < 7; ++i) full.prof().Points.push_back({40.0 + 0.5 * i, 2500 + 30.0 * i});
  full.prof().Charge = 41.5;
  out.push_back({full, "LOAD:"});
  // A line of the card's page is the SHOT range (framed).
  State framed = onTab(midState(false), 1);
  framed.Range = 1200;
  out.push_back({framed, "CARD:LINE:"});
  // UNDO offered on RIFLE after a reset, and on LOAD after a replace.
  State reset = onTab(midState(false), 2);
  reset.offerUndo(Undo::reset, reset.Sel, reset.Sel, reset.prof());
  out.push_back({reset, "RIFLE:"});
  State replaced = full;
  replaced.offerUndo(Undo::replaced, replaced.Sel, replaced.Sel, replaced.prof());
  out.push_back({replaced, "LOAD:"});
  // The rename keyboard, with shift on and off.
  for (bool shift : {false, true}) {
    State keys = onTab(midState(false), 2);
    keys.RiflePage = renamePage;
    keys.NameDraft = "Mine 6.5 (2)";
    keys.NameShift = shift;
    out.push_back({keys, "RIFLE:"});
  }
  return out;
}

// ---- Every rectangle inside the canvas ---------------------------------------

class LayoutOn : public ::testing::TestWithParam<dims> {
 protected:
  Context cx{GetParam().width, GetParam().height};
};

TEST_P(LayoutOn, EveryRectangleIsInsideTheCanvasAndNotEmpty) {
  const Layouts L(cx);
  const Rect canvas{0, 0, 1620, cx.logicalH()};
  const std::vector<Part> all = parts(L);
  ASSERT_GT(all.size(), 250u);
  for (const Part& p : all) {
    EXPECT_FALSE(p.r.empty()) << p.name << " " << p.r;
    EXPECT_TRUE(canvas.contains(p.r)) << p.name << " " << p.r << " leaves the canvas";
  }
}

// Within the shell and one screen, no two buttons or regions share a point;
// only the dial's hour squares meet, at their corners.
TEST_P(LayoutOn, ButtonsAndRegionsOfAScreenStayApart) {
  const std::vector<Part> all = parts(Layouts(cx));
  for (const char* screen : screens) {
    std::vector<const Part*> taps;
    for (const Part& p : all)
      if ((p.kind == Part::button || p.kind == Part::region) &&
          (p.name.starts_with(screen) || p.name.starts_with("shell.")))
        taps.push_back(&p);
    for (std::size_t i = 0; i < taps.size(); ++i)
      for (std::size_t j = i + 1; j < taps.size(); ++j) {
        const Part &a = *taps[i], &b = *taps[j];
        if (!a.r.overlaps(b.r)) continue;
        const bool hours = a.name.starts_with("shot.dial.") && b.name.starts_with("shot.dial.");
        // The drag model's two chips and the own drag's three are never drawn together.
        const bool drag =
            (a.name.starts_with("rifle.dragModel.") && b.name.starts_with("rifle.dragOwn.")) ||
            (a.name.starts_with("rifle.dragOwn.") && b.name.starts_with("rifle.dragModel."));
        EXPECT_TRUE(hours || drag) << a.name << " " << a.r << " overlaps " << b.name << " " << b.r;
      }
  }
}

// ---- Touch regions of real frames --------------------------------------------

// Two regions overlap only at a corner of each: the overlap spans neither's
// full width nor full height, and touches one corner of each.
bool cornerOnly(PanelRect a, PanelRect b) {
  const PanelRect i{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1),
                    std::min(a.y1, b.y1)};
  for (const PanelRect& r : {a, b}) {
    const bool side = i.x0 == r.x0 || i.x1 == r.x1;
    const bool end = i.y0 == r.y0 || i.y1 == r.y1;
    if (!side || !end || i.x1 - i.x0 >= r.x1 - r.x0 || i.y1 - i.y0 >= r.y1 - r.y0) return false;
  }
  return true;
}

TEST_P(LayoutOn, RegionsAreNamedOnceNonEmptyInsideThePanelAndApart) {
  for (const auto& [st, only] : regionStates()) {
    AppFixture f(st, GetParam().width, GetParam().height);
    const std::vector<hit>& hits = f.regions();
    SCOPED_TRACE(testing::Message()
                 << "tab " << static_cast<int>(st.Tab) << ", " << hits.size() << " regions");
    ASSERT_GT(hits.size(), 5u);
    std::map<std::string, int> names;
    for (const hit& h : hits) {
      EXPECT_FALSE(h.name.empty());
      EXPECT_EQ(++names[h.name], 1) << h.name << " twice";
      EXPECT_LT(h.x0, h.x1) << h.name;
      EXPECT_LT(h.y0, h.y1) << h.name;
      EXPECT_TRUE(h.x0 >= 0 && h.y0 >= 0 && h.x1 <= cx.panelW() && h.y1 <= cx.panelH())
          << h.name << " " << rectOf(h) << " leaves the panel";
    }
    for (std::size_t i = 0; i < hits.size(); ++i)
      for (std::size_t j = i + 1; j < hits.size(); ++j) {
        const PanelRect a = rectOf(hits[i]), b = rectOf(hits[j]);
        if (!overlap(a, b)) continue;
        // The dial's hour squares overlap their neighbours at a corner by
        // design; there the one added first, the lower hour, takes the tap.
        const bool hours = hits[i].name.starts_with("SHOT:WIND-FROM:") &&
                           hits[j].name.starts_with("SHOT:WIND-FROM:");
        EXPECT_TRUE(hours && cornerOnly(a, b))
            << hits[i].name << " " << a << " overlaps " << hits[j].name << " " << b;
        const int x = std::max(a.x0, b.x0), y = std::max(a.y0, b.y0);
        EXPECT_EQ(testkit::hitIndex(hits, x, y), static_cast<int>(i)) << hits[i].name;
      }
  }
}

// ---- A tap at each region's centre ---------------------------------------------

std::vector<std::string> split(const std::string& s) {
  std::vector<std::string> out;
  std::stringstream in(s);
  for (std::string part; std::getline(in, part, ':');) out.push_back(part);
  return out;
}

// The number a stepper or row caption changes.
double* fieldOf(State& s, const std::string& screen, const std::string& caption) {
  Profile& p = s.prof();
  const std::map<std::string, double*> fields{
      {"SHOT:RANGE", &s.Range},
      {"SHOT:WIND-SPEED", &s.WindSpeed},
      {"SHOT:SHOT-ANGLE", &s.Angle},
      {"SHOT:TEMPERATURE", &s.Temp},
      {"SHOT:ALTITUDE", &s.Alt},
      {"RIFLE:BULLET-WEIGHT", &p.WeightGr},
      {"RIFLE:BALLISTIC-COEFF", &p.BC},
      {"RIFLE:BARREL-LENGTH", &p.Barrel},
      {"RIFLE:FPS-PER-INCH", &p.FpsPerIn},
      {"RIFLE:CHRONOGRAPH", &p.ChronoMV},
      {"RIFLE:ZERO-RANGE", &p.Zero},
      {"RIFLE:SIGHT-HEIGHT", &p.SightH},
      {"LOAD:NEW-CHARGE", &p.NewCharge},
      {"LOAD:NEW-VELOCITY", &p.NewFPS},
      {"LOAD:CHARGE-IN-USE", &p.Charge},
  };
  const auto it = fields.find(screen + ":" + caption);
  return it == fields.end() ? nullptr : it->second;
}

// What the state is after a tap on the region of that name, worked out from
// the name alone; nothing for a name the table does not know.
std::optional<State> after(const std::string& name, State s, int cardRows) {
  const std::vector<std::string> w = split(name);
  Profile& p = s.prof();
  if (name == "EXIT" || name == "REFRESH") return s;
  if (name.starts_with("RIFLE:KEY:")) {
    const std::string key = name.substr(10);
    std::string& d = s.NameDraft;
    if (key == "SHIFT") {
      s.NameShift = !s.NameShift;
    } else if (key == "BACKSPACE") {
      d.pop_back();
    } else if (key == "SPACE") {
      d += ' ';
    } else if (key == "CANCEL") {
      s.RiflePage = 0;
    } else if (key == "OK") {
      if (!p.Custom) s.copyProfile();
      s.prof().Name = d;
      s.RiflePage = 0;
    } else if (key.size() == 1) {
      d += s.NameShift ? key : std::string(1, static_cast<char>(std::tolower(key[0])));
    } else {
      return std::nullopt;
    }
    if (s.RiflePage == 0) {
      d.clear();
      s.NameShift = false;
    }
    return s;
  }
  if (w[0] == "TAB") {
    const char* tabs[] = {"SHOT", "RANGE-CARD", "RIFLE", "LOAD"};
    for (int i = 0; i < 4; ++i)
      if (w[1] == tabs[i]) s.setTab(static_cast<Screen>(i));
    return s;
  }
  if (w.size() == 3 && w[1].starts_with("BAND-")) {
    // Band k counts from the fastest; its velocity steps in m/s or fps.
    const std::size_t k = static_cast<std::size_t>(std::stoi(w[1].substr(5)));
    solver::BCBand& b = p.BCBands[p.BCBands.size() - k];
    const double d = std::stod(w[2]);
    if (w[1].ends_with("-BC"))
      b.BC += d;
    else
      b.FPS = s.Imperial ? b.FPS + d : (b.FPS * 0.3048 + d) / 0.3048;
    return s;
  }
  if (w.size() == 3 && (w[2][0] == '+' || w[2][0] == '-')) {
    double* v = fieldOf(s, w[0], w[1]);
    if (v == nullptr) return std::nullopt;
    *v += std::stod(w[2]);
    return s;
  }
  if (name.starts_with("SHOT:WIND-FROM:")) {
    s.WindClock = std::stoi(w[2]);
  } else if (name.starts_with("CARD:STEP:")) {
    s.CardStep = std::stod(w[2]);
    s.CardPage = 0;
  } else if (name == "CARD:CLOSER") {
    s.CardPage = std::max<std::int64_t>(0, s.CardPage - 1);
  } else if (name == "CARD:FARTHER") {
    State next = s;
    next.CardPage += 1;
    if (pageReached(next, cardRows)) s = next;
  } else if (name.starts_with("CARD:LINE:")) {
    // Page 0 starts one step out; line k (from 1) is k - 1 steps farther.
    s.Range = s.CardStep * (static_cast<double>(s.CardPage) * cardRows + 1) +
              (std::stoi(w[2]) - 1) * s.CardStep;
    s.Tab = Screen::shot;
  } else if (name == "RIFLE:PREV") {
    s.selectPrev();
  } else if (name == "RIFLE:NEXT") {
    s.selectNext();
  } else if (name == "RIFLE:COPY") {
    s.copyProfile();
  } else if (name == "RIFLE:DELETE") {
    const Profile was = p;
    const std::int64_t at = s.Sel;
    s.deleteProfile();
    s.offerUndo(Undo::deleted, at, at, was);
  } else if (name == "RIFLE:RESET") {
    const Profile was = p;
    s.resetProfile();
    s.offerUndo(Undo::reset, s.Sel, s.Sel, was);
  } else if (name == "RIFLE:RENAME") {
    s.RiflePage = renamePage;
    s.NameDraft = p.Name;
  } else if (name == "RIFLE:UNDO" || name == "LOAD:UNDO") {
    s.undoLast();
  } else if (name == "RIFLE:DRAG-MODEL:OWN-DRAG") {
    p.DragOff = false;
  } else if (name.starts_with("RIFLE:DRAG-MODEL:")) {
    p.G7 = w[2] == "G7";
    // With a table of its own, G1 and G7 turn it off and keep it.
    if (!p.DragTable.empty()) p.DragOff = true;
  } else if (name == "RIFLE:BANDS") {
    s.RiflePage = bandsPage;
  } else if (name == "RIFLE:BANDS-BACK") {
    s.RiflePage = riflePageMore;
  } else if (name == "RIFLE:BANDS:OFF") {
    p.BCBands.clear();
  } else if (name.starts_with("RIFLE:BANDS:")) {
    p.setBandCount(static_cast<std::size_t>(std::stoi(w[2])));
  } else if (name.starts_with("RIFLE:VELOCITY-FROM:")) {
    p.setVelSrc(w[2] == "BARREL-LENGTH" ? VelSource::barrel
                : w[2] == "CHRONOGRAPH" ? VelSource::chronograph
                                        : VelSource::loadTable);
  } else if (name.starts_with("RIFLE:TURRET-CLICK:")) {
    for (std::size_t i = 0; i < turrets.size(); ++i) {
      std::string title = turrets[i].title;
      std::replace(title.begin(), title.end(), ' ', '-');
      if (title == w[2]) p.Turret = static_cast<std::int64_t>(i);
    }
  } else if (name.starts_with("RIFLE:UNITS:")) {
    s.setImperial(w[2] == "YD");
  } else if (name.starts_with("LOAD:REMOVE:")) {
    const Profile was = p;
    p.removePoint(static_cast<std::size_t>(std::stoi(w[2]) - 1));
    s.offerUndo(Undo::removed, s.Sel, s.Sel, was);
  } else if (name == "LOAD:ADD-POINT") {
    p.addPoint();
  } else if (name == "LOAD:REPLACE") {
    const Profile was = p;
    p.addPoint();
    s.offerUndo(Undo::replaced, s.Sel, s.Sel, was);
  } else if (name == "LOAD:USE-TABLE") {
    p.toggleLoadTable();
  } else if (name == "SHOT:AIR") {
    s.ShotPage = 1 - s.ShotPage;
  } else if (name == "SHOT:WIND") {
    s.ShotPage = 2;
  } else if (name == "RIFLE:WIND-MPS") {
    s.WindMps = !s.WindMps;
  } else if (name == "RIFLE:MORE") {
    s.RiflePage = 1;
  } else {
    return std::nullopt;
  }
  return s;
}

// Equal, with the numbers a step changed allowed the last bits of rounding.
::testing::AssertionResult sameState(const State& got, State want) {
  auto close = [](double a, double& b) {
    if (std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(a))) b = a;
  };
  close(got.Range, want.Range);
  close(got.WindSpeed, want.WindSpeed);
  close(got.Angle, want.Angle);
  close(got.Temp, want.Temp);
  close(got.Alt, want.Alt);
  if (got.Profiles.size() == want.Profiles.size() && got.Sel == want.Sel) {
    const Profile& g = got.prof();
    Profile& p = want.prof();
    for (auto f : {&Profile::WeightGr, &Profile::BC, &Profile::Barrel, &Profile::FpsPerIn,
                   &Profile::ChronoMV, &Profile::Zero, &Profile::SightH, &Profile::NewCharge,
                   &Profile::NewFPS, &Profile::Charge})
      close(g.*f, p.*f);
    if (g.BCBands.size() == p.BCBands.size())
      for (std::size_t i = 0; i < g.BCBands.size(); ++i) {
        close(g.BCBands[i].FPS, p.BCBands[i].FPS);
        close(g.BCBands[i].BC, p.BCBands[i].BC);
      }
  }
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the state is not what the region's name says";
}

// The tap finds the region at its centre first, and its action (with the
// state tidied after it, as every tap is) leaves the state as the name says.
TEST_P(LayoutOn, ATapAtEachRegionsCentreChangesTheFieldItsNameSays) {
  const int cardRows = cardLayout(cx).rows;
  int exits = 0, tried = 0, whole = 0;
  for (const auto& [st, only] : regionStates()) {
    whole += only.empty();
    AppFixture f(st, GetParam().width, GetParam().height, [&] { ++exits; });
    const State before = f.state();
    // The frame's regions, whose actions work on the application's state
    // at the time they run.
    const std::vector<hit> hits = f.regions();
    for (std::size_t i = 0; i < hits.size(); ++i) {
      const hit& h = hits[i];
      if (!h.name.starts_with(only)) continue;
      SCOPED_TRACE(h.name + " on tab " + std::to_string(static_cast<int>(st.Tab)));
      EXPECT_EQ(testkit::hitIndex(hits, (h.x0 + h.x1) / 2, (h.y0 + h.y1) / 2), static_cast<int>(i))
          << "another region takes the tap at its centre";
      const std::optional<State> want = after(h.name, before, cardRows);
      ASSERT_TRUE(want.has_value()) << "a region no check knows";
      h.fn();
      State got = f.state();
      got.sanitize();
      EXPECT_TRUE(sameState(got, *want));
      ++tried;
      if (f.state() != before) f.edit([&](State& s) { s = before; });
    }
  }
  EXPECT_EQ(exits, whole) << "EXIT runs its callback once a tap";
  EXPECT_GT(tried, 130);
}

// ---- Text ink inside its rectangle --------------------------------------------

TEST_P(LayoutOn, EveryTextsInkStaysInsideItsRectangle) {
  std::vector<TextInk> seen;
  Context probing(GetParam().width, GetParam().height);
  probing.SetTextProbe([&](const TextInk& t) {
    if (t.x1 > t.x0) seen.push_back(t);
  });
  App app(nullptr, {}, "", defaultState(), std::move(probing));
  const Context& c = app.context();
  const std::vector<Part> all = parts(app.layouts());

  std::vector<State> states;
  for (bool imperial : {false, true})
    for (std::int64_t clock : {3, 10})
      for (std::int64_t tab = 0; tab < 4; ++tab)
        states.push_back(onTab(widest(imperial, clock), tab));
  states.push_back(slow22(2500));  // not reached: "--"
  states.push_back(slow22(150));   // transonic: the longest warning line
  State card = onTab(widest(true, 12), 1);
  card.CardStep = 100;  // the largest figures the bullet reaches
  card.Range = 100;
  states.push_back(card);
  State hint = onTab(widest(false, 3), 3);
  hint.prof().Points.resize(1);  // the empty-line hint and the interpolation hint
  states.push_back(hint);

  for (const State& st : states) {
    seen.clear();
    app.Edit([&](State& s) { s = st; });
    SCOPED_TRACE(testing::Message()
                 << "tab " << static_cast<int>(st.Tab) << ", " << st.prof().Name << ", clock "
                 << st.WindClock << (st.Imperial ? ", imperial" : ""));
    ASSERT_GT(seen.size(), 5u);
    for (const std::string& fault :
         testkit::misfits(c.metrics(), all, static_cast<std::int64_t>(st.Tab), seen))
      ADD_FAILURE() << fault;
  }
}

INSTANTIATE_TEST_SUITE_P(Panels, LayoutOn, ::testing::ValuesIn(knownPanels), [](const auto& info) {
  return base::strf("p%dx%d", info.param.width, info.param.height);
});

// ---- The documented positions on 1620x2160 -------------------------------------

// Each rectangle where the screens' descriptions put it at the canvas height
// 2160 (a text by its left end, baseline and the width it is fitted to).
TEST(Layout2160, RectanglesSitWhereDocumented) {
  struct Pin {
    const char* name;
    Rect r;        // a text: x, width; y and h unused
    int base = 0;  // a text's baseline
  };
  const Pin pins[] = {
      // Header and tab bar.
      {"shell.exit", {1370, 50, 200, 96}},
      {"shell.refresh", {1140, 50, 220, 96}},
      {"shell.name", {50, 0, 1060, 0}, 122},
      {"shell.summary", {50, 0, 1520, 0}, 190},
      {"shell.rule", {50, 212, 1520, 4}},
      {"shell.bar", {0, 2030, 1620, 130}},
      {"shell.tab[0]", {0, 2030, 405, 130}},
      {"shell.tab[3]", {1215, 2030, 405, 130}},
      {"shell.separator[2]", {810, 2055, 3, 80}},
      // SHOT.
      {"shot.elevation.box", {50, 240, 745, 410}},
      {"shot.elevation.band", {50, 240, 745, 76}},
      {"shot.elevation.title", {74, 0, 697, 0}, 294},
      {"shot.elevation.clicks", {74, 0, 697, 0}, 558},
      {"shot.elevation.note", {74, 0, 697, 0}, 622},
      {"shot.windage.box", {825, 240, 745, 410}},
      {"shot.stat[0].title", {50, 0, 380, 0}, 702},
      {"shot.stat[1].value", {430, 0, 360, 0}, 760},
      {"shot.stat[3].note", {1190, 0, 360, 0}, 800},
      {"shot.warning", {50, 0, 1520, 0}, 846},
      {"shot.separator", {50, 866, 1520, 4}},
      {"shot.range.caption", {50, 0, 310, 0}, 938},
      {"shot.range.sub", {50, 0, 300, 0}, 980},
      {"shot.range.minus[2]", {370, 890, 140, 100}},
      {"shot.range.minus[0]", {670, 890, 140, 100}},
      {"shot.range.value", {820, 890, 300, 100}},
      {"shot.range.plus[0]", {1130, 890, 140, 100}},
      {"shot.range.plus[2]", {1430, 890, 140, 100}},
      {"shot.windSpeed.minus[1]", {670, 1010, 140, 100}},
      {"shot.windSpeed.value", {970, 1010, 300, 100}},
      {"shot.windSpeed.plus[1]", {1430, 1010, 140, 100}},
      {"shot.dial.caption", {50, 0, 300, 0}, 1190},
      {"shot.dial.numeral[12]", {337, 1227, 116, 116}},  // 275 above the centre (395, 1560)
      {"shot.dial.numeral[3]", {612, 1502, 116, 116}},
      {"shot.dial.region[6]", {329, 1769, 132, 132}},
      {"shot.dial.region[9]", {54, 1494, 132, 132}},
      {"shot.dial.words", {50, 0, 1520, 0}, 1953},
      {"shot.row[0].caption", {800, 0, 770, 0}, 1240},
      {"shot.row[1].caption", {800, 0, 770, 0}, 1490},
      {"shot.row[2].caption", {800, 0, 770, 0}, 1740},
      {"shot.row[2].value", {800, 0, 770, 0}, 1744},
      {"shot.row[0].button[0]", {800, 1270, 185, 100}},
      {"shot.row[0].button[1]", {995, 1270, 185, 100}},
      {"shot.row[0].button[2]", {1190, 1270, 185, 100}},
      {"shot.row[2].button[3]", {1385, 1770, 185, 100}},
      // RANGE CARD.
      {"card.conditions", {50, 0, 1520, 0}, 268},
      {"card.stepCaption", {50, 0, 120, 0}, 360},
      {"card.step[0]", {180, 298, 160, 100}},
      {"card.step[3]", {690, 298, 160, 100}},
      {"card.closer", {1050, 298, 250, 100}},
      {"card.farther", {1320, 298, 250, 100}},
      {"card.headBand", {50, 420, 1520, 84}},
      {"card.line[0]", {50, 504, 1520, 70}},
      {"card.line[20]", {50, 1904, 1520, 70}},
      {"card.footer", {50, 0, 1520, 0}, 2018},
      // RIFLE.
      {"rifle.prev", {50, 236, 220, 100}},
      {"rifle.next", {1350, 236, 220, 100}},
      {"rifle.name", {280, 236, 1060, 60}},
      {"rifle.status", {280, 294, 1060, 42}},
      {"rifle.rename", {280, 236, 1060, 100}},
      {"rifle.undo", {1120, 236, 220, 100}},
      {"rifle.renameBeside", {280, 236, 830, 100}},
      {"rifle.copy", {50, 369, 755, 100}},
      {"rifle.other", {815, 369, 755, 100}},
      {"rifle.weight.minus[1]", {670, 502, 140, 100}},
      {"rifle.weight.value", {970, 502, 300, 100}},
      {"rifle.bc.plus[1]", {1430, 635, 140, 100}},
      {"rifle.dragModel.caption", {50, 0, 560, 0}, 830},
      {"rifle.dragModel.chip[0]", {620, 768, 470, 100}},
      {"rifle.dragModel.chip[1]", {1100, 768, 470, 100}},
      {"rifle.velocityFrom.chip[0]", {420, 901, 376, 100}},
      {"rifle.sight.plus[0]", {1280, 1566, 140, 100}},
      {"rifle.turret.chip[0]", {340, 1699, 196, 100}},
      {"rifle.turret.chip[5]", {1370, 1699, 196, 100}},
      {"rifle.units.chip[1]", {1100, 1832, 470, 100}},
      // LOAD.
      {"load.title", {50, 0, 1520, 0}, 282},
      {"load.explain1", {50, 0, 1520, 0}, 334},
      {"load.explain2", {50, 0, 1520, 0}, 376},
      {"load.warning", {50, 0, 1520, 0}, 426},
      {"load.headBand", {50, 462, 1520, 64}},
      {"load.chargeHead", {160, 0, 280, 0}, 505},
      {"load.velocityHead", {450, 0, 290, 0}, 505},
      {"load.line[0].rule", {50, 621, 1520, 1}},
      {"load.line[6].rule", {50, 1197, 1520, 1}},
      {"load.line[0].number", {70, 0, 80, 0}, 586},
      {"load.line[0].charge", {160, 0, 280, 0}, 588},
      {"load.line[1].fps", {450, 0, 290, 0}, 684},
      {"load.line[2].metric", {750, 0, 560, 0}, 780},
      {"load.line[0].hint", {160, 0, 1410, 0}, 586},
      {"load.line[0].remove", {1320, 534, 250, 78}},
      {"load.line[6].remove", {1320, 1110, 250, 78}},
      {"load.newPoint", {50, 0, 1520, 0}, 1258},
      {"load.newCharge.minus[0]", {820, 1282, 140, 100}},
      {"load.newFps.plus[1]", {1430, 1402, 140, 100}},
      {"load.add", {50, 1522, 1520, 100}},
      {"load.addBeside", {50, 1522, 1260, 100}},
      {"load.undo", {1320, 1522, 250, 100}},
      {"load.rule", {50, 1640, 1520, 4}},
      {"load.inUseCaption", {50, 0, 1520, 0}, 1692},
      {"load.inUse.value", {970, 1716, 300, 100}},
      {"load.velocity", {50, 0, 1520, 0}, 1882},
      {"load.hint", {50, 0, 1520, 0}, 1776},
      {"load.use", {50, 1916, 1520, 100}},
  };
  const Context cx(1620, 2160);
  const std::vector<Part> all = parts(Layouts(cx));
  for (const Pin& pin : pins) {
    const auto it = std::ranges::find(all, std::string(pin.name), &Part::name);
    ASSERT_NE(it, all.end()) << pin.name;
    if (it->kind == Part::text) {
      EXPECT_EQ(it->r.x, pin.r.x) << pin.name;
      EXPECT_EQ(it->r.w, pin.r.w) << pin.name;
      EXPECT_EQ(it->base, pin.base) << pin.name;
    } else {
      EXPECT_EQ(it->r, pin.r) << pin.name;
    }
  }
  const CardLayout card = cardLayout(cx);
  EXPECT_EQ(card.pitch, 70);
  EXPECT_EQ(card.rows, 21);
  EXPECT_EQ(card.lineBase(0), 552);
  // The right edges of RANGE, ELEV, CLICKS, WIND, CLICKS, DROP, DRIFT, VEL,
  // ENERGY and TIME.
  EXPECT_EQ(card.columnRight,
            (std::array<int, 10>{180, 370, 500, 710, 840, 1010, 1160, 1300, 1450, 1560}));
}

// ---- The second pages ------------------------------------------------------------

TEST_P(LayoutOn, SecondPagesButtonsAndRegionsStayApart) {
  const Layouts L(cx);
  const std::vector<Part> all = parts(L);
  const ShotLayout& shot = L.shot;
  const std::vector<Part> air = testkit::frameParts(all, 0, 1);
  const std::vector<Part> more = testkit::frameParts(all, 2, 1);
  const std::vector<Part> bands = testkit::frameParts(all, 2, bandsPage);
  const std::vector<Part> wind = testkit::frameParts(all, 0, 2);
  const std::vector<Part> target = testkit::frameParts(all, 0, 3);
  for (const std::vector<Part>* page : {&air, &more, &bands, &wind, &target}) {
    ASSERT_GT(page->size(), 20u);
    for (std::size_t i = 0; i < page->size(); ++i)
      for (std::size_t j = i + 1; j < page->size(); ++j) {
        const Part &a = (*page)[i], &b = (*page)[j];
        if ((a.kind == Part::button || a.kind == Part::region) &&
            (b.kind == Part::button || b.kind == Part::region))
          EXPECT_FALSE(a.r.overlaps(b.r))
              << a.name << " " << a.r << " overlaps " << b.name << " " << b.r;
      }
  }
  // The air page's controls start below the separator, clear of the results.
  for (const Part& p : all)
    if (p.name.starts_with("shotAir.") || p.name.starts_with("shotWind.") ||
        p.name.starts_with("shotTarget."))
      EXPECT_GE(p.r.y, shot.separator.bottom()) << p.name;
  // The wind pages end clear of the tab bar; the wind control keeps off
  // WIND SPEED's buttons.
  for (const Part& p : all)
    if (p.name.starts_with("shotWind.") || p.name.starts_with("shotTarget."))
      EXPECT_LE(p.r.bottom(), L.shell.bar.y) << p.name;
  EXPECT_LE(shot.wind.right(), shot.windSpeed.minus[1].x);
  EXPECT_TRUE(shot.wind.contains(shot.windSpeed.caption.box));
  // MORE (and BACK in its place) in the band between UNITS and the tab bar.
  EXPECT_GE(L.rifle.more.y, L.rifle.units.line.bottom() + 14);
  EXPECT_LE(L.rifle.more.bottom(), L.shell.bar.y - 14);
  EXPECT_GE(L.rifle.more.h, 70);
  EXPECT_EQ(L.rifleMore.back, L.rifle.more);
  EXPECT_EQ(L.rifleBands.back, L.rifle.more);
  // BC BY VELOCITY below the second page's last line and above BACK.
  EXPECT_GT(L.rifleMore.bands.y, L.rifleMore.velocity.box.bottom());
  EXPECT_LT(L.rifleMore.bands.bottom(), L.rifleMore.back.y);
  // The bands page's last stepper keeps clear of its rule, and the rule of BACK.
  EXPECT_LT(L.rifleBands.bc[4].line.bottom(), L.rifleBands.rule.box.y);
  EXPECT_LT(L.rifleBands.rule.box.bottom(), L.rifleBands.back.y);
  // The AIR DENSITY control holds its block and keeps off its neighbours.
  EXPECT_TRUE(shot.air.contains(shot.stat[3].block));
  // TIME OF FLIGHT's value and note are fitted to end before it.
  EXPECT_LE(shot.stat[2].value.box.right(), shot.air.x);
  EXPECT_LE(shot.stat[2].note.box.right(), shot.air.x);
  EXPECT_FALSE(shot.air.overlaps(shot.windage.box));
  EXPECT_LT(shot.air.bottom(), shot.warning.base - shot.warning.size * 3 / 4);
}

// Stored values on the grid of each second-page control's first step, in
// the middle of their ranges, with the input on.
State secondPages(bool imperial, std::int64_t tab) {
  State s = midState(imperial);
  s.Tab = static_cast<Screen>(tab);
  s.ShotPage = tab == 0;
  s.RiflePage = tab == 2;
  Profile& p = s.prof();
  p.TwistIn = -10;
  p.BulletLenIn = imperial ? 1.24 : 31.5 / 25.4;
  p.BulletDiaIn = imperial ? 0.308 : 7.82 / 25.4;
  p.PowderSens = imperial ? 1 : 0.55 / 0.54864;
  p.PowderRefF = 59;  // 15 degC
  p.TurretTravel = 30;
  s.Pressure = imperial ? 29.5 : 1000 / 33.8639;
  s.Humidity = 50;
  return s;
}

// A second page's number, its unit's scale and offset (shown = stored x
// scale + offset) and whether it keeps its sign, by the caption in a name.
struct Shown {
  double* v;
  double scale = 1, offset = 0;
  bool hand = false;
};
std::optional<Shown> shownOf(State& s, const std::string& caption) {
  Profile& p = s.prof();
  const bool imp = s.Imperial;
  if (caption == "TWIST") return Shown{&p.TwistIn, 1, 0, true};
  if (caption == "BULLET-LENGTH") return Shown{&p.BulletLenIn, imp ? 1 : 25.4};
  if (caption == "BULLET-DIAMETER") return Shown{&p.BulletDiaIn, imp ? 1 : 25.4};
  if (caption == "POWDER-SENS") return Shown{&p.PowderSens, imp ? 1 : 0.3048 * 1.8};
  if (caption == "POWDER-TEMP") return Shown{&p.PowderRefF, imp ? 1 : 1 / 1.8, imp ? 0 : -32 / 1.8};
  if (caption == "STATION-PRESSURE") return Shown{&s.Pressure, imp ? 1 : 33.8639};
  if (caption == "HUMIDITY") return Shown{&s.Humidity};
  if (caption == "TURRET-TRAVEL") return Shown{&p.TurretTravel};
  return std::nullopt;
}

// What a tap on a second page's region does, from its name alone.
std::optional<State> afterSecond(const std::string& name, State s) {
  const std::vector<std::string> w = split(name);
  if (w.size() == 3 && (w[2][0] == '+' || w[2][0] == '-')) {
    const std::optional<Shown> f = shownOf(s, w[1]);
    if (!f) return std::nullopt;
    const double sign = f->hand && *f->v < 0 ? -1 : 1;
    const double shown = sign * *f->v * f->scale + f->offset + std::stod(w[2]);
    *f->v = sign * (shown - f->offset) / f->scale;
  } else if (name == "RIFLE:TWIST-DIRECTION:LEFT") {
    s.prof().TwistIn = -std::fabs(s.prof().TwistIn);
  } else if (name == "RIFLE:TWIST-DIRECTION:RIGHT") {
    s.prof().TwistIn = std::fabs(s.prof().TwistIn);
  } else if (name == "SHOT:PRESSURE-FROM:ALTITUDE") {
    s.Pressure = 0;
  } else if (name == "SHOT:PRESSURE-FROM:BAROMETER") {
    // Already read from a barometer: it stays.
  } else if (name == "SHOT:BACK" || name == "SHOT:AIR") {
    s.ShotPage = 0;
  } else if (name == "RIFLE:BACK") {
    s.RiflePage = 0;
  } else {
    return after(name, s, 0);
  }
  return s;
}

TEST_P(LayoutOn, SecondPagesRegionsAreApartAndATapDoesWhatTheirNameSays) {
  int tried = 0;
  for (bool imperial : {false, true})
    for (std::int64_t tab : {0, 2}) {
      AppFixture f(secondPages(imperial, tab), GetParam().width, GetParam().height);
      const State before = f.state();
      const std::vector<hit> hits = f.regions();
      std::map<std::string, int> names;
      for (std::size_t i = 0; i < hits.size(); ++i) {
        const hit& h = hits[i];
        SCOPED_TRACE(h.name + (imperial ? ", imperial" : ", metric"));
        EXPECT_EQ(++names[h.name], 1) << "twice";
        EXPECT_TRUE(h.x0 >= 0 && h.y0 >= 0 && h.x1 <= cx.panelW() && h.y1 <= cx.panelH() &&
                    h.x0 < h.x1 && h.y0 < h.y1)
            << rectOf(h);
        for (std::size_t j = i + 1; j < hits.size(); ++j)
          EXPECT_FALSE(overlap(rectOf(h), rectOf(hits[j]))) << "overlaps " << hits[j].name;
        if (h.name == "EXIT") continue;
        const std::optional<State> want = afterSecond(h.name, before);
        ASSERT_TRUE(want.has_value()) << "a region no check knows";
        h.fn();
        State got = f.state();
        got.sanitize();
        State w = *want;
        // The numbers a step changed, allowed the last bits of rounding.
        for (auto [g, e] : {std::pair{&got.prof().TwistIn, &w.prof().TwistIn},
                            {&got.prof().BulletLenIn, &w.prof().BulletLenIn},
                            {&got.prof().BulletDiaIn, &w.prof().BulletDiaIn},
                            {&got.prof().PowderSens, &w.prof().PowderSens},
                            {&got.prof().PowderRefF, &w.prof().PowderRefF},
                            {&got.prof().TurretTravel, &w.prof().TurretTravel},
                            {&got.Pressure, &w.Pressure},
                            {&got.Humidity, &w.Humidity}})
          if (std::fabs(*g - *e) <= 1e-9 * std::max(1.0, std::fabs(*e))) *e = *g;
        EXPECT_TRUE(got == w) << "the state is not what the region's name says";
        ++tried;
        f.edit([&](State& s) { s = before; });
      }
    }
  EXPECT_GT(tried, 60);
}

// Each text of a second page inks inside a rectangle of its page, at the
// inputs' ends and with the longest texts.
TEST_P(LayoutOn, SecondPagesTextsInkInsideTheirRectangles) {
  std::vector<TextInk> seen;
  Context probing(GetParam().width, GetParam().height);
  probing.SetTextProbe([&](const TextInk& t) {
    if (t.x1 > t.x0) seen.push_back(t);
  });
  App app(nullptr, {}, "", defaultState(), std::move(probing));
  const Context& c = app.context();
  const std::vector<Part> all = parts(app.layouts());

  std::vector<State> states;
  for (bool imperial : {false, true})
    for (std::int64_t tab : {0, 2}) {
      State s = widest(imperial, 10);
      s.Tab = static_cast<Screen>(tab);
      s.ShotPage = tab == 0;
      s.RiflePage = tab == 2;
      states.push_back(s);  // every input off
      Profile& p = s.prof();
      p.TwistIn = -19.75;
      p.BulletLenIn = 3;
      p.BulletDiaIn = 0.17;  // unstable: the warning
      p.PowderSens = -5;
      p.PowderRefF = -40;
      s.Pressure = 31.99;
      s.Humidity = 100;
      states.push_back(s);
      p.BulletDiaIn = 0.51;  // stable
      p.PowderSens = 4.9;
      p.PowderRefF = 118;
      s.Pressure = 15;
      states.push_back(s);
    }
  for (const State& st : states) {
    seen.clear();
    app.Edit([&](State& s) { s = st; });
    SCOPED_TRACE(testing::Message()
                 << "tab " << static_cast<int>(st.Tab) << (st.Imperial ? ", imperial" : "")
                 << ", twist " << st.prof().TwistIn);
    ASSERT_GT(seen.size(), 10u);
    for (const std::string& fault :
         testkit::misfits(c.metrics(), all, static_cast<std::int64_t>(st.Tab), seen, 1))
      ADD_FAILURE() << fault;
  }
}

// The entry controls and the second pages where they are on 1620x2160.
TEST(Layout2160, SecondPagesSitWhereDocumented) {
  struct Pin {
    const char* name;
    Rect r;
    int base = 0;
  };
  const Pin pins[] = {
      {"rifle.more", {50, 1946, 1520, 70}},
      {"shot.air", {1176, 660, 394, 156}},
      {"shot.airTag", {1376, 0, 180, 0}, 760},
      {"shotAir.source.chip[0]", {620, 890, 470, 100}},
      {"shotAir.source.chip[1]", {1100, 890, 470, 100}},
      {"shotAir.pressure.value", {970, 1010, 300, 100}},
      {"shotAir.humidity.plus[1]", {1430, 1130, 140, 100}},
      {"shotAir.density1", {50, 0, 1520, 0}, 1294},
      {"shotAir.density2", {50, 0, 1520, 0}, 1342},
      {"shotAir.back", {50, 1390, 1520, 100}},
      {"rifleMore.name", {280, 236, 1060, 60}},
      {"rifleMore.twist.value", {970, 369, 300, 100}},
      {"rifleMore.hand.chip[1]", {1100, 502, 470, 100}},
      {"rifleMore.handOff", {620, 0, 950, 0}, 564},
      {"rifleMore.length.minus[1]", {670, 635, 140, 100}},
      {"rifleMore.diameter.plus[0]", {1280, 768, 140, 100}},
      {"rifleMore.stability", {50, 0, 1520, 0}, 965},
      {"rifleMore.powderSens.value", {970, 1034, 300, 100}},
      {"rifleMore.powderTemp.minus[0]", {820, 1167, 140, 100}},
      {"rifleMore.velocity", {50, 0, 1520, 0}, 1364},
      {"rifleMore.back", {50, 1946, 1520, 70}},
      // The own drag's chip beside G1 and G7: VELOCITY FROM's three on line 4.
      {"rifle.dragOwn.chip[0]", {420, 768, 376, 100}},
      {"rifle.dragOwn.chip[2]", {1192, 768, 376, 100}},
      // BC BY VELOCITY across line 10 of the second page.
      {"rifleMore.bands", {50, 1566, 1520, 100}},
      // The bands page: five count chips on line 1, then each band's two
      // steppers on lines 2 to 11, the rule on line 12, BACK where MORE is.
      {"rifleBands.count.chip[0]", {420, 369, 222, 100}},
      {"rifleBands.count.chip[4]", {1348, 369, 222, 100}},
      {"rifleBands.fps[0].value", {970, 502, 300, 100}},
      {"rifleBands.bc[0].value", {970, 635, 300, 100}},
      {"rifleBands.bc[4].plus[0]", {1280, 1699, 140, 100}},
      {"rifleBands.rule", {50, 0, 1520, 0}, 1896},
      {"rifleBands.back", {50, 1946, 1520, 70}},
  };
  const std::vector<Part> all = parts(Layouts(Context(1620, 2160)));
  for (const Pin& pin : pins) {
    const auto it = std::ranges::find(all, std::string(pin.name), &Part::name);
    ASSERT_NE(it, all.end()) << pin.name;
    if (it->kind == Part::text) {
      EXPECT_EQ(it->r.x, pin.r.x) << pin.name;
      EXPECT_EQ(it->r.w, pin.r.w) << pin.name;
      EXPECT_EQ(it->base, pin.base) << pin.name;
    } else {
      EXPECT_EQ(it->r, pin.r) << pin.name;
    }
  }
}

}  // namespace
}  // namespace vantrel::ui
