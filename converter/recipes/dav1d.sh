# shellcheck shell=bash disable=SC2034
# dav1d: the AV1 decoder (libdav1d), Debian 13's 1.5.1 rather than
# Debian 12's 1.0.0.
recipe_package=dav1d
recipe_version=1.5.1-1
recipe_suite=trixie
recipe_files=(
  "dav1d_1.5.1-1.dsc a418ee8fdc8003feee1ba19391eac250e3ef03106c995c8e25b8a42b56de18cf"
  "dav1d_1.5.1.orig.tar.xz 401813f1f89fa8fd4295805aa5284d9aed9bc7fc1fdbe554af4292f64cbabe21"
  "dav1d_1.5.1.orig.tar.xz.asc 4cad1d03a19a717562c2c80c1df195b629e43898cd1af19296958847f6212554"
  "dav1d_1.5.1-1.debian.tar.xz 41f758fda3a2d9860691cae422365bae656060f42c9a5375f7ac4124005f4e7e"
)
recipe_configure=(--enable-libdav1d)

recipe_build() {
  meson setup build --cross-file "$QB_CROSS_FILE" --prefix="$QB_PREFIX" --libdir=lib \
    --buildtype=release -Db_ndebug=true --default-library=static --wrap-mode=nodownload \
    -Denable_tools=false -Denable_tests=false -Denable_examples=false -Denable_docs=false
  ninja -C build -j "$QB_JOBS"
  meson install -C build --no-rebuild
}
