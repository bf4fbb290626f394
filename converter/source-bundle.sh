#!/usr/bin/env bash
# Fills a folder with the corresponding source of the shipped ffmpeg.exe: the
# exact Debian files it was built from, the recipes, FFmpeg's configure line
# and a README.txt on the toolchain and how to rebuild the same bytes. Takes
# the build from the cache, building first when needed.
#   bash converter/source-bundle.sh DIR
set -euo pipefail
# shellcheck source=converter/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ $# -eq 1 ] || { sed -n '2,6p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }
dir=$1

# The build checks the result against the recorded hash; a cache hit takes seconds.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash "$QB_CONVERTER_DIR/build.sh" --output "$scratch"
result=$QB_CACHE/converter/$(qb_cache_key)
[ -f "$result/ffmpeg.exe" ] || qb_die "the build left no result in $result"
# Libraries taken from the cache were built from sources that may since have
# left the sources folder: every pinned file must be there.
qb_fetch_sources

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
rm -rf "${dir:?}/sources" "$dir/converter" "$dir/README.txt" "$dir/configure.txt" "$dir/SHA256SUMS"
mkdir -p "$dir/sources" "$dir/converter/recipes" "$dir/converter/patches"

while read -r _ _ _ file sha; do
  qb_verify_source "$file" "$sha"
  cp "$QB_SOURCES/$file" "$dir/sources/$file"
done <"$result/sources.txt"
(cd "$dir/sources" && sha256sum -- *) >"$dir/SHA256SUMS"

cp "$QB_CONVERTER_DIR"/{build.sh,lib.sh,component.sh,source-bundle.sh,ffmpeg.exe.sha256} "$dir/converter/"
cp "$QB_CONVERTER_DIR"/recipes/*.sh "$dir/converter/recipes/"
cp "$QB_CONVERTER_DIR"/patches/*.patch "$dir/converter/patches/"
cp "$result/configure.txt" "$dir/configure.txt"

exe_sha=$(qb_sha256 "$result/ffmpeg.exe")
licence() {
  case $1 in
    ffmpeg) echo "GPL-2+ as configured (--enable-gpl)" ;;
    x264 | rubberband) echo "GPL-2+" ;;
    lame) echo "LGPL-2+" ;;
    dav1d) echo "BSD-2-Clause" ;;
    zlib) echo "Zlib" ;;
    zimg) echo "WTFPL" ;;
  esac
}
{
  cat <<EOF
Quirn Brivane: the source of its converter, ffmpeg.exe
======================================================

The ffmpeg.exe that comes with Quirn Brivane is FFmpeg built for 64-bit
Windows from the Debian source packages in sources/, with Debian 12's
mingw-w64 cross toolchain. It is one static program (SHA-256
$exe_sha)
that needs no DLL besides those of Windows.

Components (Debian source package, version, Debian release, licence):
EOF
  for c in "${QB_COMPONENTS[@]}"; do
    printf '  %-11s %-28s %-18s %s\n' "$(qb_recipe_get "$c" recipe_package)" \
      "$(qb_recipe_get "$c" recipe_version)" "$(qb_recipe_get "$c" recipe_suite)" "$(licence "$c")"
  done
  cat <<EOF

Files: sources/ holds each package's .dsc, its upstream (orig) tarball and
Debian's tarball with Debian's patches, which the build applies (FFmpeg
7.1.5's and zimg's Debian tarballs carry no patches). Only the upstream
tarball of Rubber Band was available from Debian, so it is built without
Debian's changes. zimg (Debian 12's 3.0.4) is the library behind FFmpeg's
zscale filter. Their SHA-256 are in SHA256SUMS and pinned in
converter/recipes/, one file per component with its build step.

Modified by the Quirn Brivane project: FFmpeg's rubberband filter
(libavfilter/af_rubberband.c), changed by two patches applied after
Debian's, in this order, and its cas, eq and hue filters, changed by a
third and a fourth. converter/patches/ffmpeg-rubberband-timing.patch:
the filter feeds Rubber Band its preferred start padding and drops its
start delay, so the shifted audio keeps its place against the picture, and
at the end of the input it pushes the last of the sound through, so the
output is as long as the input. converter/patches/ffmpeg-rubberband-engine.patch:
the filter gains an option engine=faster|finer and runs Rubber Band's finer
engine by default, which keeps short sounds in place at large shifts.
FFmpeg's tonemap filter (libavfilter/vf_tonemap.c), changed by
converter/patches/ffmpeg-tonemap-bt2390.patch, applied after those two:
the filter gains the tone curve of ITU-R BT.2390 (tonemap=bt2390), which
rolls an HDR picture's highlights off to a given peak, with options for the
display's peak and black level.
converter/patches/ffmpeg-cas-sse2.patch: the cas filter (libavfilter/vf_cas.c,
with the new libavfilter/vf_cas_rows.h) computes its inner columns with SSE2
instructions, to the same output values.
converter/patches/ffmpeg-eq-hue-slices.patch: the eq and hue filters
(libavfilter/vf_eq.c, libavfilter/vf_hue.c) share each picture among
threads in slices of rows, to the same output values.

FFmpeg's configure line (configure.txt), run in FFmpeg's own tree:
  $(cat "$result/configure.txt")

Toolchain: the Debian 12 (bookworm, amd64) packages it was built with:
EOF
  sed 's/^/  /' "$result/toolchain.txt"
  cat <<EOF

To build the same ffmpeg.exe again, on Debian 12 for amd64:
  1. Install the toolchain, at the versions above for the same bytes:
       apt-get install gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix \\
         binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev nasm meson ninja-build \\
         pkgconf make dpkg-dev autoconf automake libtool patch xz-utils bzip2
  2. From this folder, give the build these sources, so it downloads nothing:
       mkdir -p cache/sources && cp sources/* cache/sources/
  3. Build:
       QB_CACHE_DIR="\$PWD/cache" bash converter/build.sh --output out
     It checks every file against its pinned SHA-256, builds each component
     (about 25 minutes on two cores) and compares out/ffmpeg.exe with the
     SHA-256 recorded in converter/ffmpeg.exe.sha256; if they differ it says
     which toolchain packages differ from the recorded ones, and fails.
EOF
} >"$dir/README.txt"

# Fixed times, so an archive of the folder does not depend on when it was made.
epoch=$(qb_recipe_get ffmpeg recipe_source_date_epoch)
find "$dir/sources" "$dir/converter" "$dir/README.txt" "$dir/configure.txt" "$dir/SHA256SUMS" \
  -exec touch -h -d "@$epoch" {} +
qb_say "source bundle in $dir"
