# shellcheck shell=bash disable=SC2034
# Shared by build.sh and source-bundle.sh: the component list, the toolchain,
# the cache keys and layout, fetching and checking Debian's sources. Sourced,
# not run.

QB_CONVERTER_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
QB_REPO_DIR=$(cd "$QB_CONVERTER_DIR/.." && pwd)

# Build order: each library before FFmpeg, which links them all.
QB_COMPONENTS=(zlib lame rubberband x264 dav1d zimg ffmpeg)

# The Debian packages whose versions decide the bytes of ffmpeg.exe.
QB_TOOLCHAIN=(
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix
  gcc-mingw-w64-x86-64-posix-runtime gcc-mingw-w64-base
  binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev mingw-w64-common
  nasm meson ninja-build pkgconf make dpkg-dev
  autoconf automake libtool
)

QB_HOST=x86_64-w64-mingw32
QB_CACHE=${QB_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/quirn-brivane}
QB_SOURCES=$QB_CACHE/sources
QB_EXPECTED=$QB_CONVERTER_DIR/ffmpeg.exe.sha256

qb_say() { printf 'converter: %s\n' "$*"; }
qb_die() { printf 'converter: error: %s\n' "$*" >&2; exit 1; }

qb_sha256() { sha256sum "$1" | cut -d' ' -f1; }

qb_recipe() { printf '%s/recipes/%s.sh\n' "$QB_CONVERTER_DIR" "$1"; }

# Prints one recipe variable (arrays one element a line), read in a subshell
# so recipes cannot clobber each other or the caller.
qb_recipe_get() {
  local component=$1 var=$2
  (
    # shellcheck disable=SC1090
    source "$(qb_recipe "$component")"
    declare -n ref=$var
    printf '%s\n' "${ref[@]}"
  )
}

# "package version" lines of the toolchain as installed now.
qb_toolchain_versions() {
  local p v
  for p in "${QB_TOOLCHAIN[@]}"; do
    v=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null) ||
      qb_die "toolchain package $p is not installed (run scripts/bootstrap.sh)"
    printf '%s %s\n' "$p" "$v"
  done
}

# A component's cache key: its recipe (which pins its sources by SHA-256),
# its own patches, the shared build step (component.sh) and the toolchain;
# FFmpeg's also holds the keys of the libraries it links. An edit of
# FFmpeg's patches rebuilds FFmpeg alone; build.sh and lib.sh, which only
# run the build, are in no key.
qb_component_key() {
  local c=$1 p other
  if [ -z "${QB_TOOLCHAIN_NOW:-}" ]; then
    QB_TOOLCHAIN_NOW=$(qb_toolchain_versions) || exit 1
  fi
  {
    printf 'component %s\n' "$c"
    printf 'recipe %s\n' "$(qb_sha256 "$(qb_recipe "$c")")"
    while read -r p; do
      [ -n "$p" ] || continue
      printf 'patch %s %s\n' "$p" "$(qb_sha256 "$QB_CONVERTER_DIR/patches/$p")"
    done < <(qb_recipe_get "$c" recipe_patches)
    printf 'build %s\n' "$(qb_sha256 "$QB_CONVERTER_DIR/component.sh")"
    printf '%s\n' "$QB_TOOLCHAIN_NOW"
    if [ "$c" = ffmpeg ]; then
      for other in "${QB_COMPONENTS[@]}"; do
        [ "$other" = ffmpeg ] || printf 'links %s %s\n' "$other" "$(qb_component_key "$other")"
      done
    fi
  } | sha256sum | cut -c1-20
}

# The key of ffmpeg.exe: FFmpeg's, which holds every other.
qb_cache_key() { qb_component_key ffmpeg; }

# Where a component's result is cached: FFmpeg's as before (ffmpeg.exe and
# its notes), each library's installed prefix apart.
qb_component_cache() {
  if [ "$1" = ffmpeg ]; then
    printf '%s/converter/%s\n' "$QB_CACHE" "$2"
  else
    printf '%s/components/%s-%s\n' "$QB_CACHE" "$1" "$2"
  fi
}

# apt with a private configuration: only deb-src entries, lists and cache of
# our own, so the machine's apt setup stays as it is.
qb_apt_opts() {
  local apt=$QB_CACHE/apt
  QB_APT_OPTS=(
    -o "Dir::Etc::SourceList=$apt/sources.sources"
    -o "Dir::Etc::SourceParts=$apt/parts"
    -o "Dir::State::Lists=$apt/lists"
    -o "Dir::Cache=$apt/cache"
  )
  # As root apt drops to _apt, which cannot write into a home folder.
  if [ "$(id -u)" -eq 0 ]; then QB_APT_OPTS+=(-o APT::Sandbox::User=root); fi
}

# Runs a command up to QB_TRIES times (default 3), QB_RETRY_PAUSE seconds
# apart (default 5): a mirror that drops one connection does not stop a
# half-hour build.
qb_retry() {
  local tries=${QB_TRIES:-3} n=1
  until "$@"; do
    [ "$n" -lt "$tries" ] && n=$((n + 1)) || return 1
    qb_say "failed, trying again ($n of $tries): $*"
    sleep "${QB_RETRY_PAUSE:-5}"
  done
}

# The archive address the machine's apt uses for a Debian release, whatever
# the form of its source list (deb822 or one-line): first by the codename
# of the downloaded release files, then by the suite as written.
qb_archive_site() {
  local release=$1 site
  site=$(apt-get indextargets --format '$(CODENAME) $(SITE)' 2>/dev/null |
           awk -v r="$release" '$1 == r {print $2; exit}')
  [ -n "$site" ] ||
    site=$(apt-get indextargets --no-release-info --format '$(RELEASE) $(SITE)' 2>/dev/null |
             awk -v r="$release" '$1 == r {print $2; exit}')
  printf '%s\n' "$site"
}

# The way out when Debian's archive cannot give a pinned file: every release's
# converter source zip holds them all.
qb_source_zip_way_out() {
  printf 'converter: Build from the release'"'"'s converter source zip instead\n'
  printf 'converter: (QuirnBrivane-<version>-converter-source.zip), which holds every pinned file:\n'
  printf 'converter: unpack it, and in its folder (as its README.txt says):\n'
  printf 'converter:   mkdir -p cache/sources && cp sources/* cache/sources/\n'
  printf 'converter:   QB_CACHE_DIR="$PWD/cache" bash converter/build.sh --output out\n'
}

# Stops with what could not be had and the two ways on: the network, or the
# release's source zip.
qb_die_unreachable() {
  {
    printf 'converter: error: %s\n' "$1"
    printf 'converter: The converter is built from Debian'"'"'s sources, fetched once (about 16 MB) into\n'
    printf 'converter: %s. Check the network and the machine'"'"'s apt sources (apt-get update\n' "$QB_SOURCES"
    printf 'converter: must work), then run again. Or:\n'
    qb_source_zip_way_out
  } >&2
  exit 1
}

# Takes the archive addresses from the machine's apt and writes the private
# deb-src list: Debian 12, its security updates, and Debian 13.
qb_apt_update() {
  local apt=$QB_CACHE/apt main security
  main=$(qb_archive_site bookworm)
  security=$(qb_archive_site bookworm-security)
  [ -n "$main" ] ||
    qb_die_unreachable "apt knows no archive for bookworm (see apt-get indextargets): the machine's apt sources must list Debian 12 (bookworm) and run apt-get update"
  [ -n "$security" ] ||
    qb_die_unreachable "apt knows no archive for bookworm-security (see apt-get indextargets): the machine's apt sources must list Debian 12's security updates and run apt-get update"
  mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial"
  cat >"$apt/sources.sources" <<EOF
Types: deb-src
URIs: $main
Suites: bookworm trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  qb_apt_opts
  qb_say "reading Debian's source indexes"
  qb_retry apt-get "${QB_APT_OPTS[@]}" -qq update </dev/null ||
    qb_die_unreachable "apt-get update of the private source list failed: Debian's source indexes at $main and $security cannot be read (no network?)"
}

# Puts every pinned file of the components named (all by default) into the
# sources folder, checked against its pinned SHA-256. A file that cannot be
# had or does not match stops everything, named.
qb_fetch_sources() {
  mkdir -p "$QB_SOURCES"
  local c entry file sha missing=() components=("$@")
  [ ${#components[@]} -gt 0 ] || components=("${QB_COMPONENTS[@]}")
  for c in "${components[@]}"; do
    while read -r file sha; do
      [ -n "$file" ] || continue
      if [ -f "$QB_SOURCES/$file" ] && [ "$(qb_sha256 "$QB_SOURCES/$file")" = "$sha" ]; then
        continue
      fi
      missing+=("$c $file $sha")
    done < <(qb_recipe_get "$c" recipe_files)
  done
  [ ${#missing[@]} -gt 0 ] || return 0

  local tmp uris uri size listed package version suite held
  qb_apt_update
  tmp=$(mktemp -d)
  # Whatever stops the fetch, no half-made download is left behind.
  fail() { rm -rf "$tmp"; qb_die_unreachable "$@"; }
  for entry in "${missing[@]}"; do
    read -r c file sha <<<"$entry"
    package=$(qb_recipe_get "$c" recipe_package)
    version=$(qb_recipe_get "$c" recipe_version)
    suite=$(qb_recipe_get "$c" recipe_suite)
    held=$(qb_index_versions "$package" "$suite")
    if ! printf '%s\n' "$held" | grep -qxF -- "$version"; then
      rm -rf "$tmp"
      qb_missing_pin "$file" "$package" "$version" "$suite" "$held"
    fi
    # --print-uris lists what the index holds, even for files no longer served.
    uris=$(cd "$tmp" && apt-get "${QB_APT_OPTS[@]}" -qq source --print-uris \
             "$package=$version" 2>/dev/null) ||
      fail "$package $version ($suite) is not in Debian's source index"
    read -r uri _ size listed < <(printf '%s\n' "$uris" | awk -v f="$file" '$2 == f')
    uri=${uri//\'/}
    [ -n "$uri" ] || fail "$file is not part of $package $version ($suite)"
    [ "$listed" = "SHA256:$sha" ] ||
      fail "$file: the index gives ${listed#SHA256:}, the recipe pins $sha"
    qb_say "downloading $file ($size bytes)"
    qb_retry qb_download "$uri" "$tmp/$file" "$sha" ||
      fail "cannot download $file of $package $version ($suite)"
    [ "$(qb_sha256 "$tmp/$file")" = "$sha" ] ||
      fail "$file does not match its pinned SHA-256 $sha"
    mv "$tmp/$file" "$QB_SOURCES/$file"
  done
  rm -rf "$tmp"
}

# The versions of a source package Debian's index holds for one suite, one a
# line (from the private source list).
qb_index_versions() {
  local package=$1 suite=$2
  apt-cache "${QB_APT_OPTS[@]}" madison "$package" 2>/dev/null |
    awk -F' [|] ' -v s="$suite/" '$3 ~ ("[ ]" s) {gsub(/ /, "", $2); print $2}'
}

# A pinned version Debian has replaced (a security update does that): its
# files cannot be had from the archive any more, but they are in the
# converter source zip of every release.
qb_missing_pin() {
  local file=$1 package=$2 version=$3 suite=$4 held=$5 now
  if [ -n "$held" ]; then
    now="it now holds $package $(printf '%s\n' "$held" | paste -sd, - | sed 's/,/, /g') for $suite"
  else
    now="it now holds no $package for $suite"
  fi
  {
    printf 'converter: error: %s is no longer in Debian'"'"'s source index: the recipe pins %s %s (%s); %s.\n' \
      "$file" "$package" "$version" "$suite" "$now"
    qb_source_zip_way_out
    printf 'converter: Or move converter/recipes/%s.sh to the new version (its files and SHA-256)\n' \
      "$(qb_component_of_package "$package")"
    printf 'converter: and record the new ffmpeg.exe with --record.\n'
  } >&2
  exit 1
}

qb_component_of_package() {
  local c
  for c in "${QB_COMPONENTS[@]}"; do
    [ "$(qb_recipe_get "$c" recipe_package)" = "$1" ] && { printf '%s\n' "$c"; return; }
  done
  printf '%s\n' "$1"
}

# One try at one file; a partial file never stays.
qb_download() {
  local uri=$1 file=$2 sha=$3
  rm -f "$file"
  "${QB_APT_HELPER:-/usr/lib/apt/apt-helper}" "${QB_APT_OPTS[@]}" download-file "$uri" "$file" \
    "SHA256:$sha" >/dev/null </dev/null && return 0
  rm -f "$file"
  return 1
}

# Same check as on download, just before the file is used.
qb_verify_source() {
  local file=$1 sha=$2
  [ -f "$QB_SOURCES/$file" ] || qb_die "source $file is missing from $QB_SOURCES"
  [ "$(qb_sha256 "$QB_SOURCES/$file")" = "$sha" ] ||
    qb_die "source $file does not match its pinned SHA-256 $sha"
}

# The recorded hash of ffmpeg.exe, or nothing.
qb_expected_sha256() {
  [ -f "$QB_EXPECTED" ] && awk '$1 == "ffmpeg.exe" {print $2}' "$QB_EXPECTED"
}

# Compares an exe with the recorded hash. The recorded bytes come only from
# the recorded toolchain: when the installed one differs (Debian moved on),
# the exe is told apart, package by package, and taken unless strict (a
# release insists on the recorded bytes). Other bytes from the recorded
# toolchain always fail: the recipe or the build is not reproducible.
#   qb_check_expected EXE [strict]
qb_check_expected() {
  local exe=$1 strict=${2:-} actual expected differ
  actual=$(qb_sha256 "$exe")
  expected=$(qb_expected_sha256 || true)
  if [ -z "$expected" ]; then
    qb_die "no recorded hash in $QB_EXPECTED; ffmpeg.exe is $actual (record it with: bash converter/build.sh --record)"
  fi
  if [ "$actual" = "$expected" ]; then
    qb_say "ffmpeg.exe matches the recorded SHA-256 $expected"
    return 0
  fi
  differ=$(join -a1 -a2 -e '(none)' -o 0,1.2,2.2 \
             <(awk '$1 == "package" {print $2, $3}' "$QB_EXPECTED" | sort) \
             <(qb_toolchain_versions | sort) | awk '$2 != $3')
  if [ -n "$differ" ] && [ -z "$strict" ]; then
    {
      printf 'converter: warning: the toolchain differs from the recorded one (package, recorded, installed):\n'
      printf '%s\n' "$differ" | sed 's/^/  /'
      printf 'converter: warning: so this ffmpeg.exe (%s) is not the release'"'"'s bytes (%s):\n' \
        "$actual" "$expected"
      printf 'converter: warning: it is built from the same pinned sources and goes on to the\n'
      printf 'converter: warning: tests and the run; only a release (scripts/release.sh) needs the recorded bytes\n'
    } >&2
    return 0
  fi
  printf 'converter: error: ffmpeg.exe is %s, the recorded SHA-256 is %s\n' "$actual" "$expected" >&2
  if [ -n "$differ" ]; then
    printf 'converter: the toolchain differs from the recorded one (package, recorded, installed):\n' >&2
    printf '%s\n' "$differ" | sed 's/^/  /' >&2
    printf 'converter: a release needs the recorded bytes: install the recorded versions of these\n' >&2
    printf 'converter: packages, or record this toolchain and exe with: bash converter/build.sh --record\n' >&2
  else
    printf 'converter: the toolchain is the recorded one: the recipe or the build is not reproducible\n' >&2
  fi
  printf 'converter: the exe is kept in %s\n' "$(dirname "$exe")" >&2
  return 1
}

# Writes the recorded hash and the toolchain it was made with.
qb_record_expected() {
  local exe=$1
  {
    echo "# SHA-256 of the ffmpeg.exe that converter/build.sh makes, and the"
    echo "# Debian toolchain (dpkg-query -W) it was made with. Every build and"
    echo "# every cache hit is compared with it."
    printf 'ffmpeg.exe %s\n' "$(qb_sha256 "$exe")"
    printf 'size %s\n' "$(stat -c %s "$exe")"
    qb_toolchain_versions | sed 's/^/package /'
  } >"$QB_EXPECTED"
  qb_say "recorded $(qb_sha256 "$exe") in ${QB_EXPECTED#"$QB_REPO_DIR"/}"
}
