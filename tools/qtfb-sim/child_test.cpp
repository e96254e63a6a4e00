// The simulator's child process: how it ended, in words.
#include "tools/qtfb-sim/child.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "testkit/scratch.h"

namespace vantrel::tools {
namespace {

using namespace std::chrono_literals;

// A stand-in for vantrel: a script that ends as told.
std::string script(const testkit::tempDir& dir, const std::string& body) {
  const std::string path = dir / "fake-vantrel";
  std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
  ::chmod(path.c_str(), 0755);
  return path;
}

TEST(Child, SaysHowTheProgramEnded) {
  const struct {
    const char* body;
    int status;
    const char* words;
  } cases[] = {
      {"exit 0", 0, "ended with status 0"},
      {"exit 3", 3, "ended with status 3"},
      {"kill -SEGV $$", 128 + SIGSEGV, "was killed by SIGSEGV (Segmentation fault)"},
      {"kill -KILL $$", 128 + SIGKILL, "was killed by SIGKILL (Killed)"},
  };
  for (const auto& c : cases) {
    testkit::tempDir dir;
    child ch;
    ASSERT_TRUE(ch.start(script(dir, c.body), {1620, 2160}));
    ASSERT_TRUE(ch.wait(10s)) << c.body;
    EXPECT_EQ(ch.status, c.status) << c.body;
    EXPECT_EQ(ch.howEnded(), c.words);
  }
}

TEST(Child, StopSendsSigtermAndKillsOneThatIgnoresIt) {
  testkit::tempDir dir;
  {
    child ch;  // ends on SIGTERM the way vantrel does: status 0
    ASSERT_TRUE(ch.start(script(dir, "trap 'exit 0' TERM\nwhile :; do sleep 0.05; done"), {1, 1}));
    std::this_thread::sleep_for(200ms);  // the trap is set
    EXPECT_EQ(ch.stop(), 0);
    EXPECT_EQ(ch.howEnded(), "ended with status 0");
  }
  {
    child ch;
    ASSERT_TRUE(ch.start(script(dir, "trap '' TERM\nwhile :; do sleep 0.05; done"), {1, 1}));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(ch.stop(500ms), 128 + SIGKILL);
    EXPECT_EQ(ch.howEnded(), "was killed by SIGKILL (Killed)");
  }
}

}  // namespace
}  // namespace vantrel::tools
