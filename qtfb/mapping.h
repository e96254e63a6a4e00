// The owner of the client's shared mapping, released exactly once by its
// destructor. Descriptors are base::Fd, named here for the client's users.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <system_error>
#include <utility>

#include "base/fd.h"

namespace vantrel::qtfb {

using base::Fd;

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
