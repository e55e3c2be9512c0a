#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Safe to run again.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  liblapack-dev libblas-dev
  libminizip-dev libtinyxml-dev zlib1g-dev
  unixodbc-dev libsqliteodbc libcurl4-openssl-dev
  qt6-base-dev libqscintilla2-qt6-dev qt6-svg-dev adwaita-icon-theme
  fonts-urw-base35 fonts-liberation2 fonts-dejavu-core
  xvfb xauth xdotool xclip poppler-utils
  openssl python3
  clang libclang-rt-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "tools/setup.sh installs Debian packages (${missing[*]}): run it as root, or install sudo" >&2
      exit 1
    }
    SUDO="sudo"
  fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
