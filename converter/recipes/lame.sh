# shellcheck shell=bash disable=SC2034
# LAME: the MP3 encoder (libmp3lame) for the sound of every conversion.
recipe_package=lame
recipe_version=3.100-6
recipe_suite=bookworm
recipe_files=(
  "lame_3.100-6.dsc 6a402771625fa80785a2b904697ba9c7e74a1ee4fa536354e9e88f08e2a4073b"
  "lame_3.100.orig.tar.gz ddfe36cab873794038ae2c1210557ad34857a4b6bdc515785d1da9e175b1da1e"
  "lame_3.100-6.debian.tar.xz 35c6af528d139737c8beede450ad99fe0c1f1764455d23321038b5c4a2b4574c"
)
recipe_configure=(--enable-libmp3lame --enable-encoder=libmp3lame)

recipe_build() {
  # LAME's configure does not know GCC 12 and would compile at -O0.
  # Debian's patches to Makefile.am and configure.in (-msse, a .pc file) take
  # effect only through autoreconf; SSE is always on for x86_64 and FFmpeg
  # finds LAME without pkg-config, so the shipped configure is used as is.
  CFLAGS="-O2" ./configure --host="$QB_HOST" --prefix="$QB_PREFIX" \
    --enable-static --disable-shared --disable-frontend --disable-gtktest
  make -j"$QB_JOBS"
  make install
}
