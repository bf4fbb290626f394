#!/usr/bin/env bash
# Installs every Debian package the build, the run and the tests need.
# Idempotent: packages already present are left alone, and apt runs only
# when something is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang clang-format
  clang-tidy cppcheck libclang-rt-14-dev
  googletest libgtest-dev libbenchmark-dev
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 wine64-tools
  xvfb xdotool imagemagick x11-utils x11-xserver-utils
  ffmpeg fonts-open-sans fonts-wine
  locales-all
  python3 git unzip
  sonic-pi-samples
  nasm meson pkg-config make dpkg-dev xz-utils bzip2 patch
  autoconf automake libtool
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    # Debian installs no sudo when a root password is set at installation.
    if ! command -v sudo >/dev/null 2>&1; then
      {
        echo "bootstrap: these Debian packages are missing: ${missing[*]}"
        echo "bootstrap: installing them needs root, and this machine has no sudo. As root"
        echo "bootstrap: (su -, then the root password), run:"
        echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
        echo "bootstrap: then run this command again as yourself."
      } >&2
      exit 1
    fi
    sudo_cmd=(sudo)
  fi
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq </dev/null
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null >/dev/null
fi
