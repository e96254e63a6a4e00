// The seam between the application and the display host: the two operations
// by which frames leave the application.
#pragma once

#include <cstdint>
#include <span>

namespace vantrel::ui {

// The seam between the application and the display host.
class Display {
 public:
  virtual ~Display() = default;
  // A full refresh of the whole panel.
  virtual void DeepRefresh() = 0;
  // A frame: width x height RGBA pixels, rows back to back.
  virtual void Present(std::span<const std::uint8_t> pixels, int width, int height) = 0;
};

}  // namespace vantrel::ui
