/*
 * Pins the wire layout: encoders are compared with whole messages written out as bytes, and
 * decoders are run on hand-filled messages. Further cases pass 64-bit arguments that do not fit in
 * 32 bits.
 */
#include "qtfb/wire.h"

#include <gtest/gtest.h>

#include <vector>

namespace vantrel::qtfb {
namespace {

// Widened to int so that a message compares directly with a list of plain numbers.
std::vector<int> bytes(const ClientMsg& m) {
  std::vector<int> v;
  for (std::byte b : m) v.push_back(std::to_integer<int>(b));
  return v;
}

TEST(Wire, ClientMessagesByteForByte) {
  // The rectangle of rows 100 to 139 on a 954-pixel-wide panel.
  EXPECT_EQ(bytes(partialUpdateMsg(0, 100, 954, 40)),
            (std::vector<int>{1,   0, 0, 0, 1,    0, 0, 0, 0,  0, 0, 0,  //
                              100, 0, 0, 0, 0xBA, 3, 0, 0, 40, 0, 0, 0}));
  // The key is 0x0E9D9B2B, so its lowest byte, 0x2B, comes first.
  EXPECT_EQ(bytes(initMsg(245209899, 6)),
            (std::vector<int>{0, 0, 0, 0, 0x2B, 0x9B, 0x9D, 0x0E, 6, 0, 0, 0,  //
                              0, 0, 0, 0, 0,    0,    0,    0,    0, 0, 0, 0}));
  std::vector<int> whole(24, 0);
  whole[0] = 1;
  EXPECT_EQ(bytes(fullUpdateMsg()), whole);
  std::vector<int> mode(24, 0);
  mode[0] = 5;
  mode[4] = 3;
  EXPECT_EQ(bytes(refreshModeMsg(3)), mode);
  std::vector<int> full(24, 0);
  full[0] = 6;
  EXPECT_EQ(bytes(fullRefreshMsg()), full);
}

TEST(Wire, ValuesAreTruncatedTo32Bits) {
  // The second value is 2^32 + 5, of which only the 5 survives.
  ClientMsg m = partialUpdateMsg(-1, 0x1'0000'0005LL, 0, 0);
  EXPECT_EQ(getU32(m, 8), 0xFFFFFFFFu);
  EXPECT_EQ(getU32(m, 12), 5u);
  EXPECT_EQ(getU32(refreshModeMsg(0x1'0000'0004LL), 4), 4u);
}

TEST(Wire, ServerMessagesReadOnlyTheirFields) {
  ServerMsg m;
  m.fill(std::byte{0xA5});  // unused bytes are not guaranteed to be zero
  // id -2 at 8-11, size 0x0000000100000002 at 16-23
  for (int i = 0; i < 4; ++i)
    m[8 + i] = std::byte{i == 0 ? std::uint8_t{0xFE} : std::uint8_t{0xFF}};
  const std::uint8_t size[8] = {2, 0, 0, 0, 1, 0, 0, 0};
  for (int i = 0; i < 8; ++i) m[16 + i] = std::byte{size[i]};
  // A read at a wrong offset would pick up 0xA5 filler and fail the comparisons.
  InitResponse r = decodeInitResponse(m);
  EXPECT_EQ(r.shmID, -2);
  EXPECT_EQ(r.size, 0x1'0000'0002ULL);

  ServerMsg e;
  e.fill(std::byte{0xA5});
  e[0] = std::byte{msgInput};
  putU32(e, 8, 33);
  putU32(e, 12, 2);
  putU32(e, 16, 1404);
  putU32(e, 20, static_cast<std::uint32_t>(-7));
  // Written explicitly, since the filler would otherwise decode as a nonzero D.
  putU32(e, 24, 0);
  EXPECT_EQ(decodeInput(e), (InputEvent{33, 2, 1404, -7, 0}));
}

}  // namespace
}  // namespace vantrel::qtfb
