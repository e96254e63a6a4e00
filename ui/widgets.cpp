#include <algorithm>
#include <array>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <string>
#include <utility>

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

// ---- Widgets ---------------------------------------------------------------

// The value is set at 150 with its unit and direction word at 56 beside it,
// gap apart. When that runs past room, the three shrink together from those
// sizes, gap included, until it fits; 50 is as small as the value goes.
int resultSize(const Context& cx, std::string_view value, std::string_view unit,
               std::string_view dir, int room, int gap) {
  int vs = 150;
  for (; vs > 50; vs -= 2) {
    const int us = 56 * vs / 150;
    const int side = std::max(cx.width(fontBold, us, unit), cx.width(fontBold, us, dir));
    if (cx.width(fontBold, vs, value) + gap * vs / 150 + side <= room) break;
  }
  return vs;
}

std::string nameOf(std::string_view text) {
  for (std::string_view cut : {" (", " \u00b7"}) text = text.substr(0, text.find(cut));
  if (text.ends_with('.')) text.remove_suffix(1);
  std::string out;
  for (const char ch : text) {
    out += ch == ' ' ? '-' : (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
  }
  return out;
}

void textIn(canvas& c, fontKind kind, Color col, const TextSlot& s, std::string_view text) {
  c.text(kind, s.size, col, s.box.x, s.base, text);
}

void fitIn(canvas& c, fontKind kind, Color col, const TextSlot& s, std::string_view text) {
  c.text(kind, c.fit(kind, s.size, s.box.w, text), col, s.box.x, s.base, text);
}

void rightIn(canvas& c, fontKind kind, Color col, const TextSlot& s, std::string_view text) {
  c.textRight(kind, s.size, col, s.box.right(), s.base, text);
}

// Where a stepper's parts go: its caption and explanatory line, its value
// (centred in a box, or ending at a slot's right edge), and its buttons in
// the order their regions are added, each with its signed step.
struct App::stepPlace {
  const TextSlot& caption;
  const TextSlot* sub = nullptr;
  const Rect* valueBox = nullptr;
  const TextSlot* valueSlot = nullptr;
  std::array<std::pair<Rect, double>, 6> buttons{};
  int n = 0;
};

// The steps grow outwards from the value: plus buttons to its right, minus
// buttons mirrored to its left.
void App::stepper(canvas& c, const StepperLayout& L, const StepperRow& r) {
  const std::span<const double> steps = r.q.in(st.Imperial).steps.span();
  stepPlace P{L.caption, &L.sub, &L.value, nullptr};
  for (std::size_t i = 0; i < steps.size() && i < static_cast<std::size_t>(L.n); ++i) {
    P.buttons[static_cast<std::size_t>(P.n++)] = {L.plus[i], steps[i]};
    P.buttons[static_cast<std::size_t>(P.n++)] = {L.minus[i], -steps[i]};
  }
  stepLine(c, P, r);
}

// The value above four buttons: -large, -small, +small, +large.
void App::stepper(canvas& c, const RowLayout& L, const StepperRow& r) {
  const std::span<const double> s = r.q.in(st.Imperial).steps.span();
  const double signedSteps[4] = {-s[1], -s[0], s[0], s[1]};
  stepPlace P{L.caption, nullptr, nullptr, &L.value};
  for (std::size_t k = 0; k < 4; ++k)
    P.buttons[static_cast<std::size_t>(P.n++)] = {L.button[k], signedSteps[k]};
  stepLine(c, P, r);
}

// Every button snaps to the first step and keeps the limits, the unit system
// and the start of the frame it belongs to.
void App::stepLine(canvas& c, const stepPlace& P, const StepperRow& r) {
  textIn(c, fontBold, black, P.caption, r.label);
  if (P.sub != nullptr && !r.sub.empty()) fitIn(c, fontRegular, blue, *P.sub, r.sub);
  const std::string value = valueText(r.q, st);
  if (P.valueSlot != nullptr) rightIn(c, fontBold, black, *P.valueSlot, value);
  const bool imp = st.Imperial;
  const double quantum = r.q.in(imp).steps.v[0];
  const Limits lim = stepLimits(r.q, st);
  const double start = stepStart(r.q, st);
  for (int k = 0; k < P.n; ++k) {
    const auto& [rect, d] = P.buttons[static_cast<std::size_t>(k)];
    const std::string face = stepLabel(d);
    c.button(
        rect, face, Look::outlined,
        [this, q = &r.q, imp, d, quantum, lim, start] {
          stepIn(*q, st, imp, d, quantum, lim, start);
        },
        std::string(r.name) + ":" + face);
  }
  if (P.valueBox != nullptr) c.label(fontBold, 48, black, *P.valueBox, value);
}

void App::chips(canvas& c, const ChipsLayout& L, std::string_view label,
                std::span<const std::string_view> options, int sel, std::function<void(int)> fn,
                std::string_view name, std::span<const std::string_view> names) {
  // A long caption before chips that start early ("TURRET CLICK" before x 340)
  // shrinks to keep clear of the first chip; the others stay at 38.
  fitIn(c, fontBold, black, L.caption, label);
  const int n = std::min(static_cast<int>(options.size()), L.n);
  for (int i = 0; i < n; ++i) {
    const std::string_view face = options[static_cast<std::size_t>(i)];
    c.button(
        L.chip[i], face, i == sel ? Look::primary : Look::outlined, [fn, i] { fn(i); },
        std::string(name) + ":" +
            (static_cast<std::size_t>(i) < names.size()
                 ? std::string(names[static_cast<std::size_t>(i)])
                 : nameOf(face)));
  }
}

void App::resultBox(canvas& c, const ResultBoxLayout& L, std::string_view title,
                    std::string_view value, std::string_view unit, std::int64_t clicks,
                    bool reached, std::string_view direction, std::string_view note) {
  c.box(L.box, 4, black);
  c.fill(L.band, blue);
  textIn(c, fontBold, white, L.title, title);
  if (!reached) {
    c.label(fontBold, 110, black, L.dashes, "--");
    return;
  }

  // No clicks means nothing to dial, whatever the sign of the angle.
  const std::string_view dir = clicks != 0 ? direction : std::string_view();
  const int vs = resultSize(ctx, value, unit, dir, L.content.w, L.unitGap);
  const int us = 56 * vs / 150;
  const int x = L.content.x;
  c.text(fontBold, vs, black, x, L.valueBase, value);
  // The unit and the word stand beside the value, the gap and the unit's
  // rise scaled with the value's size.
  const int side = x + c.width(fontBold, vs, value) + L.unitGap * vs / 150;
  c.text(fontBold, us, black, side, L.valueBase - L.unitRise * vs / 150, unit);
  c.text(fontBold, us, blue, side, L.valueBase, dir);
  const std::string line = clicks == 1 ? "1 click " + std::string(dir)
                                       : base::strf("%" PRId64 " clicks %.*s", clicks,
                                                    static_cast<int>(dir.size()), dir.data());
  textIn(c, fontBold, black, L.clicks, line);
  fitIn(c, fontRegular, black, L.note, note);
}

void App::stat(canvas& c, const StatLayout& L, std::string_view title, std::string_view value,
               std::string_view note) {
  textIn(c, fontBold, blue, L.title, title);
  fitIn(c, fontBold, black, L.value, value);
  if (note.empty()) return;
  fitIn(c, fontRegular, black, L.note, note);
}

}  // namespace vantrel::ui
