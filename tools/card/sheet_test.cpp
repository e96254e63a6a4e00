#include "tools/card/sheet.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/format.h"
#include "model/card.h"
#include "testkit/scratch.h"
#include "tools/card/card_print.h"
#include "tools/card/card_run.h"
#include "tools/card/print_testing.h"

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;
using testkit::tempDir;
using namespace testing_print;

// ---- Helpers -----------------------------------------------------------------

int card(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = cardMain(args, out, err);
  EXPECT_EQ(out.str(), "");
  if (status != 0) ADD_FAILURE() << err.str();
  return status;
}

// A page's text as pdftotext should find it: the line's non-empty cells.
std::string cellsLine(const model::CardLine& l) {
  std::string s;
  for (const std::string& c : l.Cells)
    if (!c.empty()) s += (s.empty() ? "" : " ") + c;
  return s;
}

// ---- Fixtures ----------------------------------------------------------------

// The first-run state, metric with a MIL turret, and an imperial one with a
// MOA turret on a farther page, which reaches past the bullet's flight.
std::vector<model::State> knownStates() {
  model::State metric = model::defaultState();
  model::State imperial = model::defaultState();
  imperial.setImperial(true);
  imperial.prof().Turret = 2;
  imperial.CardStep = 100;
  imperial.CardPage = 1;
  imperial.Range = 2800;
  return {metric, imperial};
}

std::vector<std::string> sheetsOf(const model::State& s, SheetFormat f, int rows,
                                  Paper p = Paper::a4) {
  SheetRequest r;
  r.Format = f;
  r.Size = p;
  r.Rows = rows;
  auto files = renderSheets(s, r);
  EXPECT_TRUE(files.has_value()) << files.error();
  return files ? *files : std::vector<std::string>{};
}

// ---- Layout ------------------------------------------------------------------

TEST(SheetLayout, RowsThatFitLeaveTheChartItsRoom) {
  for (Paper p : {Paper::a4, Paper::letter}) {
    int most = maxRows(p);
    EXPECT_GE(most, 25);
    SheetLayout l = sheetLayout(p, most);
    double tableEnd = l.FirstLineTop + most * l.Pitch;
    EXPECT_GT(l.Plot.Y, tableEnd);
    EXPECT_GE(l.Plot.H, 150);
    EXPECT_LE(l.Plot.Y + l.Plot.H, l.H - 36 - 20);
    EXPECT_LT(sheetLayout(p, most + 1).Plot.H, 150);
  }
  EXPECT_NEAR(sheetLayout(Paper::a4, 1).W, 595.28, 0.01);
  EXPECT_NEAR(sheetLayout(Paper::letter, 1).H, 792, 0.01);
}

// ---- PDF -----------------------------------------------------------------------

TEST(SheetPdf, HoldsTheProfileConditionsAndCellTexts) {
  tempDir d;
  int n = 0;
  for (const model::State& s : knownStates()) {
    std::string state = d / ("state" + std::to_string(n) + ".json");
    std::string pdf = d / ("card" + std::to_string(n++) + ".pdf");
    s.save(state);
    int rows = s.Imperial ? 25 : 21;
    ASSERT_EQ(card({"--state", state, "--format", "pdf", "-o", pdf, "--rows", std::to_string(rows),
                    "--paper", s.Imperial ? "letter" : "a4"}),
              0);
    std::vector<std::string> ls = plainLines(poppler(VANTREL_PDFTOTEXT, "-layout", pdf));
    ASSERT_FALSE(ls.empty());

    std::string all;
    for (const std::string& l : ls) all += l + "\n";
    EXPECT_NE(all.find(s.prof().Name), std::string::npos) << all;
    EXPECT_TRUE(hasLine(ls, plain(model::summaryLine(s)))) << all;
    EXPECT_TRUE(hasLine(ls, plain(model::conditionsLine(s)))) << all;

    std::string head1, head2;
    for (const model::CardColumn& c : model::cardColumns(s)) {
      head1 += (head1.empty() ? "" : " ") + std::string(c.Head1);
      if (!c.Head2.empty()) head2 += (head2.empty() ? "" : " ") + c.Head2;
    }
    EXPECT_TRUE(hasLine(ls, head1)) << all;
    EXPECT_TRUE(hasLine(ls, head2)) << all;

    std::vector<model::CardLine> page = model::cardPage(s, rows);
    int unreached = 0;
    // Unreached lines are left off the paper.
    for (const model::CardLine& l : page) {
      EXPECT_EQ(hasLine(ls, cellsLine(l)), l.Pt.OK) << cellsLine(l) << "\n" << all;
      unreached += !l.Pt.OK;
    }
    if (s.Imperial) {
      EXPECT_GT(unreached, 0) << "the fixture should reach past the flight";
    }
  }
}

// With the field inputs on, the header shows the velocity the solution uses
// and the conditions with the day's air, and the foot says once what the
// figures hold beyond the standard model.
TEST(SheetPdf, SaysOnceThatSpinDriftAndPowderAreIn) {
  tempDir d;
  model::State s = model::defaultState();
  s.prof().TwistIn = 10;
  s.prof().BulletLenIn = 1.24;
  s.prof().BulletDiaIn = 0.308;
  s.prof().PowderSens = 2;
  s.prof().PowderRefF = 100;
  s.Pressure = 28.5;
  s.Humidity = 40;
  const std::string state = d / "state.json", pdf = d / "card.pdf";
  s.save(state);
  ASSERT_EQ(card({"--state", state, "--format", "pdf", "-o", pdf}), 0);
  const std::vector<std::string> ls = plainLines(poppler(VANTREL_PDFTOTEXT, "-layout", pdf));
  std::string all;
  for (const std::string& l : ls) all += l + "\n";
  // 2600 + 2 x (59 - 100) = 2518 ft/s: 767 m/s.
  EXPECT_NE(model::summaryLine(s).find("767 m/s (24.0 in barrel)"), std::string::npos);
  EXPECT_TRUE(hasLine(ls, plain(model::summaryLine(s)))) << all;
  EXPECT_TRUE(hasLine(ls, plain(model::conditionsLine(s)))) << all;
  const std::string field = plain(model::fieldLine(s));
  EXPECT_NE(all.find(field), std::string::npos) << all;
  EXPECT_EQ(all.find("spin drift"), all.rfind("spin drift")) << all;
  // The table's cells are the solution's, spin drift included.
  for (const model::CardLine& l : model::cardPage(s, 21))
    EXPECT_TRUE(hasLine(ls, cellsLine(l))) << cellsLine(l) << "\n" << all;
  EXPECT_EQ(all.find("not stable"), std::string::npos) << all;

  // A twist too slow for the bullet is said under the summary, and solved.
  s.prof().TwistIn = 20;
  s.save(state);
  ASSERT_EQ(card({"--state", state, "--format", "pdf", "-o", pdf}), 0);
  const std::vector<std::string> slow = plainLines(poppler(VANTREL_PDFTOTEXT, "-layout", pdf));
  EXPECT_TRUE(hasLine(slow, plain(s.stabilityWarning())));
  EXPECT_NE(s.stabilityWarning(), "");
}

TEST(SheetPdf, EmbedsTheDejaVuFonts) {
  tempDir d;
  std::string pdf = d / "card.pdf";
  model::defaultState().save(d / "state.json");
  ASSERT_EQ(card({"--state", d / "state.json", "--format", "pdf", "-o", pdf}), 0);
  std::vector<std::string> ls = plainLines(poppler(VANTREL_PDFFONTS, "", pdf));
  // A face may be embedded in two subsets (one for the glyphs outside
  // WinAnsi); the four faces are what counts.
  std::set<std::string> faces;
  for (const std::string& l : ls) {
    size_t at = l.find("+DejaVu");
    if (at == std::string::npos) continue;
    EXPECT_NE(l.find(" yes yes "), std::string::npos) << l;
    faces.insert(l.substr(at + 1, l.find(' ', at) - at - 1));
  }
  EXPECT_EQ(faces, (std::set<std::string>{"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansMono",
                                          "DejaVuSansMono-Bold"}));
}

TEST(SheetPdf, ConsecutivePagesOnePerSheet) {
  tempDir d;
  model::State s = model::defaultState();
  s.save(d / "state.json");
  std::string pdf = d / "card.pdf";
  ASSERT_EQ(card({"--state", d / "state.json", "--format", "pdf", "-o", pdf, "--pages", "3",
                  "--page", "1", "--rows", "10", "--step", "25"}),
            0);
  for (int k = 0; k < 3; k++) {
    std::string p = std::to_string(k + 1);
    std::vector<std::string> ls =
        plainLines(poppler(VANTREL_PDFTOTEXT, "-layout -f " + p + " -l " + p, pdf));
    s.CardStep = 25;
    s.CardPage = 1 + k;
    std::vector<model::CardLine> page = model::cardPage(s, 10);
    EXPECT_TRUE(hasLine(ls, cellsLine(page.front()))) << k;
    EXPECT_TRUE(hasLine(ls, cellsLine(page.back()))) << k;
  }
  // pdftotext ends every page with a form feed.
  std::string all = poppler(VANTREL_PDFTOTEXT, "", pdf);
  EXPECT_EQ(std::count(all.begin(), all.end(), '\f'), 3);
}

// ---- PNG and SVG ---------------------------------------------------------------

// Every reached line is printed in black (a slow one is told by its band and
// marker, not by red figures that a black-and-white printer greys); no red in
// the table; an unreached line is left blank.
TEST(SheetPng, RowsAreBlackAndUnreachedOnesBlank) {
  for (const model::State& s : knownStates()) {
    const int rows = 25;
    std::vector<std::string> files = sheetsOf(s, SheetFormat::png, rows);
    ASSERT_EQ(files.size(), 1u);
    image img(files[0]);
    ASSERT_TRUE(img.ok());
    const double k = 300.0 / 72;
    EXPECT_EQ(img.w, static_cast<int>(std::ceil(595.28 * k)));
    EXPECT_EQ(img.h, static_cast<int>(std::ceil(841.89 * k)));

    SheetLayout l = sheetLayout(Paper::a4, rows);
    std::vector<model::CardLine> page = model::cardPage(s, rows);
    int slow = 0, fast = 0;
    for (int r = 0; r < rows; r++) {
      const model::CardLine& line = page[static_cast<size_t>(r)];
      int y0 = static_cast<int>((l.FirstLineTop + r * l.Pitch + 2) * k);
      int y1 = static_cast<int>((l.FirstLineTop + (r + 1) * l.Pitch - 2) * k);
      int red = 0, dark = 0;
      for (int y = y0; y < y1; y++)
        for (int x = static_cast<int>(l.Left * k); x < static_cast<int>(l.Right * k); x++) {
          red += isRed(img.at(x, y));
          dark += isDark(img.at(x, y));
        }
      EXPECT_EQ(red, 0) << line.Range;
      EXPECT_EQ(dark > 0, line.Pt.OK) << line.Range << " dark " << dark;
      slow += line.Slow;
      fast += line.Pt.OK && !line.Slow;
    }
    EXPECT_GT(slow, 0);
    if (!s.Imperial) {
      EXPECT_GT(fast, 0);
    }
  }
}

// Where the drop curve is in one column of the plot: the middle of its dark
// pixels, in image rows; -1 if none.
double curveAt(const image& img, const SheetLayout& l, double k, int x) {
  double sum = 0;
  int n = 0;
  for (int y = static_cast<int>(l.Plot.Y * k) + 4;
       y < static_cast<int>((l.Plot.Y + l.Plot.H) * k) - 4; y++)
    if (isDark(img.at(x, y))) {
      sum += y;
      n++;
    }
  return n ? sum / n : -1;
}

TEST(SheetPng, ChartCrossesTheLineOfSightAtTheZeroRange) {
  model::State metric = model::defaultState();
  model::State imperial = metric;
  imperial.setImperial(true);
  for (const model::State& s : {metric, imperial}) {
    const int rows = 21;
    image img(sheetsOf(s, SheetFormat::png, rows)[0]);
    ASSERT_TRUE(img.ok());
    const double k = 300.0 / 72;
    SheetLayout l = sheetLayout(Paper::a4, rows);
    Chart c = pageChart(s, rows);
    ChartScale sc = chartScale(l, c);

    double zero = s.prof().Zero;
    double atZero = curveAt(img, l, k, static_cast<int>(std::lround(sc.x(zero) * k)));
    EXPECT_NEAR(atZero, sc.y(0) * k, 2) << s.Imperial;

    // Farther out, still above Mach 1.2, the curve is well below the line of
    // sight and where the solver puts it.
    ASSERT_GT(c.Transonic, 0);
    ChartSample far = c.Samples[0];
    for (const ChartSample& p : c.Samples)
      if (p.Range <= 0.7 * c.Transonic) far = p;
    ASSERT_GE(far.Mach, 1.2);
    double atFar = curveAt(img, l, k, static_cast<int>(std::lround(sc.x(far.Range) * k)));
    EXPECT_NEAR(atFar, sc.y(far.Drop) * k, 3) << far.Range;
    EXPECT_GT(atFar - sc.y(0) * k, 40);
  }
}

// Once the colour is gone, a slow line still has a dark marker beside its
// range and a grey band behind it; a fast line has neither.
TEST(SheetPng, SlowLinesAreMarkedInGreyscale) {
  const model::State s = knownStates()[0];
  const int rows = 25;
  image img(sheetsOf(s, SheetFormat::png, rows)[0]);
  ASSERT_TRUE(img.ok());
  const double k = 300.0 / 72;
  const SheetLayout l = sheetLayout(Paper::a4, rows);
  auto grey = [&](double xPt, double yPt) {
    std::array<int, 3> c = img.at(static_cast<int>(xPt * k), static_cast<int>(yPt * k));
    return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2];
  };
  int slow = 0, fast = 0;
  std::vector<model::CardLine> page = model::cardPage(s, rows);
  for (int r = 0; r < rows; r++) {
    const model::CardLine& line = page[static_cast<size_t>(r)];
    const double mid = l.FirstLineTop + (r + 0.5) * l.Pitch;
    // The marker stands in the first few points; the band runs on past it.
    const double marker = grey(l.Left + 4.5, mid);
    const double band = grey(l.Left + 10, mid + 3);
    if (line.Slow) {
      EXPECT_LT(marker, 100) << line.Range;
      EXPECT_LT(band, 245) << line.Range;
      slow++;
    } else {
      EXPECT_GT(marker, 250) << line.Range;
      EXPECT_GT(band, 250) << line.Range;
      fast++;
    }
  }
  EXPECT_GT(slow, 0);
  EXPECT_GT(fast, 0);
}

// The run that used to print two sheets of "--" stops after the last page
// the bullet reaches, and says so.
TEST(SheetPdf, PrintingStopsAtTheLastUsefulPage) {
  tempDir d;
  model::State s = model::defaultState();
  s.save(d / "state.json");
  s.CardStep = 100;
  int useful = 0;
  for (int p = 0; p < 3; p++) {
    model::State t = s;
    t.CardPage = p;
    for (const model::CardLine& c : model::cardPage(t, 30))
      if (c.Pt.OK) useful = p + 1;
  }
  ASSERT_EQ(useful, 2) << "the fixture should reach into the second page only";
  cardResult r = runCard({"--state", d / "state.json", "--format", "pdf", "-o", d / "card.pdf",
                          "--step", "100", "--pages", "3", "--rows", "30"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("vantrel-card: printed 2 pages of 3; the next would begin at 6100 m, "
                       "beyond the bullet's reach\n"),
            std::string::npos)
      << r.err;
  std::string all = poppler(VANTREL_PDFTOTEXT, "", d / "card.pdf");
  EXPECT_EQ(std::count(all.begin(), all.end(), '\f'), useful);

  // A run whose file cannot be written claims no pages.
  cardResult full = runCard({"--state", d / "state.json", "--format", "pdf", "-o", "/dev/full",
                             "--step", "100", "--pages", "3", "--rows", "30"});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err.find("printed"), std::string::npos) << full.err;

  // A single page past the reach is an error naming the last useful one.
  cardResult one = runCard({"--state", d / "state.json", "--format", "pdf", "-o", d / "far.pdf",
                            "--step", "100", "--page", "5", "--rows", "30"});
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.err.find("page 5 is past the bullet's reach; the last useful page is 1"),
            std::string::npos)
      << one.err;
  EXPECT_FALSE(fs::exists(d / "far.pdf"));
}

// Every sheet of a run draws its chart over the same range: the text under
// the plot (tick labels and the axis' name) is the same on each.
TEST(SheetPdf, EveryPageOfARunHasTheSameChartRange) {
  tempDir d;
  model::defaultState().save(d / "state.json");
  const int rows = 20;
  ASSERT_EQ(card({"--state", d / "state.json", "--format", "pdf", "-o", d / "card.pdf", "--step",
                  "25", "--pages", "3", "--rows", std::to_string(rows)}),
            0);
  const SheetLayout l = sheetLayout(Paper::a4, rows);
  const std::string below =
      base::strf("-x 0 -y %d -W %d -H %d", static_cast<int>(l.Plot.Y + l.Plot.H + 1),
                 static_cast<int>(l.W), static_cast<int>(l.H - l.Plot.Y - l.Plot.H - 1));
  std::vector<std::string> axes;
  for (int p = 1; p <= 3; p++)
    axes.push_back(poppler(VANTREL_PDFTOTEXT, base::strf("-layout -f %d -l %d ", p, p) + below,
                           d / "card.pdf"));
  EXPECT_NE(axes[0].find("range, m"), std::string::npos) << axes[0];
  EXPECT_EQ(axes[1], axes[0]);
  EXPECT_EQ(axes[2], axes[0]);
  // It reaches the farthest line of the last page, 25 x 60 = 1500 m.
  std::vector<std::string> ticks;
  std::istringstream in(axes[0]);
  for (std::string w; in >> w;)
    if (std::isdigit(static_cast<unsigned char>(w[0]))) ticks.push_back(w);
  ASSERT_FALSE(ticks.empty()) << axes[0];
  EXPECT_GE(std::stod(ticks.back()), 1500) << axes[0];
}

TEST(SheetSvg, OnePagePerFileAtPaperSize) {
  tempDir d;
  model::defaultState().save(d / "state.json");
  ASSERT_EQ(card({"--state", d / "state.json", "--format", "svg", "-o", d / "card.svg", "--pages",
                  "2", "--paper", "letter"}),
            0);
  EXPECT_FALSE(fs::exists(d / "card.svg"));
  for (const char* name : {"card-1.svg", "card-2.svg"}) {
    std::ifstream in(d / name);
    std::string svg((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(svg.find("<svg"), std::string::npos) << name;
    EXPECT_NE(svg.find("width=\"612pt\""), std::string::npos) << svg.substr(0, 300);
    EXPECT_NE(svg.find("height=\"792pt\""), std::string::npos) << svg.substr(0, 300);
  }

  ASSERT_EQ(
      card({"--state", d / "state.json", "--format", "png", "-o", d / "card.png", "--dpi", "72"}),
      0);
  std::ifstream in(d / "card.png", std::ios::binary);
  std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  image img(png);
  ASSERT_TRUE(img.ok());
  EXPECT_EQ(img.w, 596);
  EXPECT_EQ(img.h, 842);
}

}  // namespace
}  // namespace vantrel::tools
