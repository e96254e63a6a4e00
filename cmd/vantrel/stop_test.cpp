/*
 * Sends real signals to the test process itself and checks what stopSignals makes of them: the
 * name it keeps, the signal it raises and the early call. Handlers and pipe belong to the whole
 * process, so each stopSignals object must finish before the next is made. Delivery passes through
 * the watcher thread, so the tests wait for its effects before checking them.
 */
#include "cmd/vantrel/stop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <vector>

#include "cmd/vantrel/loop.h"

namespace vantrel::cmd {
namespace {

using namespace std::chrono_literals;

bool raisedWithin(qtfb::Waker& w, const qtfb::Signal& s) {
  return w.WaitFor(2s, [&] { return s.Raised(); });
}

TEST(StopSignals, EachSignalRaisesTheRoutedSignalAndIsNamed) {
  // The destructor ends the watcher after each round, and the next round starts a new one on the
  // same pipe.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signalName(sig));
    qtfb::Waker w;
    qtfb::Signal s(w);
    stopSignals stops([](const char*) { ADD_FAILURE() << "routed signals are not early"; });
    ASSERT_TRUE(stops.Active());
    stops.Route(s);
    EXPECT_EQ(stops.Taken(), nullptr);
    ASSERT_EQ(::kill(::getpid(), sig), 0);
    ASSERT_TRUE(raisedWithin(w, s));
    // No further wait is needed: the watcher stores the name before it raises the signal.
    EXPECT_STREQ(stops.Taken(), signalName(sig));
  }
}

TEST(StopSignals, ASignalBeforeRoutingGoesToEarlyAndRaisesOnRouting) {
  // Declared before stops and so destroyed after it, once the watcher thread that sets it has been
  // joined.
  std::promise<std::string> early;
  auto got = early.get_future();
  stopSignals stops([&](const char* name) { early.set_value(name); });
  ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
  ASSERT_EQ(got.wait_for(2s), std::future_status::ready);
  EXPECT_EQ(got.get(), "SIGHUP");

  qtfb::Waker w;
  qtfb::Signal s(w);
  stops.Route(s);
  // Checked without waiting, since Route raises the signal on the calling thread.
  EXPECT_TRUE(s.Raised()) << "a signal taken before routing is not forgotten";
}

TEST(StopSignals, TheFirstSignalDecidesAndOnesAfterFinishAreIgnored) {
  qtfb::Waker w;
  qtfb::Signal s(w);
  {
    stopSignals stops({});
    stops.Route(s);
    ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
    ASSERT_TRUE(raisedWithin(w, s));
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    // Time for the watcher to read the SIGTERM, so that the check below would notice if it
    // replaced the first name.
    std::this_thread::sleep_for(50ms);
    EXPECT_STREQ(stops.Taken(), "SIGINT");
    // The destructor calls Finish again, which returns at once because the watcher is already
    // joined.
    stops.Finish();
  }
  // The handler outlives the watcher, inert: the signal no longer has its
  // default action, and the process is still here to see it come and go.
  struct sigaction now {};
  // With no new action given, sigaction just reports the current one.
  ASSERT_EQ(::sigaction(SIGTERM, nullptr, &now), 0);
  EXPECT_NE(now.sa_handler, SIG_DFL) << "a SIGTERM would end the process";
  EXPECT_EQ(::kill(::getpid(), SIGTERM), 0);
  std::this_thread::sleep_for(50ms);
}

// The loop with its exit signal routed from the stop signals, over a client
// whose server end the test holds.
TEST(StopSignals, ASignalDuringATouchLetsItFinishAndEndsTheLoopBeforeTheNextTap) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
  qtfb::Fd server(sv[0]);
  auto fb = qtfb::adopt(qtfb::Fd(sv[1]), qtfb::Fd(), qtfb::Mapping());
  // All three taps are queued before the loop starts, so the third is already waiting when the
  // signal comes.
  for (int x : {1, 2, 3}) {
    std::array<std::byte, 32> m{};
    m[0] = std::byte{qtfb::msgInput};
    qtfb::putU32(m, 8, 17);
    qtfb::putU32(m, 16, static_cast<std::uint32_t>(x));
    ASSERT_EQ(::send(server.get(), m.data(), m.size(), 0), 32);
  }
  exitSignal exit(fb->Wake);
  stopSignals stops({});
  stops.Route(exit.sig);

  std::vector<int> started, finished;
  auto done = std::async(std::launch::async, [&] {
    eventLoop(*fb, exit, [&](int x, int) {
      started.push_back(x);
      if (x == 2) {
        ::kill(::getpid(), SIGTERM);
        // The signal is taken while this touch is still at work.
        fb->Wake.WaitFor(2s, [&] { return exit.Raised(); });
        std::this_thread::sleep_for(20ms);
      }
      finished.push_back(x);
    });
  });
  ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
  stops.Finish();
  // The loop's thread fills both vectors without a lock; they are read here after the future
  // became ready.
  EXPECT_EQ(started, (std::vector{1, 2}));
  EXPECT_EQ(finished, (std::vector{1, 2})) << "the touch in hand finished";
  EXPECT_STREQ(stops.Taken(), "SIGTERM");
  EXPECT_FALSE(fb->Terminated.Raised()) << "the connection is the entry's to close";
}

}  // namespace
}  // namespace vantrel::cmd
