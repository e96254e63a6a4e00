// The range-card printer: the command line, the state it reads and the three
// ways it prints the SHOT solution and a page of the range card. It never
// writes or moves a state file.
#pragma once

#include <expected>
#include <ostream>
#include <span>
#include <string>

namespace vantrel::tools {

enum class CardFormat { text, csv, json };

struct CardOptions {
  std::string state;    // state file; empty: the program's own, or the first run
  int rows = 21;        // lines of the page
  double step = 0;      // range step, yd or m; 0: the state's CardStep
  long long page = -1;  // page from 0; -1: the state's CardPage
  CardFormat format = CardFormat::text;
  bool help = false;  // print the usage and nothing else
};

extern const char* const cardUsage;

// The options of a command line without the program name; an error says what
// is wrong with it.
std::expected<CardOptions, std::string> parseCardArgs(std::span<const std::string> args);

// Runs the printer: 0 when printed (or help), 1 when the state file cannot be
// read or is rejected, 2 for a bad command line (with the usage on err).
int cardMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vantrel::tools
