// The RANGE CARD tab: a page of the trajectory at a fixed range step, with
// the step and paging controls; a tapped line takes its range to SHOT.
#include <algorithm>

#include "base/format.h"
#include "model/card.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

namespace {

constexpr double cardSteps[] = {10, 25, 50, 100};

constexpr const char* footer =
    "Tap a row to load that range into SHOT.  Drop and drift: minus = low / left.  "
    "Red \u25a0 = below Mach 1.2.";

// The widest a hold in DROP's, DRIFT's or ENERGY's place may be: the
// narrowest of their columns, less a gap.
constexpr int holdW = 130;

}  // namespace

void App::cardScreen(canvas& c) {
  const CardLayout& L = lay.card;

  fitIn(c, fontBold, black, L.conditions, conditionsLine(st));

  // ---- Step and paging controls ----------------------------------------------
  textIn(c, fontBold, black, L.stepCaption, "STEP");
  for (int j = 0; j < 4; ++j) {
    const double step = cardSteps[j];
    c.button(
        L.step[j], base::strf("%.0f %s", step, st.distUnit()),
        st.CardStep == step ? Look::primary : Look::outlined,
        [this, step] {
          st.CardStep = step;
          st.CardPage = 0;
        },
        base::strf("CARD:STEP:%.0f", step));
  }
  // Tidying the state keeps the first page from going below 0.
  c.button(
      L.closer, "CLOSER", Look::outlined, [this] { --st.CardPage; }, "CARD:CLOSER");
  // FARTHER stops at the last page the bullet reaches: a page of "--" only
  // would show nothing and offer ranges no solution exists for.
  c.button(
      L.farther, "FARTHER", Look::outlined,
      [this, rows = L.rows] {
        State next = st;
        ++next.CardPage;
        if (pageReached(next, rows, &solved)) st.CardPage = next.CardPage;
      },
      "CARD:FARTHER");

  // ---- Table -----------------------------------------------------------------
  // The lead and the bracket, where they are on, take the places of ENERGY,
  // DROP and DRIFT: the holds matter more at the line than those.
  auto cols = cardColumns(st);
  const std::vector<CardColumn> extra = cardExtraColumns(st);
  std::vector<std::size_t> place;
  for (const CardColumn& e : extra) {
    const std::string_view h = e.Head1;
    place.push_back(h == "LEAD" ? 8 : h == "W1" ? 5 : 6);
    cols[place.back()] = e;
  }
  c.fill(L.headBand, blue);
  for (size_t i = 0; i < cols.size(); ++i) {
    const int right = L.columnRight[i];
    c.textRight(fontBold, 28, white, right, L.head1Base, cols[i].Head1);
    if (!cols[i].Head2.empty()) c.textRight(fontBold, 28, white, right, L.head2Base, cols[i].Head2);
  }

  // One solver run for the whole page.
  const std::vector<CardLine> lines = cardPage(st, L.rows, &solved, &solvedLow, &solvedHigh);
  for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
    const CardLine& ln = lines[static_cast<size_t>(k)];
    fontKind font = fontMono;
    if (st.Range == ln.Range) {  // the current SHOT range
      c.box(L.lineFrame(k), 4, blue);
      font = fontMonoBold;
    }
    const Color ink = ln.Slow ? red : black;
    std::array<std::string, 10> cells = ln.Cells;
    std::array<bool, 10> held{};
    for (std::size_t e = 0; e < place.size() && e < ln.Extra.size(); ++e) {
      cells[place[e]] = ln.Extra[e];
      held[place[e]] = true;
    }
    for (size_t i = 0; i < cols.size(); ++i) {
      if (cells[i].empty()) continue;
      // A hold in another column's place is fitted to its width: a lead of
      // hundreds of MOA keeps clear of its neighbours.
      const int size = held[i] ? c.fit(font, 32, holdW, cells[i]) : 32;
      c.textRight(font, size, ink, L.columnRight[i], L.lineBase(k), cells[i]);
    }
    if (ln.Slow) c.fill(L.lineMarker(k), ink);
    if (k > 0) c.fill(L.lineRule(k), black);
    // A line the bullet does not reach has no range to take to SHOT.
    if (!ln.Pt.OK) continue;
    const double r = ln.Range;
    c.addHit(
        L.line(k),
        [this, r] {
          // SHOT gets no range its RANGE stepper could not hold, which is
          // also what the next start keeps; a farther line says so there.
          const Limits most = limits(&State::Range, st.Imperial);
          st.Range = std::clamp(r, most.lo, most.hi);
          if (st.Range != r)
            told = base::strf("The %.0f %s line is past RANGE's %.0f %s: set to %.0f %s", r,
                              st.distUnit(), most.hi, st.distUnit(), st.Range, st.distUnit());
          st.setTab(Screen::shot);
        },
        base::strf("CARD:LINE:%d", k + 1));
  }

  // Said once on the page: the windage holds the spin drift.
  if (st.prof().spinOn()) {
    fitIn(c, fontRegular, black, L.footer, std::string(footer) + "  Windage includes spin drift.");
  } else {
    fitIn(c, fontRegular, black, L.footer, footer);
  }
}

}  // namespace vantrel::ui
