// The simulator's copy of the panel: the rows each update message names are
// copied out of the shared memory as the message arrives, so what it shows or
// saves is what the program last reported, never a frame it is still writing.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "tools/qtfb-sim/server.h"

namespace vantrel::tools {

// A panel frame in RGB565 little-endian, rows of width pixels.
struct frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb565;

  // 8-bit RGB, width x height x 3 bytes, rows top to bottom.
  std::vector<std::uint8_t> rgb() const;
};

class frameCopy {
 public:
  // A panel of the given size; the program lays its rows out at that width,
  // whatever resolution the server gave the shared memory.
  frameCopy(int width, int height);

  // Called on the server's thread for each message: an update copies the
  // rows it names (a full update, all of them).
  void onMessage(const ClientMessage& m, const Server& s);

  int width() const { return cur.width; }    // fixed at construction
  int height() const { return cur.height; }  // fixed at construction
  // Updates copied so far.
  std::uint64_t updates() const;
  // Waits until the first full update was copied; false after the timeout.
  bool waitFirst(std::chrono::milliseconds timeout);
  // The panel as of the last update copied; nothing before the first full update.
  std::optional<frame> last() const;

 private:
  mutable std::mutex mu;
  std::condition_variable cv;
  frame cur;
  bool full = false;  // a full update was copied
  std::uint64_t count = 0;
};

}  // namespace vantrel::tools
