#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix (created on first use).
# Used as the cross-compiling emulator of the Windows build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${QB_WINEPREFIX:-$here/../build/wineprefix-tests}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$WINEPREFIX"
# Concurrent first runs would race on creating the prefix.
exec 9>"$WINEPREFIX.lock"
flock 9
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wine cmd /c exit >/dev/null 2>&1 || true
  wineserver -w
fi
flock -u 9
exec wine "$@"
