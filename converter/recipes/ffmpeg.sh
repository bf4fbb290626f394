# shellcheck shell=bash disable=SC2034
# FFmpeg: the converter itself, with all of its own demuxers, decoders and
# filters, linked statically with the libraries above.
recipe_package=ffmpeg
recipe_version=7:5.1.9-0+deb12u1
# Uploaded to bookworm-security; the same files are in bookworm's pool.
recipe_suite=bookworm-security
recipe_files=(
  "ffmpeg_5.1.9-0+deb12u1.dsc 055f82fca9a92f1d47216be2c2488d09373c7ca154806fbc36b0127c191d5104"
  "ffmpeg_5.1.9.orig.tar.xz d9b593bb2ba93d4b50f74177e0cdcd41747e708596367deed0c30348a71dd176"
  "ffmpeg_5.1.9.orig.tar.xz.asc 443e6cdfe1560aab22f90ec40a967866ee04d5bbea32bc32625bd6e514d589f4"
  "ffmpeg_5.1.9-0+deb12u1.debian.tar.xz 71b20472ecd2764bc98e3229d34c0f7c8dcfe4a6cbacc23fd5604c23bac04632"
)

# Our own changes, applied after Debian's patches, in this order: the
# rubberband filter compensates Rubber Band's start delay and lets the end of
# the sound out; it runs Rubber Band's finer engine unless told otherwise.
recipe_patches=(ffmpeg-rubberband-timing.patch ffmpeg-rubberband-engine.patch)

# The PE time stamp that ld and strip write: the date of this package's
# changelog entry (Wed, 13 May 2026 15:23:40 +0200), not the clock.
recipe_source_date_epoch=1778678620

# FFmpeg writes its configure line into the exe, so every path in it is
# relative to its own tree; -static because the posix-thread compiler always
# adds -lpthread, which would otherwise need libwinpthread-1.dll.
recipe_configure=(
  --target-os=mingw32 --arch=x86_64 --cross-prefix=x86_64-w64-mingw32-
  --pkg-config=pkg-config --pkg-config-flags=--static
  --extra-cflags=-I../prefix/include
  "--extra-ldflags=-L../prefix/lib -static"
  --enable-gpl --disable-autodetect --enable-w32threads
  --disable-ffplay --disable-ffprobe --disable-avdevice --disable-doc
)

recipe_build() {
  local args
  mapfile -t args <"$QB_WORK/ffmpeg-configure.args"
  PKG_CONFIG_LIBDIR=../prefix/lib/pkgconfig ./configure "${args[@]}"
  make -j"$QB_JOBS"
  # make strips ffmpeg.exe from ffmpeg_g.exe.
  [ -f ffmpeg.exe ]
}
