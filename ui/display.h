// The seam between the application and the display host: the operations by
// which frames leave the application.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace vantrel::ui {

// The seam between the application and the display host.
class Display {
 public:
  virtual ~Display() = default;
  // A full refresh of the whole panel.
  virtual void DeepRefresh() = 0;
  // A frame: width x height RGBA pixels, rows back to back.
  virtual void Present(std::span<const std::uint8_t> pixels, int width, int height) = 0;

  // A frame handed over row by row as it is drawn: BeginRows, then Row for
  // each row that may differ from the frame last handed over (by either
  // way), ascending, then EndRows. The rows not handed over are those of the
  // last frame. BeginRows answers whether the host needs every row of this
  // frame (it has no frame of that size yet); a row is width RGBA pixels,
  // valid during the call. By default the rows are gathered into a whole
  // frame, which EndRows hands to Present.
  virtual bool BeginRows(int width, int height) {
    const bool fresh = width != keptW || height != keptH;
    if (fresh) {
      keptW = width;
      keptH = height;
      kept.assign(4 * std::size_t(width > 0 ? width : 0) * std::size_t(height > 0 ? height : 0),
                  0xff);
    }
    return fresh;
  }
  virtual void Row(int y, std::span<const std::uint8_t> row) {
    const std::size_t stride = 4 * std::size_t(keptW);
    if (y < 0 || y >= keptH || row.size() < stride) return;
    std::memcpy(kept.data() + stride * std::size_t(y), row.data(), stride);
  }
  virtual void EndRows() { Present(kept, keptW, keptH); }

 private:
  std::vector<std::uint8_t> kept;  // the frame gathered from rows, by default
  int keptW = 0, keptH = 0;
};

}  // namespace vantrel::ui
