# shellcheck shell=bash disable=SC2034
# x264: the H.264 encoder (libx264) for the picture of every conversion.
recipe_package=x264
recipe_version=2:0.164.3095+gitbaee400-3
recipe_suite=bookworm
recipe_files=(
  "x264_0.164.3095+gitbaee400-3.dsc ff07057854b87d9b6751e2de93bb131739faff3ac079f35db2a371e89e876f2a"
  "x264_0.164.3095+gitbaee400.orig.tar.gz 8b237e94b08c196a1da22f2f25875f10be4cff3648df4eeff21e00da8f683fc2"
  "x264_0.164.3095+gitbaee400-3.debian.tar.xz 4980a5595db7465c8035e872d31e0eedd98dea936c1601f1cc338433eaff96b7"
)
recipe_configure=(--enable-libx264 --enable-encoder=libx264)

recipe_build() {
  # Windows threads, so the library needs no winpthread; no OpenCL loader.
  ./configure --host="$QB_HOST" --cross-prefix="$QB_HOST-" --prefix="$QB_PREFIX" \
    --enable-static --disable-cli --enable-win32thread --disable-opencl
  make -j"$QB_JOBS"
  make install-lib-static
}
