// The client of the qtfb framebuffer server: connects over a Unix-domain
// sequenced-packet socket, maps the server's shared memory (the screen, RGB565),
// sends update and refresh requests, and runs a reader thread that queues
// input events and raises Terminated when the connection ends.
#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "base/error.h"
#include "qtfb/events.h"
#include "qtfb/mapping.h"
#include "qtfb/wire.h"

namespace vantrel::qtfb {

// ---- Errors ------------------------------------------------------------------

// A failed step ("socket", "connect /tmp/qtfb.sock", "mmap", ...) and its
// cause, a std::error_code callers can inspect (errno values, or the protocol
// causes below); text() is "step: cause".
using Error = base::Error;

// Causes that are not system errors.
enum class Cause {
  closed = 1,    // the server closed the connection
  shortMessage,  // a message shorter than the protocol's
  shmTruncated,  // the shared-memory file is smaller than announced
};
const std::error_category& causeCategory();
std::error_code make_error_code(Cause c);

// ---- Settings ----------------------------------------------------------------

inline constexpr const char* socketPath = "/tmp/qtfb.sock";
inline constexpr const char* shmDir = "/dev/shm";

// The key built into this program (a CMake setting).
std::uint32_t defaultKey();

// The key to use for a value of QTFB_KEY (nullptr: unset), and why the value
// was set aside when it was.
struct keyChoice {
  std::uint32_t key;
  std::string setAside;  // why the value was not used; empty when used, unset or empty
};
// The value when it is a plain decimal unsigned 32-bit number other than
// 4294967295, else defaultKey(). The server reads the key as a signed 32-bit
// number, and 4294967295 reads as -1, its "no key": it would answer the init
// and then close the connection at the first update.
keyChoice chooseKey(const char* value);
// chooseKey of QTFB_KEY's value.
std::uint32_t KeyFromEnv();
// The server's pixel-format code for a panel: 0 for 1404x1872, 6 for 954x1696,
// 3 otherwise. All three are 16-bit RGB565.
std::uint8_t FormatFor(int width, int height);

// ---- Client ------------------------------------------------------------------

// Why the reader stopped.
enum class End {
  running,    // it has not
  closed,     // the server closed the connection
  terminate,  // the server sent terminate
  failed,     // a receive failed
};

// One connection. Not movable: the reader thread works on it in place.
struct Client {
  Waker Wake;               // notified by Input, Terminated and any signal built on it
  EventQueue Input{Wake};   // filled by the reader, emptied by the main thread
  Signal Terminated{Wake};  // raised once, when the reader stops

  // Why the reader stopped, in words ("the server closed the connection");
  // set before Terminated is raised.
  std::string EndReason() const;

  Client() = default;
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;
  ~Client() { Close(); }

  // The sends return the system error, if any; callers may ignore it.
  std::expected<void, Error> FullUpdate();
  std::expected<void, Error> PartialUpdate(std::int64_t x, std::int64_t y, std::int64_t width,
                                           std::int64_t height);
  std::expected<void, Error> SetRefreshMode(std::int64_t mode);
  std::expected<void, Error> RequestFullRefresh();
  // Unmaps the shared memory, closes its descriptor, then ends the connection.
  // Safe to call more than once.
  void Close();

  std::expected<void, Error> send(const ClientMsg& msg);

  // The mapped shared memory, the size the server announced; empty once closed.
  std::span<std::uint8_t> Shm() const { return mem.bytes(); }
  // Whether the socket and the shared-memory file are still open.
  bool HoldsSocket() const { return bool(sock); }
  bool HoldsShmFile() const { return bool(shmFile); }

 private:
  friend std::unique_ptr<Client> adopt(Fd sock, Fd shm, Mapping mem);
  void readLoop();
  std::atomic<End> end{End::running};  // set by the reader as it stops
  std::atomic<int> endErrno{0};        // the failed receive's errno
  Fd sock;                             // the connection
  Fd shmFile;                          // the opened shared-memory file
  Mapping mem;                         // its mapping
  std::thread reader;
};

// The part of a connection that failed: making the socket, the server
// (connecting, the init message and its answer: no server listening, or one
// that refused this program's init), or its shared memory.
enum class ConnectStage { socket, server, memory };
struct ConnectError : Error {
  ConnectStage stage = ConnectStage::socket;
};

// Connects to the server on socketPath and maps its shared memory.
std::expected<std::unique_ptr<Client>, ConnectError> Connect(std::uint32_t key,
                                                             std::uint8_t format);
// Connect with another socket path and shared-memory directory (tests).
std::expected<std::unique_ptr<Client>, ConnectError> connectTo(std::string_view path,
                                                               std::string_view shmDirectory,
                                                               std::uint32_t key,
                                                               std::uint8_t format);
// A client over an already connected socket and mapping; starts its reader.
std::unique_ptr<Client> adopt(Fd sock, Fd shm, Mapping mem);

}  // namespace vantrel::qtfb

template <>
struct std::is_error_code_enum<vantrel::qtfb::Cause> : std::true_type {};
