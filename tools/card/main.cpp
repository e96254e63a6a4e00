/*
 * Passes the arguments after the program's name to cardMain, returning its status.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/card/card_print.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return vantrel::tools::cardMain(args, std::cout, std::cerr);
}
