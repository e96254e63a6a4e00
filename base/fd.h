// A file descriptor with one owner, closed exactly once by its destructor.
#pragma once

#include <string_view>
#include <utility>

namespace vantrel::base {

// A move-only file descriptor; -1 holds nothing.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd(fd) {}
  Fd(Fd&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      reset();
      fd = std::exchange(o.fd, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd; }
  explicit operator bool() const { return fd >= 0; }
  // Closes the descriptor now; errors are ignored, as there is nothing to redo.
  void reset();
  // Closes the descriptor now and says whether the close succeeded: a write
  // may report its failure only here.
  bool close();

 private:
  int fd = -1;
};

// Writes all of data to fd, going on after short writes and interruptions;
// false with errno set when a write fails (EIO when one writes nothing).
bool writeAll(int fd, std::string_view data);

}  // namespace vantrel::base
