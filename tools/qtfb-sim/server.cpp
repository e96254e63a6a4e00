/*
 * Runs one client session on a background thread while other threads watch and steer it. Start
 * binds the socket and launches run, which accepts a single client and hands it to serve for the
 * init handshake and then the message loop. Session state is shared under mu, and cv is notified
 * when the init is answered, a message is recorded or the session ends, which is what the Wait
 * methods sleep on. A byte in the wake pipe stops the thread at whichever poll it is in, so the
 * destructor can join it before releasing what it uses.
 */
#include "tools/qtfb-sim/server.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace vantrel::tools {

namespace {

// Stores v lowest byte first, the order u32 reads back: 1872 (0x750) becomes 50 07 00 00. The
// caller must have at + 4 bytes in m, as nothing is checked here.
void put32(std::vector<std::uint8_t>& m, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) m[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::string sysError(const std::string& what) { return what + ": " + std::strerror(errno); }

sockaddr_un address(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.data(), std::min(path.size(), sizeof a.sun_path - 1));
  return a;
}

// Waits for fd to be readable or the wake pipe to fire; false on wake.
bool readable(int fd, int wakeFD) {
  pollfd p[2] = {{fd, POLLIN, 0}, {wakeFD, POLLIN, 0}};
  for (;;) {
    int n = ::poll(p, 2, -1);
    if (n < 0 && errno == EINTR) continue;
    // The wake pipe is looked at first, so stopping wins over a waiting message. Its byte is not
    // read out, so later waits return false as well.
    if (n < 0 || (p[1].revents & POLLIN)) return false;
    // Hangup and error flags count as readable too; the recv that follows then reports the end of
    // the connection.
    if (p[0].revents) return true;
  }
}

}  // namespace

std::optional<resolution> formatResolution(std::uint8_t code) {
  switch (code) {
    case 0:
      return resolution{1404, 1872};
    case 3:
      return resolution{1620, 2160};
    case 6:
      return resolution{954, 1696};
  }
  return std::nullopt;
}

// ---- ClientMessage -------------------------------------------------------------

std::uint32_t ClientMessage::u32(std::size_t at) const {
  std::uint32_t v = 0;
  // Bytes past the end count as zero, so short messages can be read without a length check. The
  // widening to 32 bits comes before the shift, as a byte promoted to int could overflow when
  // shifted by 24.
  for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i)
    v |= std::uint32_t{bytes[at + i]} << (8 * i);
  return v;
}

std::string ClientMessage::describe() const {
  auto i32 = [&](std::size_t at) { return std::to_string(static_cast<std::int32_t>(u32(at))); };
  switch (type()) {
    case 0:
      return "init key=" + std::to_string(u32(4)) +
             " format=" + std::to_string(bytes.size() > 8 ? bytes[8] : 0);
    case 1:
      // A zero at byte 4 marks a full update; other values are described as partial, with four
      // signed numbers from byte 8 on.
      if (u32(4) == 0) return "full update";
      return "partial update " + i32(8) + " " + i32(12) + " " + i32(16) + " " + i32(20);
    case 3:
      return "terminate";
    case 5:
      return "refresh mode " + i32(4);
    case 6:
      return "full refresh";
  }
  return "unknown message type " + std::to_string(type()) + " (" + std::to_string(bytes.size()) +
         " bytes)";
}

// ---- Server --------------------------------------------------------------------

Server::Server(ServerOptions o) : opts(std::move(o)) {}

std::expected<std::unique_ptr<Server>, std::string> Server::Start(ServerOptions opts) {
  std::unique_ptr<Server> s(new Server(std::move(opts)));
  // Taken from the server's own options, since the parameter has been moved from. Early returns
  // below destroy the half-built server, whose destructor checks what was actually acquired.
  const std::string& path = s->opts.socketPath;
  if (path.size() >= sizeof(sockaddr_un::sun_path))
    return std::unexpected(path + ": path too long");
  sockaddr_un a = address(path);

  // A socket file nobody listens on is left over from an earlier run. The
  // probe does not wait: a server that takes one client leaves every later
  // probe in its queue, and once the queue is full a waiting connect would
  // hang; a full queue (EAGAIN) is a server as surely as an answer is.
  if (::access(path.c_str(), F_OK) == 0) {
    int probe = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const bool live =
        ::connect(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 || errno == EAGAIN;
    ::close(probe);
    if (live) return std::unexpected("another server is listening on " + path);
    ::unlink(path.c_str());
  }

  s->listener = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (s->listener < 0) return std::unexpected(sysError("socket"));
  if (::bind(s->listener, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0)
    return std::unexpected(sysError("bind " + path));
  // Set before listen, so that a failure from here on still removes the socket file just created.
  s->bound = true;
  if (::listen(s->listener, 4) < 0) return std::unexpected(sysError("listen " + path));
  if (::pipe2(s->wake, O_CLOEXEC) < 0) return std::unexpected(sysError("pipe"));
  // Started last, because run uses the listener and the wake pipe without a lock. The raw pointer
  // stays valid when the unique_ptr is moved, and the destructor joins the thread.
  s->thread = std::thread([p = s.get()] { p->run(); });
  return s;
}

Server::~Server() {
  if (wake[1] >= 0) {
    char c = 1;
    (void)!::write(wake[1], &c, 1);
  }
  // The join must come before the descriptors are closed and the memory unmapped, as the thread
  // uses both. It also waits for a running onMessage, so that callback must not destroy the
  // server.
  if (thread.joinable()) thread.join();
  closeConn();
  if (listener >= 0) ::close(listener);
  // A failed bind leaves the path to whoever holds it.
  if (bound) ::unlink(opts.socketPath.c_str());
  for (int fd : wake)
    if (fd >= 0) ::close(fd);
  if (shm) ::munmap(shm, shmSize);
  if (!shmPath.empty()) ::unlink(shmPath.c_str());
}

void Server::run() {
  if (!readable(listener, wake[0])) return;
  int c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  if (c < 0) return;
  {
    std::lock_guard lock(mu);
    conn = c;
  }
  serve(c);
  // Closed before disconnected is set, so whoever wakes from WaitDisconnected already finds
  // sendMsg returning false.
  closeConn();
  {
    std::lock_guard lock(mu);
    disconnected = true;
  }
  cv.notify_all();
}

// Returns false when the session ends before the init was answered, true when it ends later.
bool Server::serve(int c) {
  // Sequenced packets keep message boundaries, so one recv is one message; a longer one is cut to
  // 64 bytes.
  std::vector<std::uint8_t> buf(64);
  auto receive = [&]() -> std::optional<ClientMessage> {
    if (!readable(c, wake[0])) return std::nullopt;
    ssize_t n = ::recv(c, buf.data(), buf.size(), 0);
    if (n <= 0) return std::nullopt;
    return ClientMessage{{buf.begin(), buf.begin() + n}};
  };

  // Init: an unknown format gets no answer, only the closed socket.
  auto first = receive();
  if (!first) return false;
  if (first->type() != 0 || first->bytes.size() < 9) {
    refuse("the first message was " + first->describe() + ", not an init");
    return false;
  }
  const std::uint8_t format = first->bytes[8];
  auto res = formatResolution(format);
  if (!res) {
    refuse("unknown pixel format " + std::to_string(format));
    return false;
  }

  // Two bytes per pixel: format 3 gives 1620 x 2160 x 2 = 6998400. The answer announces this size,
  // while the file may be shorter: a fileShortfall of 100 makes it 6998300 bytes.
  const std::int64_t size = std::int64_t{res->width} * res->height * 2 + opts.sizeDelta;
  const std::int64_t fileSize = std::max<std::int64_t>(0, size - opts.fileShortfall);
  const std::int32_t id = opts.shmID >= 0 ? opts.shmID : static_cast<std::int32_t>(::getpid());
  const std::string path = opts.shmDir + "/qtfb_" + std::to_string(id);
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    refuse(sysError("open " + path));
    return false;
  }
  std::uint8_t* mem = nullptr;
  // An empty file cannot be mapped. mem then stays null and shmSize zero, yet the client is still
  // answered.
  if (::ftruncate(fd, fileSize) == 0 && fileSize > 0) {
    void* p = ::mmap(nullptr, static_cast<std::size_t>(fileSize), PROT_READ | PROT_WRITE,
                     MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) mem = static_cast<std::uint8_t*>(p);
  }
  ::close(fd);
  if (mem) std::memset(mem, 0xFF, static_cast<std::size_t>(fileSize));  // white
  {
    // Filled in before the answer goes out, so a caller returning from WaitConnected with true
    // finds the panel size and memory in place.
    std::lock_guard lock(mu);
    init = *first;
    width = res->width;
    height = res->height;
    shmPath = path;
    shm = mem;
    shmSize = mem ? static_cast<std::size_t>(fileSize) : 0;
  }

  // The answer's unused bytes are deliberately not zero: the real server does
  // not promise zeros there. A second init on the connection gets the same
  // answer, as the real server shares one memory per key and format.
  std::vector<std::uint8_t> resp(32, 0x5A);
  put32(resp, 8, static_cast<std::uint32_t>(id));
  put32(resp, 16, static_cast<std::uint32_t>(size));
  put32(resp, 20, static_cast<std::uint32_t>(static_cast<std::uint64_t>(size) >> 32));
  // Connected under the same lock as the answer goes out: a client that has
  // read it may be sent input at once.
  auto answer = [&] {
    std::lock_guard lock(mu);
    if (::send(c, resp.data(), resp.size(), MSG_NOSIGNAL) != 32) return false;
    connected = true;
    return true;
  };
  if (!answer()) return false;
  cv.notify_all();

  // The server keeps the key as a signed 32-bit number, and -1 is its "no
  // key": such a client is answered, but its first update is refused.
  const bool noKey = static_cast<std::int32_t>(first->u32(4)) == -1;
  for (;;) {
    auto m = receive();
    if (!m) return true;
    {
      std::lock_guard lock(mu);
      // Recorded before it is judged, so a refused message and a repeated init also appear in
      // Messages.
      messages.push_back(*m);
    }
    cv.notify_all();
    // Called without mu held, so the callback may use methods that lock it. The next message is
    // not read until it returns.
    if (opts.onMessage) opts.onMessage(*m);
    // In this switch continue goes straight to the next message, while break leads to the refresh
    // pause below.
    switch (m->type()) {
      case 0:
        if (m->bytes.size() < 9 || m->bytes[8] != format) {
          refuse("a second init asked for another pixel format");
          return true;
        }
        if (!answer()) return true;
        continue;
      case 1:
        if (noKey) {
          refuse("an update under the key -1, which the server takes for no key");
          return true;
        }
        continue;
      case 3:
        refuse("the client sent terminate");
        return true;
      case 5:
        if (const auto mode = static_cast<std::int32_t>(m->u32(4)); mode < 0 || mode > 4) {
          refuse("refresh mode " + std::to_string(mode) + " is not one of 0-4");
          return true;
        }
        break;
      case 6:
        break;
      default:
        refuse(m->describe());
        return true;
    }
    // A refresh-mode or full-refresh message: the real server's reader stops
    // for a while before it takes the next message.
    if (opts.refreshPause.count() > 0) {
      // Polling the wake pipe serves as the sleep: a timeout resumes reading, and a stop request
      // ends the pause at once.
      pollfd p{wake[0], POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(opts.refreshPause.count())) > 0) return true;
    }
  }
}

// Only records the reason. The caller must then return from serve, after which run closes the
// connection; the reason is thus readable before disconnected turns true.
void Server::refuse(std::string why) {
  std::lock_guard lock(mu);
  refused = std::move(why);
}

std::string Server::Refused() const {
  std::lock_guard lock(mu);
  return refused;
}

// Holding mu keeps the descriptor from being closed, and its number reused, in the middle of a
// sendMsg. Setting conn to -1 makes a second call harmless.
void Server::closeConn() {
  std::lock_guard lock(mu);
  if (conn >= 0) ::close(conn);
  conn = -1;
}

bool Server::WaitConnected(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu);
  // The end of the session also ends the wait, hence the second test of connected. That flag stays
  // set, so the result is still true after an answered client has left.
  return cv.wait_for(lock, timeout, [&] { return connected || disconnected; }) && connected;
}

std::vector<ClientMessage> Server::WaitMessages(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu);
  cv.wait_for(lock, timeout, [&] { return messages.size() >= n || disconnected; });
  return messages;
}

std::optional<std::size_t> Server::WaitFor(std::size_t from, std::chrono::milliseconds timeout,
                                           const std::function<bool(const ClientMessage&)>& pred) {
  // pred runs with mu held and must not call methods that lock it. Each wake scans again from the
  // start index, and before looking at disconnected, so a match that arrived just before the end
  // is still found.
  std::unique_lock lock(mu);
  std::optional<std::size_t> found;
  cv.wait_for(lock, timeout, [&] {
    for (std::size_t i = from; i < messages.size(); ++i)
      if (pred(messages[i])) {
        found = i;
        return true;
      }
    return disconnected;
  });
  return found;
}

std::vector<ClientMessage> Server::Messages() const {
  std::lock_guard lock(mu);
  return messages;
}

std::optional<ClientMessage> Server::Init() const {
  std::lock_guard lock(mu);
  return init;
}

bool Server::Disconnected() const {
  std::lock_guard lock(mu);
  return disconnected;
}

bool Server::WaitDisconnected(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu);
  return cv.wait_for(lock, timeout, [&] { return disconnected; });
}

bool Server::sendMsg(const std::vector<std::uint8_t>& m) {
  std::lock_guard lock(mu);
  // Waiting for connected keeps input from reaching the client ahead of the init's answer.
  if (conn < 0 || !connected) return false;
  // Sent without blocking because mu is held: a client that stops reading would otherwise stall
  // the server's thread and the getters.
  return ::send(conn, m.data(), m.size(), MSG_DONTWAIT | MSG_NOSIGNAL) ==
         static_cast<ssize_t>(m.size());
}

bool Server::SendInput(std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t d,
                       std::int32_t devID) {
  std::vector<std::uint8_t> m(32, 0x5A);
  m[0] = 4;
  put32(m, 8, static_cast<std::uint32_t>(type));
  put32(m, 12, static_cast<std::uint32_t>(devID));
  put32(m, 16, static_cast<std::uint32_t>(x));
  put32(m, 20, static_cast<std::uint32_t>(y));
  put32(m, 24, static_cast<std::uint32_t>(d));
  return sendMsg(m);
}

bool Server::Tap(std::int32_t x, std::int32_t y) {
  // Stops at the first event that could not be sent, so a dropped press is not followed by a move
  // or release.
  return SendInput(32, x, y, 100) && SendInput(34, x, y, 100) && SendInput(33, x, y, 0);
}

bool Server::SendTerminate() {
  std::vector<std::uint8_t> m(32, 0x5A);
  m[0] = 3;
  return sendMsg(m);
}

void Server::CloseConnection() {
  std::lock_guard lock(mu);
  // Shutting down wakes the server's thread, which then closes the socket.
  if (conn >= 0) ::shutdown(conn, SHUT_RDWR);
}

int Server::Width() const {
  std::lock_guard lock(mu);
  return width;
}

int Server::Height() const {
  std::lock_guard lock(mu);
  return height;
}

std::string Server::ShmPath() const {
  std::lock_guard lock(mu);
  return shmPath;
}

std::vector<std::uint8_t> Server::Raw() const {
  // The lock guards the mapping's pointer and size, not its pixels: the client can draw while they
  // are copied. Without a mapping the result is empty.
  std::lock_guard lock(mu);
  return {shm, shm + shmSize};
}

std::size_t Server::CopyShm(std::size_t offset, std::span<std::uint8_t> out) const {
  std::lock_guard lock(mu);
  // Covers the unmapped case and keeps the subtraction below from wrapping. With 100 bytes mapped,
  // offset 90 and room for 20, 10 are copied.
  if (offset >= shmSize) return 0;
  const std::size_t n = std::min(out.size(), shmSize - offset);
  std::memcpy(out.data(), shm + offset, n);
  return n;
}

}  // namespace vantrel::tools
