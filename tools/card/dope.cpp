#include "tools/card/dope.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "base/format.h"
#include "base/utf8.h"
#include "model/card.h"
#include "tools/card/paint.h"

namespace vantrel::tools {

using namespace paint;

namespace {

// What the widest figures of each column look like; their widths set the
// font size, so that the figures are as large as the card's width allows.
constexpr std::array<const char*, 5> widestCell = {"0000", "U 00.00", "000", "00.00", "00.00"};
constexpr std::array<const char*, 5> widestHead = {"RANGE", "ELEV", "CLICKS", "10 km/h", "10 km/h"};
constexpr double markerEm = 0.9;  // the slow-line marker and its gap, in em of the figures
constexpr double gapEm = 1.0;     // least room between two columns
constexpr double bandScale = 0.6;

// Paper for tiled cards: margins the printer leaves blank and the gutter
// between cards, where the cutting marks go.
constexpr double sheetMargin = 10 * mmPt;
constexpr double gutter = 6 * mmPt;
constexpr double markFrom = 1 * mmPt, markLength = 3 * mmPt;

}  // namespace

bool cardSizeFits(double wMm, double hMm) {
  if (!(wMm >= leastCardW && hMm >= leastCardH)) return false;
  // The larger of A4 and letter either way round.
  const double most = 297, least = 216;
  return (wMm <= least && hMm <= most) || (wMm <= most && hMm <= least);
}

DopeLayout dopeLayout(double wMm, double hMm) {
  DopeLayout l{};
  l.W = wMm * mmPt;
  l.H = hMm * mmPt;
  l.Margin = std::clamp(std::min(l.W, l.H) * 0.04, 4.0, 12.0);
  const double inner = l.W - 2 * l.Margin;

  cairo_t* cr = measuring();
  constexpr double padEm = 0.3;  // inside the band's ends
  std::array<double, 5> colEm;
  double em = markerEm + 4 * gapEm + padEm;
  for (size_t i = 0; i < colEm.size(); i++) {
    colEm[i] = std::max(width(cr, monoBold, 1, widestCell[i]),
                        bandScale * width(cr, bold, 1, widestHead[i]));
    em += colEm[i];
  }
  const double most = std::clamp(l.H / 17, 8.0, 14.0);
  const double f = std::min(inner / em, most);
  l.Size = f;
  // Room left over goes between the columns, so the table spans the card.
  const double gap = gapEm * f + (inner - em * f) / 4;
  double x = l.Margin + markerEm * f;
  for (size_t i = 0; i < colEm.size(); i++) {
    x += colEm[i] * f;
    l.Right[i] = x;
    x += gap;
  }
  l.Marker = 0.55 * f;

  l.HeadSize = std::clamp(0.85 * f, 5.0, 10.0);
  l.HeadBase = l.Margin + 0.8 * l.HeadSize;
  l.BandSize = std::max(4.5, bandScale * f);
  l.BandTop = l.HeadBase + 0.35 * l.HeadSize + 1.5;
  l.BandH = 2.3 * l.BandSize;
  l.FirstLineTop = l.BandTop + l.BandH;
  l.Pitch = 1.15 * f;
  const double footH = 1.5 * l.BandSize;
  l.FootBase = l.H - l.Margin - 0.3 * l.BandSize;
  l.Rows = static_cast<int>(std::floor((l.H - l.Margin - footH - l.FirstLineTop) / l.Pitch));
  return l;
}

std::vector<DopeLine> dopeLines(const model::State& s, int rows, double maxElev) {
  std::vector<model::CardLine> card = paperPage(s, rows, maxElev);
  const model::turret& tr = s.prof().turretRow();
  std::vector<DopeLine> lines;
  for (const model::CardLine& c : card) lines.push_back({c, {}});
  for (size_t k = 0; k < holdWinds.size(); k++) {
    // A hold is for one full-value wind all the way: no zones, no bracket.
    model::State w = s;
    w.WindSpeed = holdWinds[k];
    w.WindClock = 3;
    w.Zones.clear();
    w.WindSpreadMph = 0;
    w.TargetMph = 0;
    std::vector<model::CardLine> held = model::cardPage(w, rows);
    for (size_t j = 0; j < lines.size() && j < held.size(); j++)
      lines[j].Holds[k] =
          held[j].Pt.OK ? model::correct(held[j].Pt.WindMil(), tr).Value : std::string("--");
  }
  return lines;
}

std::string dopeHeader(const model::State& s) {
  const model::Profile& p = s.prof();
  // Single blanks around the dots: the line has to fit a small card.
  const char* dot = " \u00b7 ";
  std::string h = p.Name + dot + base::strf("zero %.0f %s", p.Zero, s.distUnit()) + dot +
                  s.velStr(s.muzzle().FPS) + dot +
                  base::strf("%.0f %s", s.Temp, s.Imperial ? "\u00b0F" : "\u00b0C") + dot +
                  (s.Pressure != 0 ? s.pressureStr(s.Pressure)
                                   : base::strf("%.0f %s alt", s.Alt, s.Imperial ? "ft" : "m"));
  if (s.Humidity != 0) h += dot + base::strf("%.0f%% RH", s.Humidity);
  if (s.Angle != 0) h += dot + base::strf("angle %.0f\u00b0", s.Angle);
  // The drag, where it is more than one BC against G1 or G7.
  if (p.ownDrag() || p.banded()) h += dot + model::dragText(p);
  return h;
}

DopePlacement placeCards(const DopeRequest& r) {
  const double w = r.WMm * mmPt, h = r.HMm * mmPt;
  if (r.OwnPage) return {w, h, {{0, 0, w, h}}};
  DopePlacement p{paperW(r.Size), paperH(r.Size), {}};
  const int cols = static_cast<int>(std::floor((p.W - 2 * sheetMargin + gutter) / (w + gutter)));
  const int rows = static_cast<int>(std::floor((p.H - 2 * sheetMargin + gutter) / (h + gutter)));
  if (cols < 1 || rows < 1) return p;
  int n = cols * rows;
  if (r.Copies > 0) n = std::min(n, r.Copies);
  const double x0 = (p.W - (cols * w + (cols - 1) * gutter)) / 2;
  const double y0 = (p.H - (rows * h + (rows - 1) * gutter)) / 2;
  for (int i = 0; i < n; i++)
    p.Cards.push_back({x0 + (i % cols) * (w + gutter), y0 + (i / cols) * (h + gutter), w, h});
  return p;
}

namespace {

// The longest start of s, with an ellipsis, that fits w at size; it is cut
// only between characters. The characters' own widths bound how many can
// fit, so only those (and one more) are ever decoded or measured, however
// long s is; a search among them finds the cut, kerning included.
std::string shortened(cairo_t* cr, fontKind kind, double size, double w, const std::string& s) {
  const std::string ellipsis = "\u2026";
  const double room = w - width(cr, kind, size, ellipsis);
  std::vector<size_t> ends{0};  // ends[k]: the bytes of the first k characters
  for (double sum = 0; ends.back() < s.size() && sum <= room;) {
    const size_t at = ends.back();
    // A malformed byte counts as a character of its own.
    const size_t len = std::max<size_t>(1, base::decodeUTF8(std::string_view(s).substr(at)).len);
    sum += width(cr, kind, size, s.substr(at, len));
    ends.push_back(at + len);
  }
  size_t lo = 0, hi = ends.size() - 1;
  while (lo < hi) {
    const size_t mid = (lo + hi + 1) / 2;
    if (width(cr, kind, size, s.substr(0, ends[mid]) + ellipsis) <= w)
      lo = mid;
    else
      hi = mid - 1;
  }
  return s.substr(0, ends[lo]) + ellipsis;
}

// A hold's wind in the user's unit (kept in km/h or mph): "10 km/h", "2.8 m/s".
std::string holdHead(const model::State& s, double wind) {
  if (!s.Imperial && s.WindMps) return base::strf("%.1f m/s", wind / 3.6);
  return base::strf("%.0f %s", wind, s.windUnit());
}

void drawCard(cairo_t* cr, const model::State& s, const DopeLayout& l, int rows,
              const std::vector<DopeLine>& lines) {
  const double inner = l.W - 2 * l.Margin;
  // Nothing is drawn past the card's edge, whatever a far page's figures.
  cairo_save(cr);
  cairo_rectangle(cr, 0, 0, l.W, l.H);
  cairo_clip(cr);

  std::string head = dopeHeader(s);
  double hs = fit(cr, bold, l.HeadSize, inner, head, 3.5);
  if (width(cr, bold, hs, head) > inner) head = shortened(cr, bold, hs, inner, head);
  text(cr, bold, hs, black, l.Margin, l.HeadBase, head);

  const bool mil = s.prof().turretRow().mil;
  const std::string angle = mil ? "MIL" : "MOA";
  // With a spread the first hold gives way to the bracket of the day's wind,
  // with a target speed the second to the lead.
  const bool bracket = s.WindSpreadMph != 0, lead = s.TargetMph != 0;
  const std::array<std::string, 5> head1 = {
      "RANGE", "ELEV", "CLICKS", bracket ? std::string("W1-W2") : holdHead(s, holdWinds[0]),
      lead ? std::string("LEAD") : holdHead(s, holdWinds[1])};
  const std::array<std::string, 5> head2 = {s.distUnit(), angle, "", angle, angle};
  std::array<double, 5> room;
  for (size_t i = 0; i < room.size(); i++)
    room[i] = l.Right[i] - (i == 0 ? l.Margin + markerEm * l.Size : l.Right[i - 1] + 0.5 * l.Size);

  // The column heads black on white between two rules: a one-bit printer
  // turns a coloured band black and white letters on it into nothing.
  line(cr, black, 0.6, l.Margin, l.BandTop + 0.3, l.Margin + inner, l.BandTop + 0.3);
  line(cr, black, 0.6, l.Margin, l.BandTop + l.BandH - 0.3, l.Margin + inner,
       l.BandTop + l.BandH - 0.3);
  for (size_t i = 0; i < head1.size(); i++) {
    for (auto [t, base] : {std::pair{&head1[i], l.BandTop + 1.05 * l.BandSize},
                           std::pair{&head2[i], l.BandTop + 2.05 * l.BandSize}})
      if (!t->empty())
        textRight(cr, bold, fit(cr, bold, l.BandSize, room[i], *t, 3), black, l.Right[i], base, *t);
  }

  for (int k = 0; k < rows && k < static_cast<int>(lines.size()); k++) {
    const DopeLine& d = lines[static_cast<size_t>(k)];
    const model::CardLine& c = d.Card;
    const double top = l.FirstLineTop + k * l.Pitch;
    const double base = top + l.Pitch / 2 + 0.36 * l.Size;
    if (k > 0) line(cr, faint, 0.4, l.Margin, top, l.Margin + inner, top);
    // Shaded and marked, with black figures, for a black-and-white printer.
    if (c.Slow) {
      fill(cr, slowTint, l.Margin, top + 0.4, inner, l.Pitch - 0.8);
      slowMarker(cr, l.Margin, top + l.Pitch / 2, l.Marker);
    }
    if (s.Range == c.Range) {
      colour(cr, blue);
      cairo_set_line_width(cr, 0.8);
      cairo_rectangle(cr, l.Margin + 0.4, top + 0.4, inner - 0.8, l.Pitch - 0.8);
      cairo_stroke(cr);
    }
    std::array<std::string, 5> cells = {c.Cells[0], c.Cells[1], c.Cells[2], d.Holds[0], d.Holds[1]};
    const model::turret& tr = s.prof().turretRow();
    if (bracket)
      cells[3] = c.Pt.OK ? model::correct(c.WindLowMil, tr).Value + "-" +
                               model::correct(c.WindHighMil, tr).Value
                         : "--";
    if (lead)
      cells[4] = c.Pt.OK ? std::string(model::dirWord(c.LeadMil, "R ", "L ")) +
                               model::correct(c.LeadMil, tr).Value
                         : "--";
    for (size_t i = 0; i < cells.size(); i++) {
      if (cells[i].empty()) continue;
      textRight(cr, monoBold, fit(cr, monoBold, l.Size, room[i], cells[i], 3), black, l.Right[i],
                base, cells[i]);
    }
  }

  std::string foot =
      s.prof().spinOn()
          ? "Holds: full-value wind from the right, spin drift included.  \u25a0 below Mach 1.2"
          : "Holds: full-value wind from the side.  \u25a0 below Mach 1.2";
  if (bracket || lead)
    foot = std::string(bracket ? "W1-W2: the day's wind, weaker and stronger.  " : "") +
           (lead ? "LEAD: held where the target moves.  " : "") + "\u25a0 below Mach 1.2";
  text(cr, regular, fit(cr, regular, l.BandSize, inner, foot, 3), black, l.Margin, l.FootBase,
       foot);
  cairo_restore(cr);
}

// Short marks at each corner, out in the gutter, to cut along.
void cuttingMarks(cairo_t* cr, const Rect& c) {
  for (double x : {c.X, c.X + c.W})
    for (double y : {c.Y, c.Y + c.H}) {
      double sx = x == c.X ? -1 : 1, sy = y == c.Y ? -1 : 1;
      line(cr, grey, 0.3, x + sx * markFrom, y, x + sx * (markFrom + markLength), y);
      line(cr, grey, 0.3, x, y + sy * markFrom, x, y + sy * (markFrom + markLength));
    }
}

}  // namespace

std::expected<std::vector<std::string>, std::string> renderDope(const model::State& s,
                                                                const DopeRequest& r) {
  if (!cardSizeFits(r.WMm, r.HMm)) return std::unexpected("no such card size");
  const DopeLayout l = dopeLayout(r.WMm, r.HMm);
  const int rows = r.Rows > 0 ? r.Rows : l.Rows;
  if (rows < 1 || rows > l.Rows || r.Pages < 1)
    return std::unexpected("no room for that many lines");
  const DopePlacement where = placeCards(r);
  if (where.Cards.empty()) return std::unexpected("the card does not fit on the paper");
  if (!fontsLoad()) return std::unexpected("cannot load the embedded fonts");

  return renderPages(r.Format, where.W, where.H, r.Dpi, r.Pages, "Dope card: " + s.prof().Name,
                     [&](cairo_t* cr, int i) {
                       model::State t = s;
                       t.CardPage = s.CardPage + i;
                       const std::vector<DopeLine> lines = dopeLines(t, rows, r.MaxElev);
                       for (const Rect& c : where.Cards) {
                         cairo_save(cr);
                         cairo_translate(cr, c.X, c.Y);
                         drawCard(cr, t, l, rows, lines);
                         cairo_restore(cr);
                         if (!r.OwnPage) cuttingMarks(cr, c);
                       }
                     });
}

}  // namespace vantrel::tools
