// The range-card printer: the command line, the state it reads and the ways
// it prints the SHOT solution and pages of the range card: text, CSV and JSON,
// or printable sheets and dope cards. It never writes or moves a state file;
// "true" runs the truing command instead.
#pragma once

#include <algorithm>
#include <array>
#include <expected>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tools/card/dope.h"
#include "tools/card/sheet.h"

namespace vantrel::tools {

enum class CardFormat { text, csv, json, pdf, svg, png };
enum class CardLayout { sheet, dope };

struct CardOptions {
  std::string state;    // state file; empty: the program's own, or the first run
  int rows = 0;         // lines of the page; 0: 21, or on a dope card as many as fit
  double step = 0;      // range step, yd or m; 0: the state's CardStep
  long long page = -1;  // page from 0; -1: the state's CardPage
  CardFormat format = CardFormat::text;
  std::string output;       // -o FILE; empty: standard output, for text formats only
  Paper paper = Paper::a4;  // sheets only
  int pages = 1;            // sheets, one card page on each
  int dpi = 300;            // PNG only
  CardLayout layout = CardLayout::sheet;
  double widthMm = 90, heightMm = 55;  // the dope card
  bool sized = false;                  // --size given
  bool ownPage = false;                // one dope card on a page of its size
  int copies = 0;                      // dope cards on a sheet; 0: as many as fit
  double maxElev = 0;                  // turret travel in its unit (--max-elev); 0: none
  bool help = false;                   // print the usage and nothing else
};

extern const char* const cardUsage;

// The options of a command line without the program name; an error says what
// is wrong with it.
std::expected<CardOptions, std::string> parseCardArgs(std::span<const std::string> args);

// The file page `page` (from 0) of `pages` goes to: the name itself for a
// single file, else "-2" and so on before the extension ("card-2.png").
std::string sheetFile(const std::string& output, int page, int pages);

// Runs the printer, or the truing command when the word "true" stands
// anywhere among the arguments but as an option's value: 0 when printed (or
// help), 1 when the state file cannot be read or is rejected or the output
// cannot be made, 2 for a bad command line (with the usage on err). Which
// state it used goes to err.
int cardMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);

// Rows of cells in columns, as the text formats print them: each cell
// right-aligned to the widest of its column, two blanks between columns, no
// blanks at a line's end.
template <class Row>
void printColumns(const std::vector<Row>& rows, std::ostream& out) {
  std::vector<std::size_t> width;
  for (const auto& r : rows) {
    if (width.size() < r.size()) width.resize(r.size());
    for (std::size_t i = 0; i < r.size(); i++) width[i] = std::max(width[i], r[i].size());
  }
  for (const auto& r : rows) {
    std::string line;
    for (std::size_t i = 0; i < r.size(); i++) {
      if (i > 0) line += "  ";
      line.append(width[i] - r[i].size(), ' ');
      line += r[i];
    }
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  }
}

}  // namespace vantrel::tools
