/*
 * Turns RGB pixels into a PNG held in memory and passes the finished bytes to writeOutput, so a
 * picture that fails to encode is never handed on for writing. writePNG checks the sizes, builds a
 * table of row pointers into the caller's pixels and calls encode, whose output libpng delivers
 * piece by piece through append.
 */
#include "tools/png.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "tools/output.h"

namespace vantrel::tools {

namespace {

// libpng calls this for each piece of output; the io pointer is the string that encode gave to
// png_set_write_fn.
void append(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

// libpng reports errors by longjmp, so nothing here but plain data lives
// across the jump; the picture is made in memory and written whole.
bool encode(std::string* to, png_bytep* rows, int width, int height, int level) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // setjmp returns 0 when called directly and nonzero when a libpng call below fails, so it has to
  // come before them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, to, append, nullptr);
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
  // A width of zero or less is caught before row is used, since a negative one would have wrapped
  // to a huge value. A 2x2 picture needs 12 bytes; bytes beyond that are ignored.
  if (width <= 0 || height <= 0 || rgb.size() < row * static_cast<std::size_t>(height))
    return std::unexpected("cannot write " + path + ": no panel to write");

  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(rgb.data() + row * y);

  std::string data;
  if (!encode(&data, rows.data(), width, height, speed == PngSpeed::fast ? 1 : 6))
    return std::unexpected("cannot write " + path + ": the picture could not be encoded");
  return writeOutput(path, data);
}

}  // namespace vantrel::tools
