// Owners of the client's system resources: a file descriptor and a shared
// mapping, each released exactly once by its destructor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <system_error>
#include <utility>

namespace vantrel::qtfb {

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

 private:
  int fd = -1;
};

// A move-only MAP_SHARED read-write mapping of a whole file range.
class Mapping {
 public:
  Mapping() = default;
  Mapping(Mapping&& o) noexcept
      : ptr(std::exchange(o.ptr, nullptr)), len(std::exchange(o.len, 0)) {}
  Mapping& operator=(Mapping&& o) noexcept {
    if (this != &o) {
      reset();
      ptr = std::exchange(o.ptr, nullptr);
      len = std::exchange(o.len, 0);
    }
    return *this;
  }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  ~Mapping() { reset(); }

  // Maps size bytes of fd from offset 0.
  static std::expected<Mapping, std::error_code> Map(int fd, std::size_t size);

  std::uint8_t* data() const { return ptr; }
  std::size_t size() const { return len; }
  std::span<std::uint8_t> bytes() const { return {ptr, len}; }
  void reset();

 private:
  std::uint8_t* ptr = nullptr;
  std::size_t len = 0;
};

}  // namespace vantrel::qtfb
