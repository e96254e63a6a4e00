// The dope card: a small card for the rifle (90 x 55 mm unless asked
// otherwise) with range, elevation, clicks and the holds for a full-value
// wind of 5 and 10 mph (km/h in metric), in large bold figures; printed as
// many times as fit on a sheet with cutting marks, or alone on a page of its
// own size. Lengths are in points (1/72 in) from the card's top left.
#pragma once

#include <array>
#include <expected>
#include <string>
#include <vector>

#include "model/card.h"
#include "tools/card/sheet.h"

namespace vantrel::tools {

inline constexpr double mmPt = 72 / 25.4;

// The card's size in mm: from 50 x 30 up to what a sheet holds either way
// round.
inline constexpr double leastCardW = 50, leastCardH = 30;
bool cardSizeFits(double wMm, double hMm);

struct DopeLayout {
  double W, H;            // the card
  double Margin;          // inner margin on every side
  double HeadBase;        // baseline of the header line
  double HeadSize;        // its largest font size
  double BandTop, BandH;  // the columns' header band
  double BandSize;        // font size of the band and the footer
  double FirstLineTop;
  double Pitch;                 // height of one line
  double Size;                  // font size of the figures
  int Rows;                     // lines that fit
  double Marker;                // size of the slow-line marker, at the margin
  std::array<double, 5> Right;  // right edges of RANGE, ELEV, CLICKS and the two holds
  double FootBase;              // baseline of the footer
};

DopeLayout dopeLayout(double wMm, double hMm);

// The wind speeds the holds are for, in mph or km/h.
inline constexpr std::array<double, 2> holdWinds = {5, 10};

struct DopeLine {
  model::CardLine Card;              // as on the RANGE CARD, in the state's own wind
  std::array<std::string, 2> Holds;  // turret-unit texts; "--" where not reached
};

// The lines of the state's current page that go on paper (paperPage): the
// RANGE CARD's, with the holds from the same solver for a wind of each speed
// from 3 o'clock, everything else as in the state.
std::vector<DopeLine> dopeLines(const model::State& s, int rows, double maxElev = 0);

// The header's one line: profile, zero, velocity and conditions.
std::string dopeHeader(const model::State& s);

struct DopeRequest {
  SheetFormat Format = SheetFormat::pdf;
  double WMm = 90, HMm = 55;
  bool OwnPage = false;  // one card on a page of its size; else tiled on Size
  Paper Size = Paper::a4;
  int Copies = 0;  // cards on a sheet; 0: as many as fit
  int Rows = 0;    // 0: as many as fit
  int Pages = 1;   // consecutive card pages from the state's CardPage
  double Dpi = 300;
  double MaxElev = 0;  // the turret's travel, in its unit; 0: no limit
};

struct DopePlacement {
  double W, H;              // the page
  std::vector<Rect> Cards;  // where the cards go, row by row
};

// Where the cards of a request go; no card when none fits the paper.
DopePlacement placeCards(const DopeRequest& r);

// The files' contents as for the sheet: one PDF, or one SVG or PNG per page.
std::expected<std::vector<std::string>, std::string> renderDope(const model::State& s,
                                                                const DopeRequest& r);

}  // namespace vantrel::tools
