# shellcheck shell=bash disable=SC2034
# Rubber Band: the pitch shifter behind FFmpeg's rubberband filter.
# Debian 12's 3.1.2 files are not served any more; Debian 13's 3.3.0 orig
# tarball is, but not its .dsc or Debian tarball, so only the orig is used
# and no Debian patches apply.
recipe_package=rubberband
recipe_version=3.3.0+dfsg-2
recipe_suite=trixie
recipe_files=(
  "rubberband_3.3.0+dfsg.orig.tar.xz ff6813185ff047abbc48e08ca76d88b22b92928a2ea17dce66f446bcb19a004d"
)
recipe_configure=(--enable-librubberband)

recipe_build() {
  # Its own FFT and resampler: nothing more to build or ship.
  meson setup build --cross-file "$QB_CROSS_FILE" --prefix="$QB_PREFIX" --libdir=lib \
    --buildtype=release -Db_ndebug=true --default-library=static --wrap-mode=nodownload \
    -Dfft=builtin -Dresampler=builtin \
    -Djni=disabled -Dladspa=disabled -Dlv2=disabled -Dvamp=disabled \
    -Dcmdline=disabled -Dtests=disabled
  ninja -C build -j "$QB_JOBS"
  meson install -C build --no-rebuild
}
