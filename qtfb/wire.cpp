/*
 * Builds client messages by writing fields at fixed offsets into a zeroed array, and reads server
 * messages from fixed offsets. Both directions share helpers that shift bytes one at a time, so
 * the host's byte order does not matter. The helpers do not check offsets: the caller must leave
 * room for the whole integer.
 */
#include "qtfb/wire.h"

namespace vantrel::qtfb {

void putU32(std::span<std::byte> b, std::size_t at, std::uint32_t v) {
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::byte>(v >> (8 * i) & 0xff);
}

std::uint32_t getU32(std::span<const std::byte> b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i)
    v |= std::uint32_t{std::to_integer<std::uint8_t>(b[at + i])} << (8 * i);
  return v;
}

std::uint64_t getU64(std::span<const std::byte> b, std::size_t at) {
  // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined.
  return std::uint64_t{getU32(b, at)} | std::uint64_t{getU32(b, at + 4)} << 32;
}

namespace {

ClientMsg message(std::uint8_t type) {
  // Zeroes every byte, so fields a builder leaves out are sent as 0; fullUpdateMsg relies on this
  // for byte 4.
  ClientMsg m{};
  m[0] = std::byte{type};
  return m;
}

std::uint32_t low32(std::int64_t v) { return static_cast<std::uint32_t>(v); }

std::int32_t getI32(std::span<const std::byte> b, std::size_t at) {
  return static_cast<std::int32_t>(getU32(b, at));
}

}  // namespace

ClientMsg initMsg(std::uint32_t key, std::uint8_t format) {
  ClientMsg m = message(msgInit);
  putU32(m, 4, key);
  m[8] = std::byte{format};
  return m;
}

ClientMsg fullUpdateMsg() { return message(msgUpdate); }

ClientMsg partialUpdateMsg(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
  ClientMsg m = message(msgUpdate);
  m[4] = std::byte{1};
  putU32(m, 8, low32(x));
  putU32(m, 12, low32(y));
  putU32(m, 16, low32(w));
  putU32(m, 20, low32(h));
  return m;
}

ClientMsg refreshModeMsg(std::int64_t mode) {
  ClientMsg m = message(msgRefreshMode);
  putU32(m, 4, low32(mode));
  return m;
}

ClientMsg fullRefreshMsg() { return message(msgFullRefresh); }

InitResponse decodeInitResponse(std::span<const std::byte, serverMsgSize> m) {
  return {getI32(m, 8), getU64(m, 16)};
}

InputEvent decodeInput(std::span<const std::byte, serverMsgSize> m) {
  // The order must match the declaration order of InputEvent's fields.
  return {getI32(m, 8), getI32(m, 12), getI32(m, 16), getI32(m, 20), getI32(m, 24)};
}

}  // namespace vantrel::qtfb
