// Writing a named output: whole or not at all, and nothing removed or
// followed that the tool did not make.
#include "tools/output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "testkit/scratch.h"

namespace vantrel::tools {
namespace {

namespace fs = std::filesystem;
using testkit::slurp;
using testkit::tempDir;

void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> names(const std::string& dir) {
  std::vector<std::string> v;
  for (const auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
  std::sort(v.begin(), v.end());
  return v;
}

TEST(WriteOutput, NewAndReplacedFilesHoldExactlyTheData) {
  tempDir d;
  const std::string path = d / "card.pdf";
  ASSERT_TRUE(writeOutput(path, "first").has_value());
  EXPECT_EQ(slurp(path), "first");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(writeOutput(path, std::string(3, '\0') + "second").has_value());
  EXPECT_EQ(slurp(path), std::string(3, '\0') + "second");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the old file's permissions are kept";
  EXPECT_EQ(names(d.path), std::vector<std::string>{"card.pdf"});
}

TEST(WriteOutput, FailuresNameTheFileAndTheReasonAndLeaveNothing) {
  tempDir d;
  fs::create_directory(d / "dir");
  struct failing {
    std::string path, reason;
  };
  for (const failing& f : {failing{d / "missing/x.pdf", "No such file or directory"},
                           failing{d / "dir", "Is a directory"}}) {
    auto r = writeOutput(f.path, "data");
    ASSERT_FALSE(r.has_value()) << f.path;
    EXPECT_EQ(r.error(), "cannot write " + f.path + ": " + f.reason);
  }
  EXPECT_EQ(names(d.path), std::vector<std::string>{"dir"});
  EXPECT_TRUE(fs::is_empty(d / "dir"));
}

// A write cut short (here by a file size limit, as a full disk would) leaves
// the old file whole and no temporary file beside it.
TEST(WriteOutput, AFailedWriteLeavesTheOldFile) {
  tempDir d;
  const std::string path = d / "card.png";
  put(path, "old picture");
  struct rlimit old;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto r = writeOutput(path, std::string(100000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error(), "cannot write " + path + ": File too large");
  EXPECT_EQ(slurp(path), "old picture");
  EXPECT_EQ(names(d.path), std::vector<std::string>{"card.png"});
}

// A link planted where the old writer put its temporary file is neither
// followed nor removed.
TEST(WriteOutput, PlantedLinksAreNotFollowed) {
  tempDir d;
  put(d / "victim", "keep me");
  const std::string path = d / "out.png";
  fs::create_symlink(d / "victim", path + ".tmp");
  ASSERT_TRUE(writeOutput(path, "picture").has_value());
  EXPECT_EQ(slurp(path), "picture");
  EXPECT_EQ(slurp(d / "victim"), "keep me");
  EXPECT_TRUE(fs::is_symlink(path + ".tmp"));
  EXPECT_EQ(names(d.path), (std::vector<std::string>{"out.png", "out.png.tmp", "victim"}));
}

// A link the user names is written through: the file it names is replaced
// and the link stays.
TEST(WriteOutput, ANamedLinkWritesTheFileItNames) {
  tempDir d;
  fs::create_directory(d / "real");
  put(d / "real/card.pdf", "old");
  fs::create_symlink(d / "real/card.pdf", d / "card.pdf");
  ASSERT_TRUE(writeOutput(d / "card.pdf", "new").has_value());
  EXPECT_TRUE(fs::is_symlink(d / "card.pdf"));
  EXPECT_EQ(slurp(d / "real/card.pdf"), "new");
  EXPECT_EQ(names(d / "real"), std::vector<std::string>{"card.pdf"});
}

// Devices and FIFOs are written in place and never removed, even when the
// write fails.
TEST(WriteOutput, DevicesAndFifosAreWrittenInPlace) {
  auto full = writeOutput("/dev/full", "data");
  ASSERT_FALSE(full.has_value());
  EXPECT_EQ(full.error(), "cannot write /dev/full: No space left on device");
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(writeOutput("/dev/null", "data").has_value());
  EXPECT_TRUE(fs::is_character_file("/dev/null"));

  tempDir d;
  const std::string fifo = d / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto alone = writeOutput(fifo, "data");
  ASSERT_FALSE(alone.has_value()) << "nobody reads it";
  EXPECT_EQ(alone.error().rfind("cannot write " + fifo + ": ", 0), 0u) << alone.error();
  EXPECT_TRUE(fs::is_fifo(fifo));

  // The reader opens first, so the writer finds it there; so short a text
  // fits the pipe's buffer, and is read once the writer is done.
  int rd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(rd, 0);
  auto r = writeOutput(fifo, "through the pipe");
  char buf[64];
  const ssize_t n = ::read(rd, buf, sizeof buf);
  ::close(rd);
  EXPECT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(std::string(buf, static_cast<size_t>(std::max<ssize_t>(n, 0))), "through the pipe");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(names(d.path), std::vector<std::string>{"pipe"});
}

// A file the user made read-only is refused, as a plain open refuses it,
// and stays where it is. Root writes anyway, so the check runs as nobody.
TEST(WriteOutput, AReadOnlyFileIsRefusedAndKept) {
  tempDir d;
  ::chmod(d.path.c_str(), 0777);
  const std::string path = d / "card.pdf";
  put(path, "mine");
  ::chmod(path.c_str(), 0444);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    auto r = writeOutput(path, "other");
    ::_exit(!r && r.error() == "cannot write " + path + ": Permission denied" ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(slurp(path), "mine");
  EXPECT_EQ(names(d.path), std::vector<std::string>{"card.pdf"});
}

}  // namespace
}  // namespace vantrel::tools
