#include "tools/qtfb-sim/private_mounts.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace vantrel::tools {

namespace {

// The top folder under /tmp that holds this test program, if any: a checkout
// under /tmp must stay visible through the private /tmp, or the programs the
// test starts would vanish with it.
std::string checkoutUnderTmp() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
  if (ec) return {};
  auto it = exe.begin();
  if (it == exe.end() || *it != "/" || ++it == exe.end() || *it != "tmp" || ++it == exe.end())
    return {};
  return (std::filesystem::path("/tmp") / *it).string();
}

}  // namespace

std::string enterPrivateMounts() {
  auto fail = [](const char* step) { return step + std::string(": ") + std::strerror(errno); };
  if (::unshare(CLONE_NEWNS) != 0) return fail("unshare");
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    return fail("mount --make-rprivate /");

  const std::string keep = checkoutUnderTmp();
  int kept = -1;
  if (!keep.empty() && (kept = ::open(keep.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) < 0)
    return fail("open the checkout under /tmp");
  if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) return fail("mount /tmp");
  if (kept >= 0) {
    const std::string from = "/proc/self/fd/" + std::to_string(kept);
    const bool ok = ::mkdir(keep.c_str(), 0755) == 0 &&
                    ::mount(from.c_str(), keep.c_str(), nullptr, MS_BIND | MS_REC, nullptr) == 0;
    const int err = errno;
    ::close(kept);
    errno = err;
    if (!ok) return fail("bind the checkout back into /tmp");
  }
  if (::mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777") != 0) return fail("mount /dev/shm");
  return {};
}

}  // namespace vantrel::tools
