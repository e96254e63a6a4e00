#include "tools/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "base/fd.h"

namespace vantrel::tools {

namespace {

std::unexpected<std::string> failed(const std::string& path, int err) {
  return std::unexpected("cannot write " + path + ": " + std::strerror(err));
}

// A device, FIFO or socket is the user's to keep: it is opened as it is,
// never created, truncated or removed. A FIFO nobody reads is an error
// rather than a wait without end.
std::expected<void, std::string> writeInPlace(const std::string& path, std::string_view data) {
  base::Fd f(::open(path.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (!f) return failed(path, errno);
  if (int fl = ::fcntl(f.get(), F_GETFL); fl < 0 || ::fcntl(f.get(), F_SETFL, fl & ~O_NONBLOCK) < 0)
    return failed(path, errno);
  if (!base::writeAll(f.get(), data)) return failed(path, errno);
  if (!f.close()) return failed(path, errno);
  return {};
}

// A name beside the target that nothing else uses: made with O_EXCL and
// O_NOFOLLOW, so a file or link already there is never opened or replaced.
base::Fd createTemporary(const std::string& target, mode_t mode, std::string& name) {
  static std::mt19937_64 gen{std::random_device{}()};
  const char* const alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; attempt++) {
    name = target + ".tmp-";
    std::uint64_t r = gen();
    for (int i = 0; i < 8; i++, r /= 36) name += alphabet[r % 36];
    base::Fd f(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (f || errno != EEXIST) return f;
  }
  errno = EEXIST;
  return base::Fd();
}

}  // namespace

std::expected<void, std::string> writeOutput(const std::string& path, std::string_view data) {
  if (path.empty()) return std::unexpected(std::string("cannot write a file without a name"));
  // A link is written through, to the file it names; that file is the one
  // replaced, and the link stays.
  std::string target = path;
  struct stat st;
  bool exists = ::lstat(path.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return failed(path, errno);
  if (exists && S_ISLNK(st.st_mode)) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) return failed(path, errno);
    target = real;
    std::free(real);
    if (::lstat(target.c_str(), &st) != 0) return failed(path, errno);
  }
  if (exists && !S_ISREG(st.st_mode)) {
    if (S_ISDIR(st.st_mode)) return failed(path, EISDIR);
    return writeInPlace(path, data);
  }
  // A file the user made read-only stays as it is, as it would for a plain
  // open; the rename below would otherwise replace it regardless.
  if (exists && ::access(target.c_str(), W_OK) != 0) return failed(path, errno);

  const mode_t mode = exists ? (st.st_mode & 0777) : 0666;
  std::string tmp;
  {
    base::Fd f = createTemporary(target, mode, tmp);
    if (!f) return failed(path, errno);
    // The new file keeps the old one's permissions, whatever the umask.
    errno = 0;
    bool ok = (!exists || ::fchmod(f.get(), mode) == 0) && base::writeAll(f.get(), data);
    int err = errno;
    if (!f.close()) {
      if (ok || err == 0) err = errno;
      ok = false;
    }
    if (!ok) {
      ::unlink(tmp.c_str());
      return failed(path, err ? err : EIO);
    }
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return failed(path, err);
  }
  return {};
}

}  // namespace vantrel::tools
