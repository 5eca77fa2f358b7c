#!/usr/bin/env bash
# Installs every Debian 12 package the build, the programs and the tests need.
set -euo pipefail
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential g++ g++-multilib cmake ninja-build pkg-config \
  googletest libgtest-dev libgmock-dev libbenchmark-dev \
  qt6-base-dev qt6-base-dev-tools qt6-serialport-dev libqt6serialport6 libgl-dev \
  qt6-translations-l10n gettext desktop-file-utils clang-format clang libclang-rt-14-dev >/dev/null
