// The framebuffer server's messages, encoded and decoded byte by byte:
// 24-byte client messages and 32-byte server messages, all integers
// little-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "qtfb/events.h"

namespace vantrel::qtfb {

inline constexpr std::size_t clientMsgSize = 24;
inline constexpr std::size_t serverMsgSize = 32;
using ClientMsg = std::array<std::byte, clientMsgSize>;
using ServerMsg = std::array<std::byte, serverMsgSize>;

// Byte 0 of a client message.
inline constexpr std::uint8_t msgInit = 0;
inline constexpr std::uint8_t msgUpdate = 1;  // byte 4: 0 whole screen, 1 rectangle
inline constexpr std::uint8_t msgRefreshMode = 5;
inline constexpr std::uint8_t msgFullRefresh = 6;
// Byte 0 of a server message (the init response's is not examined).
inline constexpr std::uint8_t msgTerminate = 3;
inline constexpr std::uint8_t msgInput = 4;

void putU32(std::span<std::byte> b, std::size_t at, std::uint32_t v);
std::uint32_t getU32(std::span<const std::byte> b, std::size_t at);
std::uint64_t getU64(std::span<const std::byte> b, std::size_t at);

ClientMsg initMsg(std::uint32_t key, std::uint8_t format);
ClientMsg fullUpdateMsg();
// Values are truncated to 32 bits.
ClientMsg partialUpdateMsg(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h);
ClientMsg refreshModeMsg(std::int64_t mode);
ClientMsg fullRefreshMsg();

struct InitResponse {
  std::int32_t shmID;  // names /dev/shm/qtfb_<id>
  std::uint64_t size;  // bytes of shared memory
};
InitResponse decodeInitResponse(std::span<const std::byte, serverMsgSize> m);
InputEvent decodeInput(std::span<const std::byte, serverMsgSize> m);

}  // namespace vantrel::qtfb
