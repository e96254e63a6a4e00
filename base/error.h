// A failed step and its cause: the one error style of the layers that touch
// the system (the framebuffer client, the state file, the tools' outputs).
#pragma once

#include <cerrno>
#include <string>
#include <system_error>

namespace vantrel::base {

struct Error {
  std::string step;      // what failed, naming its file: "cannot write /x/a.png"
  std::error_code code;  // why: an errno, or a cause of the layer's own category
  // "step: cause", or the cause alone when no step is named.
  std::string text() const { return step.empty() ? code.message() : step + ": " + code.message(); }
  bool operator==(const Error&) const = default;
};

// The calling thread's errno as a cause.
inline std::error_code lastError() { return {errno, std::system_category()}; }
inline std::error_code sysError(int err) { return {err, std::system_category()}; }

}  // namespace vantrel::base
