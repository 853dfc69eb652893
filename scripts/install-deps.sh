#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that are
# missing; packages named as arguments too. (llvm: the fuzz script's reach
# check reads where functions were inlined with its llvm-dwarfdump, and the
# instructions there with its llvm-objdump.)
set -euo pipefail
pkgs=("$@" cmake g++ ninja-build pkg-config
      qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-serialbus-dev
      libqt6sql6-sqlite qt6-translations-l10n
      xvfb xauth socat poppler-utils mbpoll fonts-dejavu-core
      clang libclang-rt-dev llvm python3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
