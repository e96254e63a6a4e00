#include "base/fd.h"

#include <unistd.h>

namespace vantrel::base {

void Fd::reset() {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool Fd::close() {
  if (fd < 0) return true;
  return ::close(std::exchange(fd, -1)) == 0;
}

}  // namespace vantrel::base
