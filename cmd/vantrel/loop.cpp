#include "cmd/vantrel/loop.h"

#include <optional>

namespace vantrel::cmd {

void eventLoop(qtfb::Client& fb, const exitSignal& exit,
               const std::function<void(int, int)>& touch) {
  for (;;) {
    bool done = false;
    std::optional<qtfb::InputEvent> ev;
    // Signals are looked at first: once one is raised, queued taps are left.
    fb.Wake.Wait([&] {
      done = fb.Terminated.Raised() || exit.Raised();
      if (!done) ev = fb.Input.Poll();
      return done || ev.has_value();
    });
    if (done) return;
    // Outside the waker's lock: the touch may raise the exit signal.
    if (ev->Type == 17 || ev->Type == 33) touch(ev->X, ev->Y);
  }
}

}  // namespace vantrel::cmd
