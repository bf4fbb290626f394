// Google Benchmark of the pure rules on a path of the longest length a path
// field gives (259 characters), with a plain copy of that path as the
// yardstick measured in the same run.
#include <benchmark/benchmark.h>

#include <string>

#include "ffmpeg_line.h"
#include "output_name.h"

namespace {

std::wstring LongPath() {
  std::wstring path = L"C:\\Users\\Quirn\\Videos\\";
  while (path.size() < 259 - 14) path += L"cartella\\";
  path.resize(259 - 14, L'x');
  path += L"\\concerto.mp4";
  path.resize(259, L'4');
  return path;
}

const std::wstring kPath = LongPath();

void BM_CopyPath(benchmark::State& state) {
  if (kPath.size() != 259) state.SkipWithError("the path is not 259 characters long");
  for (auto _ : state) {
    std::wstring copy = kPath;
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_CopyPath);

void BM_MakeOutputName(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(MakeOutputName(kPath, 5));
}
BENCHMARK(BM_MakeOutputName);

void BM_BuildFFmpegCommandLine(benchmark::State& state) {
  const ConversionRequest request{kPath, MakeOutputName(kPath, 5), 5};
  for (auto _ : state) benchmark::DoNotOptimize(BuildFFmpegCommandLine(request));
}
BENCHMARK(BM_BuildFFmpegCommandLine);

}  // namespace

BENCHMARK_MAIN();
