/*
 * Obtains shared memory with mmap and returns it with munmap; a null pointer marks a mapping that
 * holds nothing.
 */
#include "qtfb/mapping.h"

#include <sys/mman.h>

#include <cerrno>

namespace vantrel::qtfb {

std::expected<Mapping, std::error_code> Mapping::Map(int fd, std::size_t size) {
  void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return std::unexpected(std::error_code(errno, std::system_category()));
  Mapping m;
  m.ptr = static_cast<std::uint8_t*>(p);
  m.len = size;
  return m;
}

void Mapping::reset() {
  if (ptr) ::munmap(ptr, len);
  // Cleared so that a repeated reset does nothing.
  ptr = nullptr;
  len = 0;
}

}  // namespace vantrel::qtfb
