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
  // Row y of the next frame (width pixels), as soon as it is drawn and found
  // changed, before PresentRows lists it: a host may take it while it is
  // still in the cache.
  virtual void RowReady(int y, std::span<const std::uint8_t> row, int width) {
    (void)y, (void)row, (void)width;
  }
  // A frame that differs from the frame last handed over (by either call)
  // in the listed rows alone, ascending, so that a host need not find them
  // itself. A host that cannot use the list takes it as a whole frame.
  virtual void PresentRows(std::span<const std::uint8_t> pixels, int width, int height,
                           std::span<const int> changedRows) {
    (void)changedRows;
    Present(pixels, width, height);
  }
};

}  // namespace vantrel::ui
