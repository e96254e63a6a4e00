// vantrel-icon OUT.png: writes the launcher icon.
#include <cstdio>

#include "packaging/icon/icon.h"
#include "tools/png.h"

int main(int argc, char** argv) {
  using namespace vantrel;
  if (argc != 2) {
    std::fputs("usage: vantrel-icon OUT.png\n", stderr);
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
