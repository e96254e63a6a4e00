// Writing a file a user named on a desktop tool's command line: a regular
// file is replaced whole, through a temporary file beside it, so that a
// failure leaves the old one as it was and a reader never sees half of it.
// A device or FIFO is written in place. Nothing the tool did not create is
// ever removed, and no link planted at the temporary name is followed.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vantrel::tools {

// An error reads "cannot write PATH: reason".
std::expected<void, std::string> writeOutput(const std::string& path, std::string_view data);

}  // namespace vantrel::tools
