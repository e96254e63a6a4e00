// Drawing costs on the 1620x2160 panel: text with warm caches, the per-frame
// canvas, and large fills.
#include <benchmark/benchmark.h>

#include <string_view>

#include "draw/draw.h"

namespace vantrel::draw {
namespace {

constexpr std::string_view header =
    "SHOT  ·  .308 Win 175 gr SMK  ·  2650 fps  ·  59°F  ·  29.92 inHg";

// One context for the program, so that the caches stay warm across runs.
const Context& panel() {
  static const Context cx(1620, 2160);
  return cx;
}

canvas warmCanvas() { return panel().newCanvas(); }

// A header-like line at size 34, every glyph already rendered.
void TextHeaderLine(benchmark::State& state) {
  canvas cv = warmCanvas();
  cv.text(fontBold, 34, black, 40, 60, header);
  for (auto _ : state) {
    cv.text(fontBold, 34, black, 40, 60, header);
    benchmark::DoNotOptimize(cv.img.data());
  }
}
BENCHMARK(TextHeaderLine);

// A large result value, centred (a measure and a draw).
void TextValue150(benchmark::State& state) {
  canvas cv = warmCanvas();
  cv.textCenter(fontBold, 150, black, 810, 500, "-12.35");
  for (auto _ : state) {
    cv.textCenter(fontBold, 150, black, 810, 500, "-12.35");
    benchmark::DoNotOptimize(cv.img.data());
  }
}
BENCHMARK(TextValue150);

// Measuring alone, as fit and the aligned texts do.
void WidthHeaderLine(benchmark::State& state) {
  panel().width(fontBold, 34, header);
  for (auto _ : state) benchmark::DoNotOptimize(panel().width(fontBold, 34, header));
}
BENCHMARK(WidthHeaderLine);

// A shrink-to-fit button label, stepping down several sizes.
void LabelShrunk(benchmark::State& state) {
  canvas cv = warmCanvas();
  cv.label(fontBold, 38, black, {100, 100, 300, 100}, "COPY AS NEW CUSTOM LOAD");
  for (auto _ : state) {
    cv.label(fontBold, 38, black, {100, 100, 300, 100}, "COPY AS NEW CUSTOM LOAD");
    benchmark::DoNotOptimize(cv.img.data());
  }
}
BENCHMARK(LabelShrunk);

// The per-frame canvas, reusing the last frame's raster.
void NewCanvasReused(benchmark::State& state) {
  canvas cv = warmCanvas();
  for (auto _ : state) {
    cv = panel().newCanvas(std::move(cv.img));
    benchmark::DoNotOptimize(cv.img.data());
  }
}
BENCHMARK(NewCanvasReused);

// For comparison: a fresh 14 MB raster every frame.
void NewCanvasFresh(benchmark::State& state) {
  for (auto _ : state) {
    canvas cv = panel().newCanvas();
    benchmark::DoNotOptimize(cv.img.data());
  }
}
BENCHMARK(NewCanvasFresh);

// A full-panel fill in a colour whose bytes differ (the row-copy path).
void FillPanelBlue(benchmark::State& state) {
  canvas cv = warmCanvas();
  for (auto _ : state) {
    cv.fill({0, 0, 1620, 2160}, blue);
    benchmark::DoNotOptimize(cv.img.data());
  }
}
BENCHMARK(FillPanelBlue);

// A half-width block in black (the memset path, row by row).
void FillHalfBlack(benchmark::State& state) {
  canvas cv = warmCanvas();
  for (auto _ : state) {
    cv.fill({400, 0, 810, 2160}, black);
    benchmark::DoNotOptimize(cv.img.data());
  }
}
BENCHMARK(FillHalfBlack);

}  // namespace
}  // namespace vantrel::draw
