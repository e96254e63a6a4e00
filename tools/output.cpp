#include "tools/output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "base/fd.h"
#include "base/replace.h"
#include "model/state.h"

namespace vantrel::tools {

namespace {

namespace fs = std::filesystem;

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

// The same file: one device and inode, or, where nothing is there yet, the
// same place however spelt.
bool sameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  std::error_code ea, eb;
  const fs::path ca = fs::weakly_canonical(a, ea), cb = fs::weakly_canonical(b, eb);
  return !ea && !eb && ca == cb;
}

}  // namespace

std::expected<void, std::string> notTheStateFile(const std::string& path,
                                                 const std::vector<std::string>& reading) {
  const std::string state = model::statePath();
  const char* what = nullptr;
  if (sameFile(path, state)) what = "the state file";
  for (const std::string& r : reading)
    if (what == nullptr && sameFile(path, r)) what = "the state file";
  if (what == nullptr && !state.empty() && sameFile(path, state + ".lock"))
    what = "the state file's lock file";
  if (what == nullptr) return {};
  return std::unexpected(path + " is " + what + "; it is not written over");
}

std::expected<void, std::string> writeOutput(const std::string& path, std::string_view data,
                                             const std::vector<std::string>& reading) {
  if (path.empty()) return std::unexpected(std::string("cannot write a file without a name"));
  if (auto mine = notTheStateFile(path, reading); !mine) return mine;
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

  // The new file keeps the old one's permissions, whatever the umask.
  const base::ReplaceOptions how{.mode = exists ? (st.st_mode & 0777) : 0666, .exactMode = exists};
  if (auto w = base::replaceFile(target, data, how); !w)
    return failed(path, w.error().code.value());
  return {};
}

}  // namespace vantrel::tools
