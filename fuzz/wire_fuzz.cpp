// Any sequence of packets from the server, through the client's own reader:
// every full-size input message is queued as decoded here byte by byte (up to
// the queue's capacity), short ones are skipped, and a terminate message or
// the end of the connection ends the session. Each full-size message is also
// decoded as an init response.
//
// Input: packets, each a length byte (1 + byte % 64) and that many bytes; the
// last packet takes what is left.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "qtfb/client.h"
#include "qtfb/wire.h"

namespace {

using namespace vantrel::qtfb;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "server messages: %s\n", what);
  std::abort();
}

// Little-endian integers, independently of the client's decoders.
std::uint32_t u32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
         std::uint32_t(p[3]) << 24;
}
std::int32_t i32(const std::uint8_t* p) { return static_cast<std::int32_t>(u32(p)); }

bool same(const InputEvent& a, const InputEvent& b) {
  return a.Type == b.Type && a.DevID == b.DevID && a.X == b.X && a.Y == b.Y && a.D == b.D;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) fail("socketpair");
  auto client = adopt(Fd(sv[1]), Fd(), Mapping());

  std::vector<InputEvent> want;
  std::size_t at = 0;
  bool ended = false;
  while (at < size && !ended) {
    const std::size_t len = std::min<std::size_t>(1 + data[at] % 64, size - at - 1);
    ++at;
    if (len == 0) break;
    const std::uint8_t* p = data + at;
    at += len;
    // A send blocked on a slow reader can be cut short by libFuzzer's own
    // timer signal; that is no fault of the client's.
    ssize_t sent;
    do sent = ::send(sv[0], p, len, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    if (sent != static_cast<ssize_t>(len)) fail(std::strerror(errno));
    if (len < serverMsgSize) continue;  // skipped by the reader
    std::span<const std::byte, serverMsgSize> msg(reinterpret_cast<const std::byte*>(p),
                                                  serverMsgSize);
    const InitResponse r = decodeInitResponse(msg);
    if (r.shmID != i32(p + 8) || r.size != (std::uint64_t(u32(p + 20)) << 32 | u32(p + 16)))
      fail("init response decoded wrongly");
    const InputEvent e = decodeInput(msg);
    const InputEvent mine{i32(p + 8), i32(p + 12), i32(p + 16), i32(p + 20), i32(p + 24)};
    if (!same(e, mine)) fail("input event decoded wrongly");
    if (p[0] == msgTerminate) ended = true;
    if (p[0] == msgInput && want.size() < EventQueue::capacity) want.push_back(mine);
  }
  ::close(sv[0]);  // the end of the connection, if no terminate came first
  client->Wake.Wait([&] { return client->Terminated.Raised(); });

  for (const InputEvent& w : want) {
    auto got = client->Input.Poll();
    if (!got) fail("an input event was lost");
    if (!same(*got, w)) fail("an input event was queued wrongly");
  }
  if (client->Input.Poll()) fail("an event was queued that the server did not send");
  return 0;
}
