/*
 * Fills a small square on a fresh canvas and reads back a pixel inside it.
 */
#include <gtest/gtest.h>

#include "app/draw.h"

namespace vantrel::app {
namespace {

TEST(Draw, Links) {
  SetPanel(1620, 2160);
  canvas cv = newCanvas();
  cv.fill(0, 0, 10, 10, black);
  EXPECT_EQ(cv.at(5, 5), black);
}

}  // namespace
}  // namespace vantrel::app
