// Writing a file a user named on a desktop tool's command line: a regular
// file is replaced whole, through a temporary file of its own beside it
// (base::replaceFile), so that a failure leaves the old one as it was and a
// reader never sees half of it. A device or FIFO is written in place.
// Nothing the tool did not create is ever removed, and no link planted at
// the temporary name is followed. Vantrel's own state file, its lock file and
// the files the tool reads are never written over.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::tools {

// Refuses path when it is, by name or by identity (a link, a hard link, another
// spelling), the program's state file or its lock file, or one of the files
// the tool reads: "PATH is the state file; it is not written over" (or "the
// state file's lock file").
std::expected<void, std::string> notTheStateFile(const std::string& path,
                                                 const std::vector<std::string>& reading = {});

// Checks path with notTheStateFile, then writes it. An error reads
// "cannot write PATH: reason", or is the refusal above.
std::expected<void, std::string> writeOutput(const std::string& path, std::string_view data,
                                             const std::vector<std::string>& reading = {});

}  // namespace vantrel::tools
