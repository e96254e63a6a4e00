// vantrel-card's paper as a user prints it: it stops at the last useful line
// (the bullet's reach, or the turret's travel), carries its resolution and its
// format in its name, prints slow lines in black, and cuts a long title
// quickly. Figures to expect come from the tool's own JSON lines, which the
// paper does not use, and from the file formats themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "testkit/run.h"
#include "testkit/scratch.h"

namespace vantrel::tools {
namespace {

using namespace testkit;
namespace fs = std::filesystem;

struct paper : ::testing::Test {
  tempDir d;
  std::map<std::string, std::optional<std::string>> env;
  void SetUp() override { env = {{"HOME", d.path}, {"XDG_CONFIG_HOME", d / "cfg"}}; }
  ran card(std::vector<std::string> args, std::chrono::seconds timeout = std::chrono::seconds(60)) {
    args.insert(args.begin(), VANTREL_CARD);
    return runTool(args, "", env, timeout);
  }
  // The page's lines as the JSON output gives them: range and elevation.
  std::vector<std::pair<double, std::optional<double>>> jsonPage(long long page, int rows = 21) {
    ran r =
        card({"--format", "json", "--page", std::to_string(page), "--rows", std::to_string(rows)});
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::pair<double, std::optional<double>>> lines;
    const std::string cardPart = r.out.substr(r.out.find("\"card\""));
    std::regex line(
        R"re("range": ([0-9.]+), "rangeFt": [^,]+, "ok": (true|false), .*?"elevMil": ([-0-9.e]+))re");
    for (auto it = std::sregex_iterator(cardPart.begin(), cardPart.end(), line);
         it != std::sregex_iterator(); ++it) {
      std::optional<double> elev;
      if ((*it)[2] == "true") elev = std::stod((*it)[3]);
      lines.emplace_back(std::stod((*it)[1]), elev);
    }
    return lines;
  }
  std::string pdfText(const std::string& pdf) {
    ran r = runTool({VANTREL_PDFTOTEXT, "-layout", pdf, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
};

bool startsALine(const std::string& text, double range) {
  std::ostringstream n;
  n << range;
  return std::regex_search(text, std::regex("(^|\n) *" + n.str() + " "));
}

TEST_F(paper, APagePastTheReachIsAnErrorNamingTheLastUsefulOne) {
  // The last page with a reached line, from the text formats, which keep
  // printing every page; ten lines, as many as the dope card holds.
  long long last = -1;
  for (long long p = 0; p < 40; p++) {
    const auto lines = jsonPage(p, 10);
    if (std::none_of(lines.begin(), lines.end(), [](const auto& l) { return l.second; })) break;
    last = p;
  }
  ASSERT_GE(last, 0);
  for (const char* layout : {"sheet", "dope"}) {
    SCOPED_TRACE(layout);
    const std::string pdf = d / (std::string(layout) + ".pdf");
    ran r = card({"--layout", layout, "--format", "pdf", "-o", pdf, "--rows", "10", "--page",
                  std::to_string(last + 1)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("page " + std::to_string(last + 1) +
                         " is past the bullet's reach; the last useful page is " +
                         std::to_string(last) + " (--page " + std::to_string(last) + ")"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(fs::exists(pdf));
    r = card({"--layout", layout, "--format", "pdf", "-o", pdf, "--rows", "10", "--page",
              std::to_string(last)});
    EXPECT_EQ(r.status, 0) << r.err;
    // Unreached lines are left off: no "--" where a figure would be.
    EXPECT_EQ(pdfText(pdf).find("--"), std::string::npos) << pdfText(pdf);
  }
}

TEST_F(paper, MaxElevEndsTheCardWhereTheElevationPassesIt) {
  // The first-run turret is in MIL; the first line of page 0 needing more
  // than 3 MIL is the first left off.
  const auto lines = jsonPage(0);
  size_t cut = 0;
  while (cut < lines.size() && lines[cut].second && std::abs(*lines[cut].second) <= 3) cut++;
  ASSERT_GT(cut, 1u);
  ASSERT_LT(cut, lines.size());
  const std::string pdf = d / "sheet.pdf";
  ran r = card({"--format", "pdf", "-o", pdf, "--max-elev", "3", "--pages", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("printed 1 page of 3; the next would begin at"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("beyond the bullet's reach or --max-elev"), std::string::npos) << r.err;
  const std::string text = pdfText(pdf);
  EXPECT_TRUE(startsALine(text, lines[cut - 1].first)) << text;
  EXPECT_FALSE(startsALine(text, lines[cut].first)) << text;

  const std::string dope = d / "dope.pdf";
  r = card(
      {"--layout", "dope", "--format", "pdf", "-o", dope, "--max-elev", "3", "--size", "210x297"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string dopeText = pdfText(dope);
  EXPECT_TRUE(startsALine(dopeText, lines[cut - 1].first)) << dopeText;
  EXPECT_FALSE(startsALine(dopeText, lines[cut].first)) << dopeText;

  r = card({"--format", "pdf", "-o", pdf, "--max-elev", "3", "--page", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      r.err.find("page 1 is past the bullet's reach or --max-elev; the last useful page is 0"),
      std::string::npos)
      << r.err;
  for (const char* bad : {"0", "-1", "x", "nan"}) {
    r = card({"--format", "pdf", "-o", pdf, "--max-elev", bad});
    EXPECT_EQ(r.status, 2) << bad;
  }
  EXPECT_EQ(card({"--max-elev", "3"}).status, 2) << "paper only";
}

TEST_F(paper, AWholeSheetDopeCardEndsAtTheBulletsReach) {
  const std::string pdf = d / "dope.pdf";
  ran r = card(
      {"--layout", "dope", "--format", "pdf", "-o", pdf, "--size", "210x297", "--step", "100"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(pdfText(pdf).find("--"), std::string::npos) << pdfText(pdf);
}

std::uint32_t be32(const std::string& s, size_t at) {
  std::uint32_t v = 0;
  for (size_t i = 0; i < 4; i++) v = v << 8 | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST_F(paper, PngCardsCarryTheirResolution) {
  for (auto [dpi, ppm] : {std::pair{"300", 11811u}, {"200", 7874u}, {"72", 2835u}}) {
    for (const char* layout : {"sheet", "dope"}) {
      SCOPED_TRACE(std::string(layout) + " " + dpi);
      const std::string png = d / "card.png";
      ran r = card({"--layout", layout, "--format", "png", "--dpi", dpi, "-o", png});
      ASSERT_EQ(r.status, 0) << r.err;
      const std::string bytes = slurp(png);
      const size_t at = bytes.find("pHYs");
      ASSERT_NE(at, std::string::npos);
      EXPECT_LT(at, bytes.find("IDAT")) << "before the image data";
      EXPECT_EQ(be32(bytes, at - 4), 9u);
      EXPECT_EQ(be32(bytes, at + 4), ppm);
      EXPECT_EQ(be32(bytes, at + 8), ppm);
      EXPECT_EQ(bytes[at + 12], 1) << "per metre";
      EXPECT_GT(readPNG(png).width, 0) << "still a PNG a reader takes (its CRC right)";
    }
  }
}

TEST_F(paper, TheFileNameGivesTheFormatAndMustNotContradictIt) {
  struct named {
    std::string name, starts;
  };
  for (const named& n : {named{"c.pdf", "%PDF-"}, named{"c.PNG", "\x89PNG"}, named{"c.svg", "<"}}) {
    ran r = card({"-o", d / n.name});
    ASSERT_EQ(r.status, 0) << n.name << ": " << r.err;
    EXPECT_EQ(slurp(d / n.name).substr(0, n.starts.size()), n.starts) << n.name;
  }
  for (auto [format, name] : {std::pair{"png", "x.pdf"}, {"csv", "x.svg"}, {"pdf", "x.png"}}) {
    ran r = card({"--format", format, "-o", d / name});
    EXPECT_EQ(r.status, 2) << format << " " << name;
    EXPECT_NE(r.err.find("names a"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("usage: vantrel-card"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(d / name));
  }
  // A name without a format's extension keeps today's reading.
  ran r = card({"--format", "csv", "-o", d / "card.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(slurp(d / "card.txt").substr(0, 5), "RANGE");
}

// A slow line's figures print black and bold; the band and the marker are its
// cue. No red ink is left on a dope card, whose page here runs past Mach 1.2.
TEST_F(paper, SlowLinesPrintInBlackOnALightBand) {
  const std::string png = d / "dope.png";
  ran r = card({"--layout", "dope", "--size", "90x55", "--step", "100", "--format", "png", "--dpi",
                "150", "-o", png});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto lines = jsonPage(0);
  ASSERT_FALSE(lines.empty());
  const picture p = readPNG(png);
  ASSERT_GT(p.width, 0);
  size_t red = 0, band = 0;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    const int R = p.rgb[i], G = p.rgb[i + 1], B = p.rgb[i + 2];
    if (R > 150 && G < 110 && B < 110) red++;
    if (R > 240 && G > 190 && G < 235 && B > 190 && B < 235) band++;
  }
  EXPECT_EQ(red, 0u) << "red ink dithers to grey on a black-and-white printer";
  EXPECT_GT(band, 1000u) << "the light band marks the slow lines";
}

// The title is cut to the card in time that grows with what fits, not with
// the square of the name: a 32,000-character name prints at once.
TEST_F(paper, ALongProfileNameIsCutQuickly) {
  const std::string state = d / "long.json";
  ran r = runTool({VANTREL_SNAPSHOT, "--state-out", state}, "", env);
  ASSERT_EQ(r.status, 0) << r.err;
  // Every profile's name, the selected one's among them.
  std::string doc = slurp(state);
  int names = 0;
  for (size_t at = doc.find("\"Name\": \""); at != std::string::npos;
       at = doc.find("\"Name\": \"", at + 1), names++) {
    const size_t from = at + 9, to = doc.find('"', from);
    doc.replace(from, to - from, std::string(32000, 'W'));
  }
  ASSERT_GT(names, 1);
  { std::ofstream(state) << doc; }
  const std::string pdf = d / "dope.pdf";
  // A generous bound: the quadratic cut took minutes.
  r = card({"--state", state, "--layout", "dope", "--format", "pdf", "-o", pdf},
           std::chrono::seconds(45));
  ASSERT_TRUE(r.status) << "still cutting the title after 45 s";
  ASSERT_EQ(*r.status, 0) << r.err;
  EXPECT_NE(pdfText(pdf).find("WWW\u2026"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::tools
