/*
 * Renders the icon once and judges it by its pixels: which colours occur, how much area the
 * strokes cover, and what lies at the centre, two corners and three points of the ring.
 */
#include "packaging/icon/icon.h"

#include <gtest/gtest.h>

#include <array>
#include <map>

#include "draw/draw.h"

namespace vantrel::icon {
namespace {

using rgb = std::array<std::uint8_t, 3>;

TEST(Icon, AReticleInBlackAndAPathInBlueOnWhiteWithHardEdges) {
  const int n = iconSize;
  const auto px = Draw(n);
  ASSERT_EQ(px.size(), std::size_t(n) * n * 3);
  auto at = [&](int x, int y) {
    const std::size_t i = (std::size_t(y) * n + x) * 3;
    return rgb{px[i], px[i + 1], px[i + 2]};
  };
  const rgb white{255, 255, 255}, black{0, 0, 0};
  const rgb blue{draw::blue.r, draw::blue.g, draw::blue.b};

  std::map<rgb, int> count;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) ++count[at(x, y)];
  // This check comes before the lookups by colour, because operator[] would add a missing colour
  // to the map as a new key.
  EXPECT_EQ(count.size(), 3u) << "only white, black and blue, no blurred edges";
  EXPECT_GT(count[black], n * n / 10) << "strokes heavy enough to survive shrinking";
  EXPECT_GT(count[blue], n * n / 20);

  const int c = n / 2;
  EXPECT_EQ(at(c, c), blue) << "the point of impact sits in the centre";
  EXPECT_EQ(at(0, 0), white);
  EXPECT_EQ(at(n - 1, n - 1), white);
  // The ring crosses every axis at the same distance: right, left, bottom.
  const int ring = n * 650 / 1620;
  // 650 lies midway between the ring's radii 600 and 700; 256 * 650 / 1620 gives 102, so the first
  // probe is at x = 230.
  for (auto [x, y] : {std::pair{c + ring, c}, {c - ring, c}, {c, c + ring}})
    EXPECT_EQ(at(x, y), black) << x << "," << y;
}

}  // namespace
}  // namespace vantrel::icon
