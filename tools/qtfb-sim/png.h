// The panel as a PNG file, for the simulator's headless mode.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>

namespace vantrel::tools {

// Writes width x height 8-bit RGB pixels to path, through a temporary file
// renamed over it, so a viewer never sees half a picture.
std::expected<void, std::string> writePanelPNG(const std::string& path,
                                               std::span<const std::uint8_t> rgb, int width,
                                               int height);

}  // namespace vantrel::tools
