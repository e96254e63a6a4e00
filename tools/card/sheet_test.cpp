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

#include "model/card.h"
#include "testkit/scratch.h"
#include "tools/card/card_print.h"

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;
using testkit::tempDir;

// ---- Helpers -----------------------------------------------------------------

int card(std::vector<std::string> args) {
  std::ostringstream out, err;
  int status = cardMain(args, out, err);
  EXPECT_EQ(out.str(), "");
  if (status != 0) ADD_FAILURE() << err.str();
  return status;
}

// Standard output of a poppler tool run on a file.
std::string poppler(const char* tool, const std::string& options, const std::string& file) {
  if (tool[0] == '\0' || !fs::exists(tool)) {
    ADD_FAILURE() << "poppler-utils is needed (pdftotext, pdffonts)";
    return "";
  }
  std::string cmd = std::string(tool) + " " + options + " '" + file + "'" +
                    (std::string(tool).ends_with("pdftotext") ? " -" : "");
  std::string text;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    EXPECT_EQ(::pclose(p), 0) << cmd;
  }
  return text;
}

// Runs of blanks as one, lines apart: pdftotext spaces words as it likes.
std::vector<std::string> plainLines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    std::istringstream w(l);
    std::string out;
    for (std::string word; w >> word;) out += (out.empty() ? "" : " ") + word;
    v.push_back(out);
  }
  return v;
}
std::string plain(const std::string& s) { return plainLines(s).at(0); }

bool hasLine(const std::vector<std::string>& ls, const std::string& want) {
  return std::find(ls.begin(), ls.end(), want) != ls.end();
}

// A page's text as pdftotext should find it: the line's non-empty cells.
std::string cellsLine(const model::CardLine& l) {
  std::string s;
  for (const std::string& c : l.Cells)
    if (!c.empty()) s += (s.empty() ? "" : " ") + c;
  return s;
}

struct image {
  cairo_surface_t* sf = nullptr;
  int w = 0, h = 0;
  explicit image(const std::string& png) {
    struct reader {
      const std::string* data;
      size_t at = 0;
    } r{&png};
    sf = cairo_image_surface_create_from_png_stream(
        [](void* c, unsigned char* out, unsigned int n) {
          auto* rd = static_cast<reader*>(c);
          if (rd->at + n > rd->data->size()) return CAIRO_STATUS_READ_ERROR;
          std::memcpy(out, rd->data->data() + rd->at, n);
          rd->at += n;
          return CAIRO_STATUS_SUCCESS;
        },
        &r);
    cairo_surface_flush(sf);
    w = cairo_image_surface_get_width(sf);
    h = cairo_image_surface_get_height(sf);
  }
  ~image() { cairo_surface_destroy(sf); }
  image(const image&) = delete;
  image& operator=(const image&) = delete;
  bool ok() const { return cairo_surface_status(sf) == CAIRO_STATUS_SUCCESS; }
  std::array<int, 3> at(int x, int y) const {
    const unsigned char* row = cairo_image_surface_get_data(sf) +
                               static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(sf);
    std::uint32_t px;
    std::memcpy(&px, row + 4 * x, 4);
    return {static_cast<int>(px >> 16 & 255), static_cast<int>(px >> 8 & 255),
            static_cast<int>(px & 255)};
  }
};

bool isRed(std::array<int, 3> c) { return c[0] > 150 && c[1] < 90 && c[2] < 90; }
bool isDark(std::array<int, 3> c) { return std::max({c[0], c[1], c[2]}) < 100; }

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
    for (const model::CardLine& l : page) {
      EXPECT_TRUE(hasLine(ls, cellsLine(l))) << cellsLine(l) << "\n" << all;
      unreached += !l.Pt.OK;
    }
    if (s.Imperial) {
      EXPECT_GT(unreached, 0) << "the fixture should reach past the flight";
    }
  }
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

TEST(SheetPng, RedRowsAreTheSlowOnes) {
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
      EXPECT_EQ(red > 0, line.Slow) << line.Range << " red " << red;
      EXPECT_EQ(dark > 0, !line.Slow) << line.Range << " dark " << dark;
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
