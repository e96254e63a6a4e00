#include "ui/layout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/format.h"

namespace vantrel::ui {

namespace {

constexpr int canvasW = 1620;  // logical width of every panel
constexpr int margin = 50;     // left and right margin of the header and screens
constexpr int contentW = canvasW - 2 * margin;
constexpr int frameT = 4;  // line width of button and box frames

// The band a screen's full-width line of height h takes at top y.
Rect band(int y, int h) { return {margin, y, contentW, h}; }

}  // namespace

bool layoutFits(dims d) {
  if (d.width <= 0 || d.height <= 0) return false;
  if (d.width > maxPanelSide || d.height > maxPanelSide) return false;
  const long long logicalH = (static_cast<long long>(d.height) * 1620 + d.width / 2) / d.width;
  return minLogicalH <= logicalH && logicalH <= maxLogicalH;
}

// ---- Heights -----------------------------------------------------------------

int extra(const Context& cx) { return cx.logicalH() - 2160; }
int tabH(const Context& cx) { return 130 + extra(cx) / 8; }
int btnH(const Context& cx) { return 100 + extra(cx) / 16; }

TextSlot textSlot(int x, int base, int width, int size) {
  return {{x, base - size, width, size + size / 3}, base, size};
}

// ---- Widgets -----------------------------------------------------------------

StepperLayout stepperLayout(Rect line, int n) {
  StepperLayout L;
  L.line = line;
  L.n = n;
  // The value box ends where the plus buttons' n pitches of 150 leave off;
  // each button is 140 wide, 10 short of its pitch.
  L.value = {line.right() - 150 * n - 300, line.y, 300, line.h};
  for (int i = 0; i < n; ++i) {
    L.plus[i] = {L.value.right() + 10 + 150 * i, line.y, 140, line.h};
    L.minus[i] = {L.value.x - 150 - 150 * i, line.y, 140, line.h};
  }
  const int mid = line.y + line.h / 2;
  // The caption sits 2 above the middle, the explanatory line 40 below it,
  // fitted within 1200 less 300 a step: to 50 short of the leftmost button.
  L.caption = textSlot(line.x, mid - 2, L.minus[n - 1].x - 10 - line.x, 38);
  L.sub = textSlot(line.x, mid + 40, 1200 - 300 * n, 28);
  return L;
}

ChipsLayout chipsLayout(Rect line, int x0, int n) {
  ChipsLayout L;
  L.line = line;
  L.n = n;
  // The caption sits 12 below the middle, fitted to end 10 before the first chip.
  L.caption = textSlot(line.x, line.y + line.h / 2 + 12, x0 - 10 - line.x, 38);
  const Rect chips{x0, line.y, line.right() - x0, line.h};
  for (int i = 0; i < n; ++i) L.chip[i] = chips.column(i, n, 10);
  return L;
}

ResultBoxLayout resultBoxLayout(Rect box) {
  ResultBoxLayout L;
  L.box = box;
  L.band = box.rowAt(0, 76);
  L.title = textSlot(box.x + 24, box.y + 54, box.w - 48, 42);
  L.dashes = {box.x, L.band.bottom(), box.w, box.h - L.band.h};
  // The content block keeps 24 from the sides and is centred in the box;
  // the baselines are fixed within it, the unit beside the value's top.
  L.content = {box.x + 24, box.y + (box.h - 410) / 2, box.w - 48, 410};
  L.valueBase = L.content.y + 232;
  L.unitRise = 66;
  L.unitGap = 24;
  L.clicks = textSlot(L.content.x, L.content.y + 318, L.content.w, 52);
  L.note = textSlot(L.content.x, L.content.y + 382, L.content.w, 36);
  return L;
}

StatLayout statLayout(Rect block) {
  // The value and the note are fitted to keep 20 clear of the next block.
  return {block, textSlot(block.x, block.y + 30, block.w, 30),
          textSlot(block.x, block.y + 88, block.w - 20, 50),
          textSlot(block.x, block.y + 128, block.w - 20, 30)};
}

RowLayout rowLayout(int captionBase, int buttonH) {
  // Four buttons of 185 with gaps of 10 from x 800 to the right margin, 30
  // below the caption's baseline; the value on the caption's line, 4 lower.
  const Rect buttons{800, captionBase + 30, canvasW - margin - 800, buttonH};
  RowLayout L;
  L.caption = textSlot(buttons.x, captionBase, buttons.w, 38);
  L.value = textSlot(buttons.x, captionBase + 4, buttons.w, 52);
  for (int i = 0; i < 4; ++i) L.button[i] = buttons.column(i, 4, 10);
  return L;
}

// ---- Shell -------------------------------------------------------------------

ShellLayout shellLayout(const Context& cx) {
  ShellLayout L;
  L.exit = {1370, 50, 200, 96};
  L.refresh = {1140, 50, 220, 96};           // 10 left of EXIT
  L.name = textSlot(margin, 122, 1060, 60);  // up to 30 before REFRESH
  L.summary = textSlot(margin, 190, contentW, 34);
  L.rule = band(212, 4);
  // The bar fills the bottom tabH of the canvas; its rule overlays its top.
  const int th = tabH(cx);
  L.bar = {0, cx.logicalH() - th, canvasW, th};
  L.barRule = L.bar.rowAt(0, frameT);
  for (int i = 0; i < 4; ++i) {
    L.tab[i] = L.bar.column(i, 4);
    // Separators keep 25 clear of the bar's top and of the canvas bottom.
    L.separator[i] = {L.tab[i].x, L.bar.y + 25, 3, th - 50};
  }
  return L;
}

// ---- SHOT --------------------------------------------------------------------

ShotLayout shotLayout(const Context& cx) {
  ShotLayout L;
  const int E = extra(cx);
  L.D = E / 16;
  const int t = 7 * E / 8 - 155 * E / 720;
  L.u = t / 4;
  L.G = 2 * L.D + 3 * L.u;
  const int D = L.D, u = L.u, G = L.G, b = btnH(cx);

  // Results: two boxes side by side with 30 between them, then four
  // statistic blocks 380 wide, the warning line and the bar that closes them.
  L.elevation = resultBoxLayout({margin, 240, 745, u + 410});
  L.windage = resultBoxLayout({825, 240, 745, u + 410});
  for (int i = 0; i < 4; ++i) L.stat[i] = statLayout({margin + 380 * i, u + 672, 380, 140});
  L.warning = textSlot(margin, u + 846, contentW, 34);
  L.separator = band(u + 866, 4);

  // Controls: two steppers 120 apart (plus their extra heights), then the
  // dial at the left with the three rows at its right.
  L.range = stepperLayout(band(2 * u + 890, b), 3);
  L.windSpeed = stepperLayout(band(2 * u + D + 1010, b), 2);
  for (int i = 0; i < 3; ++i) L.row[i] = rowLayout(G + i * (D + u / 2 + 250) + 1240, b);
  {
    const RowLayout& alt = L.row[2];
    const int from =
        alt.caption.box.x + cx.width(draw::fontBold, alt.caption.size, "ALTITUDE") + 24;
    const int widest = std::max(cx.width(draw::fontBold, alt.value.size, "15000 ft"),
                                cx.width(draw::fontBold, alt.value.size, "4500 m"));
    L.altitudeNote =
        textSlot(from, alt.caption.base, alt.value.box.right() - widest - 24 - from, 30);
  }

  DialLayout& d = L.dial;
  d.cx = 395;
  d.cy = G + u / 2 + 1560;
  const int captionY = G + 1190;
  d.caption = textSlot(margin, captionY, 300, 38);
  d.clock = textSlot(d.cx + 345 - 390, captionY, 390, 38);  // ends 345 right of the centre
  d.discR = 58;
  d.ringR = 54;
  for (int i = 1; i <= 12; ++i) {
    // The numerals stand 275 from the centre, 12 at the top; each touch
    // square is 8 larger than its disc all round.
    const double th = std::numbers::pi * i / 6;
    const int px = d.cx + draw::nearest(275 * std::sin(th));
    const int py = d.cy - draw::nearest(275 * std::cos(th));
    d.numeral[i - 1] = {px - d.discR, py - d.discR, 2 * d.discR, 2 * d.discR};
    d.region[i - 1] = {px - 66, py - 66, 132, 132};
  }
  d.shotHalf = 80;
  d.windFrom = 200;  // outside the chosen numeral's disc
  d.windTo = 105;
  d.arrowR = 7;
  // On a tall canvas the words line sits beside the ALTITUDE buttons rather
  // than below them; there it is fitted to end 30 short of them.
  const int wordsY = d.cy + 393;
  const int room = wordsY < L.row[2].button[0].bottom() ? 720 : contentW;
  d.words = textSlot(margin, wordsY, room, 32);

  // The AIR DENSITY block's region and frame reach 14 left of it (clear of
  // TIME OF FLIGHT's fitted texts), 12 above it and 4 below it (clear of the
  // warning line), so that its texts keep off the frame; the word that says
  // it opens ends 14 inside, on the value's line.
  const Rect& block = L.stat[3].block;
  L.air = {block.x - 14, block.y - 12, block.right() - block.x + 14, block.h + 16};
  L.airTag = textSlot(L.air.right() - 14 - 180, block.y + 88, 180, 30);
  // The wind control: WIND SPEED's line up to 10 short of its first button.
  const StepperLayout& w = L.windSpeed;
  L.wind = {w.line.x, w.line.y, w.minus[w.n - 1].x - 10 - w.line.x, w.line.h};
  return L;
}

namespace {

// The lines of the controls below the separator, 120 apart plus the extra
// height of a button line, from where RANGE starts.
struct PageLines {
  int top, pitch, b;
  Rect line(int k) const { return band(top + k * pitch, b); }
  // A text line's baseline, 14 below its line's middle.
  TextSlot text(int k, int size) const {
    return textSlot(margin, top + k * pitch + b / 2 + 14, contentW, size);
  }
};

PageLines pageLines(const Context& cx) {
  const ShotLayout s = shotLayout(cx);
  return {s.range.line.y, s.D + 120, btnH(cx)};
}

// An hour between two buttons 100 wide, 10 from its box.
ClockLayout clockLayout(int x, int w, int y, int h) {
  return {{x, y, 100, h}, {x + w - 100, y, 100, h}, {x + 110, y, w - 220, h}};
}

}  // namespace

ShotWindLayout shotWindLayout(const Context& cx) {
  const PageLines P = pageLines(cx);
  ShotWindLayout L;
  for (int i = 0; i < 3; ++i) {
    L.from[i] = stepperLayout(P.line(2 * i), 2);
    L.add[i] = L.from[i].value;
    L.speed[i] = stepperLayout(P.line(2 * i + 1), 2);
    // The hour in the speed line's caption place, 20 short of its buttons.
    const Rect& sl = L.speed[i].line;
    L.clock[i] = clockLayout(sl.x, L.speed[i].minus[1].x - 20 - sl.x, sl.y, sl.h);
  }
  L.spread = stepperLayout(P.line(6), 2);
  L.note = P.text(7, 30);
  const Rect last = P.line(8);
  L.target = last.column(0, 2, 10);
  L.back = last.column(1, 2, 10);
  return L;
}

ShotTargetLayout shotTargetLayout(const Context& cx) {
  const PageLines P = pageLines(cx);
  ShotTargetLayout L;
  L.speed = stepperLayout(P.line(0), 2);
  // The direction's hour where a stepper of one step has its buttons.
  const StepperLayout one = stepperLayout(P.line(1), 1);
  L.towardCaption = one.caption;
  L.toward = {one.minus[0], one.plus[0], one.value};
  L.lead = P.text(2, 34);
  L.coriolis = chipsLayout(P.line(3), 620, 2);
  L.latitude = stepperLayout(P.line(4), 2);
  L.bearing = stepperLayout(P.line(5), 2);
  L.earth = P.text(6, 30);
  const Rect last = P.line(7);
  L.wind = last.column(0, 2, 10);
  L.back = last.column(1, 2, 10);
  return L;
}

ShotAirLayout shotAirLayout(const Context& cx) {
  // The lines of the controls below the separator, 120 apart plus the extra
  // height of a button line, from where RANGE starts.
  const ShotLayout s = shotLayout(cx);
  const int b = btnH(cx);
  const int top = s.range.line.y, pitch = s.D + 120;
  ShotAirLayout L;
  L.source = chipsLayout(band(top, b), 620, 2);
  L.pressure = stepperLayout(band(top + pitch, b), 2);
  L.humidity = stepperLayout(band(top + 2 * pitch, b), 2);
  L.density1 = textSlot(margin, top + 3 * pitch + 44, contentW, 34);
  L.density2 = textSlot(margin, top + 3 * pitch + 92, contentW, 34);
  L.back = band(top + 3 * pitch + 140, b);
  return L;
}

// ---- RANGE CARD --------------------------------------------------------------

CardLayout cardLayout(const Context& cx) {
  CardLayout L;
  const int E = extra(cx);
  const int D = E / 16;
  const int b = btnH(cx);
  L.pitch = E / 72 + 70;
  const int rows = (cx.logicalH() - tabH(cx) - b - 454) / L.pitch;
  // A panel more than about four times as wide as it is tall has no room for
  // a whole line; one line that runs under the tab bar beats an empty card.
  L.rows = rows < 1 ? 1 : rows;

  L.conditions = textSlot(margin, 268, contentW, 34);
  // The controls' line: STEP, four step buttons from 180 at a pitch of 170,
  // then CLOSER and FARTHER at the right margin.
  L.stepCaption = textSlot(margin, 310 + b / 2, 120, 38);
  for (int j = 0; j < 4; ++j) L.step[j] = {180 + 170 * j, 298, 160, b};
  L.closer = {1050, 298, 250, b};
  L.farther = {1320, 298, 250, b};
  // The table: a blue band with two header lines, then the lines.
  L.headBand = band(D + 420, 84);
  L.head1Base = L.headBand.y + 36;
  L.head2Base = L.headBand.y + 70;
  L.lineTop = L.headBand.bottom();
  L.lineBaseDrop = 13 + L.pitch / 2;
  L.columnRight = cardColumnRight;
  L.footer = textSlot(margin, D + L.rows * L.pitch + 548, contentW, 30);
  return L;
}

// ---- RIFLE -------------------------------------------------------------------

RifleLayout rifleLayout(const Context& cx) {
  RifleLayout L;
  const int X = extra(cx);
  const int B = btnH(cx);
  L.E = X / 32;
  L.G = 7 * X / 104;
  // Thirteen lines 133 apart (plus the extra room), the first at 236.
  const auto line = [&](int k) { return band(236 + k * (133 + L.G), B); };

  // Line 0: PREV and NEXT 220 wide at the margins, the name and the status
  // between them with 10 to spare on each side.
  L.prev = line(0).columnAt(0, 220);
  L.next = line(0).columnAt(contentW - 220, 220);
  L.name = {L.prev.right() + 10, 236 + L.E, 1060, 60};
  L.status = {L.name.x, 294 + L.E, 1060, 42};
  // RENAME frames them on line 0; UNDO, 220 wide, ends where it does and
  // keeps 10 clear of what is left of it.
  L.rename = {L.name.x, line(0).y, L.name.w, B};
  L.undo = L.rename.columnAt(L.rename.w - 220, 220);
  L.renameBeside = L.rename.columnAt(0, L.rename.w - 230);
  L.nameBeside = {L.name.x, L.name.y, L.renameBeside.w, L.name.h};
  L.statusBeside = {L.status.x, L.status.y, L.renameBeside.w, L.status.h};
  // Line 1: two buttons of 755 with 10 between them.
  L.copy = line(1).column(0, 2, 10);
  L.other = line(1).column(1, 2, 10);

  L.weight = stepperLayout(line(2), 2);
  L.bc = stepperLayout(line(3), 2);
  L.dragModel = chipsLayout(line(4), 620, 2);
  L.velocityFrom = chipsLayout(line(5), 420, 3);
  L.dragOwn = chipsLayout(line(4), 420, 3);
  L.barrel = stepperLayout(line(6), 2);
  L.perInch = stepperLayout(line(7), 2);
  L.chrono = stepperLayout(line(8), 2);
  L.zero = stepperLayout(line(9), 2);
  L.sight = stepperLayout(line(10), 2);
  L.turret = chipsLayout(line(11), 340, 6);
  L.units = chipsLayout(line(12), 620, 2);
  L.windMps = {250, L.units.line.y, 350, L.units.line.h};
  // MORE fills the band between UNITS and the tab bar, 14 clear of each.
  const int free = L.units.line.bottom(), bar = cx.logicalH() - tabH(cx);
  L.more = band(free + 14, bar - free - 28);
  return L;
}

RifleMoreLayout rifleMoreLayout(const Context& cx) {
  // The first page's lines: its name and status stay, BACK takes MORE's place.
  const RifleLayout r = rifleLayout(cx);
  const int B = btnH(cx);
  const auto line = [&](int k) { return band(236 + k * (133 + r.G), B); };
  // A text line's baseline, 14 below its line's middle.
  const auto textLine = [&](int k, int size) {
    return textSlot(margin, line(k).y + B / 2 + 14, contentW, size);
  };
  RifleMoreLayout L;
  L.name = r.name;
  L.status = r.status;
  L.twist = stepperLayout(line(1), 2);
  L.hand = chipsLayout(line(2), 620, 2);
  L.handOff = textSlot(L.hand.chip[0].x, L.hand.caption.base, contentW + margin - 620, 34);
  L.length = stepperLayout(line(3), 2);
  L.diameter = stepperLayout(line(4), 2);
  L.stability = textLine(5, 36);
  L.powderSens = stepperLayout(line(6), 2);
  L.powderTemp = stepperLayout(line(7), 2);
  L.velocity = textLine(8, 36);
  L.travel = stepperLayout(line(9), 2);
  L.bands = line(10);
  L.back = r.more;
  return L;
}

RifleBandsLayout rifleBandsLayout(const Context& cx) {
  const RifleLayout r = rifleLayout(cx);
  const int B = btnH(cx);
  const auto line = [&](int k) { return band(236 + k * (133 + r.G), B); };
  RifleBandsLayout L;
  L.name = r.name;
  L.status = r.status;
  L.count = chipsLayout(line(1), 420, 5);
  for (std::size_t i = 0; i < L.fps.size(); ++i) {
    const int k = 2 + 2 * static_cast<int>(i);
    L.fps[i] = stepperLayout(line(k), 2);
    L.bc[i] = stepperLayout(line(k + 1), 2);
  }
  L.rule = textSlot(margin, line(12).y + B / 2 + 14, contentW, 32);
  L.back = r.more;
  return L;
}

// ---- LOAD --------------------------------------------------------------------

LoadLayout loadLayout(const Context& cx) {
  LoadLayout L;
  const int X = extra(cx);
  const int B = btnH(cx);
  L.d = X / 16;
  L.e = X / 24;
  L.c = ((7 * X) / 8 - 7 * L.e - 5 * L.d) / 3;
  L.A = 7 * L.e + L.c;
  L.P = L.e + 96;
  const int d = L.d, e = L.e, c = L.c, A = L.A, P = L.P;

  L.title = textSlot(margin, 282, contentW, 44);
  L.explain1 = textSlot(margin, 334, contentW, 32);
  L.explain2 = textSlot(margin, 376, contentW, 32);
  L.warning = textSlot(margin, 426, contentW, 32);

  // The table: a blue head band, then seven lines P high, each with its
  // number, charge, velocity in fps and in m/s, and REMOVE at the right.
  L.headBand = band(462, 64);
  L.chargeHead = textSlot(160, 505, 280, 30);
  L.velocityHead = textSlot(450, 505, 290, 30);
  for (int j = 0; j < 7; ++j) {
    const int f = j * P;      // the line's shift
    const int g = f + P / 2;  // its text's shift
    LoadLine& ln = L.line[j];
    ln.rule = band(f + e + 621, 1);
    ln.number = textSlot(70, g + 538, 80, 36);
    ln.charge = textSlot(160, g + 540, 280, 40);
    ln.fps = textSlot(450, g + 540, 290, 40);
    ln.metric = textSlot(750, g + 540, 560, 36);
    ln.hint = textSlot(160, g + 538, canvasW - margin - 160, 32);
    ln.remove = {1320, f + 534, 250, e + 78};
  }

  L.newPoint = textSlot(margin, A + 1258, contentW, 38);
  L.newCharge = stepperLayout(band(A + 1282, B), 2);
  L.newFps = stepperLayout(band(A + d + 1402, B), 2);
  L.add = band(A + 2 * d + 1522, B);
  L.undo = L.add.columnAt(contentW - 250, 250);  // over the REMOVE column
  L.addBeside = L.add.columnAt(0, L.undo.x - 10 - L.add.x);
  L.rule = band(A + 3 * d + 1640, 4);
  L.inUseCaption = textSlot(margin, A + 3 * d + c + 1692, contentW, 38);
  L.inUse = stepperLayout(band(A + 3 * d + c + 1716, B), 2);
  L.velocity = textSlot(margin, A + 4 * d + c + 1882, contentW, 44);
  L.hint = textSlot(margin, A + 3 * d + c + 1776, contentW, 34);
  L.use = band(A + 4 * d + 2 * c + 1916, B);
  return L;
}

// ---- The rename keyboard -------------------------------------------------------

KeyboardLayout keyboardLayout(const Context& cx) {
  KeyboardLayout L;
  const int X = extra(cx), B = btnH(cx);
  L.title = textSlot(margin, 290, 700, 44);
  L.count = textSlot(canvasW - margin - 600, 290, 600, 34);
  L.draft = band(316, B + 30);
  L.typed = textSlot(margin + 24, L.draft.y + (L.draft.h + 48) / 2 - 4, contentW - 48, 60);
  L.note = textSlot(margin, L.draft.bottom() + 56, contentW, 32);
  // Six rows of keys 150 tall and 14 apart (taller on a taller canvas),
  // from 48 below the note; ten units across the width, a unit a key.
  constexpr int gap = 14;
  const int keyH = 150 + X / 8, top = L.note.base + 48;
  const int unit = (contentW - 9 * gap) / 10;
  const auto add = [&](int row, int at, int span, std::string id) {
    L.keys.push_back({{margin + at * (unit + gap), top + row * (keyH + gap),
                       span * unit + (span - 1) * gap, keyH},
                      std::move(id)});
  };
  const char* chars[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL'", "ZXCVBNM.-/"};
  for (int row = 0; row < 4; ++row)
    for (int i = 0; i < 10; ++i) add(row, i, 1, std::string(1, chars[row][i]));
  add(4, 0, 2, "SHIFT");
  for (int i = 0; i < 5; ++i) add(4, 2 + i, 1, std::string(1, "+(),:"[i]));
  add(4, 7, 3, "BACKSPACE");
  add(5, 0, 3, "CANCEL");
  add(5, 3, 4, "SPACE");
  add(5, 7, 3, "OK");
  return L;
}

Layouts::Layouts(const Context& cx)
    : shell(shellLayout(cx)),
      shot(shotLayout(cx)),
      card(cardLayout(cx)),
      rifle(rifleLayout(cx)),
      load(loadLayout(cx)),
      shotAir(shotAirLayout(cx)),
      rifleMore(rifleMoreLayout(cx)),
      rifleBands(rifleBandsLayout(cx)),
      keyboard(keyboardLayout(cx)),
      shotWind(shotWindLayout(cx)),
      shotTarget(shotTargetLayout(cx)) {}

// ---- As data -----------------------------------------------------------------

namespace {

struct Lister {
  std::vector<Part>& out;
  std::string at;  // the name's prefix

  void text(const std::string& n, const TextSlot& s) {
    out.push_back({at + n, Part::text, s.box, s.base});
  }
  void fill(const std::string& n, Rect r) { out.push_back({at + n, Part::fill, r}); }
  void button(const std::string& n, Rect r) { out.push_back({at + n, Part::button, r}); }
  void region(const std::string& n, Rect r) { out.push_back({at + n, Part::region, r}); }

  void stepper(const std::string& n, const StepperLayout& s) {
    text(n + ".caption", s.caption);
    text(n + ".sub", s.sub);
    fill(n + ".value", s.value);
    for (int i = 0; i < s.n; ++i) {
      button(n + base::strf(".minus[%d]", i), s.minus[i]);
      button(n + base::strf(".plus[%d]", i), s.plus[i]);
    }
  }
  void clock(const std::string& n, const ClockLayout& s) {
    button(n + ".prev", s.prev);
    fill(n + ".value", s.value);
    button(n + ".next", s.next);
  }
  void chips(const std::string& n, const ChipsLayout& s) {
    text(n + ".caption", s.caption);
    for (int i = 0; i < s.n; ++i) button(n + base::strf(".chip[%d]", i), s.chip[i]);
  }
  void resultBox(const std::string& n, const ResultBoxLayout& s) {
    fill(n + ".box", s.box);
    fill(n + ".band", s.band);
    text(n + ".title", s.title);
    fill(n + ".dashes", s.dashes);
    fill(n + ".content", s.content);
    text(n + ".clicks", s.clicks);
    text(n + ".note", s.note);
  }
  void stat(const std::string& n, const StatLayout& s) {
    text(n + ".title", s.title);
    text(n + ".value", s.value);
    text(n + ".note", s.note);
  }
};

}  // namespace

std::vector<Part> parts(const Layouts& L) {
  std::vector<Part> out;
  Lister l{out, "shell."};
  const ShellLayout& sh = L.shell;
  l.button("exit", sh.exit);
  l.button("refresh", sh.refresh);
  l.text("name", sh.name);
  l.text("summary", sh.summary);
  l.fill("rule", sh.rule);
  l.fill("bar", sh.bar);
  for (int i = 0; i < 4; ++i) {
    l.region(base::strf("tab[%d]", i), sh.tab[i]);
    if (i > 0) l.fill(base::strf("separator[%d]", i), sh.separator[i]);
  }

  l.at = "shot.";
  const ShotLayout& s = L.shot;
  l.resultBox("elevation", s.elevation);
  l.resultBox("windage", s.windage);
  for (int i = 0; i < 4; ++i) l.stat(base::strf("stat[%d]", i), s.stat[i]);
  l.text("warning", s.warning);
  l.fill("separator", s.separator);
  l.stepper("range", s.range);
  l.stepper("windSpeed", s.windSpeed);
  l.text("dial.caption", s.dial.caption);
  l.text("dial.clock", s.dial.clock);
  for (int i = 0; i < 12; ++i) {
    l.fill(base::strf("dial.numeral[%d]", i + 1), s.dial.numeral[i]);
    l.region(base::strf("dial.region[%d]", i + 1), s.dial.region[i]);
  }
  l.text("dial.words", s.dial.words);
  for (int i = 0; i < 3; ++i) {
    l.text(base::strf("row[%d].caption", i), s.row[i].caption);
    l.text(base::strf("row[%d].value", i), s.row[i].value);
    for (int k = 0; k < 4; ++k)
      l.button(base::strf("row[%d].button[%d]", i, k), s.row[i].button[k]);
  }
  l.region("air", s.air);
  l.text("airTag", s.airTag);
  l.region("wind", s.wind);
  l.text("altitudeNote", s.altitudeNote);

  l.at = "card.";
  const CardLayout& c = L.card;
  l.text("conditions", c.conditions);
  l.text("stepCaption", c.stepCaption);
  for (int j = 0; j < 4; ++j) l.button(base::strf("step[%d]", j), c.step[j]);
  l.button("closer", c.closer);
  l.button("farther", c.farther);
  l.fill("headBand", c.headBand);
  for (int k = 0; k < c.rows; ++k) {
    l.region(base::strf("line[%d]", k), c.line(k));
    l.fill(base::strf("line[%d].marker", k), c.lineMarker(k));
  }
  l.text("footer", c.footer);

  l.at = "rifle.";
  const RifleLayout& r = L.rifle;
  l.button("prev", r.prev);
  l.button("next", r.next);
  l.fill("name", r.name);
  l.fill("status", r.status);
  l.button("copy", r.copy);
  l.button("other", r.other);
  // RENAME's full box and UNDO are never in one frame: the box is listed as
  // what it frames, the region beside UNDO as the region.
  l.fill("rename", r.rename);
  l.region("renameBeside", r.renameBeside);
  l.button("undo", r.undo);
  l.fill("nameBeside", r.nameBeside);
  l.fill("statusBeside", r.statusBeside);
  l.stepper("weight", r.weight);
  l.stepper("bc", r.bc);
  l.chips("dragModel", r.dragModel);
  l.chips("velocityFrom", r.velocityFrom);
  l.stepper("barrel", r.barrel);
  l.stepper("perInch", r.perInch);
  l.stepper("chrono", r.chrono);
  l.stepper("zero", r.zero);
  l.stepper("sight", r.sight);
  l.chips("dragOwn", r.dragOwn);
  l.chips("turret", r.turret);
  l.chips("units", r.units);
  l.button("windMps", r.windMps);
  l.button("more", r.more);

  l.at = "load.";
  const LoadLayout& d = L.load;
  l.text("title", d.title);
  l.text("explain1", d.explain1);
  l.text("explain2", d.explain2);
  l.text("warning", d.warning);
  l.fill("headBand", d.headBand);
  l.text("chargeHead", d.chargeHead);
  l.text("velocityHead", d.velocityHead);
  for (int j = 0; j < 7; ++j) {
    const LoadLine& ln = d.line[j];
    const std::string n = base::strf("line[%d].", j);
    l.fill(n + "rule", ln.rule);
    l.text(n + "number", ln.number);
    l.text(n + "charge", ln.charge);
    l.text(n + "fps", ln.fps);
    l.text(n + "metric", ln.metric);
    l.text(n + "hint", ln.hint);
    l.button(n + "remove", ln.remove);
  }
  l.text("newPoint", d.newPoint);
  l.stepper("newCharge", d.newCharge);
  l.stepper("newFps", d.newFps);
  // The same for the add button, full width while no UNDO is beside it.
  l.fill("add", d.add);
  l.button("addBeside", d.addBeside);
  l.button("undo", d.undo);
  l.fill("rule", d.rule);
  l.text("inUseCaption", d.inUseCaption);
  l.stepper("inUse", d.inUse);
  l.text("velocity", d.velocity);
  l.text("hint", d.hint);
  l.button("use", d.use);

  l.at = "shotAir.";
  const ShotAirLayout& a = L.shotAir;
  l.chips("source", a.source);
  l.stepper("pressure", a.pressure);
  l.stepper("humidity", a.humidity);
  l.text("density1", a.density1);
  l.text("density2", a.density2);
  l.button("back", a.back);

  l.at = "rifleMore.";
  const RifleMoreLayout& m = L.rifleMore;
  l.fill("name", m.name);
  l.fill("status", m.status);
  l.stepper("twist", m.twist);
  l.chips("hand", m.hand);
  l.text("handOff", m.handOff);
  l.stepper("length", m.length);
  l.stepper("diameter", m.diameter);
  l.text("stability", m.stability);
  l.stepper("powderSens", m.powderSens);
  l.stepper("powderTemp", m.powderTemp);
  l.text("velocity", m.velocity);
  l.button("bands", m.bands);
  l.stepper("travel", m.travel);
  l.button("back", m.back);

  l.at = "rifleBands.";
  const RifleBandsLayout& bl = L.rifleBands;
  l.fill("name", bl.name);
  l.fill("status", bl.status);
  l.chips("count", bl.count);
  for (std::size_t i = 0; i < bl.fps.size(); ++i) {
    l.stepper(base::strf("fps[%zu]", i), bl.fps[i]);
    l.stepper(base::strf("bc[%zu]", i), bl.bc[i]);
  }
  l.text("rule", bl.rule);
  l.button("back", bl.back);

  l.at = "keyboard.";
  const KeyboardLayout& k = L.keyboard;
  l.text("title", k.title);
  l.text("count", k.count);
  l.fill("draft", k.draft);
  l.text("typed", k.typed);
  l.text("note", k.note);
  for (const KeyboardLayout::Key& key : k.keys) l.button("key[" + key.id + "]", key.r);

  l.at = "shotWind.";
  const ShotWindLayout& w = L.shotWind;
  for (int i = 0; i < 3; ++i) {
    const std::string n = base::strf("zone[%d].", i);
    l.stepper(n + "from", w.from[i]);
    l.stepper(n + "speed", w.speed[i]);
    l.clock(n + "clock", w.clock[i]);
    l.button(n + "add", w.add[i]);
  }
  l.stepper("spread", w.spread);
  l.text("note", w.note);
  l.button("target", w.target);
  l.button("back", w.back);

  l.at = "shotTarget.";
  const ShotTargetLayout& t = L.shotTarget;
  l.stepper("speed", t.speed);
  l.text("towardCaption", t.towardCaption);
  l.clock("toward", t.toward);
  l.text("lead", t.lead);
  l.chips("coriolis", t.coriolis);
  l.stepper("latitude", t.latitude);
  l.stepper("bearing", t.bearing);
  l.text("earth", t.earth);
  l.button("wind", t.wind);
  l.button("back", t.back);
  return out;
}

}  // namespace vantrel::ui
