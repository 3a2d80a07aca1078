#!/usr/bin/env bash
# Builds everything and runs every test suite. BUILD_DIR and CMAKE_ARGS select another build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}

# A build folder made by root inside someone else's checkout cannot be written by its owner,
# and their next build fails with CMake errors that do not say why.
checkout_owner=$(stat -c %u .)
if [ "$(id -u)" -eq 0 ] && [ "$checkout_owner" -ne 0 ]; then
    case "$(realpath -m "$build")/" in
    "$(pwd -P)"/*)
        user=$(id -nu "$checkout_owner" 2>/dev/null || echo "uid $checkout_owner")
        echo "test.sh: not building as root in $(pwd -P), which belongs to $user:" >&2
        echo "test.sh: $build/ would belong to root and $user's next build would fail on it." >&2
        echo "test.sh: run scripts/test.sh as $user (packages: sudo scripts/install-deps.sh)," >&2
        echo "test.sh: or choose a build folder outside the checkout with BUILD_DIR=..." >&2
        exit 1
        ;;
    esac
fi
if [ -e "$build" ] && [ ! -w "$build" ]; then
    echo "test.sh: $build/ belongs to $(stat -c %U "$build") and $(id -nu) cannot write it" \
        "(left by a build as root?); remove it, e.g. sudo rm -rf $build" >&2
    exit 1
fi

scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$(nproc)"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "$@"
