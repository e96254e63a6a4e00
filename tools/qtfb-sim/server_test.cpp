#include "tools/qtfb-sim/server.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testkit/scratch.h"

namespace vantrel::tools {
namespace {

ServerOptions at(const testkit::tempDir& dir) {
  ServerOptions o;
  o.socketPath = dir / "qtfb.sock";
  o.shmDir = dir.path;
  return o;
}

bool present(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

TEST(Server, FailedBindLeavesThePathAlone) {
  testkit::tempDir dir;
  // A dangling link: not seen as a stale socket, yet bind finds the name taken.
  const std::string path = dir / "qtfb.sock";
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), path.c_str()), 0);
  auto s = Server::Start(at(dir));
  ASSERT_FALSE(s.has_value());
  EXPECT_NE(s.error().find("bind"), std::string::npos) << s.error();
  EXPECT_TRUE(present(path)) << "the server removed a file it never bound";
}

TEST(Server, RemovesItsOwnSocket) {
  testkit::tempDir dir;
  const std::string path = dir / "qtfb.sock";
  {
    auto s = Server::Start(at(dir));
    ASSERT_TRUE(s.has_value()) << s.error();
    EXPECT_TRUE(present(path));
  }
  EXPECT_FALSE(present(path));
}

}  // namespace
}  // namespace vantrel::tools
