#!/usr/bin/env bash
# Builds the explorer and starts it on this machine's drives; arguments go to the explorer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/check-build-folder.sh build scripts/run-explorer.sh
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ludrane-explorer
exec build/apps/explorer/ludrane-explorer "$@"
