// The window's geometry: the panel's shape kept in any window, and clicks
// mapped back to panel pixels.
#include "tools/qtfb-sim/letterbox.h"

#include <gtest/gtest.h>

namespace vantrel::tools {
namespace {

constexpr ui::dims tall{1620, 2160}, wide{1696, 954};

TEST(Letterbox, KeepsThePanelsShapeCentred) {
  struct c {
    ui::dims panel;
    int w, h;
    rect want;
  };
  const c cases[] = {
      {tall, 405, 540, {0, 0, 405, 540}},     // the panel's own shape
      {tall, 1000, 540, {297, 0, 405, 540}},  // wider: bars left and right
      {tall, 405, 1000, {0, 230, 405, 540}},  // taller: bars above and below
      {wide, 1696, 1696, {0, 371, 1696, 954}}, {wide, 100, 954, {0, 449, 100, 56}},
      {tall, 1, 1000, {0, 499, 1, 1}},  // never empty
  };
  for (const c& t : cases) {
    EXPECT_EQ(letterbox(t.panel, t.w, t.h), t.want) << t.w << "x" << t.h;
    const rect r = letterbox(t.panel, t.w, t.h);
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.w, std::max(t.w, 1));
    EXPECT_LE(r.y + r.h, std::max(t.h, 1));
  }
}

TEST(Letterbox, WindowPointsToPanelPixelsNotClamped) {
  const rect shown = letterbox(tall, 1000, 540);  // {297, 0, 405, 540}: a quarter of the panel
  EXPECT_EQ(toPanel(shown, tall, 297, 0), (std::pair{0, 0}));
  EXPECT_EQ(toPanel(shown, tall, 297 + 404, 539), (std::pair{1616, 2156}));
  EXPECT_EQ(toPanel(shown, tall, 297 + 200, 270), (std::pair{800, 1080}));
  EXPECT_EQ(toPanel(shown, tall, 296, 10), (std::pair{-4, 40})) << "a bar is off the panel";
  EXPECT_EQ(toPanel(shown, tall, 900, 10).first, 2412);
}

TEST(Letterbox, FirstWindowSize) {
  EXPECT_EQ(windowSize(tall, 0.25, 800, 600), (ui::dims{405, 540})) << "the scale wins";
  EXPECT_EQ(windowSize(wide, 2.0, 800, 600), (ui::dims{3392, 1908}));
  EXPECT_EQ(windowSize(tall, std::nullopt, 4000, 4000), tall) << "never enlarged";
  const ui::dims fit = windowSize(tall, std::nullopt, 1920, 1080);
  EXPECT_LE(fit.height, 1080 * 0.92 + 1);
  EXPECT_NEAR(static_cast<double>(fit.width) / fit.height, 0.75, 0.01);
  EXPECT_EQ(windowSize(tall, std::nullopt, 0, 0), tall) << "desktop unknown: the panel";
}

}  // namespace
}  // namespace vantrel::tools
