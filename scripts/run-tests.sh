#!/usr/bin/env bash
# Builds and runs every test: the 64-bit tree with AddressSanitizer and UndefinedBehaviorSanitizer,
# then the Qt-free units and the add-in in a 32-bit tree.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen
jobs="$(nproc)"

bash scripts/check-format.sh

cmake -S . -B build/test64 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUMARK_SANITIZE=ON >/dev/null
cmake --build build/test64 -j"$jobs"
ctest --test-dir build/test64 -j"$jobs" --output-on-failure --timeout 600

cmake -S . -B build/test32 -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELLUMARK_SANITIZE=ON \
  -DVELLUMARK_PLAIN_ONLY=ON -DVELLUMARK_GTEST_FROM_SOURCE=ON \
  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32 -DCMAKE_SHARED_LINKER_FLAGS=-m32 >/dev/null
cmake --build build/test32 -j"$jobs"
ctest --test-dir build/test32 -j"$jobs" --output-on-failure --timeout 600
