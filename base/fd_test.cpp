#include "base/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vantrel::base {
namespace {

bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, OneOwnerClosesOnce) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    Fd a(raw);
    Fd b(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(b.get(), raw);
    Fd c;
    c = std::move(b);
    EXPECT_FALSE(b);
    EXPECT_TRUE(isOpen(raw));
  }
  EXPECT_FALSE(isOpen(raw)) << "closed when its owner went";
}

TEST(Fd, CloseReportsAndLeavesNothingToClose) {
  Fd f(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int raw = f.get();
  EXPECT_TRUE(f.close());
  EXPECT_FALSE(f);
  EXPECT_FALSE(isOpen(raw));
  EXPECT_TRUE(f.close()) << "nothing held, nothing to fail";
  Fd bad(1 << 20);  // no such descriptor
  EXPECT_FALSE(bad.close());
}

}  // namespace
}  // namespace vantrel::base
