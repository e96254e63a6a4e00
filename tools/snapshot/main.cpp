// vantrel-snapshot: renders the frame the tablet program would show, after a
// list of taps, into a PNG. Exit status 0 on success, 1 when the state file
// cannot be used, a tap names a region its frame lacks, or an output cannot be
// written; 2 after a bad command line.
#include <cstdio>
#include <iostream>
#include <string_view>
#include <vector>

#include "tools/snapshot/snapshot.h"

int main(int argc, char** argv) {
  using namespace vantrel::tools;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const auto opts = parseSnapshotArgs(args);
  if (!opts) {
    std::fprintf(stderr, "vantrel-snapshot: %s\n%s", opts.error().c_str(), snapshotUsage);
    return 2;
  }
  if (opts->help) {
    std::fputs(snapshotUsage, stdout);
    return 0;
  }
  const auto done = runSnapshot(*opts, std::cout, std::cerr);
  std::cout.flush();
  if (!done) {
    std::fprintf(stderr, "vantrel-snapshot: %s\n", done.error().c_str());
    return 1;
  }
  if (!std::cout) {
    std::fprintf(stderr, "vantrel-snapshot: cannot write the regions to standard output\n");
    return 1;
  }
  return 0;
}
