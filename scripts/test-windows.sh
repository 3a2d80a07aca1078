#!/usr/bin/env bash
# Builds the 32-bit Windows programs into build-win (BUILD_DIR selects another folder) and runs
# their tests under Wine on a virtual X display. The Wine prefix lives in the build folder and is
# made once; nothing touches ~/.wine. Arguments go to ctest; JOBS sets the parallel jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-win}
jobs=${JOBS:-$(nproc)}
scripts/check-build-folder.sh "$build" scripts/test-windows.sh
LUDRANE_WITH_WINDOWS=1 scripts/install-deps.sh
# Wine needs an X display for the window tests; one of our own unless one is given.
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$PWD/scripts/test-windows.sh" "$@"
fi
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/i686-w64-mingw32.cmake \
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$jobs"

# The tests prepare their Wine prefix, $build/wine-prefix, themselves (tests/wine_prefix.cmake).
export WINEPREFIX="$(realpath -m "$build")/wine-prefix" WINEDEBUG=-all
status=0
ctest --test-dir "$build" --output-on-failure -j"$jobs" "$@" || status=$?
wineserver -k 2>/dev/null || true  # the prefix's server, so that xvfb-run can end
exit $status
