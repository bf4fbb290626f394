#!/usr/bin/env bash
# Builds everything and runs every test: the pure rules natively with
# sanitizers, then the converter (from the cache once built) and the Windows
# build (unit tests, window and conversion tests) under Wine and Xvfb.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/bootstrap.sh

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs"

# The shipped ffmpeg.exe, checked against its recorded hash (told apart,
# not refused, where the installed toolchain is not the recorded one).
bash converter/build.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
# Side by side, each bench test on its own X server and Wine prefix; at
# least four at once, as most of their time is spent waiting on the program.
ctest --preset windows -j "$((jobs < 4 ? 4 : jobs))"
