/*
 * Checks the range-card printer from its command line to what it prints, mostly by runCard, whose
 * result holds the exit status, the output and the messages. The format tests share a fixture that
 * keeps one state twice: in a file, which the tool reads, and in memory, from which the model and
 * the solver give the expected values. A test that changes the state in memory therefore saves it
 * before the next run, unless options on the command line make the same change. Expected numbers
 * are either computed that way or written out as formulas.
 */
#include "tools/card/card_print.h"
#include "tools/card/card_run.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "model/card.h"
#include "model/state.h"
#include "testkit/scratch.h"

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;

using testkit::envVar;
using testkit::tempDir;
using testkit::tree;

// A blank line inside the text stays as an empty string, so the tests can count lines and look
// them up by index; the newline at the end of the text adds no extra entry.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// Splits at any run of blanks, so column padding and empty cells leave no trace. Tests that use it
// check the order of the cells and must check alignment separately.
std::vector<std::string> words(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  for (std::string w; in >> w;) v.push_back(w);
  return v;
}

// The directories come first, because opening a stream does not make them. The stream is a
// temporary, closed at the end of its statement, so the text is in the file before a following
// runCard reads it.
void spit(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

// ---- Command line ------------------------------------------------------------

TEST(CardTool, HelpAndBadCommandLines) {
  cardResult h = runCard({"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out, cardUsage);
  EXPECT_EQ(h.err, "");

  // Beside malformed words these hold the edges of the ranges. "--rows 0" and "--page -1" spell
  // the values that mean "not given" in CardOptions, and are refused when typed.
  // 9223372036854775807 still fits a long long and must fail the range check, while
  // 99999999999999999999 overflows the conversion itself.
  const std::vector<std::vector<std::string>> bad = {
      {"--rows", "0"},
      {"--rows", "x"},
      {"--rows", "1001"},
      {"--rows=2.5"},
      {"--step", "30"},
      {"--step", "50.5"},
      {"--step"},
      {"--page", "-1"},
      {"--page", "1e3"},
      {"--format", "xml"},
      {"--format"},
      {"--bogus"},
      {"--page", "1000001"},
      {"--page", "9223372036854775807"},
      {"--page", "99999999999999999999"},
      {"positional"},
      {"--state"},
      {"--state="},
      {"--help=yes"},
  };
  for (const auto& args : bad) {
    cardResult r = runCard(args);
    EXPECT_EQ(r.status, 2) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    // rfind with position 0 can match only at the start, so this tests for a prefix. The same
    // idiom is used throughout.
    EXPECT_EQ(r.err.rfind("vantrel-card: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(cardUsage), std::string::npos) << args[0];
  }
}

TEST(CardTool, ParsesOverrides) {
  // Mixes both spellings, "--rows=5" and "--step 25". The parser is called directly, so no state
  // file has to exist at this path.
  std::vector<std::string> args = {"--state", "/x/s.json", "--rows=5", "--step", "25",
                                   "--page",  "3",         "--format", "csv"};
  auto o = parseCardArgs(args);
  // An assertion that stops the test, since the lines below dereference o, which is undefined when
  // it holds an error.
  ASSERT_TRUE(o.has_value()) << o.error();
  EXPECT_EQ(o->state, "/x/s.json");
  EXPECT_EQ(o->rows, 5);
  EXPECT_EQ(o->step, 25);
  EXPECT_EQ(o->page, 3);
  EXPECT_EQ(o->format, CardFormat::csv);
}

TEST(CardTool, SheetOptions) {
  // Each command line is paired with a piece of the message it must cause, so that it is refused
  // for the right reason and not by some other check. The row counts are one above maxRows for the
  // paper, and so follow the sheet's layout if that changes. The last two give valid values that
  // are refused because the format is not a sheet.
  const std::vector<std::pair<std::vector<std::string>, std::string>> bad = {
      {{"--format", "pdf"}, "-o FILE"},
      {{"--format", "png", "-o", "-"}, "-o needs a file name"},
      {{"--format", "svg", "-o="}, "-o needs a file name"},
      {{"--format", "svg", "-x", "c.svg"}, "unknown argument"},
      {{"--format", "pdf", "-o", "c.pdf", "--rows", std::to_string(maxRows(Paper::a4) + 1)},
       "on a4 paper"},
      {{"--format", "pdf", "-o", "c.pdf", "--paper", "letter", "--rows",
        std::to_string(maxRows(Paper::letter) + 1)},
       "on letter paper"},
      {{"--format", "pdf", "-o", "c.pdf", "--paper", "a3"}, "--paper"},
      {{"--format", "pdf", "-o", "c.pdf", "--pages", "0"}, "--pages"},
      {{"--format", "png", "-o", "c.png", "--dpi", "20"}, "--dpi"},
      {{"--pages", "2"}, "need --format pdf, svg or png"},
      {{"--format", "csv", "--paper", "letter"}, "need --format pdf, svg or png"},
  };
  for (const auto& [args, says] : bad) {
    cardResult r = runCard(args);
    EXPECT_EQ(r.status, 2) << says;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  }

  // Exactly maxRows rows must pass, the other side of the limit tested above. The argument vector
  // is gone after this statement; the options own their strings, so o stays valid.
  auto o = parseCardArgs(std::vector<std::string>{"--format=png", "--output", "c.png", "--paper",
                                                  "letter", "--pages=3", "--dpi", "150", "--rows",
                                                  std::to_string(maxRows(Paper::letter))});
  ASSERT_TRUE(o.has_value()) << o.error();
  EXPECT_EQ(o->format, CardFormat::png);
  EXPECT_EQ(o->output, "c.png");
  EXPECT_EQ(o->paper, Paper::letter);
  EXPECT_EQ(o->pages, 3);
  EXPECT_EQ(o->dpi, 150);
}

TEST(CardTool, SheetFileNames) {
  // Pages count from 0 but names from 1: page 2 of 3 gives "-3", and a single page keeps its name.
  // Only a dot in the last path component can start an extension, so "v1.2" is left alone, and the
  // leading dot of ".hidden" does not count as one.
  const std::vector<std::tuple<std::string, int, int, std::string>> cases = {
      {"card.png", 0, 1, "card.png"},   {"card.png", 0, 3, "card-1.png"},
      {"card.png", 2, 3, "card-3.png"}, {"out/v1.2/card", 1, 2, "out/v1.2/card-2"},
      {".hidden", 0, 2, ".hidden-1"},   {"a/b.c.svg", 1, 2, "a/b.c-2.svg"},
  };
  for (const auto& [name, page, pages, want] : cases)
    EXPECT_EQ(sheetFile(name, page, pages), want) << name;
}

// ---- State -------------------------------------------------------------------

TEST(CardTool, UnusableStateFileIsAnErrorAndStaysPut) {
  tempDir d;
  // A file named with --state must exist. The fallback to the first-run settings is for the
  // default path alone.
  cardResult missing = runCard({"--state", d / "none.json"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find(d / "none.json"), std::string::npos) << missing.err;

  // The first two are well-formed JSON and are still rejected as a state; the third breaks off in
  // the middle.
  for (const char* doc : {"{\"Sel\": 1.5}", "{}", "{\"Profiles\": ["}) {
    spit(d / "bad.json", doc);
    // Taken after the bad file is written, so the comparison below shows whether the run added,
    // renamed or removed anything.
    std::vector<std::string> before = tree(d.path);
    cardResult r = runCard({"--state", d / "bad.json"});
    EXPECT_EQ(r.status, 1) << doc;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("vantrel-card: " + d / "bad.json: ", 0), 0u) << r.err;
    // One newline means a single line of message: the usage, which belongs to a bad command line,
    // is not printed here.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(tree(d.path), before);
  }
}

TEST(CardTool, DefaultsToTheProgramsOwnFileOrTheFirstRun) {
  tempDir d;
  // With this variable unset the default path is built from HOME, which points into the scratch
  // directory, so the user's own state is not touched.
  envVar x("XDG_CONFIG_HOME", nullptr);
  envVar h("HOME", d.path.c_str());

  cardResult first = runCard({"--format", "json"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(nlohmann::json::parse(first.out)["shot"]["range"], 300);
  EXPECT_EQ(first.err, "state: none at " + d / ".config/vantrel/state.json" +
                           ", using the first-run settings\n");
  EXPECT_TRUE(tree(d.path).empty());  // nothing written

  model::State s = model::defaultState();
  s.setImperial(true);
  // Set after the switch to imperial units, so this is 600 yd whatever the switch does to the
  // range. rangeFt is then 600 x 3 = 1800.
  s.Range = 600;
  s.save(d / ".config/vantrel/state.json");
  std::vector<std::string> before = tree(d.path);
  cardResult own = runCard({"--format", "json"});
  ASSERT_EQ(own.status, 0) << own.err;
  auto j = nlohmann::json::parse(own.out);
  EXPECT_EQ(own.err, "state: " + d / ".config/vantrel/state.json" + "\n");
  EXPECT_EQ(j["shot"]["range"], 600);
  EXPECT_EQ(j["shot"]["rangeFt"], 1800);
  EXPECT_EQ(tree(d.path), before);

  // A default file that exists but cannot be read as a state is an error too; it does not count as
  // a first run.
  spit(d / ".config/vantrel/state.json", "garbage");
  EXPECT_EQ(runCard({}).status, 1);
  // The snapshot predates the garbage and still has to match, so the tree compares which files
  // there are and not what they contain.
  EXPECT_EQ(tree(d.path), before);
}

// ---- Formats -----------------------------------------------------------------

struct CardToolFormats : testing::Test {
  tempDir d;
  // Built from d, so it must stay declared after it: members are initialized in the order of
  // declaration.
  std::string path = d / "state.json";
  model::State s = model::defaultState();
  // Puts the state on disk as it is in memory. Each test gets a fixture of its own, so changes to
  // s do not carry over to the next.
  void SetUp() override { s.save(path); }
};

TEST_F(CardToolFormats, TextIsAlignedColumns) {
  cardResult r = runCard({"--state", path});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "state: " + path + "\n");
  std::vector<std::string> ls = lines(r.out);
  // Three lines of heading, a blank one, two rows of column titles and the 21 rows a page has by
  // default.
  ASSERT_EQ(ls.size(), 3u + 1 + 2 + 21);
  EXPECT_EQ(ls[0].rfind(".308 Win 175 gr SMK", 0), 0u) << ls[0];
  EXPECT_EQ(ls[1], model::conditionsLine(s));
  EXPECT_EQ(ls[2].rfind("SHOT 300 m", 0), 0u) << ls[2];
  EXPECT_EQ(ls[3], "");
  EXPECT_EQ(words(ls[4]), (std::vector<std::string>{"RANGE", "ELEV", "CLICKS", "WIND", "CLICKS",
                                                    "DROP", "DRIFT", "VEL", "ENERGY", "TIME"}));
  // Eight units under ten titles: the two CLICKS columns have none, and their blank cells vanish
  // in words().
  EXPECT_EQ(words(ls[5]),
            (std::vector<std::string>{"m", "MIL", "MIL", "cm", "cm", "m/s", "J", "s"}));

  // The same state and row count the tool used, so each printed line has its counterpart here.
  std::vector<model::CardLine> page = model::cardPage(s, 21);
  size_t rangeEnd = ls[4].find("RANGE") + 5;
  size_t timeEnd = ls[4].size();
  for (size_t k = 0; k < page.size(); k++) {
    const std::string& l = ls[6 + k];
    std::string joined;
    // Empty cells are skipped because words() cannot see them in the printed line either.
    for (const std::string& c : page[k].Cells)
      if (!c.empty()) joined += (joined.empty() ? "" : " ") + c;
    std::string got;
    for (const std::string& w : words(l)) got += (got.empty() ? "" : " ") + w;
    EXPECT_EQ(got, joined) << l;
    // Right-aligned: the range ends under RANGE, the time under TIME.
    EXPECT_EQ(l.find(page[k].Cells[0]) + page[k].Cells[0].size(), rangeEnd) << l;
    // Works because every line of this page is reached and has a time. A line with empty last
    // cells would be shorter, as trailing blanks are cut.
    EXPECT_EQ(l.size(), timeEnd) << l;
  }
}

TEST_F(CardToolFormats, CsvIsTheCells) {
  cardResult r =
      runCard({"--state", path, "--format", "csv", "--step", "25", "--page", "1", "--rows", "5"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> ls = lines(r.out);
  ASSERT_EQ(ls.size(), 6u);
  EXPECT_EQ(ls[0],
            "RANGE (m),ELEV (MIL),CLICKS,WIND (MIL),CLICKS,DROP (cm),DRIFT (cm),VEL (m/s),"
            "ENERGY (J),TIME (s)");
  // The options' values go into the state in memory without being saved: overriding on the command
  // line must give the same page as a state that holds them.
  s.CardStep = 25;
  s.CardPage = 1;
  std::vector<model::CardLine> page = model::cardPage(s, 5);
  for (size_t k = 0; k < page.size(); k++) {
    std::string want;
    for (size_t i = 0; i < page[k].Cells.size(); i++) want += (i ? "," : "") + page[k].Cells[i];
    EXPECT_EQ(ls[1 + k], want);
  }
  // With 5 rows, page 1 starts at row 1 x 5 + 1 = 6, so at 6 x 25 = 150, and ends at 10 x 25 =
  // 250. The comma keeps 1500 from matching.
  EXPECT_EQ(ls[1].substr(0, 4), "150,");
  EXPECT_EQ(ls[5].substr(0, 4), "250,");
}

TEST_F(CardToolFormats, JsonHasFullPrecisionNumbersAndCorrections) {
  cardResult r = runCard({"--state", path, "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);  // exactly one document
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j.size(), 2u);
  ASSERT_EQ(j["card"].size(), 21u);

  // 300 m is about 984.25 ft. The comparisons below are exact, so the JSON has to carry enough
  // digits for each double to come back unchanged.
  std::vector<double> ft = {300 / 0.3048};
  solver::Point shot = solver::Solve(s.shot(), ft)[0];
  const nlohmann::json& js = j["shot"];
  EXPECT_EQ(js["range"].get<double>(), 300);
  EXPECT_EQ(js["rangeFt"].get<double>(), 300 / 0.3048);
  EXPECT_EQ(js["ok"], true);
  EXPECT_EQ(js["yFt"].get<double>(), shot.Y);
  EXPECT_EQ(js["zFt"].get<double>(), shot.Z);
  EXPECT_EQ(js["velFps"].get<double>(), shot.Vel);
  EXPECT_EQ(js["tofS"].get<double>(), shot.TOF);
  EXPECT_EQ(js["mach"].get<double>(), shot.Mach);
  EXPECT_EQ(js["elevMil"].get<double>(), shot.ElevMil());
  EXPECT_EQ(js["windMil"].get<double>(), shot.WindMil());
  EXPECT_EQ(js["energyFtLb"].get<double>(), solver::EnergyFtLb(175, shot.Vel));
  // The full-precision angle and the turret's correction are separate fields: elevMil is the
  // solver's number, while elev is the text to dial and elevClicks its clicks.
  model::Correction ce = model::correct(shot.ElevMil(), model::turrets[0]);
  model::Correction cw = model::correct(shot.WindMil(), model::turrets[0]);
  EXPECT_EQ(js["elev"], ce.Value);
  EXPECT_EQ(js["elevUnit"], "MIL");
  EXPECT_EQ(js["elevClicks"], ce.Clicks);
  EXPECT_EQ(js["wind"], cw.Value);
  EXPECT_EQ(js["windClicks"], cw.Clicks);

  std::vector<model::CardLine> page = model::cardPage(s, 21);
  for (size_t k = 0; k < page.size(); k++) {
    EXPECT_EQ(j["card"][k]["range"].get<double>(), page[k].Range);
    EXPECT_EQ(j["card"][k]["yFt"].get<double>(), page[k].Pt.Y);
  }
  std::vector<std::string> keys;
  for (const auto& item : js.items()) keys.push_back(item.key());
  // The sixteen fields checked above and spinMil, leadMil, mvFps, density and sg below make 21. A
  // new field on the shot changes this count.
  EXPECT_EQ(keys.size(), 21u);
  // Without the field inputs: no spin drift, the velocity and the air as they were.
  EXPECT_EQ(js["spinMil"], 0);
  // No target: no lead; no spread: no bracket.
  EXPECT_EQ(js["leadMil"], 0);
  EXPECT_FALSE(js.contains("windLowMil"));
  for (const nlohmann::json& l : j["card"]) EXPECT_EQ(l["leadMil"], 0);
  EXPECT_EQ(js["mvFps"], 2600);
  EXPECT_EQ(js["density"].get<double>(), solver::Atmosphere(59, 100 / 0.3048).DensityRatio);
  EXPECT_EQ(js["sg"], 0);
  for (const nlohmann::json& l : j["card"]) EXPECT_EQ(l["spinMil"], 0);
}

// The first-run state with every field input on: a right-hand 1:10 twist for
// the .308 175 gr (1.240 in), 1 fps per degree from 99 F (15 C is 59 F: 40
// fps less than the chronograph's 2600), 27 inHg and 50% humidity, no wind.
struct FieldConditions : CardToolFormats {
  // Replaces the base SetUp without calling it, so it has to save the state itself, after the last
  // change.
  void SetUp() override {
    model::Profile& p = s.prof();
    p.VelSrc = model::VelSource::chronograph;
    p.ChronoMV = 2600;
    p.TwistIn = 10;
    p.BulletLenIn = 1.240;
    p.BulletDiaIn = 0.308;
    p.PowderSens = 1;
    p.PowderRefF = 99;
    s.Pressure = 27;
    s.Humidity = 50;
    s.WindSpeed = 0;
    s.save(path);
  }
};

TEST_F(FieldConditions, JsonGivesTheSpinDriftVelocityDensityAndSg) {
  cardResult r = runCard({"--state", path, "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);
  const nlohmann::json& js = j["shot"];
  EXPECT_EQ(js["mvFps"], 2560);
  // (27 - 0.378 x 0.5 x 17.04 hPa (saturated at 15 C) / 33.8639) / 29.9213 at 59 F.
  EXPECT_NEAR(js["density"].get<double>(), (27 - 0.378 * 0.5 * 17.04 / 33.8639) / 29.9213, 1e-4);
  // 2.460 x (2560 / 2800)^(1/3) x 29.92 / 27.
  EXPECT_NEAR(js["sg"].get<double>(), 2.646, 0.005);
  // A right-hand twist drifts right; with no wind it is all the windage.
  EXPECT_GT(js["spinMil"].get<double>(), 0);
  // Windage is the correction, so its sign is opposite to that of the drift it cancels.
  EXPECT_EQ(js["windMil"].get<double>(), -js["spinMil"].get<double>());
  // Starting from 0 also demands a positive drift on the first line. Lines the bullet does not
  // reach are skipped, as they would break the growth.
  double last = 0;
  for (const nlohmann::json& l : j["card"]) {
    if (!l["ok"].get<bool>()) continue;
    EXPECT_GT(l["spinMil"].get<double>(), last) << l["range"];  // grows with the range
    EXPECT_EQ(l["windMil"].get<double>(), -l["spinMil"].get<double>());
    last = l["spinMil"].get<double>();
  }
  // The muzzle velocity is the same for the whole card and is given once, with the shot.
  EXPECT_FALSE(j["card"][0].contains("mvFps"));

  // A left-hand twist: the same drift to the other side.
  s.prof().TwistIn = -10;
  // The tool reads the file, so the new twist has to be saved before the next run.
  s.save(path);
  nlohmann::json left = nlohmann::json::parse(runCard({"--state", path, "--format", "json"}).out);
  EXPECT_EQ(left["shot"]["spinMil"].get<double>(), -js["spinMil"].get<double>());
  // Stability depends on the rate of twist and not on its direction.
  EXPECT_EQ(left["shot"]["sg"], js["sg"]);
}

// A target crossing at 3 mph to the left, a 2 mph spread, a zone and Coriolis:
// the json's lead is the formula's from each row's time of flight, its
// bracket the windage of the winds 2 mph weaker and stronger, and its
// elevation and windage those of the flight with the zone and the rotation.
TEST_F(CardToolFormats, JsonGivesTheLeadAndTheBracket) {
  s.Imperial = true;
  s.Range = 600;
  s.WindSpeed = 10;
  s.CardStep = 100;
  s.Zones = {{900, 4, 9}};
  s.WindSpreadMph = 2;
  s.TargetMph = 3;
  s.TargetClock = 9;
  s.Coriolis = true;
  s.LatitudeDeg = 45;
  s.AzimuthDeg = 90;
  s.save(path);
  cardResult r = runCard({"--state", path, "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);
  const std::vector<model::CardLine> page = model::cardPage(s, 21);
  std::vector<double> feet;
  for (const model::CardLine& l : page) feet.push_back(l.Pt.RangeFt);
  // Copied once s is complete, so these differ from it in wind alone. The spread of 2 mph is
  // applied by hand to the wind at the shooter and to the zone together: 10 and 4 mph become 8 and
  // 2, or 12 and 6. The spread itself is set to 0, as these are plain single solutions.
  model::State weak = s, strong = s;
  weak.WindSpreadMph = strong.WindSpreadMph = 0;
  weak.WindSpeed = 8;
  weak.Zones[0].SpeedMph = 2;
  strong.WindSpeed = 12;
  strong.Zones[0].SpeedMph = 6;
  // Solved at the page's own distances, so index k means the same line in page, lo, hi and the
  // JSON.
  const std::vector<solver::Point> lo = solver::Solve(weak.shot(), feet);
  const std::vector<solver::Point> hi = solver::Solve(strong.shot(), feet);
  for (std::size_t k = 0; k < page.size(); ++k) {
    const nlohmann::json& l = j["card"][k];
    if (!l["ok"].get<bool>()) continue;
    const double tof = l["tofS"].get<double>(), range = l["rangeFt"].get<double>();
    // 3 mph is 4.4 ft/s. A flight of 1 s to 1800 ft would give -1000 x atan(4.4 / 1800), about
    // -2.44 mil, negative for a hold to the left. The time comes from the JSON line itself, so
    // this checks the lead apart from the solver.
    EXPECT_NEAR(l["leadMil"].get<double>(), -1000 * std::atan2(3 * 5280.0 / 3600 * tof, range),
                1e-12)
        << range;
    EXPECT_EQ(l["windLowMil"].get<double>(), lo[k].WindMil()) << range;
    EXPECT_EQ(l["windHighMil"].get<double>(), hi[k].WindMil()) << range;
    EXPECT_EQ(l["elevMil"].get<double>(), page[k].Pt.ElevMil()) << range;
  }
  EXPECT_LT(j["shot"]["leadMil"].get<double>(), 0);
  EXPECT_TRUE(j["shot"].contains("windHighMil"));

  // The text gives the holds on the SHOT line and the extra columns.
  std::vector<std::string> ls = lines(runCard({"--state", path}).out);
  EXPECT_NE(
      ls[1].find("1 zone  \u00b7  \u00b12 mph  \u00b7  target 3 mph  \u00b7  Coriolis 45\u00b0 N"),
      std::string::npos)
      << ls[1];
  EXPECT_NE(ls[2].find("  \u00b7  lead L "), std::string::npos) << ls[2];
  EXPECT_NE(ls[2].find("  \u00b7  W1 R "), std::string::npos) << ls[2];
  // The gaps follow from the cells: three blanks before LEAD are the two between columns and one
  // of padding, so that column is five wide.
  EXPECT_NE(ls[4].find("TIME   LEAD     W1     W2"), std::string::npos) << ls[4];
}

TEST_F(FieldConditions, TextAndCsvSayOnceThatSpinDriftIsIn) {
  cardResult r = runCard({"--state", path});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> ls = lines(r.out);
  // The velocity the solution uses, beside its source.
  EXPECT_EQ(ls[0].rfind(".308 Win 175 gr SMK  \u00b7  780 m/s (chronograph)", 0), 0u) << ls[0];
  EXPECT_EQ(ls[1], model::conditionsLine(s));
  // 27 inHg x 33.8639 is 914 hPa.
  EXPECT_NE(ls[1].find("914 hPa station pressure  \u00b7  50% humidity"), std::string::npos);
  // 1 fps per °F is 0.3048 x 1.8 = 0.55 m/s per °C, and 99 °F is 37 °C. This note takes a line of
  // its own and moves the SHOT line from index 2 to 3.
  EXPECT_EQ(ls[2],
            "Windage includes spin drift (1:10 in R twist, Sg 2.65)  \u00b7  powder 0.55 m/s per "
            "\u00b0C from 37 \u00b0C");
  EXPECT_EQ(ls[3].rfind("SHOT 300 m", 0), 0u) << ls[3];
  EXPECT_NE(ls[3].find("wind L "), std::string::npos) << ls[3];
  size_t said = 0;
  // The step past each match keeps find from returning the same place forever.
  for (size_t at = 0; (at = r.out.find("spin drift", at)) != std::string::npos; at++) said++;
  EXPECT_EQ(said, 1u) << r.out;

  cardResult csv = runCard({"--state", path, "--format", "csv", "--rows", "2"});
  ASSERT_EQ(csv.status, 0) << csv.err;
  // This title contains a comma, so it is quoted; otherwise a reader would count eleven columns
  // over ten cells.
  EXPECT_EQ(lines(csv.out)[0],
            "RANGE (m),ELEV (MIL),CLICKS,\"WIND (MIL, spin drift included)\",CLICKS,DROP (cm),"
            "DRIFT (cm),VEL (m/s),ENERGY (J),TIME (s)");

  // An unstable bullet is said, and solved.
  s.prof().TwistIn = 20;
  s.save(path);
  cardResult unstable = runCard({"--state", path});
  ASSERT_EQ(unstable.status, 0);
  // Sg goes with the inverse square of the twist length: 2.646 x (10 / 20)^2 = 0.66. The warning
  // comes before the conditions, which stood at this index in the stable case.
  EXPECT_EQ(lines(unstable.out)[1], "Bullet not stable in this twist: Sg 0.66, below 1.0");
}

TEST_F(CardToolFormats, OutputFileHoldsWhatStandardOutputWould) {
  cardResult plain = runCard({"--state", path, "--format", "csv"});
  ASSERT_EQ(plain.status, 0);
  cardResult toFile = runCard({"--state", path, "--format", "csv", "-o", d / "card.csv"});
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  EXPECT_EQ(toFile.out, "");
  std::ifstream in(d / "card.csv");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            plain.out);

  // Every failed output names the file and why, and nothing it did not make
  // is removed.
  for (const char* format : {"text", "pdf"}) {
    // The missing directories are not created for the output; the system's reason is passed on in
    // the message.
    cardResult nowhere =
        runCard({"--state", path, "--format", format, "-o", d / "no/such/dir/card.txt"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_NE(nowhere.err.find("vantrel-card: cannot write " + d / "no/such/dir/card.txt" +
                               ": No such file or directory\n"),
              std::string::npos)
        << nowhere.err;
    // This Linux device opens normally and fails on writing, so the error shows only if the tool
    // checks the stream after its output is written or flushed.
    cardResult full = runCard({"--state", path, "--format", format, "-o", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("vantrel-card: cannot write /dev/full: No space left on device\n"),
              std::string::npos)
        << full.err;
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
}

TEST_F(CardToolFormats, NeverWritesOverTheStateFile) {
  std::ifstream in(path);
  // The extra parentheses around the first argument keep this from being parsed as a function
  // declaration.
  std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string other = d / "./state.json";  // the same file by another name
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--state", path, "-o", other},
        std::vector<std::string>{"--state", path, "--format", "pdf", "-o", other}}) {
    cardResult r = runCard(args);
    // Status 1 and not 2: the command line is well formed, and it is the output that cannot be
    // made.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("is the state file"), std::string::npos) << r.err;
    // Opened anew in each round to read what is on disk after the run.
    std::ifstream again(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), std::istreambuf_iterator<char>()),
              before);
  }
}

TEST_F(CardToolFormats, JsonUnreachedLinesAreZeros) {
  cardResult r = runCard(
      {"--state", path, "--format", "json", "--step", "100", "--page", "40", "--rows", "3"});
  ASSERT_EQ(r.status, 0) << r.err;
  nlohmann::json j = nlohmann::json::parse(r.out);
  ASSERT_EQ(j["card"].size(), 3u);
  const nlohmann::json& l = j["card"][0];
  // Page 40 of 3 rows begins at row 121, so at 12100 m, beyond what this load reaches.
  EXPECT_EQ(l["range"], 100 * (40 * 3 + 1));
  EXPECT_EQ(l["ok"], false);
  for (const char* k :
       {"yFt", "zFt", "velFps", "tofS", "mach", "elevMil", "windMil", "energyFtLb"}) {
    EXPECT_EQ(l[k], 0) << k;
    // -0.0 compares equal to 0, so the check above would let it pass; the sign bit tells them
    // apart, and the JSON must not show "-0.0".
    EXPECT_FALSE(std::signbit(l[k].get<double>())) << k;
  }
  EXPECT_EQ(l["elev"], "0.0");
  EXPECT_EQ(l["elevClicks"], 0);
  EXPECT_EQ(l["windClicks"], 0);

  cardResult t = runCard({"--state", path, "--step", "100", "--page", "40", "--rows", "3"});
  ASSERT_EQ(t.status, 0);
  std::vector<std::string> ls = lines(t.out);
  // The last row is 123, so 12300. An unreached line has a dash mark after its range and nothing
  // in the other columns.
  EXPECT_EQ(words(ls.back()), (std::vector<std::string>{"12300", "--"}));
}

}  // namespace
}  // namespace vantrel::tools
