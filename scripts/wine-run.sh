#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, prepared as every
# prefix of the project is (scripts/wine-prefix.sh). Used as the
# cross-compiling emulator of the Windows build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh"
qb_wine_env "${QB_WINEPREFIX:-$here/../build/wineprefix-tests}"
bash "$here/wine-prefix.sh" "$WINEPREFIX"

# Keep the prefix's server up between runs. Wine's own ends 3 s after its last
# program, and its services, started by the first program with that
# program's output, end with it: a caller reading that output to its end
# returns just as the server goes, and the next run meets it on its way out
# ("recvmsg: Connection reset by peer"). A server that stays 30 s, with its
# services started here on no output, leaves no such moment between runs.
(
  flock 8
  if wineserver -p30 >/dev/null 2>&1 </dev/null 8>&-; then
    wine cmd /c exit >/dev/null 2>&1 </dev/null 8>&- || true
  fi
) 8>"$WINEPREFIX.setup.lock"
exec wine "$@"
