// What the simulator does in either mode: save frames, tap, and take the
// commands typed on standard input.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/qtfb-sim/child.h"
#include "tools/qtfb-sim/frames.h"
#include "tools/qtfb-sim/server.h"

namespace vantrel::tools {

// What a tap made the program send.
struct tapOutcome {
  bool redrawn = false;                    // an update came
  std::chrono::duration<double> after{0};  // from the tap to the first update
  bool fullRefresh = false;                // the whole panel was refreshed (a new screen)
};

struct session {
  Server& server;
  frameCopy& frames;
  child& vantrel;
  const std::atomic<bool>& interrupted;
  std::string png;  // where each new frame goes; empty: nowhere (the window)
  std::chrono::milliseconds refreshPause{0};  // the server's pause after a refresh
  // vantrel's state file (it runs with our environment), which it saves after
  // every tap that works a control: the names of its touch regions are worked
  // out from it, as this process cannot see vantrel's own.
  std::string statePath = {};
  std::string userEnd = {};  // how the user ended the session ("quit"); empty: not yet
  bool writeFailed = false;  // a PNG asked for could not be written
  bool endReported = false;  // the program's end was announced

  // The session is over: vantrel ended, the connection closed, or Ctrl-C.
  bool over();
  // Writes the last frame copied to path; false, with a message naming it,
  // when it cannot.
  bool save(const std::string& path);
  // A pen tap in panel pixels, then waits (bounded) until the program has gone quiet.
  tapOutcome tap(int x, int y);
  // One command line; false after quit.
  bool command(std::string_view line);
  // Taps at x, y and says what came of it, after label ("tap 607 2095").
  void sayTapped(const std::string& label, int x, int y);
  // Replies to "tap NAME": the tap on the centre of that region.
  void tapByName(const std::string& name);
  // Replies to "regions": the touch regions of the state vantrel last saved.
  void listRegions();
  // Ends the session as the launcher does when the user closes the app's
  // window: SIGTERM to vantrel, the connection left open. why says what the
  // user did ("window closed").
  void endByUser(std::string_view why);
  // Waits for vantrel to end after the server closed the connection (it
  // should at once), stopping it when it does not.
  void endAfterClose();
  // Prints, once, how vantrel ended (status or signal) and why the server
  // closed the connection, if it did.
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
