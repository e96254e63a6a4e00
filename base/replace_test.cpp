/*
 * Runs file replacement in scratch directories and then inspects what is on disk: contents,
 * permission bits and the listing of the folder. The listing would show a temporary left behind
 * after a success or a failed rename. Failures are provoked with real obstacles, a folder at the
 * target path and a parent that does not exist, so the reported codes come from the system itself.
 */
#include "base/replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "testkit/scratch.h"

namespace vantrel::base {
namespace {

using testkit::slurp;
using testkit::tempDir;
using testkit::tree;

// lstat looks at the entry itself rather than through a link, and the mask drops the file type
// bits.
mode_t modeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReplaceFile, WritesNewAndReplacesOldLeavingNothingBeside) {
  tempDir d;
  const std::string path = d / "a.json";
  ASSERT_TRUE(replaceFile(path, "one"));
  EXPECT_EQ(slurp(path), "one");
  ASSERT_TRUE(replaceFile(path, "two", {.sync = true}));
  EXPECT_EQ(slurp(path), "two");
  EXPECT_EQ(tree(d.path), std::vector<std::string>{path}) << "no temporary file stays";
}

TEST(ReplaceFile, ModeIsUmaskedOrExact) {
  tempDir d;
  // The umask belongs to the whole process, so it is fixed for known results and then put back.
  // Under 022 a plain 0666 becomes 0644, while 0620 would become 0600 if the exact mode were not
  // applied.
  const mode_t old = ::umask(022);
  ASSERT_TRUE(replaceFile(d / "plain", "x", {.mode = 0666}));
  ASSERT_TRUE(replaceFile(d / "exact", "x", {.mode = 0620, .exactMode = true}));
  ::umask(old);
  EXPECT_EQ(modeOf(d / "plain"), 0644u);
  EXPECT_EQ(modeOf(d / "exact"), 0620u) << "the umask does not apply to an exact mode";
}

// The file system takes names up to 255 bytes; the temporary must fit
// beside every one of them.
TEST(ReplaceFile, TemporaryNamesFitTheLongestNameAndDifferPerWriter) {
  tempDir d;
  // The suffix is at least 13 bytes long, so names of 243 and up have to be cut while those of 1
  // and 200 stay whole.
  for (size_t len : {1u, 200u, 243u, 250u, 255u}) {
    const std::string path = d / std::string(len, 'n');
    const std::string tmp = temporaryName(path);
    const std::string name = tmp.substr(tmp.find_last_of('/') + 1);
    EXPECT_LE(name.size(), 255u) << len;
    EXPECT_EQ(tmp.substr(0, d.path.size() + 1), d.path + "/") << "beside the file";
    EXPECT_NE(name.find(".tmp-" + std::to_string(::getpid()) + "-"), std::string::npos) << tmp;
    // A real write shows that the file system accepts such a name, which the length check alone
    // cannot.
    auto w = replaceFile(path, "long");
    ASSERT_TRUE(w) << len << ": " << w.error().text();
    EXPECT_EQ(slurp(path), "long");
  }
  // A set drops duplicates, so a repeated name would leave fewer than 50.
  std::set<std::string> names;
  for (int i = 0; i < 50; i++) names.insert(temporaryName(d / "same"));
  EXPECT_EQ(names.size(), 50u) << "two writers of one process never share a name";
}

TEST(ReplaceFile, FailureLeavesOldAndRemovesItsTemporary) {
  tempDir d;
  // A folder at the path: the rename fails, the folder and its content stay.
  std::filesystem::create_directory(d / "dir");
  { std::ofstream(d / "dir/keep") << "k"; }
  auto r = replaceFile(d / "dir", "x");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, std::errc::is_a_directory);
  // 14 is the length of "cannot rename ", so the comparison covers those words and the scratch
  // folder but not the random suffix.
  EXPECT_EQ(r.error().step.substr(0, 14 + d.path.size()), "cannot rename " + d.path);
  EXPECT_EQ(tree(d.path), (std::vector<std::string>{d / "dir", d / "dir/keep"}));
  // No folder to put the temporary in.
  auto n = replaceFile(d / "none/file", "x");
  ASSERT_FALSE(n);
  EXPECT_EQ(n.error().code, std::errc::no_such_file_or_directory);
  EXPECT_EQ(n.error().text().substr(0, 7), "cannot ");
}

TEST(ReplaceFile, LinkAtThePathIsReplacedNotFollowed) {
  tempDir d;
  { std::ofstream(d / "target") << "mine"; }
  std::filesystem::create_symlink(d / "target", d / "link");
  // The rename acts on the link's own name, so the target keeps its bytes and a regular file takes
  // the link's place.
  ASSERT_TRUE(replaceFile(d / "link", "new"));
  EXPECT_EQ(slurp(d / "target"), "mine");
  EXPECT_FALSE(std::filesystem::is_symlink(d / "link"));
  EXPECT_EQ(slurp(d / "link"), "new");
}

}  // namespace
}  // namespace vantrel::base
