// The entry's event loop and its exit signal.
#pragma once

#include <functional>
#include <mutex>

#include "qtfb/client.h"

namespace vantrel::cmd {

// The one-shot exit signal behind the application's EXIT button (and the
// signals that end the program, which raise sig directly). It notifies
// the client's waker, so the loop's single wait sees it beside the input queue
// and the end of the connection.
struct exitSignal {
  explicit exitSignal(qtfb::Waker& w) : sig(w) {}
  // The exit callback: raises the signal through a run-once guard, so a second
  // EXIT press does nothing.
  void operator()() {
    std::call_once(once, [this] { sig.Raise(); });
  }
  bool Raised() const { return sig.Raised(); }

  qtfb::Signal sig;
  std::once_flag once;
};

// Waits on the client's end signal, the exit signal and the input queue until
// either signal is raised; hands every tap (event types 17 and 33, the finger
// and pen releases) to touch and drops every other event.
void eventLoop(qtfb::Client& fb, const exitSignal& exit,
               const std::function<void(int, int)>& touch);

}  // namespace vantrel::cmd
