// Where everything goes: the shell (header and tab bar), the widgets and the
// four screens as named rectangles in logical units, worked out once per
// panel from the canvas height. Drawing code and touch regions take their
// positions from here only. Layouts are drawn for a canvas 2160 high; a
// taller one spreads the extra height over the tab bar, the button lines and
// the gaps. The panels it is laid out for are here too, for the display host
// and the tools.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "draw/draw.h"

namespace vantrel::ui {

using draw::Context;
using draw::Rect;

// ---- Panels ------------------------------------------------------------------

struct dims {
  int width;   // pixels
  int height;  // pixels
  bool operator==(const dims&) const = default;
};

// The panels the program is laid out for: the framebuffer server's three. (A
// client that asks for 1696x954 gets the 1620x2160 buffer.)
inline constexpr std::array<dims, 3> knownPanels{{{1620, 2160}, {1404, 1872}, {954, 1696}}};

// A panel the layout can take: positive sides of at most maxPanelSide pixels
// (a frame's bytes stay well within 32 bits) and a logical canvas from
// minLogicalH to maxLogicalH tall: the screens are laid out for 2160 and only
// spread a taller canvas (a shorter one would stack them on one another and
// push the tab bar off the panel), and the layout multiplies heights by small
// constants in int.
constexpr int maxPanelSide = 16384;
constexpr long long minLogicalH = 2160;
constexpr long long maxLogicalH = 1 << 20;
bool layoutFits(dims d);

// ---- Heights every layout shares -------------------------------------------

int extra(const Context& cx);  // logicalH - 2160
int tabH(const Context& cx);   // tab bar height
int btnH(const Context& cx);   // height of a button line

// ---- Texts -------------------------------------------------------------------

// One line of text: it is drawn from its baseline at box.x (or, aligned
// right, ending at box.right()), starting at size and shrinking to fit
// box.w where the screen fits it. box runs from size above the baseline to a
// third of size below it: where the text's ink belongs.
struct TextSlot {
  Rect box;
  int base = 0;  // baseline
  int size = 0;  // the size it starts at
};
TextSlot textSlot(int x, int base, int width, int size);

// ---- Widgets -----------------------------------------------------------------

// A stepper line of n steps: caption and explanatory line at the left, the
// value in a box, minus buttons to its left and plus buttons to its right,
// 140 wide at a pitch of 150, the steps growing outwards from the value.
struct StepperLayout {
  Rect line;
  TextSlot caption, sub;
  Rect value;
  std::array<Rect, 3> minus{}, plus{};  // by step, smallest first
  int n = 0;
};
StepperLayout stepperLayout(Rect line, int n);

// A caption and n option buttons of equal width from x0 to the right margin.
struct ChipsLayout {
  Rect line;
  TextSlot caption;
  std::array<Rect, 6> chip{};
  int n = 0;
};
ChipsLayout chipsLayout(Rect line, int x0, int n);

// A result box: frame, title band, and a content block 410 high centred in
// the rest, where the value, its unit and direction word, the clicks and the
// note sit on fixed baselines.
struct ResultBoxLayout {
  Rect box;
  Rect band;       // blue, under the title
  TextSlot title;  // white on the band
  Rect dashes;     // below the band: "--" when the range is not reached
  Rect content;    // 24 in from the sides, 410 high
  int valueBase;   // the value's baseline, and the direction word's
  int unitRise;    // the unit's baseline above the value's, at the value size 150
  int unitGap;     // from the value's end to the unit and word, at the value size 150
  TextSlot clicks, note;
};
ResultBoxLayout resultBoxLayout(Rect box);

// A statistic block: title, value and note, one under the other.
struct StatLayout {
  Rect block;
  TextSlot title, value, note;
};
StatLayout statLayout(Rect block);

// A SHOT adjustment row: caption and value on one line, four buttons under it.
struct RowLayout {
  TextSlot caption;              // from the left of the buttons
  TextSlot value;                // aligned right at the right margin
  std::array<Rect, 4> button{};  // -large, -small, +small, +large
};
RowLayout rowLayout(int captionBase, int buttonH);

// ---- The shell -----------------------------------------------------------------

struct ShellLayout {
  // Header.
  Rect exit;
  Rect refresh;  // a full refresh of the panel by hand, left of EXIT
  TextSlot name, summary;
  Rect rule;
  // Tab bar.
  Rect bar;
  Rect barRule;
  std::array<Rect, 4> tab{};        // the four tabs' blocks and regions
  std::array<Rect, 4> separator{};  // at each tab's left edge
};
ShellLayout shellLayout(const Context& cx);

// ---- The screens ---------------------------------------------------------------

struct DialLayout {
  int cx = 0, cy = 0;              // the dial's centre
  TextSlot caption;                // "WIND FROM"
  TextSlot clock;                  // "3 o'clock", aligned right
  std::array<Rect, 12> numeral{};  // hour i + 1's disc and numeral
  std::array<Rect, 12> region{};   // hour i + 1's touch square, 16 wider
  int discR = 0, ringR = 0;        // disc radius; the white inside an unchosen one
  int shotHalf = 0;                // the shot arrow runs this far above and below the centre
  int windFrom = 0, windTo = 0;    // the wind arrow's ends, from the centre
  int arrowR = 0;                  // the arrows' half-width
  TextSlot words;                  // the wind's words, under the dial
};

struct ShotLayout {
  int D = 0, u = 0, G = 0;  // the extra height of a button line, a box and each gap, above the dial
  ResultBoxLayout elevation, windage;
  std::array<StatLayout, 4> stat{};
  TextSlot warning;
  Rect separator;
  StepperLayout range, windSpeed;
  DialLayout dial;
  std::array<RowLayout, 3> row{};
  // Between the ALTITUDE caption and the widest value it shows: that the
  // altitude is not used while a barometer's reading is.
  TextSlot altitudeNote;
  // The AIR DENSITY block as the control that opens the air page: its touch
  // region and frame around the block, and the word on its title's line.
  Rect air;
  TextSlot airTag;  // aligned right
  // WIND SPEED's caption and the line under it as the control that opens the
  // wind page; the line says what the wind page has set.
  Rect wind;
};
ShotLayout shotLayout(const Context& cx);

// A clock hour set one hour at a time: the hour between PREV and NEXT.
struct ClockLayout {
  Rect prev, next;
  Rect value;
};

// SHOT's wind page: up to three zones (each a start, a speed and a clock
// hour on two lines) and the bracket's spread, below the separator.
struct ShotWindLayout {
  std::array<StepperLayout, 3> from{}, speed{};
  std::array<ClockLayout, 3> clock{};  // in the speed line's caption place
  std::array<Rect, 3> add{};           // ADD in the next zone's value box while it is off
  StepperLayout spread;
  TextSlot note;
  Rect target, back;  // to the target and Earth page; back to range and wind
};
ShotWindLayout shotWindLayout(const Context& cx);

// SHOT's target and Earth page: a moving target's speed and direction, the
// lead they need, and the Earth's rotation with latitude and bearing.
struct ShotTargetLayout {
  StepperLayout speed;
  TextSlot towardCaption;
  ClockLayout toward;
  TextSlot lead;
  ChipsLayout coriolis;
  StepperLayout latitude, bearing;
  TextSlot earth;
  Rect wind, back;  // back to the wind page; back to range and wind
};
ShotTargetLayout shotTargetLayout(const Context& cx);

// SHOT's air page: the day's pressure and humidity, in place of the controls
// below the separator; the results above it stay in view.
struct ShotAirLayout {
  ChipsLayout source;           // the pressure from the altitude or a barometer
  StepperLayout pressure;       // station pressure
  StepperLayout humidity;       // relative humidity
  TextSlot density1, density2;  // what the density ratio is made of
  Rect back;                    // back to the range and wind controls
};
ShotAirLayout shotAirLayout(const Context& cx);

// The right edges of the card's ten columns, RANGE to TIME, across the
// table from 50 to 1570 whatever the panel; the printed sheet scales them.
inline constexpr std::array<int, 10> cardColumnRight{180,  370,  500,  710,  840,
                                                     1010, 1160, 1300, 1450, 1560};

struct CardLayout {
  int pitch = 0;  // height of one line
  int rows = 0;   // lines per page, at least 1
  TextSlot conditions;
  TextSlot stepCaption;
  std::array<Rect, 4> step{};
  Rect closer, farther;
  Rect headBand;
  int head1Base = 0, head2Base = 0;   // the two header lines
  int lineTop = 0;                    // line 0's top; line k is pitch lower per k
  int lineBaseDrop = 0;               // a line's text baseline below its top
  std::array<int, 10> columnRight{};  // where each column's texts end
  TextSlot footer;

  // Line k: its touch region and the extent of its rule and frame.
  Rect line(int k) const { return {headBand.x, lineTop + k * pitch, headBand.w, pitch}; }
  Rect lineFrame(int k) const { return line(k).inset(0, 2); }  // the SHOT range's blue frame
  Rect lineRule(int k) const { return line(k).rowAt(0, 1); }   // between line k and the one above
  int lineBase(int k) const { return line(k).y + lineBaseDrop; }
  // The solid square before the range of a line below Mach 1.2: the cue that
  // does not depend on colour.
  Rect lineMarker(int k) const {
    return {headBand.x + 8, line(k).y + (pitch - markerSide) / 2, markerSide, markerSide};
  }
  static constexpr int markerSide = 22;
};
CardLayout cardLayout(const Context& cx);

struct RifleLayout {
  int E = 0, G = 0;  // the shift of the name lines; the extra room of each line
  Rect prev, next;
  // RENAME: the framed box between PREV and NEXT that holds the name and
  // the status. UNDO after a delete or reset takes its right end, as tall
  // as PREV and NEXT, and the box with its name and status keeps to the
  // room beside it meanwhile.
  Rect rename, renameBeside, undo;
  Rect name, status;              // label boxes inside RENAME
  Rect nameBeside, statusBeside;  // the same while UNDO is offered
  Rect copy, other;               // COPY, and DELETE or RESET beside it
  StepperLayout weight, bc;
  ChipsLayout dragModel, velocityFrom;
  // The drag model's line of a profile with its own drag table: the table,
  // G1 and G7, three chips as VELOCITY FROM has.
  ChipsLayout dragOwn;
  StepperLayout barrel, perInch, chrono, zero, sight;
  ChipsLayout turret, units;
  // Metric winds in m/s: beside the units, between UNITS and its chips.
  Rect windMps;
  Rect more;  // to the second page: in the band between UNITS and the tab bar
};
RifleLayout rifleLayout(const Context& cx);

// RIFLE's second page: the rifling, the bullet's size and the powder's
// temperature, on the first page's lines.
struct RifleMoreLayout {
  Rect name, status;  // as on the first page
  StepperLayout twist;
  ChipsLayout hand;  // the twist's direction
  TextSlot handOff;  // in place of its chips while the twist is off
  StepperLayout length, diameter;
  TextSlot stability;  // Sg, or what spin drift still needs
  StepperLayout powderSens, powderTemp;
  TextSlot velocity;     // the muzzle velocity the powder's temperature gives
  StepperLayout travel;  // the turret's elevation travel
  Rect bands;            // to the bands page: across the line two below the velocity's
  Rect back;             // where the first page has MORE
};
RifleMoreLayout rifleMoreLayout(const Context& cx);

// RIFLE's bands page, opened from the second page: how many velocity bands
// the BC has, then for each, fastest first, its velocity and its BC.
struct RifleBandsLayout {
  Rect name, status;  // as on the first page
  ChipsLayout count;  // OFF, 2 to 5
  std::array<StepperLayout, 5> fps, bc;
  TextSlot rule;  // how the bands are read
  Rect back;      // where the first page has MORE
};
RifleBandsLayout rifleBandsLayout(const Context& cx);

struct LoadLine {
  Rect rule;  // under the line
  TextSlot number, charge, fps, metric, hint;
  Rect remove;
};

struct LoadLayout {
  int d = 0, e = 0, c = 0, A = 0, P = 0;  // the extras of its formulas; P a table line's height
  TextSlot title, explain1, explain2, warning;
  Rect headBand;
  TextSlot chargeHead, velocityHead;
  std::array<LoadLine, 7> line{};
  TextSlot newPoint;
  StepperLayout newCharge, newFps;
  Rect add;
  // UNDO after a REMOVE or REPLACE at the add button's right end, as tall
  // as it; the add button keeps to the room beside it meanwhile.
  Rect addBeside, undo;
  Rect rule;
  TextSlot inUseCaption;
  StepperLayout inUse;
  TextSlot velocity, hint;
  Rect use;
};
LoadLayout loadLayout(const Context& cx);

// RIFLE's rename keyboard: the name being typed in a box, a line that says
// what OK does, and rows of keys 10 units wide, every key a unit or more.
struct KeyboardLayout {
  TextSlot title, note;
  Rect draft;      // the name's box
  TextSlot typed;  // the name in it, fitted within the box
  TextSlot count;  // "12 of 32", aligned right above the box
  // The keys, row by row: a character key's id is what it types (a letter
  // in capitals, typed in the case SHIFT gives), the others' a word:
  // "SHIFT", "BACKSPACE", "SPACE", "CANCEL", "OK".
  struct Key {
    Rect r;
    std::string id;
  };
  std::vector<Key> keys;
};
KeyboardLayout keyboardLayout(const Context& cx);

// Every layout of one panel, made once.
struct Layouts {
  explicit Layouts(const Context& cx);
  ShellLayout shell;
  ShotLayout shot;
  CardLayout card;
  RifleLayout rifle;
  LoadLayout load;
  ShotAirLayout shotAir;
  RifleMoreLayout rifleMore;
  RifleBandsLayout rifleBands;
  KeyboardLayout keyboard;
  ShotWindLayout shotWind;
  ShotTargetLayout shotTarget;
};

// ---- As data -----------------------------------------------------------------

// One named rectangle of a layout, for listing and checking it.
struct Part {
  enum Kind { text, fill, button, region };
  std::string name;  // "shot.range.plus[1]", "card.line[3]"
  Kind kind;
  Rect r;        // a text's ink box, a filled area, a button, or a touch region
  int base = 0;  // a text's baseline
};
// Every rectangle of every layout, screen by screen ("shell", "shot", "card",
// "rifle", "load", and the second pages "shotAir", "rifleMore", "rifleBands",
// "shotWind" and "shotTarget", as the names' first word).
std::vector<Part> parts(const Layouts& L);

}  // namespace vantrel::ui
