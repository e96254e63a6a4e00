#include "cmd/vantrel/stop.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace vantrel::cmd {

namespace {

constexpr std::array stopping{SIGTERM, SIGINT, SIGHUP};

// The pipe the handler writes into; -1 when no watcher runs.
std::atomic<int> handlerFD{-1};

// Only async-signal-safe calls here. The write end never blocks: when the
// pipe is full, the watcher has plenty to wake up for already.
extern "C" void onStopSignal(int sig) {
  const int saved = errno;
  const int fd = handlerFD.load();
  if (fd >= 0) {
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = ::write(fd, &b, 1);
  }
  errno = saved;
}

}  // namespace

const char* signalName(int sig) {
  switch (sig) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
  }
  return "another signal";
}

stopSignals::stopSignals(std::function<void(const char*)> earlyFn) : early(std::move(earlyFn)) {
  // Made once and never closed: a handler that read the descriptor just
  // before a watcher ended must not write into a number reused elsewhere.
  static const std::array<int, 2> pipeFDs = [] {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::array{-1, -1};
    ::fcntl(fds[1], F_SETFL, ::fcntl(fds[1], F_GETFL) | O_NONBLOCK);
    return std::array{fds[0], fds[1]};
  }();
  if (pipeFDs[0] < 0) return;
  readFD = pipeFDs[0];
  writeFD = pipeFDs[1];
  handlerFD.store(writeFD);
  watcher = std::thread([this] { watch(); });

  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  // Restarted calls keep every blocking read, write and wait of the other
  // threads unaware of the signal.
  sa.sa_flags = SA_RESTART;
  for (int sig : stopping) ::sigaction(sig, &sa, nullptr);
}

void stopSignals::Finish() {
  if (!watcher.joinable()) return;
  // The handlers stay, doing nothing: a signal while the program winds down
  // must not turn a clean end into a killed one.
  handlerFD.store(-1);
  // A zero byte is no signal: it tells the watcher to end. The pipe cannot
  // stay full, as the watcher keeps reading until it sees this.
  const unsigned char end = 0;
  while (::write(writeFD, &end, 1) < 0 && (errno == EINTR || errno == EAGAIN)) {
  }
  watcher.join();
}

void stopSignals::watch() {
  for (;;) {
    unsigned char b = 0;
    const ssize_t n = ::read(readFD, &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1 || b == 0) return;
    std::unique_lock lock(mu);
    if (taken != nullptr) continue;  // the first signal decides; the rest change nothing
    taken = signalName(b);
    if (target != nullptr) {
      target->Raise();
    } else if (early) {
      const char* name = taken;
      lock.unlock();
      early(name);
    }
  }
}

void stopSignals::Route(qtfb::Signal& sig) {
  std::lock_guard lock(mu);
  target = &sig;
  if (taken != nullptr) sig.Raise();
}

const char* stopSignals::Taken() const {
  std::lock_guard lock(mu);
  return taken;
}

}  // namespace vantrel::cmd
