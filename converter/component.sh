# shellcheck shell=bash
# The build of one component, the same for every component: how its sources
# are unpacked and patched, the environment its recipe_build runs in, and
# what is done to what it installs. It decides the bytes, so it is part of
# every component's cache key; build.sh (order, cache, messages) is not.
# Sourced by build.sh.

# Meson's cross file; pkg-config looks only into the prefix the component
# builds against.
qb_write_cross_file() {
  local file=$1 pkg_config_libdir=$2
  cat >"$file" <<EOF
[binaries]
c = '$QB_HOST-gcc'
cpp = '$QB_HOST-g++'
ar = '$QB_HOST-ar'
strip = '$QB_HOST-strip'
windres = '$QB_HOST-windres'
pkg-config = 'pkg-config'
nasm = 'nasm'

[properties]
pkg_config_libdir = '$pkg_config_libdir'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF
}

# Builds component $1 in WORK/$1 and installs it into PREFIX: a library into
# a prefix of its own, FFmpeg against the prefix that holds every library.
#   qb_build_component COMPONENT WORK PREFIX JOBS SOURCE_DATE_EPOCH
qb_build_component() {
  local c=$1 work=$2 prefix=$3 jobs=$4 source_date_epoch=$5
  local file sha entry dsc='' orig='' recipe_patches=() recipe_source_date_epoch=''
  set -euo pipefail
  # shellcheck disable=SC1090
  source "$(qb_recipe "$c")"
  # shellcheck disable=SC2154
  for entry in "${recipe_files[@]}"; do
    read -r file sha <<<"$entry"
    qb_verify_source "$file" "$sha"
    case $file in
      *.dsc) dsc=$file ;;
      *.orig.tar.*.asc) ;;
      *.orig.tar.*) orig=$file ;;
    esac
  done
  local tree=$work/$c
  rm -rf "$tree"
  if [ -n "$dsc" ]; then
    # dpkg-source checks the files against the .dsc and applies Debian's patches.
    dpkg-source --no-copy -x "$QB_SOURCES/$dsc" "$tree"
  else
    mkdir -p "$tree"
    tar -xf "$QB_SOURCES/$orig" -C "$tree" --strip-components=1 --no-same-owner
  fi
  cd "$tree"
  # Our own changes, after Debian's: plain -p1 patches that must apply exactly.
  local p
  for p in "${recipe_patches[@]}"; do
    patch -p1 --forward --fuzz=0 --no-backup-if-mismatch <"$QB_CONVERTER_DIR/patches/$p"
  done
  if [ -n "$recipe_source_date_epoch" ]; then
    local stamp
    stamp=$(dpkg-parsechangelog -l debian/changelog -STimestamp)
    [ "$stamp" = "$recipe_source_date_epoch" ] ||
      qb_die "recipe_source_date_epoch is $recipe_source_date_epoch, the changelog says $stamp"
  fi

  mkdir -p "$prefix/lib/pkgconfig"
  qb_write_cross_file "$work/$c.cross.ini" "$prefix/lib/pkgconfig"
  export QB_HOST QB_JOBS=$jobs QB_WORK=$work QB_PREFIX=$prefix QB_CROSS_FILE=$work/$c.cross.ini
  export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig
  unset PKG_CONFIG_PATH PKG_CONFIG_SYSROOT_DIR CC CXX CFLAGS CXXFLAGS CPPFLAGS LDFLAGS
  unset MAKEFLAGS MFLAGS MAKELEVEL
  export SOURCE_DATE_EPOCH=$source_date_epoch LC_ALL=C TZ=UTC
  # Build scripts that ask git for a version must not find the project's repository.
  export GIT_CEILING_DIRECTORIES=$work
  umask 022
  set -x
  recipe_build
  set +x

  # FFmpeg reads the .pc files with a relative PKG_CONFIG_LIBDIR, and a
  # library's prefix is copied from the cache: no absolute path of this work
  # tree may stay in them.
  local pc
  for pc in "$prefix"/lib/pkgconfig/*.pc; do
    [ -f "$pc" ] || continue
    # shellcheck disable=SC2016
    sed -i 's|^prefix=.*|prefix=${pcfiledir}/../..|' "$pc"
    if grep -n "$work" "$pc"; then qb_die "$pc still names $work"; fi
  done
}
