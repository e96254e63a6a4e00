/*
 * Builds a file's new contents under a temporary name and swaps them in with a rename. replaceFile
 * has createTemporary open a name from temporaryName, then sets the mode, writes, syncs and closes
 * before renaming. The helpers report failure through errno, which replaceFile copies before
 * cleanup calls can change it.
 */
#include "base/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <random>

#include "base/fd.h"

namespace vantrel::base {

std::string dirOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

std::unexpected<Error> fail(std::string step, int err) {
  return std::unexpected(Error{std::move(step), sysError(err)});
}

// Creates a temporary beside path; tries again under another name while one
// is taken (by a crash's leftover or another writer).
Fd createTemporary(const std::string& path, mode_t mode, std::string& name) {
  for (int attempt = 0; attempt < 100; attempt++) {
    name = temporaryName(path);
    Fd f(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    // Only a taken name is worth another try; any other error would recur, so it goes back with
    // errno intact.
    if (f || errno != EEXIST) return f;
  }
  errno = EEXIST;
  return Fd();
}

}  // namespace

std::string temporaryName(const std::string& path) {
  static thread_local std::mt19937_64 gen{std::random_device{}()};
  const char* const alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix = ".tmp-" + std::to_string(::getpid()) + "-";
  std::uint64_t r = gen();
  // Six base-36 digits, about 2.2 billion suffixes per process id.
  for (int i = 0; i < 6; i++, r /= 36) suffix += alphabet[r % 36];

  const size_t slash = path.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string name = path.substr(start);
  long max = ::pathconf(dirOf(path).c_str(), _PC_NAME_MAX);
  // pathconf gives -1 on error or when there is no limit. With 255 and process id 1234 the suffix
  // takes 16 bytes, leaving 239 for the name.
  if (max <= 0 || max > 255) max = 255;
  // The name is cut where it must be, so the temporary fits wherever the
  // file itself does.
  if (name.size() + suffix.size() > static_cast<size_t>(max))
    name.resize(static_cast<size_t>(max) > suffix.size() ? static_cast<size_t>(max) - suffix.size()
                                                         : 0);
  return path.substr(0, start) + name + suffix;
}

std::expected<void, Error> replaceFile(const std::string& path, std::string_view data,
                                       const ReplaceOptions& how) {
  std::string tmp;
  {
    Fd f = createTemporary(path, how.mode, tmp);
    if (!f) return fail("cannot create " + tmp, errno);
    errno = 0;
    // fchmod is needed because open applies the umask to the mode.
    bool ok = (!how.exactMode || ::fchmod(f.get(), how.mode) == 0) && writeAll(f.get(), data) &&
              (!how.sync || ::fsync(f.get()) == 0);
    int err = errno;
    if (!f.close()) {
      // An earlier failure keeps its errno; close's counts only when nothing failed before it.
      if (ok || err == 0) err = errno;
      ok = false;
    }
    if (!ok) {
      ::unlink(tmp.c_str());
      return fail("cannot write " + tmp, err ? err : EIO);
    }
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmp.c_str());
    const size_t slash = path.find_last_of('/');
    return fail("cannot rename " + tmp + " to " +
                    (slash == std::string::npos ? path : path.substr(slash + 1)),
                err);
  }
  // The rename is durable only once the folder is synced. The new file is already in place, so a
  // failure here isn't reported.
  if (how.sync) {
    Fd d(::open(dirOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (d) ::fsync(d.get());
  }
  return {};
}

}  // namespace vantrel::base
