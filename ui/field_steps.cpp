// Steppers over the field inputs: numbers kept in fixed units, stepped in the
// user's, which an input that can be off leaves and enters at the bottom of
// its range.
#include <cmath>
#include <string>

#include "ui/app.h"
#include "ui/ui_internal.h"

namespace vantrel::ui {

void fieldBump(double& v, double delta, double quantum, const FieldStep& f) {
  const double sign = f.magnitude && v < 0 ? -1 : 1;
  const double stored = sign * v;
  const auto shown = [&](double x) { return x * f.scale + f.offset; };
  const auto keep = [&](double s) { v = sign * (s - f.offset) / f.scale; };
  if (f.offBelow && stored == 0) {
    // Off: a step up starts the input on the grid, a step down leaves it off.
    if (delta > 0) keep(std::fmax(std::fmin(round(shown(f.start), quantum), f.hi), f.lo));
    return;
  }
  const double now = shown(stored);
  double next = round(now + delta, quantum);
  if (f.offBelow && next < f.lo) {
    // A step that would pass the bottom stops there; one more turns it off.
    if (now - f.lo <= 1e-9 * std::fmax(1, std::fabs(f.lo))) {
      v = 0;
      return;
    }
    next = f.lo;
  }
  // fmin and fmax also pull a value that is not a number into the range.
  keep(std::fmax(std::fmin(next, f.hi), f.lo));
}

void App::fieldStepper(canvas& c, const StepperLayout& L, std::string_view label,
                       std::string_view sub, std::string_view value, std::span<const double> steps,
                       const FieldStep& f, std::string_view name) {
  const int n = static_cast<int>(steps.size());
  textIn(c, fontBold, black, L.caption, label);
  if (!sub.empty()) fitIn(c, fontRegular, blue, L.sub, sub);
  const double q = steps[0];
  for (int i = 0; i < n && i < L.n; ++i) {
    const double up = steps[static_cast<std::size_t>(i)];
    const std::string plus = stepLabel(up), minus = stepLabel(-up);
    c.button(
        L.plus[i], plus, Look::outlined, [this, f, up, q] { fieldBump(f.v.of(st), up, q, f); },
        std::string(name) + ":" + plus);
    c.button(
        L.minus[i], minus, Look::outlined, [this, f, up, q] { fieldBump(f.v.of(st), -up, q, f); },
        std::string(name) + ":" + minus);
  }
  c.label(fontBold, 48, black, L.value, value);
}

}  // namespace vantrel::ui
