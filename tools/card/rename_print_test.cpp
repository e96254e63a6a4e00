// A name typed on the tablet's rename keyboard, key by key by the regions'
// names, is the name the state file keeps and the card tool prints; one of
// the longest the keyboard takes, in its widest letter, fits the header, the
// printed sheet and the dope card whole.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "model/state.h"
#include "testkit/scratch.h"
#include "testkit/testing.h"
#include "tools/card/card_run.h"
#include "tools/card/dope.h"
#include "tools/card/print_testing.h"
#include "tools/card/sheet.h"
#include "ui/keyboard.h"

namespace vantrel::tools {
namespace {

using namespace testing_print;
using testkit::AppFixture;
using testkit::tempDir;

// Renames the selected custom copy of the first-run profile through the keyboard.
model::State renamed(std::string_view name, AppFixture& f) {
  f.tap("RIFLE:COPY");
  f.tap("RIFLE:RENAME");
  while (!f.state().NameDraft.empty()) f.tap("RIFLE:KEY:BACKSPACE");
  f.type(name);
  f.tap("RIFLE:KEY:OK");
  return f.state();
}

struct Box {
  double x0, y0, x1, y1;
};

// The boxes pdftotext gives the words of a PDF that read as word.
std::vector<Box> wordBoxes(const std::string& pdf, const std::string& word) {
  const std::string boxes = poppler(VANTREL_PDFTOTEXT, "-bbox", pdf);
  const std::regex re(
      "<word xMin=\"([-0-9.]+)\" yMin=\"([-0-9.]+)\" xMax=\"([-0-9.]+)\" yMax=\"([-0-9.]+)\">"
      "([^<]*)</word>");
  std::vector<Box> out;
  for (std::sregex_iterator it(boxes.begin(), boxes.end(), re), end; it != end; ++it)
    if ((*it)[5] == word)
      out.push_back(
          {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return out;
}

TEST(RenamePrint, ATypedNameRoundTripsThroughTheStateFileAndTheTool) {
  testkit::TempConfigHome home;
  tempDir d;
  AppFixture f(model::defaultState());
  f.tap("TAB:RIFLE");
  const std::string name = "Lapua 6.5 (139) 1/8 Mine";
  const model::State s = renamed(name, f);
  ASSERT_EQ(s.prof().Name, name);
  const std::string path = d / "state.json";
  ASSERT_TRUE(s.save(path));
  EXPECT_EQ(model::readState(path)->prof().Name, name);
  const cardResult text = runCard({"--state", path});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(text.out.starts_with(name + "  \u00b7  ")) << text.out;
}

TEST(RenamePrint, TheLongestNameFitsTheHeaderTheSheetAndTheDopeCard) {
  testkit::TempConfigHome home;
  tempDir d;
  AppFixture f(model::defaultState());
  f.tap("TAB:RIFLE");
  const std::string name(model::maxNameChars, 'W');
  const model::State s = renamed(name, f);
  ASSERT_EQ(s.prof().Name, name);

  // The header: the name's ink inside its box, whole.
  f.tap("TAB:SHOT");
  const auto ink = f.ink(name);
  const testkit::PanelRect box = f.rect("shell.name");
  EXPECT_GE(ink.x0, box.x0 - 2);
  EXPECT_LE(ink.x1, box.x1 + 2);
  EXPECT_GE(ink.y0, box.y0);
  EXPECT_LE(ink.y1, box.y1);

  const std::string path = d / "state.json";
  ASSERT_TRUE(s.save(path));
  // The sheet: the name whole, inside the content's edges and clear of the
  // card's title at the right of its line.
  const std::string sheet = d / "sheet.pdf";
  cardResult r = runCard({"--state", path, "--format", "pdf", "-o", sheet});
  ASSERT_EQ(r.status, 0) << r.err;
  const SheetLayout l = sheetLayout(Paper::a4, 21);
  const std::vector<Box> onSheet = wordBoxes(sheet, name);
  ASSERT_EQ(onSheet.size(), 1u) << "the name once, whole";
  EXPECT_GE(onSheet[0].x0, l.Left - 1);
  const std::vector<Box> title = wordBoxes(sheet, "RANGE");
  ASSERT_FALSE(title.empty());
  EXPECT_LT(onSheet[0].x1, title[0].x0) << "runs into the title";

  // The dope card of the default size: the name whole within its margins.
  const std::string dope = d / "dope.pdf";
  r = runCard(
      {"--state", path, "--layout", "dope", "--size", "90x55", "--format", "pdf", "-o", dope});
  ASSERT_EQ(r.status, 0) << r.err;
  const DopeLayout dl = dopeLayout(90, 55);
  const std::vector<Box> onCard = wordBoxes(dope, name);
  ASSERT_FALSE(onCard.empty()) << poppler(VANTREL_PDFTOTEXT, "", dope);
  for (const Box& b : onCard) {
    EXPECT_GE(b.x0, dl.Margin - 1);
    EXPECT_LE(b.x1, dl.W - dl.Margin + 1);
  }
}

}  // namespace
}  // namespace vantrel::tools
