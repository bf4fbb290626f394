#!/usr/bin/env bash
# Builds the program and the converter that ships with it, then runs the
# program under Wine with that ffmpeg.exe beside it, as a user has them.
# Without a display it runs on a private virtual display and saves a
# screenshot.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)
bash scripts/bootstrap.sh

cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target QuirnBrivane
# The machine's own FFmpeg is too old for the program's line; the shipped
# one is built once (see converter/README.md), then copied from its cache.
bash converter/build.sh

# The program looks for ffmpeg.exe beside itself first.
rundir=$root/build/run
mkdir -p "$rundir"
cp build/windows/QuirnBrivane.exe build/converter/ffmpeg.exe "$rundir/"

. scripts/wine-env.sh
qb_wine_env "$root/build/wineprefix-run"
# A second run of this script waits for the first to end.
qb_wine_session

xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then
    qb_wine_stop
    kill "$xvfb_pid" 2>/dev/null || true
  fi
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  # A server left from an earlier virtual display would break new windows.
  qb_wine_stop
  n=90
  while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 1 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
  export DISPLAY=:$n
  echo "run: no display found; running on a private virtual display $DISPLAY"
fi

bash scripts/wine-prefix.sh "$WINEPREFIX"
cd "$rundir"
wine QuirnBrivane.exe &
program=$!

if [ -n "$xvfb_pid" ]; then
  for _ in $(seq 1 60); do
    xdotool search --name '^Quirn Brivane$' >/dev/null 2>&1 && break
    sleep 0.5
  done
  sleep 1
  import -window root "$root/build/run-screenshot.png"
  echo "run: screenshot saved to build/run-screenshot.png"
  if [ -t 0 ]; then
    read -r -p "run: press Enter to close the program " _ || true
  fi
  echo "run: closing the program"
  wineserver -k 2>/dev/null || true
fi
wait "$program" || true
