// The PNG writer: a readable picture in place, and errors naming the file the
// caller gave.
#include "tools/png.h"

#include "testkit/run.h"
#include "testkit/scratch.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;

using testkit::readPNG;
using testkit::tempDir;

// Four pixels in 12 bytes; the last has three different channel values, so a swapped channel order
// would show.
TEST(WritePNG, WritesThePixelsAndNothingElse) {
  tempDir d;
  const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
  const std::string path = d.path + "/p.png";
  ASSERT_TRUE(writePNG(path, rgb, 2, 2, PngSpeed::fast).has_value());
  const testkit::picture p = readPNG(path);
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.rgb, rgb);
  // One directory entry means the picture alone is there, with no temporary file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1);
}

// The paths fail in two ways: the first has no parent directory, the second is itself a directory.
TEST(WritePNG, FailuresNameTheGivenFile) {
  tempDir d;
  fs::create_directory(d.path + "/taken");
  const std::vector<std::uint8_t> rgb(12, 0);
  for (const std::string& path : {d.path + "/no/such/dir/x.png", d.path + "/taken"}) {
    auto r = writePNG(path, rgb, 2, 2, PngSpeed::compact);
    ASSERT_FALSE(r.has_value()) << path;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.error().rfind("cannot write " + path + ": ", 0), 0u) << r.error();
    EXPECT_EQ(r.error().find(".tmp"), std::string::npos) << r.error();
  }
  EXPECT_TRUE(fs::is_directory(d.path + "/taken"));
  EXPECT_EQ(std::distance(fs::directory_iterator(d.path), fs::directory_iterator()), 1)
      << "no temporary file is left behind";
  // 3x2 pixels need 18 bytes and rgb has 12, so writePNG refuses before anything is written.
  auto r = writePNG(d.path + "/small.png", rgb, 3, 2, PngSpeed::fast);
  ASSERT_FALSE(r.has_value());
  EXPECT_FALSE(fs::exists(d.path + "/small.png"));
}

}  // namespace
}  // namespace vantrel::tools
