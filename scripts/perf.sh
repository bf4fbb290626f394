#!/usr/bin/env bash
# Builds what the benchmarks need and runs them: the program under Wine with
# the shipped converter, build/converter/ffmpeg.exe, beside it, as in the
# release zip. Writes the measured blocks of docs/performance.md, each
# between its markers; the hand-written sections around them stay as they
# are (tests/perf/generated.py). Benchmarks, not tests: nothing fails on a
# slow machine. Every figure is measured side by side in this one run.
#   scripts/perf.sh [--quick]   (--quick: few runs, to try the script out)
#   scripts/perf.sh --release   (only the release build against the minimal
#                                program; the other blocks stay as they are)
#   scripts/perf.sh --progress  (only what the progress costs: the probe of the
#                                duration, the first percentage, the answer
#                                time; the other blocks stay as they are)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
bash scripts/bootstrap.sh

mode=${1:-}
case "$mode" in
  ""|--quick|--release|--progress) ;;
  *) echo "usage: scripts/perf.sh [--quick|--release|--progress]" >&2; exit 64 ;;
esac
jobs=$(nproc)
win=$root/build/windows
converter=$root/build/converter/ffmpeg.exe

# The shipped converter: from its cache in seconds once built.
bash converter/build.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs" \
  --target QuirnBrivane bench_driver perf_probe perf_minimal

common=(--source "$root" --windows-build "$win" --driver "$win/bench/bench_driver.exe"
        --converter "$converter" --prefix "$win/perf-prefix"
        --output "$root/docs/performance.md")

# Needs no release build.
if [ "$mode" = "--progress" ]; then
  python3 tests/perf/perf.py --only progress "${common[@]}"
  exit 0
fi

# The program as the release zip has it: the release preset, stripped (what
# scripts/release.sh does to it), built from the working tree, changes
# included.
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
mkdir -p "$root/build/perf-release"
release_exe=$root/build/perf-release/QuirnBrivane.exe
x86_64-w64-mingw32-strip --strip-all -o "$release_exe" "$root/build/release/QuirnBrivane.exe"

if [ "$mode" = "--release" ]; then
  python3 tests/perf/perf.py --only release "${common[@]}" --release-exe "$release_exe"
  exit 0
fi

# The pure rules want an optimised native build, not the sanitizer preset.
native=$root/build/perf-native
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$native" -j "$jobs" --target perf_rules

python3 tests/perf/perf.py "${common[@]}" \
  --rules-benchmark "$native/tests/perf/perf_rules" \
  --release-exe "$release_exe" \
  ${mode:+"$mode"}
