# shellcheck shell=bash disable=SC2034
# zimg: scaling and colour-space conversion behind FFmpeg's zscale filter
# (tone-mapping HDR video to SDR). Debian 12's 3.0.4; Debian 13's 3.0.5
# orig tarball is not served.
recipe_package=zimg
recipe_version=3.0.4+ds1-1
recipe_suite=bookworm
recipe_files=(
  "zimg_3.0.4+ds1-1.dsc ea5d53317cc534e15f6ef21764c8a1fe0a38620a5db948763cef2f8e879c6f67"
  "zimg_3.0.4+ds1.orig.tar.xz 19266d15ffb2f4b36835878ac776c746664725227ac3d10ec5e415a55765cf06"
  "zimg_3.0.4+ds1-1.debian.tar.xz 4d62f65b5f236da02fc45683ce00a006ad5203a604cd5ef4385720a78078b160"
)
recipe_configure=(--enable-libzimg)

recipe_build() {
  # The +ds1 tarball is a plain source tree: autoreconf makes its configure.
  # Its SIMD paths are chosen at run time from the processor.
  autoreconf --install --force
  ./configure --host="$QB_HOST" --prefix="$QB_PREFIX" --enable-static --disable-shared \
    --disable-testapp --disable-example --disable-unit-test --disable-debug
  make -j"$QB_JOBS"
  make install
  # libtool's archive names this work tree; nothing here reads it.
  rm -f "$QB_PREFIX/lib/libzimg.la"
}
