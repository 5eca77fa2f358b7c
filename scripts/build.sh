#!/usr/bin/env bash
# Builds the programs (64-bit, release with debug info) into build/release.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELLUMARK_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)"
