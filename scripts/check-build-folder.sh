#!/usr/bin/env bash
# Refuses a build folder that would break the next build of the checkout's owner: one that root
# would create inside someone else's checkout, or one the caller cannot write. Run from the
# checkout: scripts/check-build-folder.sh BUILD_DIR SCRIPT (SCRIPT names the caller in advice).
set -euo pipefail
build=$1
script=$2

# A build folder made by root inside someone else's checkout cannot be written by its owner,
# and their next build fails with CMake errors that do not say why.
checkout_owner=$(stat -c %u .)
if [ "$(id -u)" -eq 0 ] && [ "$checkout_owner" -ne 0 ]; then
    case "$(realpath -m "$build")/" in
    "$(pwd -P)"/*)
        user=$(id -nu "$checkout_owner" 2>/dev/null || echo "uid $checkout_owner")
        echo "$script: not building as root in $(pwd -P), which belongs to $user:" >&2
        echo "$script: $build/ would belong to root and $user's next build would fail on it." >&2
        echo "$script: run $script as $user (packages: sudo scripts/install-deps.sh)." >&2
        if [ "$script" = scripts/test.sh ]; then
            echo "$script: or choose a build folder outside the checkout with BUILD_DIR=..." >&2
        fi
        exit 1
        ;;
    esac
fi
if [ -e "$build" ] && [ ! -w "$build" ]; then
    echo "$script: $build/ belongs to $(stat -c %U "$build") and $(id -nu) cannot write it" \
        "(left by a build as root?); remove it, e.g. sudo rm -rf $build" >&2
    exit 1
fi
