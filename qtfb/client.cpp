/*
 * Connects to a framebuffer server over a local socket, maps the shared memory it announces, and
 * then sends update and refresh requests while a reader thread takes in what comes back.
 * Connecting runs in a fixed order, since the server's reply names the memory to open and its
 * size: connect, init, reply, open, size check, map. The socket, file and mapping then pass to one
 * Client, whose reader starts last. The reader hands input on and, when it ends, records why
 * before raising Terminated. Failures while connecting or sending come back as values that name
 * the step and its error code.
 */
#include "qtfb/client.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vantrel::qtfb {

using base::lastError;

// ---- Errors ------------------------------------------------------------------

namespace {

// Lets a Cause travel in a std::error_code, so protocol failures and errno values share one error
// path.
class causeCat final : public std::error_category {
 public:
  const char* name() const noexcept override { return "qtfb"; }
  std::string message(int c) const override {
    switch (static_cast<Cause>(c)) {
      case Cause::closed:
        return "connection closed by the server";
      case Cause::shortMessage:
        return "short message";
      case Cause::shmTruncated:
        return "shared memory smaller than announced";
    }
    // Reached for a number that is none of the causes, since an error_code can hold any int.
    return "unknown error";
  }
};

// One message each way; a signal arriving mid-call is no failure. A server
// that went away gives EPIPE on a send; MSG_NOSIGNAL makes sure it can never
// arrive as a SIGPIPE instead.
ssize_t sendMsg(int fd, const ClientMsg& msg) {
  ssize_t n;
  do {
    n = ::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  return n;
}

// Gives 0 at the end of the connection and -1 with errno on failure. A shorter message leaves the
// rest of buf as it was, so callers compare the count with buf.size() before decoding.
ssize_t recvMsg(int fd, ServerMsg& buf) {
  ssize_t n;
  do {
    n = ::recv(fd, buf.data(), buf.size(), 0);
  } while (n < 0 && errno == EINTR);
  return n;
}

std::unexpected<Error> fail(std::string step, std::error_code code) {
  return std::unexpected(Error{std::move(step), code});
}

}  // namespace

// Error codes compare their categories by address, so there has to be exactly one instance.
const std::error_category& causeCategory() {
  static const causeCat cat;
  return cat;
}

std::error_code make_error_code(Cause c) { return {static_cast<int>(c), causeCategory()}; }

// ---- Settings ----------------------------------------------------------------

std::uint32_t defaultKey() { return VANTREL_DEFAULT_KEY; }

// The text beside the key is empty when s is unset, empty or accepted; otherwise it says why the
// default was used. Signs, spaces and hex prefixes are refused, while leading zeros pass.
keyChoice chooseKey(const char* s) {
  if (!s || !*s) return {defaultKey(), {}};
  const std::string used = "; using the default key " + std::to_string(defaultKey());
  const keyChoice malformed{defaultKey(), "not a plain decimal number of at most 32 bits" + used};
  std::uint64_t v = 0;
  for (const char* p = s; *p; ++p) {
    if (*p < '0' || *p > '9') return malformed;
    v = v * 10 + static_cast<std::uint64_t>(*p - '0');
    // Checked after each digit, so v is at most 4294967295 before the next multiplication and 64
    // bits cannot overflow, however long the text. 4294967296 is refused at its last digit.
    if (v > 0xffffffffu) return malformed;
  }
  if (v == 0xffffffffu)
    return {defaultKey(), "reads as -1 on the server, which takes it for no key" + used};
  return {static_cast<std::uint32_t>(v), {}};
}

std::uint32_t KeyFromEnv() { return chooseKey(std::getenv("QTFB_KEY")).key; }

// Both sides must match exactly and in this order: 1872 x 1404 gives 3, not 0.
std::uint8_t FormatFor(int width, int height) {
  if (width == 1404 && height == 1872) return 0;
  if (width == 954 && height == 1696) return 6;
  return 3;
}

// ---- Client ------------------------------------------------------------------

std::expected<void, Error> Client::send(const ClientMsg& msg) {
  if (sendMsg(sock.get(), msg) < 0) return fail("send", lastError());
  return {};
}

std::expected<void, Error> Client::FullUpdate() { return send(fullUpdateMsg()); }

std::expected<void, Error> Client::PartialUpdate(std::int64_t x, std::int64_t y, std::int64_t width,
                                                 std::int64_t height) {
  return send(partialUpdateMsg(x, y, width, height));
}

std::expected<void, Error> Client::SetRefreshMode(std::int64_t mode) {
  return send(refreshModeMsg(mode));
}

std::expected<void, Error> Client::RequestFullRefresh() { return send(fullRefreshMsg()); }

// A second call finds no socket and skips the shutdown and join. It must not run on the reader
// thread, which cannot join itself.
void Client::Close() {
  mem.reset();
  shmFile.reset();
  if (sock) {
    // Shutting the socket down wakes the reader (its receive returns 0), so it
    // finishes at once and never receives on a descriptor number that a later
    // open could reuse.
    ::shutdown(sock.get(), SHUT_RDWR);
    // The reader uses sock on every turn, so it has to be finished before the descriptor is reset.
    if (reader.joinable()) reader.join();
    sock.reset();
  }
}

std::string Client::EndReason() const {
  switch (end.load()) {
    case End::running:
      return "the connection is open";
    case End::closed:
      return "the server closed the connection";
    case End::terminate:
      return "the server sent terminate";
    case End::failed:
      return std::string("receiving from the server failed: ") + std::strerror(endErrno.load());
  }
  return {};
}

void Client::readLoop() {
  ServerMsg buf{};
  // Stays closed when a receive returns 0, which also happens after Close shuts the socket down.
  End why = End::closed;
  for (;;) {
    const ssize_t n = recvMsg(sock.get(), buf);
    if (n < 0) {
      endErrno = errno;
      why = End::failed;
    }
    if (n <= 0) break;
    // A short message would leave the previous message's bytes in the buffer;
    // it is no message this client knows, so it is skipped.
    if (static_cast<std::size_t>(n) < buf.size()) continue;
    auto type = std::to_integer<std::uint8_t>(buf[0]);
    if (type == msgTerminate) {
      why = End::terminate;
      break;
    }
    // Other message types are ignored and the loop goes on.
    if (type == msgInput) Input.Offer(decodeInput(buf));
  }
  // endErrno is stored before end, and end before Terminated is raised, so whoever is woken finds
  // the reason and its errno in place.
  end = why;
  Terminated.Raise();
}

// Takes ownership of all three. The thread starts only once they are in place, because it receives
// on sock at once; its raw pointer stays good when the unique_ptr is moved, as the Client itself
// does not move.
std::unique_ptr<Client> adopt(Fd sock, Fd shm, Mapping mem) {
  auto c = std::make_unique<Client>();
  c->sock = std::move(sock);
  c->shmFile = std::move(shm);
  c->mem = std::move(mem);
  c->reader = std::thread([p = c.get()] { p->readLoop(); });
  return c;
}

std::expected<std::unique_ptr<Client>, ConnectError> connectTo(std::string_view path,
                                                               std::string_view shmDirectory,
                                                               std::uint32_t key,
                                                               std::uint8_t format) {
  auto failAt = [](ConnectStage stage, std::string step, std::error_code code) {
    return std::unexpected(ConnectError{{std::move(step), code}, stage});
  };
  // SOCK_SEQPACKET keeps message boundaries, so one receive gives one message and a low count
  // means a short message, not part of a stream.
  Fd sock(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!sock) return failAt(ConnectStage::socket, "socket", lastError());

  std::string where(path);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // The >= leaves room for the closing zero, which the zeroed addr supplies: with a 108-byte
  // sun_path, 107 characters fit and 108 do not.
  if (where.size() >= sizeof addr.sun_path)
    return failAt(ConnectStage::server, "connect " + where,
                  std::make_error_code(std::errc::filename_too_long));
  std::memcpy(addr.sun_path, where.data(), where.size());
  int rc;
  do {
    rc = ::connect(sock.get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return failAt(ConnectStage::server, "connect " + where, lastError());

  if (sendMsg(sock.get(), initMsg(key, format)) < 0)
    return failAt(ConnectStage::server, "send init", lastError());

  ServerMsg resp{};
  const ssize_t got = recvMsg(sock.get(), resp);
  if (got < 0) return failAt(ConnectStage::server, "recv init response (n=0)", lastError());
  // Nothing in resp may be decoded unless it arrived whole; a count of 0 is reported as a closed
  // connection.
  if (static_cast<std::size_t>(got) < resp.size())
    return failAt(ConnectStage::server, "recv init response (n=" + std::to_string(got) + ")",
                  got == 0 ? Cause::closed : Cause::shortMessage);

  InitResponse r = decodeInitResponse(resp);
  // An ID of 7 opens qtfb_7 in shmDirectory.
  std::string shmPath = std::string(shmDirectory) + "/qtfb_" + std::to_string(r.shmID);
  Fd shm(::open(shmPath.c_str(), O_RDWR | O_CLOEXEC));
  if (!shm) return failAt(ConnectStage::memory, "open " + shmPath, lastError());

  // Mapping more than the file holds would succeed, and the first frame
  // written past the file's end would kill the program with SIGBUS.
  struct stat st {};
  if (::fstat(shm.get(), &st) < 0)
    return failAt(ConnectStage::memory, "stat " + shmPath, lastError());
  if (static_cast<std::uint64_t>(st.st_size) < r.size)
    return failAt(ConnectStage::memory,
                  "size of " + shmPath + " (" + std::to_string(st.st_size) + " bytes, announced " +
                      std::to_string(r.size) + ")",
                  Cause::shmTruncated);

  // Only the announced size is mapped, even when the file is larger.
  auto mem = Mapping::Map(shm.get(), static_cast<std::size_t>(r.size));
  if (!mem) return failAt(ConnectStage::memory, "mmap", mem.error());

  return adopt(std::move(sock), std::move(shm), std::move(*mem));
}

std::expected<std::unique_ptr<Client>, ConnectError> Connect(std::uint32_t key,
                                                             std::uint8_t format) {
  return connectTo(socketPath, shmDir, key, format);
}

}  // namespace vantrel::qtfb
