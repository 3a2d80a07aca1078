#!/usr/bin/env bash
# Installs what building, testing and running need, without recommended packages; does nothing
# when all is present. Without root or sudo it prints the command to run and fails, so that the
# calling script stops before it builds.
#
#   LUDRANE_WITH_CLANG=1      also the clang tool chain for the sanitizer and fuzzer builds
#   LUDRANE_WITH_PACKAGING=1  also what making and checking the Debian packages needs
#   LUDRANE_WITH_WINDOWS=1    also the 32-bit Windows cross tool chain and 32-bit Wine for
#                             scripts/test-windows.sh (adds the i386 architecture to dpkg)
#
# Debian and Ubuntu (used here): the lists below.
# Fedora:   cmake gcc-c++ make pkgconf qt6-qtbase-devel gtest-devel gmock-devel
#           google-benchmark-devel fuse3 fuse3-devel libblkid-devel glibc-locale-source
#           xorg-x11-server-Xvfb xdotool; clang compiler-rt llvm
# Arch:     cmake gcc make pkgconf qt6-base gtest benchmark fuse3 util-linux-libs
#           xorg-server-xvfb xdotool; clang compiler-rt llvm
# openSUSE: cmake gcc-c++ make pkgconf qt6-base-devel gtest benchmark-devel fuse3 fuse3-devel
#           libblkid-devel glibc-locale xorg-x11-server-Xvfb xdotool; clang compiler-rt llvm
set -euo pipefail

# Build: compiler, CMake, Qt 6 widgets, GoogleTest, the benchmark library, FUSE and blkid.
packages=(cmake g++ make pkg-config qt6-base-dev libgtest-dev libgmock-dev libbenchmark-dev
          fuse3 libfuse3-dev libblkid-dev)
# Tests: locale sources for the locales the tests build with localedef; a virtual X display
# and input for the test that drives the explorer under a real X server.
packages+=(locales xvfb xdotool)
# The sanitizer and fuzzer build uses clang with its run-time libraries; llvm brings
# llvm-symbolizer, without which sanitizer reports show bare addresses.
if [ "${LUDRANE_WITH_CLANG:-0}" = 1 ]; then packages+=(clang libclang-rt-14-dev llvm); fi
# Debian packages: dpkg-shlibdeps (dpkg-dev, which finds binaries with file), the .desktop
# entry's validator.
if [ "${LUDRANE_WITH_PACKAGING:-0}" = 1 ]; then packages+=(dpkg-dev file desktop-file-utils); fi
# The Windows build: MinGW-w64's C++ compiler with POSIX threads (std::thread, std::mutex) and
# its binutils (windres, objdump), GoogleTest's sources to cross-build, and 32-bit Wine to run
# the programs, which needs dpkg's i386 architecture.
windows=0
if [ "${LUDRANE_WITH_WINDOWS:-0}" = 1 ]; then
    windows=1
    packages+=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 googletest wine wine32:i386)
fi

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
install="apt-get install -y -q --no-install-recommends ${missing[*]}"
add_i386=""
if [ "$windows" = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    add_i386="dpkg --add-architecture i386 && "
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "install-deps: missing packages: ${missing[*]}" >&2
        echo "install-deps: not root and no sudo; run this as root, then run $0 again:" >&2
        echo "    su -c '${add_i386}apt-get update -q && $install'" >&2
        exit 1
    fi
fi
echo "install-deps: installing ${missing[*]}"
if [ -n "$add_i386" ]; then $sudo dpkg --add-architecture i386; fi
$sudo apt-get update -q
# shellcheck disable=SC2086  # the package list is split on purpose
$sudo env DEBIAN_FRONTEND=noninteractive $install
