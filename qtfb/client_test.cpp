/*
 * Runs the qtfb client against a small in-process server that listens on a Unix sequenced-packet
 * socket in a temporary directory, which also holds the shared-memory files. The server answers
 * the init message on a second thread while the client connects on the test's own, and the
 * accepted socket stays with the test as its end of the connection. Through it the tests read what
 * the client sends, or feed its reader thread and wait for Terminated before looking at the queue
 * and the end reason. The settings and the Waker are tested without a connection.
 */
#include "qtfb/client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::qtfb {
namespace {

using namespace std::chrono_literals;
using bytes = std::vector<std::uint8_t>;

// ---- A one-connection server on a socket in a temporary directory ----------

struct tempDir {
  std::string path;
  tempDir() {
    // mkdtemp overwrites the X's in place, so the template must be a writable array.
    char tmpl[] = "/tmp/qtfb_test_XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~tempDir() { std::filesystem::remove_all(path); }
};

// The next message on fd, or nothing after a timeout or at the end.
std::optional<bytes> recvMsg(int fd, std::chrono::milliseconds timeout = 2s) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return std::nullopt;
  bytes buf(64);
  // A sequenced-packet socket gives one whole message per recv. The buffer is larger than the
  // 24-byte client message, so one that is too long shows up in the size instead of being cut to
  // fit.
  ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
  if (n <= 0) return std::nullopt;
  buf.resize(static_cast<std::size_t>(n));
  return buf;
}

// True once the peer has closed fd's connection.
bool peerClosed(int fd) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 2000) <= 0) return false;
  std::uint8_t b[64];
  // Zero means the end of the connection. A message still waiting gives a positive count and so
  // false, which means unread client messages must be taken first.
  return ::recv(fd, b, sizeof b, MSG_DONTWAIT) == 0;
}

// ASSERT_EQ leaves only this helper when it fails; the calling test goes on. MSG_NOSIGNAL turns a
// send to a closed peer into a failed expectation instead of a SIGPIPE that ends the test program.
void sendMsg(int fd, const bytes& m) {
  ASSERT_EQ(::send(fd, m.data(), m.size(), MSG_NOSIGNAL), static_cast<ssize_t>(m.size()));
}

void put32(bytes& m, std::size_t at, std::uint32_t v) {
  // Lowest byte first: 3000 (0x0BB8) is stored as B8 0B 00 00, and -5, cast to unsigned by the
  // caller, as FB FF FF FF.
  for (int i = 0; i < 4; ++i) m[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// An init response; the bytes the client must not read are not zero.
bytes initResponse(std::int32_t id, std::uint64_t size) {
  bytes m(32, 0xA5);
  put32(m, 8, static_cast<std::uint32_t>(id));
  put32(m, 16, static_cast<std::uint32_t>(size));
  put32(m, 20, static_cast<std::uint32_t>(size >> 32));
  return m;
}

// Builds a full 32-byte input message with device id 1 and D 100. Bytes that belong to no field
// stay 0xA5, so decoding from a wrong offset gives a value the tests would notice.
bytes inputMsg(std::int32_t type, std::int32_t x, std::int32_t y) {
  bytes m(32, 0xA5);
  m[0] = msgInput;
  put32(m, 8, static_cast<std::uint32_t>(type));
  put32(m, 12, 1);
  put32(m, 16, static_cast<std::uint32_t>(x));
  put32(m, 20, static_cast<std::uint32_t>(y));
  put32(m, 24, 100);
  return m;
}

// A message with only its type byte set. Passing n below 32 makes one that is too short for the
// protocol.
bytes typed(std::uint8_t type, std::size_t n = 32) {
  bytes m(n, 0);
  m[0] = type;
  return m;
}

struct server {
  // Declared first because sock is built from its path, and so destroyed last, after the
  // descriptors below are closed.
  tempDir dir;
  std::string sock = dir.path + "/qtfb.sock";
  Fd listener;
  bytes init;  // the client's init message
  Fd conn;     // the accepted connection

  server() {
    listener = Fd(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strcpy(a.sun_path, sock.c_str());
    EXPECT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Once listening, the kernel can complete a client's connect before accept runs, so connect()
    // need not wait for its serving thread to start.
    EXPECT_EQ(::listen(listener.get(), 4), 0);
  }

  void shmFile(std::int32_t id, std::size_t size) {
    // The temporary stream is flushed and closed at the end of this statement, so the file has its
    // full size before a client looks at it.
    std::ofstream(dir.path + "/qtfb_" + std::to_string(id)) << std::string(size, '\xff');
  }

  // Connects a client while answering its init with response (an empty
  // response closes the connection instead).
  std::expected<std::unique_ptr<Client>, ConnectError> connect(const bytes& response,
                                                               std::uint32_t key = 7,
                                                               std::uint8_t format = 3) {
    // The client blocks until its init is answered, so accepting and answering need another
    // thread. Capturing by reference is sound because serve.get() below waits for that thread
    // before the locals go away. It also waits for accept, so use this only where the client
    // reaches the socket; NoServer calls connectTo itself.
    auto serve = std::async(std::launch::async, [&] {
      Fd c(::accept(listener.get(), nullptr, nullptr));
      init = recvMsg(c.get()).value_or(bytes{});
      // Returning here destroys c, which closes the connection, and leaves conn empty.
      if (response.empty()) return Fd{};
      ::send(c.get(), response.data(), response.size(), MSG_NOSIGNAL);
      return c;
    });
    auto client = connectTo(sock, dir.path, key, format);
    conn = serve.get();
    return client;
  }
};

bool waitTerminated(Client& c) {
  // False after two seconds without the signal. Once it is true the reader has stopped, so the
  // queue gets no more events and EndReason() is final.
  return c.Wake.WaitFor(2s, [&] { return c.Terminated.Raised(); });
}

// ---- Settings ------------------------------------------------------------------

TEST(KeyFromEnv, OnlyPlainDecimal32BitNumbersAreUsed) {
  struct {
    const char* value;  // nullptr: unset
    std::uint32_t want;
  } cases[] = {
      {nullptr, defaultKey()},
      {"", defaultKey()},
      {"-5", defaultKey()},
      {"0x10", defaultKey()},
      {"4294967296", defaultKey()},
      {"12a", defaultKey()},
      {"+12", defaultKey()},
      {"1 2", defaultKey()},
      {"4294967295", defaultKey()},  // -1 on the server: no key
      {"4294967294", 4294967294u},
      {"0", 0u},
      {"00042", 42u},
  };
  // 4294967296 is 2^32, one past the range, while 4294967294 is the largest value accepted.
  // "00042" gives 42, so leading zeros do not mean octal.
  for (const auto& c : cases) {
    if (c.value)
      ::setenv("QTFB_KEY", c.value, 1);
    else
      ::unsetenv("QTFB_KEY");
    EXPECT_EQ(KeyFromEnv(), c.want) << (c.value ? c.value : "(unset)");
  }
  ::unsetenv("QTFB_KEY");
  // The default key is a build setting, so this holds only for a build that uses this value.
  EXPECT_EQ(defaultKey(), 245209899u);
}

TEST(FormatFor, KnownPanels) {
  EXPECT_EQ(FormatFor(1404, 1872), 0);
  EXPECT_EQ(FormatFor(954, 1696), 6);
  // The known panel turned on its side gets the general code: width and height are not
  // interchangeable.
  EXPECT_EQ(FormatFor(1696, 954), 3);
  EXPECT_EQ(FormatFor(1620, 2160), 3);
  EXPECT_EQ(FormatFor(800, 600), 3);
}

// ---- Connect ---------------------------------------------------------------------

TEST(Connect, MapsTheAnnouncedSharedMemory) {
  server s;
  s.shmFile(5, 64);
  auto c = s.connect(initResponse(5, 64), 245209899, 6);
  ASSERT_TRUE(c) << c.error().text();
  Client& fb = **c;
  // Byte 0 is the init type, bytes 4 to 7 hold the key with its lowest byte first, and byte 8
  // holds the format. The others must be zero.
  EXPECT_EQ(s.init, (bytes{0, 0, 0, 0, 0x2B, 0x9B, 0x9D, 0x0E, 6, 0, 0, 0,  //
                           0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0}));
  ASSERT_EQ(fb.Shm().size(), 64u);
  EXPECT_EQ(fb.Shm().data()[63], 0xFF);
  // Writes land in the server's file.
  fb.Shm().data()[0] = 0x3A;
  fb.Shm().data()[1] = 0x02;
  // Reads through a separate open of the file, which sees the two bytes only because the mapping
  // is shared; a private one would leave 0xFF there.
  std::ifstream f(s.dir.path + "/qtfb_5", std::ios::binary);
  char head[2];
  f.read(head, 2);
  EXPECT_EQ(static_cast<std::uint8_t>(head[0]), 0x3A);
  EXPECT_EQ(static_cast<std::uint8_t>(head[1]), 0x02);
}

TEST(Connect, NegativeIdNamesTheFileWithAMinusSign) {
  server s;
  s.shmFile(-2, 16);
  auto c = s.connect(initResponse(-2, 16));
  ASSERT_TRUE(c) << c.error().text();
  EXPECT_EQ((*c)->Shm().size(), 16u);
}

TEST(Connect, NoServer) {
  tempDir d;
  std::string path = d.path + "/none.sock";
  auto c = connectTo(path, d.path, 1, 3);
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().text(), "connect " + path + ": No such file or directory");
  EXPECT_EQ(c.error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(c.error().stage, ConnectStage::server);
}

// Lets one column of the table below hold both protocol causes and std::errc values, as an
// error_code compares with either as a condition.
std::error_condition cond(Cause c) { return make_error_code(c).default_error_condition(); }

// The cases fail at successive steps of connecting: no answer, 31 bytes where 32 are needed, no
// file, 63 bytes where 64 were announced, and a size of 0. The last passes the size check, as the
// file has 64 bytes, and is refused by mmap.
TEST(Connect, FailuresNameTheStepAndReleaseTheSocket) {
  struct {
    const char* name;
    bytes response;
    int fileSize;  // -1: no file
    std::string want;
    std::error_condition code;
    ConnectStage stage;
  } cases[] = {
      {"closed",
       {},
       64,
       "recv init response (n=0): connection closed by the server",
       cond(Cause::closed),
       ConnectStage::server},
      {"short", bytes(31, 0), 64, "recv init response (n=31): short message",
       cond(Cause::shortMessage), ConnectStage::server},
      {"no file", initResponse(9, 64), -1, "open DIR/qtfb_9: No such file or directory",
       std::errc::no_such_file_or_directory, ConnectStage::memory},
      {"file too small", initResponse(9, 64), 63,
       "size of DIR/qtfb_9 (63 bytes, announced 64): shared memory smaller than announced",
       cond(Cause::shmTruncated), ConnectStage::memory},
      {"empty mapping", initResponse(9, 0), 64, "mmap: Invalid argument",
       std::errc::invalid_argument, ConnectStage::memory},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    server s;
    if (tc.fileSize >= 0) s.shmFile(9, static_cast<std::size_t>(tc.fileSize));
    auto c = s.connect(tc.response);
    ASSERT_FALSE(c);
    std::string want = tc.want;
    // The temporary directory is known only at run time, so the table writes DIR for it.
    if (auto p = want.find("DIR"); p != std::string::npos) want.replace(p, 3, s.dir.path);
    EXPECT_EQ(c.error().text(), want);
    EXPECT_EQ(c.error().code, tc.code);
    EXPECT_EQ(c.error().stage, tc.stage);
    // In the "closed" case the server has already dropped its end and there is nothing to check.
    // In the others the failed connect must have closed the client's socket.
    if (s.conn) {
      EXPECT_TRUE(peerClosed(s.conn.get()));
    }
  }
}

// ---- Sending ---------------------------------------------------------------------

struct connected : ::testing::Test {
  server s;
  std::unique_ptr<Client> fb;
  // A failed ASSERT here makes gtest skip the test body, so the tests can use fb without checking
  // it.
  void SetUp() override {
    s.shmFile(1, 32);
    auto c = s.connect(initResponse(1, 32));
    ASSERT_TRUE(c) << c.error().text();
    fb = std::move(*c);
  }
};

TEST_F(connected, SendsOneMessagePerRequest) {
  EXPECT_TRUE(fb->FullUpdate());
  EXPECT_TRUE(fb->PartialUpdate(0, 100, 954, 40));
  EXPECT_TRUE(fb->SetRefreshMode(3));
  EXPECT_TRUE(fb->RequestFullRefresh());
  // Turns a std::byte message into the type recvMsg returns. A timeout gives nullopt, which equals
  // no message, so a missing request fails the comparison too.
  auto id = [](const ClientMsg& m) {
    return bytes(reinterpret_cast<const std::uint8_t*>(m.data()),
                 reinterpret_cast<const std::uint8_t*>(m.data()) + m.size());
  };
  EXPECT_EQ(recvMsg(s.conn.get()), id(fullUpdateMsg()));
  EXPECT_EQ(recvMsg(s.conn.get()), id(partialUpdateMsg(0, 100, 954, 40)));
  EXPECT_EQ(recvMsg(s.conn.get()), id(refreshModeMsg(3)));
  EXPECT_EQ(recvMsg(s.conn.get()), id(fullRefreshMsg()));
}

TEST_F(connected, SendAfterTheServerLeftIsAnErrorNotASignal) {
  s.conn.reset();
  // The reader has stopped but the client still holds its socket, so the send reaches the kernel
  // and fails with a broken pipe.
  ASSERT_TRUE(waitTerminated(*fb));
  auto r = fb->FullUpdate();
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, std::errc::broken_pipe);
  EXPECT_EQ(r.error().step, "send");
}

TEST_F(connected, CloseReleasesEverythingOnce) {
  fb->Close();
  EXPECT_TRUE(peerClosed(s.conn.get()));
  EXPECT_TRUE(fb->Terminated.Raised());
  EXPECT_EQ(fb->Shm().size(), 0u);
  EXPECT_FALSE(fb->HoldsSocket());
  EXPECT_FALSE(fb->HoldsShmFile());
  // A second call must find nothing left to release; the destructor makes a third.
  fb->Close();
}

// ---- Reader --------------------------------------------------------------------

TEST_F(connected, ReaderQueuesInputAndSkipsEverythingElse) {
  int c = s.conn.get();
  sendMsg(c, inputMsg(17, 10, 20));
  // Types 2 and 5 are neither input (4) nor terminate (3).
  sendMsg(c, typed(2));
  sendMsg(c, typed(5));
  // A short input message must not be read with the previous message's bytes.
  sendMsg(c, typed(msgInput, 1));
  // One byte short, so it must not end the connection; if it did, the input event sent next would
  // be missing from the queue.
  sendMsg(c, typed(msgTerminate, 31));
  sendMsg(c, inputMsg(33, -5, 3000));
  sendMsg(c, typed(msgTerminate));
  sendMsg(c, inputMsg(18, 1, 1));  // after terminate: never read
  ASSERT_TRUE(waitTerminated(*fb));
  EXPECT_EQ(fb->Input.Poll(), (InputEvent{17, 1, 10, 20, 100}));
  EXPECT_EQ(fb->Input.Poll(), (InputEvent{33, 1, -5, 3000, 100}));
  EXPECT_EQ(fb->Input.Poll(), std::nullopt);
  EXPECT_EQ(fb->EndReason(), "the server sent terminate");
}

TEST_F(connected, AFullQueueDropsTheNewEvent) {
  // One more than the capacity, with nothing polled meanwhile: events 0 to 63 are kept and 64 is
  // dropped. As terminate comes last, Terminated means that all 65 have been handled.
  for (int i = 0; i < 65; ++i) sendMsg(s.conn.get(), inputMsg(17, i, 0));
  sendMsg(s.conn.get(), typed(msgTerminate));
  ASSERT_TRUE(waitTerminated(*fb));
  // Must be an ASSERT: the loop below dereferences Poll(), which is empty once the events run out.
  ASSERT_EQ(fb->Input.Size(), 64u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(fb->Input.Poll()->X, i);
}

TEST_F(connected, ServerClosingRaisesTerminated) {
  EXPECT_FALSE(fb->Terminated.Raised());
  EXPECT_EQ(fb->EndReason(), "the connection is open");
  s.conn.reset();
  EXPECT_TRUE(waitTerminated(*fb));
  EXPECT_EQ(fb->EndReason(), "the server closed the connection");
}

// ---- Waiting on several sources ------------------------------------------------

TEST(Waker, AnySourceWakesTheWaiter) {
  Waker w;
  EventQueue q(w);
  Signal a(w), b(w);
  // The result is the same whether the source changes before or after the waiter falls asleep, as
  // Wait checks the condition first.
  auto waitAny = [&] {
    return std::async(std::launch::async,
                      [&] { w.Wait([&] { return a.Raised() || b.Raised() || q.Size() > 0; }); });
  };
  auto f = waitAny();
  q.Offer({17, 0, 1, 2, 0});
  EXPECT_EQ(f.wait_for(2s), std::future_status::ready);
  // Empties the queue; otherwise the next waiter would return at once and the test would say
  // nothing about the signal.
  q.Poll();
  f = waitAny();
  EXPECT_TRUE(b.Raise());
  EXPECT_FALSE(b.Raise());
  EXPECT_EQ(f.wait_for(2s), std::future_status::ready);
}

}  // namespace
}  // namespace vantrel::qtfb
