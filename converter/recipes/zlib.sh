# shellcheck shell=bash disable=SC2034
# zlib: inflate for FFmpeg's PNG, MOV and Matroska readers.
# Debian 12's security update 1:1.2.13.dfsg-1+deb12u1 is listed in the index
# but its files are not served; it only changes minizip, which FFmpeg does not use.
recipe_package=zlib
recipe_version=1:1.2.13.dfsg-1
recipe_suite=bookworm
recipe_files=(
  "zlib_1.2.13.dfsg-1.dsc 3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8"
  "zlib_1.2.13.dfsg.orig.tar.bz2 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1"
  "zlib_1.2.13.dfsg-1.debian.tar.xz f66cf3d4f2d7defcd4d1fd1fb0a11ee39f1e01b42ec7d059c9dc5c1695133c44"
)
recipe_configure=(--enable-zlib)

recipe_build() {
  # Debian's orig tarball has no win32/ folder; zlib's own configure knows
  # mingw from CHOST.
  CHOST=$QB_HOST CFLAGS="-O2" ./configure --static --prefix="$QB_PREFIX"
  make -j"$QB_JOBS" libz.a
  make install
}
