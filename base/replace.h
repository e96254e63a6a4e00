// Replacing a file in one step: the new bytes go to a temporary file beside
// it, which is renamed over it once whole, so a reader sees the old file or
// the new one and a failure leaves the old one as it was.
#pragma once

#include <sys/types.h>

#include <expected>
#include <string>
#include <string_view>

#include "base/error.h"

namespace vantrel::base {

struct ReplaceOptions {
  mode_t mode = 0666;      // the new file's permission bits, less the umask...
  bool exactMode = false;  // ...or exactly these (to keep an old file's mode)
  bool sync = false;       // the file and its folder reach the disk before it returns
};

// The folder a path's file is in: "." for a bare name, "/" for a file in the
// root, else the path up to its last slash.
std::string dirOf(const std::string& path);

// A name beside path for a temporary file of this process that no other
// writer uses: the file name (cut to fit the file system's longest name)
// with ".tmp-", the process id and a random part. "/a/b.json" gives
// "/a/b.json.tmp-1234-k3x9".
std::string temporaryName(const std::string& path);

// Writes data as the file at path: into a new temporary file, created with
// O_EXCL and O_NOFOLLOW (so no file or link already there is ever opened), then
// renamed over path. A link at path itself is replaced, not followed. On any
// failure the temporary file is removed and nothing else is touched. Steps
// read "cannot create TMP", "cannot write TMP", "cannot rename TMP to NAME".
std::expected<void, Error> replaceFile(const std::string& path, std::string_view data,
                                       const ReplaceOptions& how = {});

}  // namespace vantrel::base
