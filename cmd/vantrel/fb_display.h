// Frame presentation: the Display of the application over the framebuffer
// server. Converts the rows the application redrew into the server's RGB565
// shared memory, finds those whose pixels changed there, and asks for as small
// a refresh of the e-ink panel as will do.
#pragma once

#include <cstdint>
#include <cstring>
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
  // A whole frame into the memory in one pass, from its start; frame fits it.
  virtual void copyIn(std::span<const std::uint8_t> frame) {
    std::memcpy(shm().data(), frame.data(), frame.size());
  }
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

// One row of n RGBA pixels into RGB565 at dst as convertLines does; whether
// any of the n pixels at dst was different before.
bool convertRow(const std::uint8_t* rgba, std::size_t n, std::uint8_t* dst);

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
  // A whole frame, compared row by row with the previous one Present had.
  void Present(std::span<const std::uint8_t> pixels, int width, int height) override;
  // Rows as they are drawn. Each is converted straight into the shared
  // memory and compared with what the memory held, and the rows that changed
  // there are refreshed as Present would refresh them; no frame of pixels is
  // kept. The first frame, or one of another size, is converted aside and
  // copied into the memory whole at its end, so that the server, which may
  // show the memory at any time, never shows part of it; one full update
  // follows.
  bool BeginRows(int width, int height) override;
  void Row(int y, std::span<const std::uint8_t> rgba) override;
  void EndRows() override;

 private:
  bool fits(std::span<const std::uint8_t> pixels, int width, int height);
  void send(int width, int height);

  FrameSink* fb;                   // not owned
  std::vector<std::uint8_t> prev;  // the last frame Present had; empty before the first
  std::vector<rowSpan> spans;      // reused from frame to frame
  int shownW = 0, shownH = 0;      // the size of the frame last presented; 0 before the first
  // Between BeginRows and EndRows:
  int rowsW = 0, rowsH = 0;         // the frame's size; 0 when it is dropped (does not fit)
  bool whole = false;               // a first frame, drawn into aside
  std::vector<std::uint8_t> aside;  // that frame in RGB565 until it is complete
  std::vector<int> changed;         // rows whose pixels in the memory changed
};

}  // namespace vantrel::cmd
