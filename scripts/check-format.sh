#!/usr/bin/env bash
# Fails when a C++ file of the tree is not formatted as .clang-format says
# (clang-format -i <file> mends it).
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z -- '*.cpp' '*.h' | xargs -0 -r -P "$(nproc)" -n 20 clang-format --dry-run -Werror
