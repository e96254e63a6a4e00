// SIGTERM (the launcher closing the app), SIGINT (Ctrl-C) and SIGHUP (the SSH
// session gone) end the program the way the end of the server's connection
// does. The handler only writes the signal's number into a pipe; a watcher
// thread reads it and raises a one-shot signal on the loop's waker, so a touch
// in progress finishes, its save included, before the loop ends.
#pragma once

#include <functional>
#include <mutex>
#include <thread>

#include "qtfb/events.h"

namespace vantrel::cmd {

// "SIGTERM", "SIGINT", "SIGHUP"; "another signal" for any other number.
const char* signalName(int sig);

// One per process at a time.
class stopSignals {
 public:
  // Installs the handlers. Until Route is called, a signal calls early with
  // its name on the watcher thread: start-up has nothing to save, and a server
  // that never answers must not keep the program from ending.
  explicit stopSignals(std::function<void(const char*)> early);
  ~stopSignals() { Finish(); }
  stopSignals(const stopSignals&) = delete;
  stopSignals& operator=(const stopSignals&) = delete;

  // From now on a signal raises sig instead (at once, if one came already).
  void Route(qtfb::Signal& sig);
  // Stops the watcher; later signals are ignored. Call before the routed
  // signal goes away.
  void Finish();
  // The name of the first signal taken, or nullptr.
  const char* Taken() const;
  // False when the pipe could not be made: the signals keep their default
  // action, ending the process at once.
  bool Active() const { return readFD >= 0; }

 private:
  void watch();

  std::function<void(const char*)> early;
  int readFD = -1;
  int writeFD = -1;
  std::thread watcher;

  mutable std::mutex mu;
  qtfb::Signal* target = nullptr;
  const char* taken = nullptr;
};

}  // namespace vantrel::cmd
