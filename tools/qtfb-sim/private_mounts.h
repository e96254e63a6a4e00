// A private mount namespace for tests that start programs on the fixed
// /tmp/qtfb.sock: the test process gets its own empty /tmp and /dev/shm,
// where no real server or other test can be met, and its children share them.
#pragma once

#include <string>

namespace vantrel::tools {

// Enters the namespace; empty on success, else what failed and why.
std::string enterPrivateMounts();

}  // namespace vantrel::tools
