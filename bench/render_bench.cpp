// Whole frames: rendering one (header, the tab's screen, tab bar) for each tab
// on both panel sizes, and a tap end to end (action, tidy, save, render and a
// display that copies the frame).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "draw/draw.h"
#include "model/state.h"
#include "ui/app.h"

namespace vantrel::ui {
namespace {

// Keeps the frame the way a display host must before converting it.
class KeepingDisplay : public Display {
 public:
  void DeepRefresh() override {}
  void Present(std::span<const std::uint8_t> pixels, int, int) override {
    kept.resize(pixels.size());
    std::memcpy(kept.data(), pixels.data(), pixels.size());
  }
  std::vector<std::uint8_t> kept;
};

const char* panelName(std::int64_t which) { return which == 0 ? "1620x2160" : "954x1696"; }
Context panel(std::int64_t which) { return which == 0 ? Context(1620, 2160) : Context(954, 1696); }

// Fails the run if the timed frames built a font face or glyph again.
void checkWarm(benchmark::State& bs, const App& a, const FontStats& warm) {
  const FontStats now = a.context().fontStats();
  if (now.faces != warm.faces || now.glyphs != warm.glyphs) {
    bs.SkipWithError("a repeated frame built a font face or glyph");
  }
}

void BM_RenderFrame(benchmark::State& bs) {
  const std::int64_t tab = bs.range(0);
  const char* name = panelName(bs.range(1));
  State s = defaultState();
  s.Tab = static_cast<model::Screen>(tab);
  App a(nullptr, {}, "", s, panel(bs.range(1)));
  a.RenderFrame();  // faces, glyphs and the raster are built once
  const FontStats warm = a.context().fontStats();
  for (auto _ : bs) {
    const auto px = a.RenderFrame();
    benchmark::DoNotOptimize(px.data());
  }
  checkWarm(bs, a, warm);
  bs.SetLabel(std::string(tabNames[static_cast<std::size_t>(tab)]) + " " + name);
}
BENCHMARK(BM_RenderFrame)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// A tap on the active tab's own region: the cheapest action, so the time is
// the shell's own path (tidy, save, render, present) at 1620x2160. Arg 1
// saves to a real state file in a temporary directory; arg 0 has no path.
void BM_Touch(benchmark::State& bs) {
  const bool save = bs.range(0) != 0;
  std::string dir;
  if (save) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) {
      bs.SkipWithError("mkdtemp failed");
      return;
    }
    dir = tmpl;
  }
  KeepingDisplay d;
  App a(&d, {}, save ? dir + "/vantrel/state.json" : "", defaultState(), panel(0));
  a.Show();
  const int x = a.context().sc(200), y = a.context().sc(2100);
  a.Touch(x, y);
  const FontStats warm = a.context().fontStats();
  for (auto _ : bs) {
    a.Touch(x, y);
  }
  checkWarm(bs, a, warm);
  bs.SetLabel(save ? "SHOT, saving" : "SHOT, no state file");
  if (save) std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Touch)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace vantrel::ui
