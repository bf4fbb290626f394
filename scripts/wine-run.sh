#!/usr/bin/env bash
# Runs a Windows program under Wine in a private prefix, prepared as every
# prefix of the project is (scripts/wine-prefix.sh). Used as the
# cross-compiling emulator of the Windows build.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export WINEPREFIX=${QB_WINEPREFIX:-$here/../build/wineprefix-tests}
bash "$here/wine-prefix.sh" "$WINEPREFIX"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
exec wine "$@"
