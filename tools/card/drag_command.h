// "vantrel-card drag" and "vantrel-card bands": the selected profile's own
// drag table brought in from a file (CSV rows of Mach and Cd, or the .drg
// layout of Cd and Mach), written out again as CSV, or removed; and the
// velocity bands of its BC set from the command line or removed. Every
// change goes through the state file's lock (updateState).
#pragma once

#include <expected>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "solver/tables.h"

namespace vantrel::tools {

extern const char* const dragUsage;
extern const char* const bandsUsage;

// The largest drag file read: 200 rows take a few kilobytes.
inline constexpr std::size_t maxDragFileBytes = 1 << 20;

// The rows of a drag table file's text. name is the file's name: one ending
// in ".drg" (any letter case) has a header line and then Cd and Mach on each
// row; any other holds Mach and Cd, with a header line allowed. Numbers are
// separated by a comma, a semicolon, blanks or tabs; blank lines are skipped.
// An error names the line and what is wrong with it, or says why the whole is
// not a table (empty, one row, more than maxDragRows).
std::expected<std::vector<solver::DragRow>, std::string> parseDragTable(std::string_view text,
                                                                        std::string_view name);

// The table as CSV: a header line "Mach,Cd", then one row a line, each
// number in the shortest text that reads back as the same one.
std::string dragCsv(std::span<const solver::DragRow> rows);

// 0 when done (or for help); 1 when the state cannot be read, the file is not
// a table or cannot be read or written, or --own has no diameter to work
// with, and then the state file is not touched; 2 for a bad command line.
int dragMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);
int bandsMain(std::span<const std::string> args, std::ostream& out, std::ostream& err);

}  // namespace vantrel::tools
