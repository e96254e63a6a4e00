#include "tools/qtfb-sim/private_mounts.h"

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace vantrel::tools {

std::string enterPrivateMounts() {
  auto fail = [](const char* step) { return step + std::string(": ") + std::strerror(errno); };
  if (::unshare(CLONE_NEWNS) != 0) return fail("unshare");
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return fail("mount --make-rprivate /");
  if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) return fail("mount /tmp");
  if (::mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777") != 0) return fail("mount /dev/shm");
  return {};
}

}  // namespace vantrel::tools
