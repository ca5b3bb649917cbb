#!/usr/bin/env bash
# Installs, only when missing, every Debian package that building, testing and
# running Calderix needs. Quiet when everything is present. Works as root or
# through sudo.
#   scripts/install-deps.sh           what `make run` and `make test` need
#   scripts/install-deps.sh windows   what the Windows cross build and its Wine tests need
set -euo pipefail

PACKAGES=(
  build-essential g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev
  libqt6opengl6-dev libxkbcommon-dev libgl-dev
  qt6-qpa-plugins fonts-dejavu-core fontconfig
  libfftw3-dev libudev-dev
  libgtest-dev googletest libbenchmark-dev
  python3 python3-numpy python3-scipy python3-segyio
  xvfb xauth imagemagick xdotool ccache
  clang libclang-rt-14-dev
  poppler-utils desktop-file-utils libxml2-utils shared-mime-info dpkg-dev file
  libglib2.0-bin binutils lintian
  libpugixml-dev libsegyio-dev qt6-datavisualization-dev qt6-declarative-dev python3-vtk9
)

# The Windows cross build (make windows / make test-windows): the mingw-w64
# compilers (64-bit, and 32-bit for the wrong-kind library test), Wine to run
# what they build, the sources of GoogleTest and KissFFT's header.
WINDOWS_PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix gcc-mingw-w64-i686-posix gcc-mingw-w64-i686
  binutils-mingw-w64-x86-64 wine wine64 googletest libkissfft-dev cmake ninja-build
)
if [ "${1:-}" = "windows" ]; then
  PACKAGES=("${WINDOWS_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
