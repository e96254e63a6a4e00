/*
 * Runs eventLoop on a second thread against a real client whose socket the test holds the other
 * end of. The tests queue input messages or raise signals, then check which taps reach the
 * callback and that the loop returns within a second.
 */
#include "cmd/vantrel/loop.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>
#include <utility>
#include <vector>

namespace vantrel::cmd {
namespace {

using namespace std::chrono_literals;
using taps = std::vector<std::pair<int, int>>;

// A client over one end of a socket pair; the test plays the server.
struct loopFixture : ::testing::Test {
  qtfb::Fd server;
  std::unique_ptr<qtfb::Client> fb;

  void SetUp() override {
    int sv[2];
    // SOCK_SEQPACKET keeps message boundaries, so each 32-byte send arrives as one message.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, sv), 0);
    server = qtfb::Fd(sv[0]);
    fb = qtfb::adopt(qtfb::Fd(sv[1]), qtfb::Fd(), qtfb::Mapping());
  }

  // The type goes at byte 8, x at 16 and y at 20, and the other bytes after the kind stay zero.
  // Negative coordinates pass through the unsigned cast with their bits unchanged.
  void send(std::uint8_t kind, std::int32_t type = 0, std::int32_t x = 0, std::int32_t y = 0) {
    std::array<std::byte, 32> m{};
    m[0] = std::byte{kind};
    qtfb::putU32(m, 8, static_cast<std::uint32_t>(type));
    qtfb::putU32(m, 16, static_cast<std::uint32_t>(x));
    qtfb::putU32(m, 20, static_cast<std::uint32_t>(y));
    ASSERT_EQ(::send(server.get(), m.data(), m.size(), 0), 32);
  }
  void tap(std::int32_t type, std::int32_t x, std::int32_t y) { send(qtfb::msgInput, type, x, y); }

  // Runs the loop on another thread; true when it returned within a second.
  bool run(exitSignal& exit, const std::function<void(int, int)>& touch) {
    // The future from std::async waits for its thread when destroyed, so the loop has ended by the
    // time run returns and the caller can read what touch collected without a lock.
    auto done = std::async(std::launch::async, [&] { eventLoop(*fb, exit, touch); });
    return done.wait_for(1s) == std::future_status::ready;
  }
};

TEST_F(loopFixture, OnlyReleasesAreTapsAndTerminateEndsTheLoop) {
  // Each x is unique and y is its negative, so the result shows which events got through and that
  // the two coordinates were not swapped.
  for (auto [type, x] : {std::pair{16, 1},
                         {18, 2},
                         {17, 3},
                         {32, 4},
                         {34, 5},
                         {33, 6},
                         {48, 7},
                         {49, 8},
                         {64, 9},
                         {65, 10},
                         {17, 11}})
    tap(type, x, -x);
  exitSignal exit(fb->Wake);
  taps got;
  ASSERT_TRUE(run(exit, [&](int x, int y) {
    got.emplace_back(x, y);
    // Terminate only after the last tap: a raised signal ends the loop even
    // with taps still queued.
    if (x == 11) send(qtfb::msgTerminate);
  }));
  EXPECT_EQ(got, (taps{{3, -3}, {6, -6}, {11, -11}}));
}

TEST_F(loopFixture, ExitFromATouchEndsTheLoopBeforeFurtherTaps) {
  // Both taps are sent before the loop starts. The loop checks the signals before it polls the
  // queue, so the exit raised by the first tap leaves the second one unhandled.
  tap(17, 1, 1);
  tap(17, 2, 2);
  exitSignal exit(fb->Wake);
  taps got;
  ASSERT_TRUE(run(exit, [&](int x, int y) {
    got.emplace_back(x, y);
    exit();
    exit();  // a second EXIT press does nothing
  }));
  EXPECT_EQ(got, (taps{{1, 1}}));
  EXPECT_TRUE(exit.Raised());
  EXPECT_FALSE(exit.sig.Raise()) << "raised once already";
}

TEST_F(loopFixture, ServerClosingWhileIdleEndsTheLoop) {
  exitSignal exit(fb->Wake);
  // Declared after exit, so it is destroyed first and its thread is done before the signal it
  // refers to goes away.
  auto done = std::async(std::launch::async, [&] { eventLoop(*fb, exit, [](int, int) {}); });
  EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout) << "the loop waits while idle";
  // No terminate message is sent here; losing the server's end must end the loop by itself.
  server.reset();
  EXPECT_EQ(done.wait_for(1s), std::future_status::ready);
}

TEST_F(loopFixture, ExitRaisedFromAnotherSourceWakesTheWait) {
  exitSignal exit(fb->Wake);
  auto done = std::async(std::launch::async, [&] { eventLoop(*fb, exit, [](int, int) {}); });
  EXPECT_EQ(done.wait_for(50ms), std::future_status::timeout);
  // Raised from the test's thread while the queue is empty. It reaches the blocked loop because
  // the signal was built on the same waker the loop waits on.
  exit();
  EXPECT_EQ(done.wait_for(1s), std::future_status::ready);
}

}  // namespace
}  // namespace vantrel::cmd
