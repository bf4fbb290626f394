#!/usr/bin/env bash
# Runs the Windows tests N times in a row beside one busy process (a CPU
# spinner), to see which tests break on a loaded machine. The spinner is
# bounded in time and ended by this script however it exits.
#   scripts/loaded-runs.sh [N]   (after cmake --build --preset windows)
# Each run's CTest output goes to build/loaded-run-<i>.log; one line per run
# says how it went, how long it took and which tests failed.
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
runs=${1:-3}
timeout 7200 python3 -c 'while True: pass' &
spinner=$!
trap 'kill "$spinner" 2>/dev/null; wait "$spinner" 2>/dev/null' EXIT
passed=0
for i in $(seq 1 "$runs"); do
  log=build/loaded-run-$i.log
  start=$(date +%s)
  if ctest --preset windows >"$log" 2>&1; then ok=pass; passed=$((passed + 1)); else ok=FAIL; fi
  summary=$(grep -E 'tests passed' "$log" | tr '\n' ' ')
  failed=$(sed -n '/The following tests/,$p' "$log" | grep -E '^\s+[0-9]+ - ' | sed 's/^ *//' \
    | tr '\n' ';')
  echo "run $i: $ok in $(($(date +%s) - start)) s; $summary${failed:+ failed or not run: $failed}"
done
echo "loaded runs: $passed of $runs passed"
[ "$passed" = "$runs" ]
