#include <poll.h>
#include <unistd.h>

#include <cstdio>

#include "tools/qtfb-sim/modes.h"

namespace vantrel::tools {

int runHeadless(session& s, int updates) {
  if (!s.save(s.png)) return 1;
  std::printf(
      "first frame: %s\n"
      "commands: tap X Y (panel pixels), tap NAME (a touch region), regions, png PATH, quit\n",
      s.png.c_str());
  std::fflush(stdout);

  inputLines in;
  while (!s.over()) {
    pollfd p[2] = {{0, POLLIN, 0}, {updates, POLLIN, 0}};
    if (::poll(p, 2, 100) <= 0) continue;
    if (p[1].revents & POLLIN) {
      std::uint64_t n;
      (void)!::read(updates, &n, sizeof n);
      s.save(s.png);
    }
    for (const std::string& line : in.take()) {
      if (s.over()) break;  // the rest of the input is for a program that is gone
      if (!s.command(line)) {
        s.userEnd = "quit";
        return 0;
      }
    }
    if (in.closed && !s.over()) {  // end of input: as quit
      s.userEnd = "end of input";
      return 0;
    }
  }
  return 0;
}

}  // namespace vantrel::tools
