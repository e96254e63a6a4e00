// A stand-in for the qtfb framebuffer server, behaving as the real one does
// towards its client: it listens on a Unix-domain sequenced-packet socket,
// answers one client's init with a shared-memory file filled white, keeps every
// message the client sends, sends it input events, and can end the session.
// It closes the connection on what the real server refuses (an unknown message
// type, a client's terminate, a refresh mode outside 0-4, an update under the
// key that means "no key") and can pause after refresh messages as the real
// server does. The integration tests and vantrel-sim use it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::tools {

// The fixed resolution of a pixel-format code: 0 is 1404x1872, 3 is
// 1620x2160, 6 is 954x1696 (all RGB565). Other codes are unknown here.
struct resolution {
  int width;   // pixels
  int height;  // pixels
};
std::optional<resolution> formatResolution(std::uint8_t code);

// One message received from the client.
struct ClientMessage {
  std::vector<std::uint8_t> bytes;  // as received; 24 for a well-formed message

  int type() const { return bytes.empty() ? -1 : bytes[0]; }
  std::uint32_t u32(std::size_t at) const;  // little-endian; 0 past the end
  bool isUpdate() const { return type() == 1; }
  bool isFullUpdate() const { return type() == 1 && u32(4) == 0; }
  bool isFullRefresh() const { return type() == 6; }
  // "init key=7 format=3", "full update", "partial update 0 10 1620 1",
  // "refresh mode 3", "full refresh", "terminate",
  // "unknown message type 9 (24 bytes)".
  std::string describe() const;
};

// The real server's pause after a refresh-mode or full-refresh message.
inline constexpr std::chrono::milliseconds realRefreshPause{1000};

struct ServerOptions {
  std::string socketPath = "/tmp/qtfb.sock";
  std::string shmDir = "/dev/shm";  // the shared memory is shmDir/qtfb_<id>
  std::int32_t shmID = -1;          // -1: this process's id
  std::int64_t sizeDelta = 0;       // bytes added to width x height x 2 (negative: too small)
  std::int64_t fileShortfall = 0;   // bytes the file is shorter than announced
  // How long the reader pauses after a refresh-mode or full-refresh message.
  // The real server pauses about a second (realRefreshPause); tests that need
  // speed leave it off.
  std::chrono::milliseconds refreshPause{0};
  // Called on the server's thread after each message is recorded.
  std::function<void(const ClientMessage&)> onMessage;
};

class Server {
 public:
  // Listens on the socket path, replacing a stale socket file there. Fails
  // when another server is listening on it.
  static std::expected<std::unique_ptr<Server>, std::string> Start(ServerOptions opts);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // True once a client's init was answered.
  bool WaitConnected(std::chrono::milliseconds timeout);
  // Waits until at least n messages (after the init) have arrived; returns
  // them all, which may be fewer after a timeout.
  std::vector<ClientMessage> WaitMessages(std::size_t n, std::chrono::milliseconds timeout);
  // Waits until a message matching pred arrives at index from or later; its
  // index, or nothing after a timeout.
  std::optional<std::size_t> WaitFor(std::size_t from, std::chrono::milliseconds timeout,
                                     const std::function<bool(const ClientMessage&)>& pred);
  std::vector<ClientMessage> Messages() const;
  std::optional<ClientMessage> Init() const;  // the client's init message
  // True once the client has closed its end (or the server closed the session).
  bool Disconnected() const;
  bool WaitDisconnected(std::chrono::milliseconds timeout);
  // Why the server closed the connection ("unknown message type 9", ...);
  // empty while it is open or when the client closed it.
  std::string Refused() const;

  // Input, sent without blocking as the real server does: dropped when the
  // client's socket buffer is full. False when it was not sent.
  bool SendInput(std::int32_t type, std::int32_t x, std::int32_t y, std::int32_t d = 0,
                 std::int32_t devID = 0);
  // A pen tap: press (32), a move (34), release (33).
  bool Tap(std::int32_t x, std::int32_t y);
  bool SendTerminate();
  // Closes the connection, as the real server does after a message it
  // refuses or when it ends itself. (Closing the app's window does not: the
  // launcher sends the program SIGTERM and leaves the connection open.)
  void CloseConnection();

  // The panel of the session (zero before the init).
  int Width() const;
  int Height() const;
  std::string ShmPath() const;
  // The raw RGB565 bytes of the shared memory.
  std::vector<std::uint8_t> Raw() const;
  // Copies shared-memory bytes from offset into out, as many as there are;
  // returns how many.
  std::size_t CopyShm(std::size_t offset, std::span<std::uint8_t> out) const;

 private:
  explicit Server(ServerOptions opts);
  void run();
  bool serve(int conn);
  void refuse(std::string why);
  void closeConn();
  bool sendMsg(const std::vector<std::uint8_t>& m);

  ServerOptions opts;
  int listener = -1;
  bool bound = false;      // the socket path is ours to remove
  int wake[2] = {-1, -1};  // a pipe that wakes the server's thread to stop
  std::thread thread;

  mutable std::mutex mu;
  std::condition_variable cv;
  int conn = -1;                        // the client's connection
  bool connected = false;               // init answered
  bool disconnected = false;            // session over
  std::optional<ClientMessage> init;    // the client's init
  std::vector<ClientMessage> messages;  // everything after the init
  int width = 0, height = 0;            // panel of the session
  std::string refused;                  // why the server closed the connection
  std::string shmPath;                  // the shared-memory file
  std::uint8_t* shm = nullptr;          // its mapping
  std::size_t shmSize = 0;              // bytes mapped
};

}  // namespace vantrel::tools
