#!/usr/bin/env bash
# Builds everything and runs every test suite. BUILD_DIR and CMAKE_ARGS select another build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
scripts/check-build-folder.sh "$build" scripts/test.sh
scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
