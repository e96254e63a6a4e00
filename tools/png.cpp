#include "tools/png.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vantrel::tools {

namespace {

// libpng reports errors by longjmp, so nothing here but plain data lives
// across the jump.
bool encode(std::FILE* f, png_bytep* rows, int width, int height, int level) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_compression_level(png, level);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::expected<void, std::string> writePNG(const std::string& path,
                                          std::span<const std::uint8_t> rgb, int width, int height,
                                          PngSpeed speed) {
  const std::size_t row = 3 * static_cast<std::size_t>(width);
  if (width <= 0 || height <= 0 || rgb.size() < row * static_cast<std::size_t>(height))
    return std::unexpected("cannot write " + path + ": no panel to write");

  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(rgb.data() + row * y);

  // Errors name the file the user asked for; the temporary one is ours.
  auto failed = [&](int err) {
    return std::unexpected("cannot write " + path + ": " + std::strerror(err));
  };
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return failed(errno);
  errno = 0;
  const bool ok = encode(f, rows.data(), width, height, speed == PngSpeed::fast ? 1 : 6);
  int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!closed && err == 0) err = errno;
  if (!ok || !closed) {
    std::remove(tmp.c_str());
    return failed(err ? err : EIO);
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    err = errno;
    std::remove(tmp.c_str());
    return failed(err);
  }
  return {};
}

}  // namespace vantrel::tools
