/*
 * Keeps a private copy of the panel that grows current one update message at a time. onMessage
 * works out which rows a message names and copies them from the server's shared memory under mu;
 * waitFirst and last, called from other threads, see the copy only once a full update has arrived.
 * frame::rgb converts such a copy to 8-bit channels.
 */
#include "tools/qtfb-sim/frames.h"

#include <algorithm>
#include <span>

namespace vantrel::tools {

std::vector<std::uint8_t> frame::rgb() const {
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> out(3 * n, 0);
  for (std::size_t i = 0; i < n && 2 * i + 1 < rgb565.size(); ++i) {
    unsigned v = rgb565[2 * i] | rgb565[2 * i + 1] << 8;
    unsigned r = v >> 11 & 0x1F, g = v >> 5 & 0x3F, b = v & 0x1F;
    // The top bits are repeated in the low ones so the range is filled: 31 becomes 248 | 7 = 255,
    // and 0 stays 0.
    out[3 * i] = static_cast<std::uint8_t>(r << 3 | r >> 2);
    out[3 * i + 1] = static_cast<std::uint8_t>(g << 2 | g >> 4);
    out[3 * i + 2] = static_cast<std::uint8_t>(b << 3 | b >> 2);
  }
  return out;
}

frameCopy::frameCopy(int width, int height)
    : cur{width, height,
          std::vector<std::uint8_t>(2 * static_cast<std::size_t>(width) * height, 0xFF)} {}

void frameCopy::onMessage(const ClientMessage& m, const Server& s) {
  if (!m.isUpdate()) return;
  const std::size_t row = 2 * static_cast<std::size_t>(cur.width);
  // The rows named, cut to the panel; columns are copied whole.
  long long y0 = 0, y1 = cur.height;
  if (!m.isFullUpdate()) {
    if (m.u32(4) != 1) return;  // a kind the server does not know: it ignores the message
    const auto y = static_cast<std::int32_t>(m.u32(12));
    const auto h = static_cast<std::int32_t>(m.u32(20));
    y0 = std::clamp<long long>(y, 0, cur.height);
    // The sum is made in 64 bits so it cannot overflow. On 954 rows, y 950 and h 100 give rows 950
    // to 953; a negative h gives none.
    y1 = std::clamp<long long>(static_cast<long long>(y) + h, y0, cur.height);
  }
  {
    std::lock_guard lock(mu);
    const std::size_t at = row * static_cast<std::size_t>(y0);
    const std::size_t n = row * static_cast<std::size_t>(y1 - y0);
    // Copying under mu keeps last from returning a half-copied update.
    s.CopyShm(at, std::span(cur.rgb565).subspan(at, n));
    full = full || m.isFullUpdate();
    ++count;
  }
  cv.notify_all();
}

std::uint64_t frameCopy::updates() const {
  std::lock_guard lock(mu);
  return count;
}

bool frameCopy::waitFirst(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mu);
  return cv.wait_for(lock, timeout, [&] { return full; });
}

std::optional<frame> frameCopy::last() const {
  std::lock_guard lock(mu);
  if (!full) return std::nullopt;
  return cur;
}

}  // namespace vantrel::tools
