#!/usr/bin/env bash
# Makes the Windows release from the current commit:
#   dist/QuirnBrivane-<version>-win64.zip (the program with its converter),
#   dist/QuirnBrivane-<version>-converter-source.zip (the converter's
#   corresponding source) and dist/SHA256SUMS
# The converter, ffmpeg.exe, comes from converter/build.sh (its cache after
# the first build), which must give the recorded bytes (--strict), whatever
# the toolchain installed.
# The version is the one in CMakeLists.txt's project(). Two runs on the same
# commit, from any folder and at any time, give the same bytes.
#
#   scripts/release.sh [--allow-dirty] [--output DIR]
#     --allow-dirty  build even though the tree has uncommitted changes
#     --output DIR   where the zips and SHA256SUMS go (default: dist)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root=$(pwd)

fail() {
  echo "release: $*" >&2
  exit 1
}

allow_dirty=0
output=$root/dist
while [ $# -gt 0 ]; do
  case "$1" in
    --allow-dirty) allow_dirty=1 ;;
    --output)
      [ $# -ge 2 ] || fail "--output needs a folder"
      output=$(realpath -m "$2")
      shift
      ;;
    -h | --help)
      sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'
      exit 0
      ;;
    *) fail "unknown option $1 (see --help)" ;;
  esac
  shift
done

# Every tool, with the Debian package that brings it.
tools=(
  "git git"
  "cmake cmake"
  "ninja ninja-build"
  "sha256sum coreutils"
  "x86_64-w64-mingw32-gcc-posix gcc-mingw-w64-x86-64-posix"
  "x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix"
  "x86_64-w64-mingw32-strip binutils-mingw-w64-x86-64"
  "x86_64-w64-mingw32-objdump binutils-mingw-w64-x86-64"
)
for t in "${tools[@]}"; do
  read -r tool package <<<"$t"
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool not found: install the Debian package $package (bash scripts/bootstrap.sh installs everything)"
done

# Debian's own Python, whatever else is first on PATH: the zip's compressed
# bytes come from its zlib, which is as much a part of the toolchain as gcc.
python=/usr/bin/python3
[ -x "$python" ] || fail "$python not found: install the Debian package python3"

git rev-parse --is-inside-work-tree >/dev/null 2>&1 || fail "$root is not a git work tree"
# A release is made from a commit: anything not committed would be in the
# zip without being in the history.
changes=$(git status --porcelain --untracked-files=normal)
if [ -n "$changes" ]; then
  if [ "$allow_dirty" -eq 0 ]; then
    {
      echo "release: the tree has uncommitted changes; commit them first, or pass"
      echo "release: --allow-dirty to build this tree as it is:"
      printf '%s\n' "$changes" | sed 's/^/  /' | head -20
    } >&2
    exit 1
  fi
  echo "release: warning: building a tree with uncommitted changes (--allow-dirty)" >&2
fi

version=$(sed -n 's/^project(QuirnBrivane VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || fail "no project(QuirnBrivane VERSION x.y.z ...) in CMakeLists.txt"
# Every time inside is the commit's: the linker and strip both write the PE
# header's time stamp (and the checksum that covers it) from the clock unless
# SOURCE_DATE_EPOCH is set; the zip entries take it too.
SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
export SOURCE_DATE_EPOCH
commit=$(git rev-parse --short HEAD)
echo "release: QuirnBrivane $version from commit $commit"

build=$root/build/release
rm -rf "$build"
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"

stage=$build/stage
mkdir -p "$stage"
program=$stage/QuirnBrivane.exe
x86_64-w64-mingw32-strip --strip-all -o "$program" "$build/QuirnBrivane.exe"

# Only Windows' own DLLs may be imported: the runtimes are linked in.
headers=$(x86_64-w64-mingw32-objdump -p "$program")
imports=$(printf '%s\n' "$headers" | sed -n 's/^[[:space:]]*DLL Name: //p')
for dll in $imports; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | comdlg32.dll | shell32.dll | \
      advapi32.dll | msvcrt.dll) ;;
    *) fail "QuirnBrivane.exe imports $dll, which is not part of Windows" ;;
  esac
done
if x86_64-w64-mingw32-objdump -h "$program" | grep -q '\.debug'; then
  fail "QuirnBrivane.exe still has debug sections after strip"
fi

# The converter and its source, each checked against the recorded hash: a
# release is the recorded bytes, also where a newer toolchain would make a
# converter that works as well.
bash converter/build.sh --strict --output "$stage/converter"
bash converter/source-bundle.sh "$stage/converter-source"

"$python" scripts/release-pack.py --source "$root" --program "$program" --version "$version" \
  --converter "$stage/converter/ffmpeg.exe" --converter-source "$stage/converter-source" \
  --epoch "$SOURCE_DATE_EPOCH" --stage "$stage" --output "$output"
echo "release: imports $(printf '%s\n' "$imports" | paste -sd, -)"
