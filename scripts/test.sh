#!/usr/bin/env bash
# Installs the packages, builds and runs every test (64-bit with sanitizers, then 32-bit).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/run-tests.sh
