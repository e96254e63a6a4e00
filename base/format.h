// printf-style formatting into a std::string. The format attribute lets the
// compiler check every format string against its arguments.
#pragma once

#include <string>

namespace vantrel::base {

[[gnu::format(printf, 1, 2)]] std::string strf(const char* fmt, ...);

}  // namespace vantrel::base
