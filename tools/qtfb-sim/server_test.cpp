#include "tools/qtfb-sim/server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <thread>

#include "testkit/scratch.h"

namespace vantrel::tools {
namespace {

using namespace std::chrono_literals;

ServerOptions at(const testkit::tempDir& dir) {
  ServerOptions o;
  o.socketPath = dir / "qtfb.sock";
  o.shmDir = dir.path;
  return o;
}

bool present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(Server, FailedBindLeavesThePathAlone) {
  testkit::tempDir dir;
  // A dangling link: not seen as a stale socket, yet bind finds the name taken.
  const std::string path = dir / "qtfb.sock";
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), path.c_str()), 0);
  auto s = Server::Start(at(dir));
  ASSERT_FALSE(s.has_value());
  EXPECT_NE(s.error().find("bind"), std::string::npos) << s.error();
  EXPECT_TRUE(present(path)) << "the server removed a file it never bound";
}

TEST(Server, RemovesItsOwnSocket) {
  testkit::tempDir dir;
  const std::string path = dir / "qtfb.sock";
  {
    auto s = Server::Start(at(dir));
    ASSERT_TRUE(s.has_value()) << s.error();
    EXPECT_TRUE(present(path));
  }
  EXPECT_FALSE(present(path));
}

// Every server started beside a running one, however many, is refused at
// once: the running one takes one client, and the probes of the later ones
// fill its queue. Run in a child, which a hang would keep from ending.
TEST(Server, EveryLaterServerBesideARunningOneIsRefused) {
  testkit::tempDir dir;
  auto first = Server::Start(at(dir));
  ASSERT_TRUE(first.has_value()) << first.error();
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    for (int i = 0; i < 12; ++i) {
      auto later = Server::Start(at(dir));
      if (later || later.error().find("another server is listening") == std::string::npos)
        ::_exit(10 + i);
    }
    ::_exit(0);
  }
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 100 && done == 0; ++i) {
    done = ::waitpid(child, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(50ms);
  }
  if (done == 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    FAIL() << "a server started beside the running one hung";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "server " << WEXITSTATUS(status) - 10 + 2
                                    << " was not refused as another server's neighbour";
  EXPECT_TRUE(present(dir / "qtfb.sock")) << "the running one keeps its socket";
}

// ---- What the real server refuses ---------------------------------------------

// A client that sends whatever bytes a test wants.
struct rawClient {
  int fd = -1;
  explicit rawClient(const std::string& path) {
    fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
  }
  ~rawClient() { ::close(fd); }

  // A 24-byte message: the type, a 32-bit value at byte 4 and a byte at 8.
  void send(std::uint8_t type, std::uint32_t at4 = 0, std::uint8_t at8 = 0) {
    std::array<std::uint8_t, 24> m{};
    m[0] = type;
    for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<std::uint8_t>(at4 >> (8 * i));
    m[8] = at8;
    ASSERT_EQ(::send(fd, m.data(), m.size(), MSG_NOSIGNAL), 24);
  }
  // The size of the next message; 0 when the server closed the connection,
  // -1 when nothing came in time.
  int receive(std::chrono::milliseconds timeout = 5s) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return -1;
    std::array<std::uint8_t, 64> buf{};
    return static_cast<int>(::recv(fd, buf.data(), buf.size(), 0));
  }
  // True when the connection is still open: an input event the server sends
  // arrives.
  bool open(Server& s) { return s.SendInput(17, 1, 1) && receive() == 32; }
};

struct refusals : ::testing::Test {
  testkit::tempDir dir;
  std::unique_ptr<Server> server;
  std::unique_ptr<rawClient> client;

  void start(std::uint32_t key = 7, std::uint8_t format = 3, ServerOptions o = {}) {
    client.reset();
    server.reset();
    o.socketPath = dir / "qtfb.sock";
    o.shmDir = dir.path;
    auto s = Server::Start(std::move(o));
    ASSERT_TRUE(s.has_value()) << s.error();
    server = std::move(*s);
    client = std::make_unique<rawClient>(dir / "qtfb.sock");
    client->send(0, key, format);
    ASSERT_EQ(client->receive(), 32) << "the init is answered";
  }
  void expectClosed(const std::string& why) {
    EXPECT_EQ(client->receive(), 0) << "the connection stays open";
    EXPECT_TRUE(server->WaitDisconnected(5s));
    EXPECT_NE(server->Refused().find(why), std::string::npos) << server->Refused();
  }
};

TEST_F(refusals, WhatTheServerDoesNotTakeClosesTheConnection) {
  const struct {
    std::uint8_t type;
    std::uint32_t value;
    const char* why;
  } cases[] = {
      {2, 0, "unknown message type 2"},    {4, 0, "unknown message type 4"},
      {7, 0, "unknown message type 7"},    {255, 0, "unknown message type 255"},
      {3, 0, "the client sent terminate"}, {5, 5, "refresh mode 5 is not one of 0-4"},
      {5, 0xFFFFFFFF, "refresh mode -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    start();
    client->send(1);  // an update first: the session was working
    ASSERT_TRUE(client->open(*server));
    client->send(c.type, c.value);
    expectClosed(c.why);
  }
}

TEST_F(refusals, KnownMessagesAndEveryRefreshModeKeepTheConnection) {
  start();
  for (std::uint32_t mode = 0; mode <= 4; ++mode) client->send(5, mode);
  client->send(6);
  client->send(1);
  client->send(1, 1);
  EXPECT_TRUE(client->open(*server));
  EXPECT_EQ(server->WaitMessages(8, 5s).size(), 8u);
  EXPECT_EQ(server->Refused(), "");
}

TEST_F(refusals, ASecondInitIsAnsweredWithTheSameMemory) {
  start(7, 6);
  const std::string shm = server->ShmPath();
  client->send(0, 7, 6);
  EXPECT_EQ(client->receive(), 32);
  EXPECT_TRUE(client->open(*server));
  EXPECT_EQ(server->ShmPath(), shm);

  // The same key with another format is refused.
  client->send(0, 7, 3);
  expectClosed("another pixel format");
}

TEST_F(refusals, KeyMinusOneIsAnsweredButItsFirstUpdateClosesTheConnection) {
  start(0xFFFFFFFF);
  client->send(5, 3);  // only updates are refused
  EXPECT_TRUE(client->open(*server));
  client->send(1);
  expectClosed("no key");

  // Keys from 2^31 up read as negative numbers, and work.
  start(0x80000000u);
  client->send(1);
  EXPECT_TRUE(client->open(*server));
}

// The real server's reader stops for about a second after a refresh-mode or
// full-refresh message; the next message waits.
TEST_F(refusals, PauseAfterRefreshMessagesDelaysTheNextOne) {
  for (bool pause : {true, false}) {
    SCOPED_TRACE(pause ? "pause" : "no pause");
    ServerOptions o;
    if (pause) o.refreshPause = realRefreshPause;
    start(7, 3, o);
    for (std::uint8_t refresh : {5, 6}) {
      const std::size_t before = server->Messages().size();
      client->send(refresh, 3);
      ASSERT_TRUE(server->WaitFor(before, 5s, [](const ClientMessage&) { return true; }));
      const auto sent = std::chrono::steady_clock::now();
      client->send(1);
      ASSERT_TRUE(
          server->WaitFor(before + 1, 5s, [](const ClientMessage& m) { return m.isUpdate(); }));
      const auto took = std::chrono::steady_clock::now() - sent;
      if (pause)
        EXPECT_GE(took, 800ms) << "after message type " << int(refresh);
      else
        EXPECT_LT(took, 500ms) << "after message type " << int(refresh);
    }
  }
}

}  // namespace
}  // namespace vantrel::tools
