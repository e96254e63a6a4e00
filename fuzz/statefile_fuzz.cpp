// Any bytes as a state file: the reader either rejects them or yields a state
// that the writer can write and that comes back the same, written the same
// bytes every time after.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "model/state.h"

namespace {

using namespace vantrel::model;

[[noreturn]] void fail(const char* what, std::string_view a = {}, std::string_view b = {}) {
  std::fprintf(stderr, "state file round trip: %s\n", what);
  if (!a.empty()) std::fprintf(stderr, "--- first\n%.*s\n", int(a.size()), a.data());
  if (!b.empty()) std::fprintf(stderr, "--- second\n%.*s\n", int(b.size()), b.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto first = parseState(text);
  if (!first) return 0;
  // Everything a read yields can be written: no float is ever non-finite.
  auto written = encodeState(*first);
  if (!written) fail("a state read from a file cannot be written");

  auto second = parseState(*written);
  if (!second) fail(("the written file is rejected: " + second.error()).c_str(), *written);
  if (!(*second == *first)) fail("reading the written file gives another state", *written);
  auto rewritten = encodeState(*second);
  if (!rewritten || *rewritten != *written)
    fail("writing again gives other bytes", *written, rewritten ? *rewritten : "");
  auto third = parseState(*rewritten);
  if (!third || !(*third == *second)) fail("the third read differs", *rewritten);
  auto again = encodeState(*third);
  if (!again || *again != *rewritten)
    fail("the third write differs", *rewritten, again ? *again : "");
  return 0;
}
