#!/usr/bin/env bash
# Runs the Windows tests N times in a row beside one busy process (a CPU spinner),
# to see which tests break on a loaded machine. The spinner is bounded in time
# and ended by this script however it exits.
#   scripts/loaded-runs.sh [N]   (after cmake --build --preset windows)
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs=${1:-3}
timeout 7200 python3 -c 'while True: pass' &
spinner=$!
trap 'kill "$spinner" 2>/dev/null; wait "$spinner" 2>/dev/null' EXIT
passed=0
for i in $(seq 1 "$runs"); do
  start=$(date +%s)
  if ctest --preset windows >"build/loaded-run-$i.log" 2>&1; then ok=pass; passed=$((passed + 1)); else ok=FAIL; fi
  echo "run $i: $ok in $(( $(date +%s) - start )) s; $(grep -E 'tests passed|Not Run|Failed' "build/loaded-run-$i.log" | tr '\n' ' ')"
done
echo "loaded runs: $passed of $runs passed"
[ "$passed" = "$runs" ]
