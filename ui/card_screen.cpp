// The RANGE CARD tab: a page of the trajectory at a fixed range step, with
// the step and paging controls; a tapped line takes its range to SHOT.
#include "base/format.h"
#include "model/card.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

namespace {

constexpr double cardSteps[] = {10, 25, 50, 100};

constexpr const char* footer =
    "Tap a row to load that range into SHOT.  Drop and drift: minus = low / left.  "
    "Red = below Mach 1.2.";

}  // namespace

CardLayout cardLayout(const Context& cx) {
  const int E = extra(cx);
  const int pitch = E / 72 + 70;
  const int rows = (cx.logicalH() - tabH(cx) - btnH(cx) - 454) / pitch;
  // A panel more than about four times as wide as it is tall has no room for
  // a whole line; one line that runs under the tab bar beats an empty card.
  return {pitch, rows < 1 ? 1 : rows};
}

void App::cardScreen(canvas& c) {
  const CardLayout L = cardLayout(ctx);
  const int D = extra(ctx) / 16;
  const int bh = btnH(ctx);

  const std::string cond = conditionsLine(st);
  c.text(fontBold, c.fit(fontBold, 34, 1520, cond), black, 50, 268, cond);

  // ---- Step and paging controls ----------------------------------------------
  c.text(fontBold, 38, black, 50, 310 + bh / 2, "STEP");
  for (int j = 0; j < 4; ++j) {
    const double step = cardSteps[j];
    c.button(180 + 170 * j, 298, 160, bh, base::strf("%.0f %s", step, st.distUnit()),
             st.CardStep == step ? Look::primary : Look::outlined, [this, step] {
               st.CardStep = step;
               st.CardPage = 0;
             });
  }
  // Tidying the state keeps the first page from going below 0.
  c.button(1050, 298, 250, bh, "CLOSER", Look::outlined, [this] { --st.CardPage; });
  c.button(1320, 298, 250, bh, "FARTHER", Look::outlined, [this] { ++st.CardPage; });

  // ---- Table -----------------------------------------------------------------
  const auto cols = cardColumns(st);
  c.fill(50, D + 420, 1520, 84, blue);
  for (const CardColumn& col : cols) {
    c.textRight(fontBold, 28, white, col.Right, D + 456, col.Head1);
    if (!col.Head2.empty()) c.textRight(fontBold, 28, white, col.Right, D + 490, col.Head2);
  }

  // One solver run for the whole page.
  const std::vector<CardLine> lines = cardPage(st, L.rows);
  for (int k = 0; k < static_cast<int>(lines.size()); ++k) {
    const CardLine& ln = lines[static_cast<size_t>(k)];
    const int top = D + 504 + k * L.pitch;
    const int base = D + 517 + k * L.pitch + L.pitch / 2;
    fontKind font = fontMono;
    if (st.Range == ln.Range) {  // the current SHOT range
      c.box(50, top + 2, 1520, L.pitch - 4, 4, blue);
      font = fontMonoBold;
    }
    const Color ink = ln.Slow ? red : black;
    for (size_t i = 0; i < cols.size(); ++i) {
      if (!ln.Cells[i].empty()) c.textRight(font, 32, ink, cols[i].Right, base, ln.Cells[i]);
    }
    if (k > 0) c.fill(50, top, 1520, 1, black);
    const double r = ln.Range;
    c.addHit(50, top, 1570, top + L.pitch, [this, r] {
      st.Range = r;
      st.Tab = 0;
    });
  }

  c.text(fontRegular, 30, black, 50, D + L.rows * L.pitch + 548, footer);
}

}  // namespace vantrel::ui
