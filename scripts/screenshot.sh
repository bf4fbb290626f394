#!/usr/bin/env bash
# Takes docs/screenshot.png: the main window with its frame, as Wine draws it
# on its own desktop, on a private X server.
#   scripts/screenshot.sh [PROGRAM] [OUTPUT]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=$(realpath "${1:-$root/build/windows/QuirnBrivane.exe}")
output=${2:-$root/docs/screenshot.png}
prefix=$root/build/windows/bench-prefix
[ -f "$program" ] || { echo "screenshot: no $program; build first" >&2; exit 1; }

. "$root/scripts/wine-env.sh"
qb_wine_env "$prefix"
# A bench run outside CTest uses the same prefix; one at a time.
qb_wine_session
bash "$root/scripts/wine-prefix.sh" "$prefix"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  qb_wine_stop
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
qb_wine_stop

exec 7<> <(:)
Xvfb -displayfd 7 -screen 0 1280x1024x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 number <&7
export DISPLAY=:$number

wine explorer /desktop=QuirnShot,1024x768 "$program" >"$work/wine.log" 2>&1 &
desktop=
for _ in $(seq 100); do
  desktop=$(xdotool search --name 'QuirnShot' 2>/dev/null | head -n1) || true
  [ -n "$desktop" ] && break
  sleep 0.2
done
[ -n "$desktop" ] || { echo "screenshot: no Wine desktop" >&2; exit 1; }
# Let the window come up and paint.
sleep 4
import -window "$desktop" "$work/desktop.png"
# The window is the only thing on the plain desktop: cut it out.
mkdir -p "$(dirname "$output")"
convert "$work/desktop.png" -trim +repage "$output"
echo "screenshot: $output ($(identify -format '%wx%h' "$output"))"
