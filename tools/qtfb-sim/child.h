// The vantrel process the simulator runs.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "cmd/vantrel/panel.h"

namespace vantrel::tools {

// vantrel beside this program, else the one of the build tree it came from.
std::optional<std::string> findVantrel();

struct child {
  pid_t pid = -1;
  std::optional<int> status;  // exit status once ended; 128 + signal when killed

  // Starts bin with -screen WxH, standard input from /dev/null, in its own
  // process group; false (with a message) when it cannot.
  bool start(const std::string& bin, cmd::dims panel);
  bool ended();
  // Waits for the end after the session was closed, with signals for one
  // that hangs; the status.
  int finish();
};

}  // namespace vantrel::tools
