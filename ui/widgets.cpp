#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <string>

#include "base/format.h"
#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

// ---- Step faces and steps --------------------------------------------------

std::string stepLabel(double x) {
  // Fixed notation never uses an exponent; the largest double needs 309
  // digits, the smallest subnormal a few more after the point.
  char buf[1100];
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::fixed);
  std::string s = x < 0 ? "-" : "+";
  s.append(buf, res.ptr);
  return s;
}

// Every button of a control snaps to the control's smallest step, so a value
// left off the grid (by a unit change, say) lands on it at the first press.
// fmin and fmax also pull a value that is not a number into the limits.
void bump(double& v, double delta, double quantum, double lo, double hi) {
  v = std::fmax(std::fmin(round(v + delta, quantum), hi), lo);
}

// ---- Widgets ---------------------------------------------------------------

// The value is set at 150 with its unit and direction word at 56 beside it,
// 24 apart. When that runs past room, the three shrink together from those
// sizes, gap included, until it fits; 50 is as small as the value goes.
int resultSize(const Context& cx, std::string_view value, std::string_view unit,
               std::string_view dir, int room) {
  int vs = 150;
  for (; vs > 50; vs -= 2) {
    const int us = 56 * vs / 150;
    const int side = std::max(cx.width(fontBold, us, unit), cx.width(fontBold, us, dir));
    if (cx.width(fontBold, vs, value) + 24 * vs / 150 + side <= room) break;
  }
  return vs;
}

void App::stepper(canvas& c, int y, std::string_view label, std::string_view sub,
                  std::string_view value, std::span<const double> steps, Field v, double lo,
                  double hi) {
  const int n = static_cast<int>(steps.size());
  const int b = btnH(ctx);
  const int mid = y + b / 2;
  c.text(fontBold, 38, black, 50, mid - 2, label);
  if (!sub.empty()) {
    const int s = c.fit(fontRegular, 28, 1200 - 300 * n, sub);
    c.text(fontRegular, s, blue, 50, mid + 40, sub);
  }
  // The steps grow outwards from the value: plus buttons to its right,
  // minus buttons mirrored to its left.
  for (int i = 0; i < n; ++i) {
    const double q = steps[0];
    const double up = steps[static_cast<std::size_t>(i)];
    c.button(1580 - (n - i) * 150, y, 140, b, stepLabel(up), Look::outlined,
             [this, v, up, q, lo, hi] { bump(v.of(st), up, q, lo, hi); });
    c.button(1120 - (n + i) * 150, y, 140, b, stepLabel(-up), Look::outlined,
             [this, v, up, q, lo, hi] { bump(v.of(st), -up, q, lo, hi); });
  }
  c.label(fontBold, 48, black, 1270 - 150 * n, y, 300, b, value);
}

void App::chips(canvas& c, int y, std::string_view label, int x0,
                std::span<const std::string_view> options, int sel, std::function<void(int)> fn) {
  const int b = btnH(ctx);
  // A long caption before chips that start early ("TURRET CLICK" before x 340)
  // shrinks to keep clear of the first chip; the others stay at 38.
  c.text(fontBold, c.fit(fontBold, 38, x0 - 60, label), black, 50, y + b / 2 + 12, label);
  const int n = static_cast<int>(options.size());
  if (n == 0) return;
  const int w = (1580 - x0 - 10 * n) / n;
  for (int i = 0; i < n; ++i) {
    c.button(x0 + i * (w + 10), y, w, b, options[static_cast<std::size_t>(i)],
             i == sel ? Look::primary : Look::outlined, [fn, i] { fn(i); });
  }
}

void App::resultBox(canvas& c, int x, int y, int w, int h, std::string_view title,
                    std::string_view value, std::string_view unit, std::int64_t clicks,
                    bool reached, std::string_view direction, std::string_view note) {
  c.box(x, y, w, h, 4, black);
  c.fill(x, y, w, 76, blue);
  c.text(fontBold, 42, white, x + 24, y + 54, title);
  if (!reached) {
    c.label(fontBold, 110, black, x, y + 76, w, h - 76, "--");
    return;
  }

  // The content is a block 410 high, centred in the box.
  const int y2 = y + (h - 410) / 2;
  // No clicks means nothing to dial, whatever the sign of the angle.
  const std::string_view dir = clicks != 0 ? direction : std::string_view();
  const int vs = resultSize(ctx, value, unit, dir, w - 48);
  const int us = 56 * vs / 150;
  c.text(fontBold, vs, black, x + 24, y2 + 232, value);
  const int wv = c.width(fontBold, vs, value);
  c.text(fontBold, us, black, x + wv + 24 + 24 * vs / 150, y2 + 232 - 66 * vs / 150, unit);
  c.text(fontBold, us, blue, x + wv + 24 + 24 * vs / 150, y2 + 232, dir);
  const std::string line = clicks == 1 ? "1 click " + std::string(dir)
                                       : base::strf("%" PRId64 " clicks %.*s", clicks,
                                                    static_cast<int>(dir.size()), dir.data());
  c.text(fontBold, 52, black, x + 24, y2 + 318, line);
  const int s = c.fit(fontRegular, 36, w - 48, note);
  c.text(fontRegular, s, black, x + 24, y2 + 382, note);
}

void App::stat(canvas& c, int x, int w, int y, std::string_view title, std::string_view value,
               std::string_view note) {
  c.text(fontBold, 30, blue, x, y + 30, title);
  const int vs = c.fit(fontBold, 50, w - 20, value);
  c.text(fontBold, vs, black, x, y + 88, value);
  if (note.empty()) return;
  const int ns = c.fit(fontRegular, 30, w - 20, note);
  c.text(fontRegular, ns, black, x, y + 128, note);
}

void App::drawRow(canvas& c, const row& r, int y) {
  c.text(fontBold, 38, black, 800, y, r.label);
  c.textRight(fontBold, 52, black, 1570, y + 4, r.value);
  const double signedSteps[4] = {-r.steps[1], -r.steps[0], r.steps[0], r.steps[1]};
  const int xs[4] = {800, 995, 1190, 1385};
  const double q = r.steps[0];
  for (int k = 0; k < 4; ++k) {
    const double d = signedSteps[k];
    c.button(xs[k], y + 30, 185, btnH(ctx), stepLabel(d), Look::outlined,
             [this, v = r.v, d, q, lo = r.lo, hi = r.hi] { bump(v.of(st), d, q, lo, hi); });
  }
}

}  // namespace vantrel::ui
