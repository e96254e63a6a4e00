// For the card tool's tests: its entry run in this process, with what it
// printed and the status it would exit with.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "tools/card/card_print.h"

namespace vantrel::tools {

struct cardResult {
  int status;
  std::string out, err;
};

inline cardResult runCard(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int status = cardMain(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace vantrel::tools
