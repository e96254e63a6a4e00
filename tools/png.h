// PNG files of panel frames, for the desktop tools.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vantrel::tools {

enum class PngSpeed {
  compact,  // pictures to keep
  fast,     // a frame written after every update
};

// Writes width x height 8-bit RGB pixels to path as the tools' other outputs
// are written (tools/output.h): a viewer never sees half a picture.
std::expected<void, std::string> writePNG(const std::string& path,
                                          std::span<const std::uint8_t> rgb, int width, int height,
                                          PngSpeed speed);

}  // namespace vantrel::tools
