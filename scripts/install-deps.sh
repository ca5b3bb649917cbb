#!/usr/bin/env bash
# Installs, only when missing, every Debian package that building, testing and
# running Calderix needs. Quiet when everything is present. Works as root or
# through sudo.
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
)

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
