#!/usr/bin/env bash
# Installs what building, testing and running need; does nothing when all is present.
#
# Debian and Ubuntu (used here): cmake g++ qt6-base-dev libgtest-dev libgmock-dev
#   libbenchmark-dev xvfb xdotool imagemagick attr clang libclang-rt-14-dev
# Fedora:   cmake gcc-c++ qt6-qtbase-devel gtest-devel gmock-devel google-benchmark-devel
#           xorg-x11-server-Xvfb xdotool ImageMagick attr clang compiler-rt
# Arch:     cmake gcc qt6-base gtest benchmark xorg-server-xvfb xdotool imagemagick attr clang
# openSUSE: cmake gcc-c++ qt6-base-devel gtest benchmark-devel xorg-x11-server-Xvfb xdotool
#           ImageMagick attr clang
# Without root: ask an administrator to install the packages above, or run this script with
# sudo; the build itself never needs root.
set -euo pipefail

packages=(cmake g++ make qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xdotool imagemagick attr)
# The sanitizer and fuzzer build uses clang with its run-time libraries.
if [ "${LUDRANE_WITH_CLANG:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev); fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if ! command -v apt-get >/dev/null 2>&1; then
    echo "install-deps: no apt-get here; install the equivalent of: ${missing[*]}" >&2
    echo "install-deps: the header of $0 names the packages for other distributions" >&2
    exit 1
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then sudo="sudo"; else
        echo "install-deps: missing packages ${missing[*]}, and not root: run as root or install them" >&2
        exit 1
    fi
fi
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
