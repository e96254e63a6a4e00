/*
 * Writes an RGBA raster to a PNG file as plain RGB through libpng's simplified write API. The
 * raster is checked and repacked before the file is opened, so a bad size leaves an existing file
 * at that path alone.
 */
#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "tools/snapshot/snapshot.h"

namespace vantrel::tools {

std::expected<void, std::string> writePng(const std::string& path,
                                          std::span<const std::uint8_t> rgba, int width,
                                          int height) {
  const std::size_t pixels = std::size_t(width) * std::size_t(height);
  // A 2 by 2 raster must hold exactly 16 bytes. A zero or negative side is turned away here,
  // before pixels is used to size a buffer.
  if (width <= 0 || height <= 0 || rgba.size() != pixels * 4) {
    return std::unexpected(path + ": raster does not match its size");
  }
  // Every frame is opaque, so the alpha channel would only add bytes.
  std::vector<std::uint8_t> rgb(pixels * 3);
  for (std::size_t i = 0; i < pixels; ++i) std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);

  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return std::unexpected("cannot write " + path + ": " + std::strerror(errno));
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width);
  img.height = static_cast<png_uint_32>(height);
  img.format = PNG_FORMAT_RGB;
  const bool ok = png_image_write_to_stdio(&img, f, 0, rgb.data(), 0, nullptr) != 0;
  std::string why = ok ? "" : img.message;
  png_image_free(&img);
  // stdio buffers its output, so a full disk may show only at the flush or the close.
  const bool flushed = std::fflush(f) == 0 && !std::ferror(f);
  const int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!ok) return std::unexpected("cannot write " + path + ": " + why);
  if (!flushed || !closed) {
    return std::unexpected("cannot write " + path + ": " + std::strerror(err));
  }
  return {};
}

}  // namespace vantrel::tools
