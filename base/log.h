// Informational and fatal lines on standard error, each prefixed with the
// local date and time ("2026/12/15 14:30:00 ").
#pragma once

namespace vantrel::base {

[[gnu::format(printf, 1, 2)]] void logf(const char* fmt, ...);

}  // namespace vantrel::base
