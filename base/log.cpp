#include "base/log.h"

#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <string>

namespace vantrel::base {

void logf(const char* fmt, ...) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char prefix[32];
  std::strftime(prefix, sizeof prefix, "%Y/%m/%d %H:%M:%S ", &tm);

  va_list ap;
  va_start(ap, fmt);
  char body[1024];
  std::vsnprintf(body, sizeof body, fmt, ap);
  va_end(ap);
  // One write per line so lines from different sources never interleave.
  std::string line = std::string(prefix) + body + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace vantrel::base
