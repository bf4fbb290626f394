#!/usr/bin/env bash
# Builds the converter: a static, stripped ffmpeg.exe for 64-bit Windows made
# from Debian's sources pinned in converter/recipes/ with Debian's mingw-w64
# toolchain. Each component is cached under its own key (lib.sh): a result
# made before from the same recipe, patches and toolchain is copied from the
# cache instead of built. Every ffmpeg.exe, built or cached, is compared with
# the SHA-256 recorded in converter/ffmpeg.exe.sha256: other bytes fail,
# unless the installed toolchain differs from the recorded one; then the
# build names each package that differs and goes on (--strict fails).
#   bash converter/build.sh [--output DIR] [--rebuild] [--record] [--strict] [--jobs N]
#     --output DIR  where ffmpeg.exe goes (default: build/converter)
#     --rebuild     build every component even when the cache holds it
#     --record      record the result's SHA-256 and toolchain as expected
#     --strict      insist on the recorded bytes, whatever the toolchain (releases)
#     --jobs N      parallel jobs (default: every core)
# Cache: $QB_CACHE_DIR, else $XDG_CACHE_HOME/quirn-brivane, else
# ~/.cache/quirn-brivane. Work tree: $QB_CONVERTER_WORK, else work/ there.
set -euo pipefail
# shellcheck source=converter/lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
# shellcheck source=converter/component.sh
source "$QB_CONVERTER_DIR/component.sh"

output=$QB_REPO_DIR/build/converter
rebuild=0 record=0 strict= jobs=$(nproc)
usage() { sed -n '10,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; }
while [ $# -gt 0 ]; do
  case $1 in
    --output) [ $# -ge 2 ] || qb_die "--output needs a folder"; output=$2; shift 2 ;;
    --output=*) output=${1#*=}; shift ;;
    --rebuild) rebuild=1; shift ;;
    --record) record=1; shift ;;
    --strict) strict=strict; shift ;;
    --jobs) [ $# -ge 2 ] || qb_die "--jobs needs a number"; jobs=$2; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
mkdir -p "$output"
output=$(cd "$output" && pwd)

started=$(date +%s)
clock() {
  local s=$(($(date +%s) - ${1:-$started}))
  printf '%d:%02d' $((s / 60)) $((s % 60))
}

command -v "$QB_HOST-gcc" >/dev/null || qb_die "$QB_HOST-gcc is missing (run scripts/bootstrap.sh)"
QB_TOOLCHAIN_NOW=$(qb_toolchain_versions)
declare -A keys
for c in "${QB_COMPONENTS[@]}"; do keys[$c]=$(qb_component_key "$c"); done
key=${keys[ffmpeg]}
result=$(qb_component_cache ffmpeg "$key")
mkdir -p "$QB_CACHE/converter"
# A second build of the same recipe waits for the first and takes its result.
exec 8>"$QB_CACHE/converter/$key.lock"
if ! flock -n 8; then
  qb_say "another build of $key is running; waiting for it"
  flock 8
fi

deliver() {
  local exe=$result/ffmpeg.exe
  if [ "$record" = 1 ]; then qb_record_expected "$exe"; fi
  qb_check_expected "$exe" "$strict" || exit 1
  cp "$exe" "$output/.ffmpeg.exe.part"
  mv -f "$output/.ffmpeg.exe.part" "$output/ffmpeg.exe"
  qb_say "$output/ffmpeg.exe ($(stat -c %s "$exe") bytes) ready after $(clock)"
}

if [ "$rebuild" = 0 ] && [ -f "$result/ffmpeg.exe" ]; then
  qb_say "cache hit: $result"
  deliver
  exit 0
fi

# The libraries FFmpeg's key holds, built unless the cache has them.
libraries=() to_build=()
for c in "${QB_COMPONENTS[@]}"; do
  [ "$c" = ffmpeg ] && continue
  libraries+=("$c")
  if [ "$rebuild" = 1 ] || [ ! -f "$(qb_component_cache "$c" "${keys[$c]}")/done" ]; then
    to_build+=("$c")
  else
    qb_say "cached: $c ${keys[$c]}"
  fi
done
to_build+=(ffmpeg)

work=${QB_CONVERTER_WORK:-$QB_CACHE/work/$key}
mkdir -p "$work"
work=$(cd "$work" && pwd)
# The work folder may be any folder the user names: only what a build makes
# there is ever removed.
clean_work() {
  local entry
  for entry in prefix stage logs timings.txt ffmpeg-configure.args "${QB_COMPONENTS[@]}"; do
    rm -rf "${work:?}/$entry"
    rm -f "${work:?}/$entry.cross.ini"
  done
}
clean_work
mkdir -p "$work/prefix" "$work/stage" "$work/logs"
: >"$work/timings.txt"

source_date_epoch=$(qb_recipe_get ffmpeg recipe_source_date_epoch)
[ -n "$source_date_epoch" ] || qb_die "recipes/ffmpeg.sh sets no recipe_source_date_epoch"

# The libraries' FFmpeg switches follow FFmpeg's own.
{
  qb_recipe_get ffmpeg recipe_configure
  for c in "${libraries[@]}"; do qb_recipe_get "$c" recipe_configure; done
} >"$work/ffmpeg-configure.args"

steps=$((${#to_build[@]} + 2))

ticker() {
  local name=$1 t0=$2 s=
  trap '[ -n "$s" ] && kill "$s" 2>/dev/null; exit 0' TERM
  while :; do
    sleep 60 &
    s=$!
    wait "$s"
    qb_say "      still building $name ($((($(date +%s) - t0) / 60)) min; $(clock) in all)"
  done
}

# Runs one step in the background, where errexit holds, with its output in
# the step's log and a line each minute so a long step does not look hung.
run_step() {
  local n=$1 name=$2 t0 rc=0 tick pid
  shift 2
  local log=$work/logs/$name.log
  t0=$(date +%s)
  qb_say "[$n/$steps] $name ($(clock) so far)"
  ticker "$name" "$t0" &
  tick=$!
  "$@" >"$log" 2>&1 &
  pid=$!
  wait "$pid" || rc=$?
  kill "$tick" 2>/dev/null || true
  wait "$tick" 2>/dev/null || true
  if [ "$rc" -ne 0 ]; then
    tail -n 40 "$log" >&2
    qb_die "$name failed (exit $rc); its log: $log"
  fi
  printf '%s %d\n' "$name" $(($(date +%s) - t0)) >>"$work/timings.txt"
  qb_say "      $name done in $(clock "$t0")"
}

# A library: built into a prefix of its own, which then goes into the cache
# under the library's key, with its log.
library_step() {
  local c=$1 stage=$work/stage/$1 cached tmp
  qb_build_component "$c" "$work" "$stage" "$jobs" "$source_date_epoch"
  cached=$(qb_component_cache "$c" "${keys[$c]}")
  tmp=$cached.$$
  rm -rf "$tmp"
  mkdir -p "$tmp"
  cp -a "$stage" "$tmp/prefix"
  cp "$work/logs/$c.log" "$tmp/build.log"
  touch "$tmp/done"
  rm -rf "$cached"
  mv "$tmp" "$cached"
}

# FFmpeg: built against every library's cached prefix, put together.
ffmpeg_step() {
  local c
  for c in "${libraries[@]}"; do
    cp -a "$(qb_component_cache "$c" "${keys[$c]}")/prefix/." "$work/prefix/"
  done
  qb_build_component ffmpeg "$work" "$work/prefix" "$jobs" "$source_date_epoch"
}

fetch_step() { qb_fetch_sources "${to_build[@]}"; }

# Windows' own DLLs; anything else would have to ship beside ffmpeg.exe.
system_dlls="kernel32.dll msvcrt.dll user32.dll advapi32.dll bcrypt.dll ws2_32.dll
  shell32.dll ole32.dll oleaut32.dll gdi32.dll psapi.dll shlwapi.dll secur32.dll
  winmm.dll crypt32.dll ncrypt.dll"

is_system_dll() {
  local d=${1,,} s
  case $d in api-ms-win-*) return 0 ;; esac
  for s in $system_dlls; do [ "$s" = "$d" ] && return 0; done
  return 1
}

check_step() {
  set -euo pipefail
  local exe=$work/ffmpeg/ffmpeg.exe dll bad=()
  "$QB_HOST-objdump" -f "$exe" | grep -q 'file format pei-x86-64' ||
    qb_die "$exe is not a 64-bit Windows program"
  if "$QB_HOST-objdump" -h "$exe" | grep -q '\.debug'; then qb_die "$exe is not stripped"; fi
  while read -r dll; do
    echo "imports $dll"
    is_system_dll "$dll" || bad+=("$dll")
  done < <("$QB_HOST-objdump" -p "$exe" | awk '/DLL Name:/ {print $3}')
  [ ${#bad[@]} -eq 0 ] || qb_die "ffmpeg.exe imports DLLs Windows does not have: ${bad[*]}"
  if grep -q -a -F "$work" "$exe"; then qb_die "ffmpeg.exe holds the work tree's path $work"; fi
  echo "configure: $(strings -a "$exe" | grep -m1 -e '--target-os=mingw32')"
}

qb_say "building ${to_build[*]} from Debian's sources in $work with $jobs jobs"
qb_say "a first build takes about 25 minutes on two cores; later ones come from the cache"
run_step 1 sources fetch_step
n=2
for c in "${to_build[@]}"; do
  if [ "$c" = ffmpeg ]; then
    run_step "$n" ffmpeg ffmpeg_step
  else
    run_step "$n" "$c" library_step "$c"
  fi
  n=$((n + 1))
done
run_step "$n" check check_step
printf 'total %d\n' $(($(date +%s) - started)) >>"$work/timings.txt"

# The configure line as FFmpeg ran it, quoted for a shell.
configure_line() {
  local a line="./configure"
  while IFS= read -r a; do
    case $a in *[[:space:]]*) line+=" '$a'" ;; *) line+=" $a" ;; esac
  done <"$work/ffmpeg-configure.args"
  printf 'PKG_CONFIG_LIBDIR=../prefix/lib/pkgconfig %s\n' "$line"
}

tmp=$QB_CACHE/converter/.$key.$$
rm -rf "$tmp"
mkdir -p "$tmp"
cp "$work/ffmpeg/ffmpeg.exe" "$tmp/ffmpeg.exe"
configure_line >"$tmp/configure.txt"
qb_toolchain_versions >"$tmp/toolchain.txt"
cp "$work/timings.txt" "$tmp/timings.txt"
for c in "${QB_COMPONENTS[@]}"; do
  pkg=$(qb_recipe_get "$c" recipe_package)
  ver=$(qb_recipe_get "$c" recipe_version)
  suite=$(qb_recipe_get "$c" recipe_suite)
  qb_recipe_get "$c" recipe_files | while read -r file sha; do
    printf '%s %s %s %s %s\n' "$pkg" "$ver" "$suite" "$file" "$sha"
  done
done >"$tmp/sources.txt"
# The log of this run; a library taken from the cache was logged when it was built.
for step in sources "${to_build[@]}" check; do
  printf '===== %s =====\n' "$step"
  cat "$work/logs/$step.log"
done >"$tmp/build.log"
for c in "${libraries[@]}"; do
  printf '%s %s\n' "$c" "${keys[$c]}"
done >"$tmp/components.txt"
rm -rf "$result"
mv "$tmp" "$result"
qb_say "built in $(clock); kept in $result"
if [ -z "${QB_KEEP_WORK:-}" ]; then
  clean_work
  rmdir "$work" 2>/dev/null || true
fi

deliver
