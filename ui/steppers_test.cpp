// Every stepper on every screen against its row of the quantities table: its
// buttons' faces are the row's steps, and tapping them stops at the row's
// limits (or turns the number off there), in both unit systems. A screen
// that typed a limit or a step of its own would fail here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/format.h"
#include "model/quantities.h"
#include "testkit/testing.h"
#include "ui/app.h"

namespace vantrel::ui {
namespace {

using testkit::AppFixture;

struct Page {
  Screen tab;
  std::int64_t page;
};
constexpr Page pages[] = {{Screen::shot, 0},          {Screen::shot, 1},  {Screen::shot, 2},
                          {Screen::shot, 3},          {Screen::rifle, 0}, {Screen::rifle, 1},
                          {Screen::rifle, bandsPage}, {Screen::load, 0}};

// The first-run state in a unit system (metric winds in m/s with mps), with
// a load table (so that the charge in use has a stepper) and on the given page.
State start(bool imperial, Page pg, bool mps = false) {
  State s = defaultState();
  s.setImperial(imperial);
  s.WindMps = mps;
  s.prof().Points = {{41.0, 2540}, {42.0, 2580}, {43.5, 2650}};
  s.prof().PointsSet = true;
  s.prof().Charge = 42;
  // Three zones, so that every zone's steppers are drawn.
  s.Zones = {{600, 5, 3}, {1800, 10, 9}, {3600, 15, 12}};
  // Five velocity bands, so that the bands page has every band's steppers.
  s.prof().BCBands = {{0, 0.3}, {1000, 0.31}, {2000, 0.32}, {3000, 0.33}, {4000, 0.34}};
  s.Tab = pg.tab;
  if (pg.tab == Screen::shot) s.ShotPage = pg.page;
  if (pg.tab == Screen::rifle) s.RiflePage = pg.page;
  return s;
}

// The stepper buttons of a frame: "SHOT:RANGE:+25" gives SHOT:RANGE and 25.
std::map<std::string, std::set<double>> stepperButtons(const std::vector<hit>& hits) {
  std::map<std::string, std::set<double>> out;
  for (const hit& h : hits) {
    const std::size_t colon = h.name.rfind(':');
    if (colon == std::string::npos || colon + 1 >= h.name.size()) continue;
    const char sign = h.name[colon + 1];
    if (sign != '+' && sign != '-') continue;
    out[h.name.substr(0, colon)].insert(std::stod(h.name.substr(colon + 1)));
  }
  return out;
}

// The rows whose number differs between two states.
std::vector<const Quantity*> changed(const State& a, const State& b) {
  std::vector<const Quantity*> out;
  for (const Quantity& q : quantities())
    if (!q.mps && !(q.at.of(a) == q.at.of(b))) out.push_back(&q);
  return out;
}

std::string face(double step) { return base::strf("%+g", step); }

// Taps the button of the given step until the value stops changing; the
// last value before it turned off (0) when it does.
double tapToTheEnd(AppFixture& f, const std::string& stepper, const Quantity& q, double step,
                   bool& turnedOff) {
  turnedOff = false;
  double last = q.at.of(f.state());
  for (int i = 0; i < 400; ++i) {
    f.tap(stepper + ":" + face(step));
    const double now = q.at.of(f.state());
    if (now == last) return last;
    if (now == 0 && q.off != Off::never) {
      turnedOff = true;
      return last;
    }
    last = now;
  }
  ADD_FAILURE() << stepper << " did not stop";
  return last;
}

bool near(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b)); }

TEST(Steppers, EveryStepperHasTheStepsAndLimitsOfItsQuantity) {
  struct Units {
    bool imperial, mps;
  };
  for (const auto [imperial, mps] : {Units{false, false}, Units{true, false}, Units{false, true}}) {
    SCOPED_TRACE(imperial ? "imperial" : mps ? "metric, winds in m/s" : "metric");
    std::set<const Quantity*> seen;
    for (const Page& pg : pages) {
      AppFixture f(start(imperial, pg, mps));
      for (const auto& [stepper, faces] : stepperButtons(f.regions())) {
        SCOPED_TRACE(stepper);
        // Which number the stepper sets: the one its smallest step changes.
        const double small = *std::ranges::find_if(faces, [](double d) { return d > 0; });
        const State before = f.state();
        f.tap(stepper + ":" + face(small));
        std::vector<const Quantity*> moved = changed(before, f.state());
        // A number turned on from off may start one beside it (the powder's
        // sensitivity its reference temperature): the stepper's is the one
        // turned on.
        if (moved.size() == 2 &&
            std::ranges::any_of(moved, [](const Quantity* q) { return q->turnedOn != nullptr; }))
          std::erase_if(moved, [](const Quantity* q) { return q->turnedOn == nullptr; });
        ASSERT_EQ(moved.size(), 1u) << "one number per stepper";
        // The row the stepper shows it by (a wind speed's m/s row with mps).
        const Quantity& q = quantity(moved.front()->at, f.state());
        seen.insert(&q);

        // Its faces are the row's steps, plus and minus.
        std::set<double> want;
        for (const double d : q.in(imperial).steps.span()) {
          want.insert(d);
          want.insert(-d);
        }
        EXPECT_EQ(faces, want) << q.name;

        // From a few large steps inside each end, the large step stops at it.
        const double large = *faces.rbegin();
        const Limits lim = stepLimits(q, f.state());
        const auto kept = [&](double shown) {
          const Shown& sh = q.in(imperial);
          return (shown - sh.offset) / sh.scale;
        };
        bool off = false;
        f.edit([&](State& s) { q.at.of(s) = kept(lim.hi - 2.5 * large); });
        const double top = tapToTheEnd(f, stepper, q, large, off);
        EXPECT_TRUE(near(shownValue(q, imperial, top), lim.hi))
            << q.name << " stops at " << shownValue(q, imperial, top) << ", not " << lim.hi;
        f.edit([&](State& s) { q.at.of(s) = kept(lim.lo + 2.5 * large); });
        const double bottom = tapToTheEnd(f, stepper, q, -large, off);
        EXPECT_TRUE(near(shownValue(q, imperial, bottom), lim.lo))
            << q.name << " stops at " << shownValue(q, imperial, bottom) << ", not " << lim.lo;
        EXPECT_EQ(off, q.off != Off::never) << q.name << ": off below the bottom";
        // The next stepper starts from the page's state: a zone stepped off is
        // gone, and a band's limits are the bands beside it, which this one's
        // ends would have moved.
        f.edit([&](State& s) { s = before; });
      }
    }
    // Every row of the table has its stepper somewhere: the m/s rows with
    // winds in m/s, where they take their members' place.
    for (const Quantity& q : quantities())
      if (q.mps == mps || quantity(q.at, start(imperial, pages[0], mps)).mps == q.mps)
        EXPECT_TRUE(seen.contains(&q)) << q.name;
  }
}

// ---- One rule for a range ---------------------------------------------------

// A RANGE CARD line past the RANGE stepper's reach (a .338 at 100 m steps,
// its second page, 2800 m) sets no more than the stepper keeps and says so; the
// state file then reads back as it was saved, without a notice.
TEST(CardLine, AFarLineSetsWhatTheNextStartKeeps) {
  testkit::TempConfigHome home;
  State s = defaultState();
  s.Sel = static_cast<std::int64_t>(s.Profiles.size()) - 1;
  ASSERT_EQ(s.prof().ID, "338lm-250");
  s.CardStep = 100;
  s.CardPage = 1;
  s.Tab = Screen::card;
  ASSERT_TRUE(s.save(home.statePath()));

  std::vector<std::string> drawn;
  const auto probing = [&drawn] {
    Context c(1620, 2160);
    c.SetTextProbe([&drawn](const TextInk& t) { drawn.push_back(t.text); });
    return c;
  };
  App a(nullptr, {}, probing());
  a.Show();
  // The second page starts one step past the first: line k is 100 (rows + k) m.
  const int rows = a.layouts().card.rows;
  const int k = 28 - rows;
  ASSERT_GE(k, 1);
  ASSERT_LE(k, rows);
  drawn.clear();
  testkit::tap(a, base::strf("CARD:LINE:%d", k));
  EXPECT_EQ(a.state().Tab, Screen::shot);
  EXPECT_EQ(a.state().Range, 2500);
  EXPECT_NE(std::ranges::find(drawn, "The 2800 m line is past RANGE's 2500 m: set to 2500 m"),
            drawn.end());
  EXPECT_NE(std::ranges::find(drawn, "2500 m"), drawn.end()) << "SHOT shows it";

  // The next start reads what was saved, unchanged and without a notice.
  drawn.clear();
  App again(nullptr, {}, probing());
  again.Show();
  EXPECT_EQ(again.state(), a.state());
  for (const std::string& t : drawn) EXPECT_FALSE(t.starts_with("Out of range")) << t;
}

}  // namespace
}  // namespace vantrel::ui
