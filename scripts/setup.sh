#!/usr/bin/env bash
# Sets a fresh Debian 12 machine up for Quiltery, builds it, and then either
# starts the window ("run") or runs the whole test suite ("test").
set -euo pipefail

mode=${1:-run}
case "$mode" in
    run | test) ;;
    *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
source "$root/scripts/packages.sh"

packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev libspng-dev libgmp-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    util-linux acl bash-completion
    xvfb xdotool
    librsvg2-bin
    scdoc file dpkg-dev lintian appstream desktop-file-utils
    clang-format
)

install_packages "${packages[@]}"

# The builds are CMake presets (CMakePresets.json); dev is the everyday one,
# in build/.
cd "$root"
cmake --preset dev > /dev/null
cmake --build --preset dev --parallel

case "$mode" in
    run)
        # The window keeps its seed text in source.txt and saves voronoi.bmp in
        # its working folder, here the repository; the first run starts with
        # the example seeds.
        [ -e source.txt ] || cp examples/seeds.txt source.txt
        exec "$build/src/window/quiltery"
        ;;
    test)
        # The layout is .clang-format's.
        find src tests fuzz bench -name '*.cpp' -o -name '*.h' | sort | xargs clang-format --dry-run --Werror

        ctest --preset dev --parallel "$(nproc)"

        # The same suite twice more: built with AddressSanitizer and
        # UndefinedBehaviorSanitizer, where any report fails its test; and
        # with assertions on. Both treat warnings as errors.
        for preset in asan debug; do
            cmake --preset "$preset" > /dev/null
            cmake --build --preset "$preset" --parallel
            ctest --preset "$preset" --parallel "$(nproc)"
        done
        ;;
esac
