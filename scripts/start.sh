#!/usr/bin/env bash
# Installs the packages, builds, and starts a program (default: TallyxTst) against the
# simulated register. Usage: scripts/start.sh [TallyxTst|Kestrel|Lodestar] [program arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
program="${1:-TallyxTst}"
[ $# -gt 0 ] && shift
bash scripts/install-deps.sh
bash scripts/build.sh
export TALLYX_DRIVER="${TALLYX_DRIVER:-sim}"
exec "build/release/bin/$program" "$@"
