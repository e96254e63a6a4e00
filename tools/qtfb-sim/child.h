// The vantrel process the simulator runs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

#include "ui/layout.h"

namespace vantrel::tools {

// vantrel beside this program, else the one of the build tree it came from.
std::optional<std::string> findVantrel();

struct child {
  pid_t pid = -1;
  std::optional<int> status;  // exit status once ended; 128 + signal when killed
  int signal = 0;             // the signal that killed it; 0 when it exited

  // Starts bin with -screen WxH, standard input from /dev/null, in its own
  // process group; false (with a message) when it cannot.
  bool start(const std::string& bin, ui::dims panel);
  bool ended();
  // Waits up to patience for it to end by itself; whether it did.
  bool wait(std::chrono::milliseconds patience);
  // Ends it as the launcher does when the user closes its window: SIGTERM,
  // and SIGKILL when it has not ended after patience. The status. Sanitizer
  // and emulated builds take a while to end; the default is only ever
  // reached by a program that hangs.
  int stop(std::chrono::milliseconds patience = std::chrono::seconds(10));
  // How it ended, in words: "ended with status 0", "was killed by SIGSEGV
  // (Segmentation fault)".
  std::string howEnded() const;
};

}  // namespace vantrel::tools
