#!/usr/bin/env bash
# Builds what the benchmarks need and runs them, then writes
# docs/performance.md. Benchmarks, not tests: nothing fails on a slow machine.
# Every figure is measured side by side in this one run (see the document).
#   scripts/perf.sh [--quick]   (--quick: few runs, to try the script out)
#   scripts/perf.sh --release   (only the release build against the minimal
#                                program; the other figures stay as they are)
#   scripts/perf.sh --progress  (only what the progress costs: the probe of the
#                                duration, the first percentage, the answer
#                                time; the other figures stay as they are)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
bash scripts/bootstrap.sh

mode=${1:-}
jobs=$(nproc)
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" \
  --target QuirnBrivane qb_ffmpeg_bridge bench_driver perf_probe perf_minimal

# Needs no release build and no converter build.
if [ "$mode" = "--progress" ]; then
  python3 tests/perf/perf.py --only progress \
    --source "$root" \
    --windows-build "$root/build/windows" \
    --driver "$root/build/windows/bench/bench_driver.exe" \
    --shipped-converter "$root/build/converter/ffmpeg.exe" \
    --prefix "$root/build/windows/perf-prefix" \
    --output "$root/docs/performance.md"
  exit 0
fi

# The program as shipped; measured from the working tree, changes included.
bash scripts/release.sh --allow-dirty --output "$root/build/perf-release" >/dev/null
release_exe=$root/build/release/stage/QuirnBrivane.exe
win=$root/build/windows

if [ "$mode" = "--release" ]; then
  python3 tests/perf/perf.py --only release \
    --source "$root" \
    --windows-build "$win" \
    --driver "$win/bench/bench_driver.exe" \
    --release-exe "$release_exe" \
    --prefix "$win/perf-prefix" \
    --output "$root/docs/performance.md"
  exit 0
fi

# The pure rules want an optimised native build, not the sanitizer preset.
native=$root/build/perf-native
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j "$jobs" --target perf_rules

counts=()
if [ "$mode" = "--quick" ]; then
  counts=(--startup-runs 3 --idle-seconds 2 --idle-runs 1 --overhead-runs 2
          --ping-samples 300 --clip-seconds 4 --rules-repetitions 2 --probe-runs 2
          --progress-runs 1)
fi

python3 tests/perf/perf.py \
  --source "$root" \
  --windows-build "$win" \
  --driver "$win/bench/bench_driver.exe" \
  --rules-benchmark "$native/tests/perf/perf_rules" \
  --shipped-converter "$root/build/converter/ffmpeg.exe" \
  --release-exe "$release_exe" \
  --prefix "$win/perf-prefix" \
  --output "$root/docs/performance.md" \
  "${counts[@]}"
