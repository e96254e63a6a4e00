/*
 * Exercises descriptor ownership and complete writes against real kernel objects: /dev/null, a
 * pipe and /dev/full. Ownership is checked from outside, by asking the kernel whether the raw
 * number is still open after moves, scope exit and an explicit close.
 */
#include "base/fd.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace vantrel::base {
namespace {

// F_GETFD only reads the descriptor's flags, so the probe changes nothing and fails once the
// number is closed.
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

// More than a pipe holds at once goes through whole, in several writes; a
// device that takes nothing says why.
TEST(WriteAll, GoesOnAfterShortWritesAndReportsAFailure) {
  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  const std::string data(1 << 20, 'x');
  std::string got;
  // The reader must run alongside: with nobody draining the pipe, the blocking write would wait
  // forever once it filled.
  std::thread reader([&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(p[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  });
  EXPECT_TRUE(writeAll(p[1], data));
  ::close(p[1]);
  // The reader ends when read returns 0, which needs the write end closed first; got is complete
  // only after the join.
  reader.join();
  ::close(p[0]);
  EXPECT_EQ(got, data);

  Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full);
  errno = 0;
  EXPECT_FALSE(writeAll(full.get(), "data"));
  EXPECT_EQ(errno, ENOSPC);
}

}  // namespace
}  // namespace vantrel::base
