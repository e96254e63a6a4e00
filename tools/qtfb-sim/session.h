// What the simulator does in either mode: save frames, tap, and take the
// commands typed on standard input.
#pragma once

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qtfb-sim/child.h"
#include "tools/qtfb-sim/frames.h"
#include "tools/qtfb-sim/server.h"

namespace vantrel::tools {

struct session {
  Server& server;
  frameCopy& frames;
  child& vantrel;
  const std::atomic<bool>& interrupted;
  std::string png;           // where each new frame goes; empty: nowhere (the window)
  bool writeFailed = false;  // a PNG asked for could not be written
  bool endReported = false;  // the program's end was announced

  // The session is over: vantrel ended, the connection closed, or Ctrl-C.
  bool over();
  // Writes the last frame copied to path; false, with a message naming it,
  // when it cannot.
  bool save(const std::string& path);
  // A pen tap in panel pixels, then waits (bounded) until the program has gone quiet.
  void tap(int x, int y);
  // One command line; false after quit.
  bool command(std::string_view line);
  // Prints, once, that vantrel ended and with what status.
  void reportEnd(std::string_view then = {});
};

// Lines from standard input, without waiting.
struct inputLines {
  bool closed = false;  // end of input seen
  // The complete lines available now; sets closed at end of input.
  std::vector<std::string> take();

 private:
  std::string pending;
};

}  // namespace vantrel::tools
