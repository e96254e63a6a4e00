// The state file: every touch saves, so a save's cost is paid on every tap.
// The save syncs the file and its directory to the disk; the unsynced write
// below shows how much of the save that costs.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "model/state.h"

namespace {

using vantrel::model::State;

// A scratch directory beside the other temporary files, gone at the end.
struct scratch {
  std::string dir;
  scratch() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
  }
  ~scratch() { std::filesystem::remove_all(dir); }
};

void BM_EncodeState(benchmark::State& st) {
  State s = vantrel::model::defaultState();
  for (auto _ : st) benchmark::DoNotOptimize(vantrel::model::encodeState(s));
  st.SetBytesProcessed(
      static_cast<int64_t>(st.iterations() * vantrel::model::encodeState(s)->size()));
}
BENCHMARK(BM_EncodeState);

void BM_Save(benchmark::State& st) {
  scratch d;
  std::string path = d.dir + "/vantrel/state.json";
  State s = vantrel::model::defaultState();
  for (auto _ : st) s.save(path);
}
BENCHMARK(BM_Save)->Unit(benchmark::kMicrosecond);

// The same document written to the ".tmp" file and renamed over the old one,
// without either sync: the save's cost less the syncs.
void BM_SaveUnsynced(benchmark::State& st) {
  scratch d;
  std::string path = d.dir + "/state.json";
  std::string tmp = path + ".tmp";
  State s = vantrel::model::defaultState();
  for (auto _ : st) {
    std::string text = *vantrel::model::encodeState(s);
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      st.SkipWithError("write failed");
      break;
    }
    ::close(fd);
    std::rename(tmp.c_str(), path.c_str());
  }
}
BENCHMARK(BM_SaveUnsynced)->Unit(benchmark::kMicrosecond);

void BM_LoadState(benchmark::State& st) {
  scratch d;
  std::string path = d.dir + "/state.json";
  vantrel::model::defaultState().save(path);
  for (auto _ : st) benchmark::DoNotOptimize(vantrel::model::loadState(path));
}
BENCHMARK(BM_LoadState)->Unit(benchmark::kMicrosecond);

}  // namespace
