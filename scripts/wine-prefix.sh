#!/usr/bin/env bash
# Prepares a Wine prefix for running the program: creates it on first use,
# has it answer as Windows 10 and makes "Segoe UI" draw with Open Sans, so
# texts keep the sizes they have on Windows. Idempotent; safe to call before
# every run.
#   scripts/wine-prefix.sh PREFIX
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
qb_wine_env "${1:?usage: wine-prefix.sh PREFIX}"
prefix=$WINEPREFIX

# Two callers at once would race on creating the prefix.
exec 9>"$prefix.setup.lock"
flock 9

changed=0
if [ ! -f "$prefix/system.reg" ]; then
  wine cmd /c exit >/dev/null 2>&1 </dev/null || true
  changed=1
fi

# Wine reads fonts from its own Fonts folder whatever fontconfig offers.
fonts=$prefix/drive_c/windows/Fonts
mkdir -p "$fonts"
for f in /usr/share/fonts/truetype/open-sans/OpenSans-{Regular,Bold,Italic,BoldItalic}.ttf; do
  [ -f "$f" ] || { echo "wine-prefix: missing $f (package fonts-open-sans)" >&2; exit 1; }
  [ -f "$fonts/$(basename "$f")" ] || { cp "$f" "$fonts/"; changed=1; }
done

# Title-bar buttons draw with Marlett (package fonts-wine).
if [ -f /usr/share/wine/fonts/marlett.ttf ] && [ ! -f "$fonts/marlett.ttf" ]; then
  cp /usr/share/wine/fonts/marlett.ttf "$fonts/"
  changed=1
fi

if ! grep -q '^"Segoe UI"="Open Sans"' "$prefix/user.reg" 2>/dev/null; then
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /t REG_SZ /d 'Open Sans' /f \
    >/dev/null 2>&1 </dev/null
  changed=1
fi

# A new prefix answers as Windows 7; the program is made for Windows 10.
# Wine's own setting writes the version values of the registry.
if ! grep -q '^"CurrentMajorVersionNumber"=dword:0000000a' "$prefix/system.reg" 2>/dev/null; then
  wine winecfg -v win10 >/dev/null 2>&1 </dev/null
  changed=1
fi

# The registry reaches system.reg and user.reg only when the server ends.
if [ "$changed" = 1 ]; then
  wineserver -w
fi
