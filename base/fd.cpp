/*
 * Closes descriptors and writes whole buffers over raw system calls, reporting failure through
 * return values and errno.
 */
#include "base/fd.h"

#include <unistd.h>

#include <cerrno>

namespace vantrel::base {

void Fd::reset() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool Fd::close() {
  if (fd < 0) return true;
  // The member becomes -1 before the call, so the destructor does not repeat even a failed close.
  return ::close(std::exchange(fd, -1)) == 0;
}

bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace vantrel::base
