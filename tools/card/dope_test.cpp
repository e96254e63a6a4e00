// The dope card, read back as a user would: its figures against the range
// card and the JSON output at the holds' wind, its size in the PDF, its text
// inside the card, and its slow lines in black and white.
#include "tools/card/dope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "base/format.h"
#include "model/card.h"
#include "testkit/scratch.h"
#include "tools/card/card_run.h"
#include "tools/card/print_testing.h"

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;
using namespace testing_print;
using testkit::envVar;
using testkit::slurp;
using testkit::tempDir;
using testkit::tree;

cardResult print(std::vector<std::string> args) {
  cardResult r = runCard(args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  return r;
}

// The first-run state (metric, MIL) a step of 100 out past Mach 1.2; imperial
// on a quarter-MOA turret with a head wind of its own and an uphill angle;
// a page that goes past the bullet's reach; and the first run with every
// field input on (a left-hand twist, powder, pressure, humidity).
std::vector<model::State> dopeStates() {
  model::State metric = model::defaultState();
  metric.CardStep = 100;
  model::State imperial = model::defaultState();
  imperial.setImperial(true);
  imperial.prof().Turret = 2;
  imperial.CardStep = 50;
  imperial.CardPage = 1;
  imperial.WindSpeed = 20;
  imperial.WindClock = 12;
  imperial.Angle = 15;
  model::State far = model::defaultState();
  far.CardStep = 100;
  far.CardPage = 3;
  model::State field = metric;
  field.prof().TwistIn = -9;
  field.prof().BulletLenIn = 1.24;
  field.prof().BulletDiaIn = 0.308;
  field.prof().PowderSens = 1.5;
  field.prof().PowderRefF = 90;
  field.Pressure = 26.5;
  field.Humidity = 70;
  return {metric, imperial, far, field};
}

double grey(std::array<int, 3> c) { return 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]; }

// ---- Figures -------------------------------------------------------------------

// Range, elevation and clicks are the RANGE CARD's for the same state; the
// holds are the windage of --format json run with that wind from 3 o'clock.
TEST(DopeCard, FiguresAreTheRangeCardsAndTheHoldsThoseOfThatWind) {
  tempDir d;
  int n = 0;
  const int rows = dopeLayout(90, 55).Rows;
  ASSERT_GE(rows, 8) << "a 90 x 55 mm card holds a useful number of lines";
  for (const model::State& s : dopeStates()) {
    SCOPED_TRACE(n);
    const std::string state = d / ("state" + std::to_string(n) + ".json");
    const std::string pdf = d / ("dope" + std::to_string(n++) + ".pdf");
    s.save(state);
    print({"--state", state, "--layout", "dope", "--size", "90x55", "--format", "pdf", "-o", pdf});

    std::array<nlohmann::json, 2> held;
    for (size_t k = 0; k < 2; k++) {
      model::State w = s;
      w.WindSpeed = k == 0 ? 5 : 10;
      w.WindClock = 3;
      w.save(d / "wind.json");
      cardResult j =
          runCard({"--state", d / "wind.json", "--format", "json", "--rows", std::to_string(rows)});
      ASSERT_EQ(j.status, 0) << j.err;
      held[k] = nlohmann::json::parse(j.out)["card"];
      ASSERT_EQ(held[k].size(), static_cast<size_t>(rows));
    }

    std::vector<std::string> ls = plainLines(poppler(VANTREL_PDFTOTEXT, "-layout", pdf));
    std::string all;
    for (const std::string& l : ls) all += l + "\n";
    const std::string wind = s.windUnit();
    const std::string angle = model::turrets[size_t(s.prof().Turret)].mil ? "MIL" : "MOA";
    EXPECT_TRUE(hasLine(ls, "RANGE ELEV CLICKS 5 " + wind + " 10 " + wind)) << all;
    EXPECT_TRUE(hasLine(ls, s.distUnit() + (" " + angle + " " + angle + " " + angle))) << all;
    EXPECT_NE(all.find(s.prof().Name), std::string::npos) << all;
    // The velocity the solution uses, the powder's temperature included.
    EXPECT_NE(all.find(s.velStr(s.muzzle().FPS)), std::string::npos) << all;
    EXPECT_EQ(all.find("spin drift included") != std::string::npos, s.prof().spinOn()) << all;
    if (s.Pressure != 0) EXPECT_NE(all.find(s.pressureStr(s.Pressure)), std::string::npos) << all;

    std::vector<model::CardLine> card = model::cardPage(s, rows);
    int reached = 0, unreached = 0;
    for (size_t j = 0; j < card.size(); j++) {
      std::string want;
      for (size_t i = 0; i < 3; i++)
        if (!card[j].Cells[i].empty()) want += (want.empty() ? "" : " ") + card[j].Cells[i];
      for (const nlohmann::json& h : held)
        want += " " + (h[j]["ok"].get<bool>() ? h[j]["wind"].get<std::string>() : "--");
      // Unreached lines are left off the card.
      EXPECT_EQ(hasLine(ls, want), card[j].Pt.OK) << want << "\n" << all;
      (card[j].Pt.OK ? reached : unreached)++;
    }
    if (n == 3) {
      EXPECT_GT(unreached, 0) << "the fixture should reach past the flight";
    } else {
      EXPECT_EQ(unreached, 0);
      EXPECT_GT(reached, 0);
    }
  }
}

// ---- Size and placement ----------------------------------------------------------

TEST(DopeCard, PagesAreTheAskedSizeWithAsManyCardsAsFit) {
  tempDir d;
  model::State s = model::defaultState();
  s.save(d / "state.json");
  struct asked {
    std::vector<std::string> args;
    double wPt, hPt;  // the page
    size_t cards;
  };
  const double mm = 72 / 25.4;
  // A4 holds two 90 mm cards across and four 55 mm ones down within 10 mm
  // margins and 6 mm gutters.
  const std::vector<asked> cases = {
      {{}, 595.28, 841.89, 8},
      {{"--paper", "letter"}, 612, 792, 8},
      {{"--copies", "3"}, 595.28, 841.89, 3},
      {{"--size", "90x55"}, 90 * mm, 55 * mm, 1},
      {{"--size", "50x30"}, 50 * mm, 30 * mm, 1},
      {{"--size", "85.6x54"}, 85.6 * mm, 54 * mm, 1},
      {{"--size", "297x210"}, 297 * mm, 210 * mm, 1},
      {{"--size", "60x40", "--paper", "a4"}, 595.28, 841.89, 2 * 6},
  };
  for (const asked& a : cases) {
    std::vector<std::string> args = {
        "--state", d / "state.json", "--layout", "dope", "--format", "pdf", "-o", d / "dope.pdf"};
    args.insert(args.end(), a.args.begin(), a.args.end());
    print(args);
    std::string info = poppler(VANTREL_PDFINFO, "", d / "dope.pdf");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex("Page size: +([0-9.]+) x ([0-9.]+) pts")))
        << info;
    EXPECT_NEAR(std::stod(m[1]), a.wPt, 0.01) << info;
    EXPECT_NEAR(std::stod(m[2]), a.hPt, 0.01) << info;
    std::string text = poppler(VANTREL_PDFTOTEXT, "-raw", d / "dope.pdf");
    size_t heads = 0;
    for (size_t at = 0; (at = text.find("RANGE", at)) != std::string::npos; at++) heads++;
    EXPECT_EQ(heads, a.cards) << (a.args.empty() ? "" : a.args[0]);
  }
}

// A name too long for the card is cut between two characters, never inside
// one: the header still reads as text, ending in an ellipsis.
TEST(DopeCard, ALongNameIsCutBetweenCharacters) {
  tempDir d;
  model::State s = model::defaultState();
  s.prof().Name.clear();
  for (int i = 0; i < 20; i++) s.prof().Name += "\u00dcber\u00b7l\u00e4ng ";
  ASSERT_TRUE(s.save(d / "state.json"));
  print({"--state", d / "state.json", "--layout", "dope", "--size", "50x30", "--format", "pdf",
         "-o", d / "dope.pdf"});
  const std::string text = poppler(VANTREL_PDFTOTEXT, "", d / "dope.pdf");
  EXPECT_NE(text.find("\u00dcber\u00b7l\u00e4ng"), std::string::npos) << text;
  EXPECT_NE(text.find("\u2026"), std::string::npos) << text;
  EXPECT_EQ(text.find("\ufffd"), std::string::npos) << text;
}

// Every word pdftotext finds, and every inked pixel of the PNG, lies inside
// the card's margins, for small and large cards and the widest figures.
TEST(DopeCard, TextStaysInsideTheCard) {
  tempDir d;
  std::vector<model::State> states = dopeStates();
  model::State wide = model::defaultState();
  wide.setImperial(true);
  wide.prof().Name = "Very long custom profile name that cannot fit on any small card at all";
  wide.prof().Turret = 3;  // eighth-MOA clicks: the most digits
  wide.CardStep = 100;
  wide.Temp = -40;
  wide.Alt = 15000;
  states.push_back(wide);
  // (A far page's long ranges are past the bullet's reach: never printed.)

  const std::regex word(
      "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">");
  for (auto [w, h] : {std::pair{50.0, 30.0}, {90.0, 55.0}, {120.0, 40.0}, {216.0, 297.0}}) {
    const DopeLayout l = dopeLayout(w, h);
    const std::string size = base::strf("%gx%g", w, h);
    for (size_t n = 0; n < states.size(); n++) {
      SCOPED_TRACE(size + " state " + std::to_string(n));
      // A page past the bullet's reach on a card this size is not printed.
      if (paperPage(states[n], l.Rows).empty()) continue;
      states[n].save(d / "state.json");
      print({"--state", d / "state.json", "--layout", "dope", "--size", size, "--format", "pdf",
             "-o", d / "dope.pdf"});
      std::string boxes = poppler(VANTREL_PDFTOTEXT, "-bbox", d / "dope.pdf");
      int words = 0;
      for (std::sregex_iterator it(boxes.begin(), boxes.end(), word), end; it != end; ++it) {
        double x0 = std::stod((*it)[1]), y0 = std::stod((*it)[2]);
        double x1 = std::stod((*it)[3]), y1 = std::stod((*it)[4]);
        EXPECT_GE(x0, l.Margin - 1) << it->str();
        EXPECT_LE(x1, l.W - l.Margin + 1) << it->str();
        EXPECT_GE(y0, 0) << it->str();
        EXPECT_LE(y1, l.H) << it->str();
        words++;
      }
      EXPECT_GT(words, 10);

      print({"--state", d / "state.json", "--layout", "dope", "--size", size, "--format", "png",
             "--dpi", "150", "-o", d / "dope.png"});
      image img(slurp(d / "dope.png"));
      ASSERT_TRUE(img.ok());
      const double k = 150 / 72.0;
      int x0 = img.w, x1 = -1, y0 = img.h, y1 = -1;
      for (int y = 0; y < img.h; y++)
        for (int x = 0; x < img.w; x++)
          if (grey(img.at(x, y)) < 250) {
            x0 = std::min(x0, x), x1 = std::max(x1, x);
            y0 = std::min(y0, y), y1 = std::max(y1, y);
          }
      EXPECT_GE(x0, static_cast<int>(l.Margin * k) - 1);
      EXPECT_LE(x1, static_cast<int>(std::ceil((l.W - l.Margin) * k)) + 1);
      EXPECT_GE(y0, static_cast<int>(l.Margin * k) - 1);
      EXPECT_LE(y1, static_cast<int>(std::ceil((l.H - l.Margin) * k)) + 1);
    }
  }
}

// ---- Black and white -------------------------------------------------------------

// A slow line keeps a dark marker beside its range and a grey band once the
// colour is gone; a fast line has neither.
TEST(DopeCard, SlowLinesAreMarkedInGreyscale) {
  tempDir d;
  model::State s = dopeStates()[0];
  s.save(d / "state.json");
  print({"--state", d / "state.json", "--layout", "dope", "--size", "90x55", "--format", "png",
         "-o", d / "dope.png"});
  image img(slurp(d / "dope.png"));
  ASSERT_TRUE(img.ok());
  const double k = 300 / 72.0;
  const DopeLayout l = dopeLayout(90, 55);
  std::vector<model::CardLine> card = model::cardPage(s, l.Rows);
  int slow = 0, fast = 0;
  for (int r = 0; r < l.Rows; r++) {
    const model::CardLine& line = card[size_t(r)];
    const double mid = l.FirstLineTop + (r + 0.5) * l.Pitch;
    double marker = 0, band = 0;
    int nm = 0, nb = 0;
    for (int y = int((mid - l.Marker / 3) * k); y <= int((mid + l.Marker / 3) * k); y++) {
      for (int x = int((l.Margin + l.Marker * 0.2) * k); x <= int((l.Margin + l.Marker * 0.8) * k);
           x++, nm++)
        marker += grey(img.at(x, y));
      // Just right of the marker, left of any figure.
      for (int x = int((l.Margin + l.Marker + 0.1 * l.Size) * k);
           x <= int((l.Margin + l.Marker + 0.25 * l.Size) * k); x++, nb++)
        band += grey(img.at(x, y));
    }
    marker /= nm;
    band /= nb;
    if (line.Slow) {
      EXPECT_LT(marker, 100) << line.Range;
      EXPECT_LT(band, 245) << line.Range;
      EXPECT_GT(band, 180) << line.Range;
      slow++;
    } else {
      EXPECT_GT(marker, 250) << line.Range;
      EXPECT_GT(band, 250) << line.Range;
      fast += line.Pt.OK;
    }
  }
  EXPECT_GT(slow, 0);
  EXPECT_GT(fast, 0);
}

// The column heads survive a one-bit printer: with every pixel made black or
// white at mid grey, their band is mostly white and holds black letters.
TEST(DopeCard, ColumnHeadsAreBlackOnWhite) {
  tempDir d;
  model::State s = dopeStates()[0];
  s.save(d / "state.json");
  print({"--state", d / "state.json", "--layout", "dope", "--size", "90x55", "--format", "png",
         "-o", d / "dope.png"});
  image img(slurp(d / "dope.png"));
  ASSERT_TRUE(img.ok());
  const double k = 300 / 72.0;
  const DopeLayout l = dopeLayout(90, 55);
  int black = 0, all = 0;
  // Inside the band, clear of its rules.
  for (int y = int((l.BandTop + 1.2) * k); y < int((l.BandTop + l.BandH - 1.2) * k); y++)
    for (int x = int(l.Margin * k); x < int((l.W - l.Margin) * k); x++, all++)
      black += grey(img.at(x, y)) < 128;
  ASSERT_GT(all, 0);
  EXPECT_GT(black, 0) << "the heads print";
  EXPECT_LT(black, all / 3) << "on white";
}

// ---- Runs of pages and the state -------------------------------------------------

// Pages past the bullet's reach are not printed, and the picture files are
// named for the pages asked for.
TEST(DopeCard, PagesStopAtTheLastUsefulOne) {
  tempDir d;
  model::State s = model::defaultState();
  s.CardStep = 100;
  s.save(d / "state.json");
  const int rows = dopeLayout(90, 55).Rows;
  int useful = 0;
  for (int p = 0; p < 8; p++) {
    model::State t = s;
    t.CardPage = p;
    for (const model::CardLine& c : model::cardPage(t, rows))
      if (c.Pt.OK) useful = p + 1;
  }
  ASSERT_GT(useful, 1);
  ASSERT_LT(useful, 8);
  cardResult r = print({"--state", d / "state.json", "--layout", "dope", "--size", "90x55",
                        "--format", "png", "--dpi", "72", "-o", d / "dope.png", "--pages", "8"});
  EXPECT_NE(r.err.find(base::strf("printed %d pages of 8", useful)), std::string::npos) << r.err;
  for (int p = 1; p <= 8; p++)
    EXPECT_EQ(fs::exists(d / base::strf("dope-%d.png", p)), p <= useful) << p;
}

TEST(DopeCard, TheStateFileIsNeverWritten) {
  tempDir d;
  envVar x("XDG_CONFIG_HOME", (d / "config").c_str());
  const std::string path = d / "config/vantrel/state.json";
  model::State s = model::defaultState();
  s.Range = 700;
  s.save(path);
  const std::string bytes = slurp(path);
  const auto files = tree(d / "config");
  fs::create_directory(d / "out");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--layout", "dope", "--format", "pdf", "-o", d / "out/a.pdf"},
        std::vector<std::string>{"--layout", "dope", "--size", "60x40", "--format", "svg", "-o",
                                 d / "out/a.svg", "--pages", "3"},
        std::vector<std::string>{"--format", "png", "--dpi", "50", "-o", d / "out/b.png", "--pages",
                                 "2"}}) {
    cardResult r = print(args);
    EXPECT_EQ(r.err.rfind("state: " + path + "\n", 0), 0u) << r.err;
  }
  EXPECT_EQ(slurp(path), bytes);
  EXPECT_EQ(tree(d / "config"), files);
}

// ---- Command line ----------------------------------------------------------------

TEST(DopeCard, CommandLineLimits) {
  const int most = dopeLayout(90, 55).Rows;
  const std::vector<std::string> pdf = {"--format", "pdf", "-o", "x.pdf"};
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--layout", "dope", "--rows", std::to_string(most + 1)},
       base::strf("a 90 x 55 mm card holds %d lines, not %d", most, most + 1)},
      {{"--layout", "dope", "--copies", "9"}, "8 cards of 90 x 55 mm fit on a4 paper, not 9"},
      {{"--layout", "dope", "--copies", "0"}, "--copies"},
      {{"--layout", "dope", "--size", "40x30"}, "--size must be"},
      {{"--layout", "dope", "--size", "90x"}, "--size must be"},
      {{"--layout", "dope", "--size", "300x300"}, "--size must be"},
      {{"--layout", "dope", "--size", "nanx55"}, "--size must be"},
      {{"--layout", "dope", "--size", "216x297", "--paper", "a4"}, "does not fit on a4 paper"},
      {{"--size", "90x55"}, "need --layout dope"},
      {{"--layout", "card"}, "--layout must be sheet or dope"},
      {{"--pages", "101"}, "--pages must be a whole number from 1 to 100"},
      {{"--page", "9223372036854775807", "--pages", "2"}, "--page must be a whole number from 0"},
  };
  for (const auto& [args, says] : bad) {
    std::vector<std::string> all = pdf;
    all.insert(all.end(), args.begin(), args.end());
    cardResult r = runCard(all);
    EXPECT_EQ(r.status, 2) << says;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  }
  cardResult text = runCard({"--layout", "dope"});
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.err.find("need --format pdf, svg or png"), std::string::npos) << text.err;

  auto o = parseCardArgs(std::vector<std::string>{"--layout=dope", "--format", "svg", "-o", "x",
                                                  "--size", "85.6x54", "--rows", "4"});
  ASSERT_TRUE(o.has_value()) << o.error();
  EXPECT_EQ(o->rows, 4);
  EXPECT_TRUE(o->ownPage);
  EXPECT_DOUBLE_EQ(o->widthMm, 85.6);
  auto tiled = parseCardArgs(
      std::vector<std::string>{"--layout=dope", "--format", "svg", "-o", "x", "--copies", "2"});
  ASSERT_TRUE(tiled.has_value()) << tiled.error();
  EXPECT_EQ(tiled->rows, most);
  EXPECT_FALSE(tiled->ownPage);
}

}  // namespace
}  // namespace vantrel::tools
