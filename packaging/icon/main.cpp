// vantrel-icon OUT.png: writes the launcher icon.
#include <cstdio>
#include <string_view>

#include "packaging/icon/icon.h"
#include "tools/png.h"

// Exits with 0 once the icon is written or help is printed, 1 when writing fails and 2 on a wrong
// number of arguments.
int main(int argc, char** argv) {
  using namespace vantrel;
  const char* usage =
      "usage: vantrel-icon OUT.png\nWrites the launcher icon, 256x256, to OUT.png.\n";
  if (argc == 2) {
    // Help is recognised only as the sole argument, so these three spellings cannot serve as
    // output names.
    const std::string_view a = argv[1];
    if (a == "-h" || a == "-help" || a == "--help") {
      std::fputs(usage, stdout);
      return 0;
    }
  }
  if (argc != 2) {
    std::fputs(usage, stderr);
    return 2;
  }
  const auto rgb = icon::Draw();
  if (auto ok =
          tools::writePNG(argv[1], rgb, icon::iconSize, icon::iconSize, tools::PngSpeed::compact);
      !ok) {
    std::fprintf(stderr, "vantrel-icon: %s\n", ok.error().c_str());
    return 1;
  }
  return 0;
}
