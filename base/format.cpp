/*
 * Formats into a stack buffer first and turns to a heap string of the exact size only when the
 * result does not fit.
 */
#include "base/format.h"

#include <cstdarg>
#include <cstdio>

namespace vantrel::base {

std::string strf(const char* fmt, ...) {
  char small[256];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(small, sizeof small, fmt, ap);
  va_end(ap);
  if (n < 0) return {};
  // The count excludes the terminator, so 255 characters fit and 256 do not.
  if (static_cast<size_t>(n) < sizeof small) return std::string(small, n);
  std::string out(static_cast<size_t>(n), '\0');
  // The first pass consumed the argument list, so it is started again.
  va_start(ap, fmt);
  std::vsnprintf(out.data(), out.size() + 1, fmt, ap);
  va_end(ap);
  return out;
}

}  // namespace vantrel::base
