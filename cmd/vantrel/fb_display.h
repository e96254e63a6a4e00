// Frame presentation: the Display of the application over the framebuffer
// server. Finds the rows that changed since the last frame, converts only those
// into the server's RGB565 shared memory, and asks for as small a refresh of
// the e-ink panel as will do.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "qtfb/client.h"
#include "ui/display.h"

namespace vantrel::cmd {

// Where presented frames go: the shared memory the server reads and the update
// requests. The framebuffer client in the program; a recorder in tests and
// benchmarks.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual std::span<std::uint8_t> shm() = 0;
  virtual void fullUpdate() = 0;
  virtual void partialUpdate(int x, int y, int width, int height) = 0;
  virtual void fullRefresh() = 0;
};

// The sink of a connected client. Send errors are dropped: a lost update
// leaves the panel stale until the next one.
class clientSink final : public FrameSink {
 public:
  explicit clientSink(qtfb::Client& c) : fb(&c) {}
  std::span<std::uint8_t> shm() override { return fb->Shm(); }
  void fullUpdate() override { (void)fb->FullUpdate(); }
  void partialUpdate(int x, int y, int width, int height) override {
    (void)fb->PartialUpdate(x, y, width, height);
  }
  void fullRefresh() override { (void)fb->RequestFullRefresh(); }

 private:
  qtfb::Client* fb;  // not owned
};

// Rows [start, end) of a frame.
struct rowSpan {
  int start;  // first row
  int end;    // one past the last row
  bool operator==(const rowSpan&) const = default;
};

// Rows [firstRow, endRow) of an RGBA frame width pixels wide into RGB565
// little-endian pixels at the same positions of shm. Alpha is ignored and the
// low bits are dropped, without dithering.
void convertLines(std::span<const std::uint8_t> pixels, int width, int firstRow, int endRow,
                  std::span<std::uint8_t> shm);

// The spans of rows where cur differs from prev (both width x height RGBA),
// spans less than 16 rows apart joined into one.
void changedSpans(std::span<const std::uint8_t> prev, std::span<const std::uint8_t> cur, int width,
                  int height, std::vector<rowSpan>& out);

// The same spans from the list of changed rows (ascending).
void spansOfRows(std::span<const int> rows, std::vector<rowSpan>& out);

class fbDisplay final : public ui::Display {
 public:
  explicit fbDisplay(FrameSink& sink) : fb(&sink) {}

  void DeepRefresh() override;
  void Present(std::span<const std::uint8_t> pixels, int width, int height) override;
  // Takes the application's list of changed rows instead of comparing: no
  // copy of the previous frame is kept, the shared memory holds it converted.
  void PresentRows(std::span<const std::uint8_t> pixels, int width, int height,
                   std::span<const int> changedRows) override;
  // Converts the row at once, while it is in the cache, once a frame of its
  // width has been presented; PresentRows then leaves it.
  void RowReady(int y, std::span<const std::uint8_t> row, int width) override;

 private:
  bool fits(std::span<const std::uint8_t> pixels, int width, int height);
  void send(int width, int height);

  FrameSink* fb;                   // not owned
  std::vector<std::uint8_t> prev;  // the last frame Present had; empty before the first
  std::vector<rowSpan> spans;      // reused from frame to frame
  int shownW = 0, shownH = 0;      // the size of the frame last presented; 0 before the first
  std::vector<char> early;         // per row: converted by RowReady for the next frame
};

}  // namespace vantrel::cmd
