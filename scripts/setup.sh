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
    qt6-base-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    util-linux
    xvfb xdotool
    librsvg2-bin
    scdoc file dpkg-dev lintian appstream desktop-file-utils
)

install_packages "${packages[@]}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --parallel

case "$mode" in
    run)
        # The window keeps its seed text in source.txt and saves voronoi.bmp in
        # its working folder, here the repository; the first run starts with
        # the example seeds.
        cd "$root"
        [ -e source.txt ] || cp examples/seeds.txt source.txt
        exec "$build/src/window/quiltery"
        ;;
    test)
        ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)"

        # The same suite once more, built with AddressSanitizer and
        # UndefinedBehaviorSanitizer: any report fails its test.
        asan="$root/build-asan"
        cmake -S "$root" -B "$asan" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILTERY_BUILD_BENCHMARKS=OFF \
            -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
        cmake --build "$asan" --parallel
        ASAN_OPTIONS=detect_leaks=1 \
            LSAN_OPTIONS="suppressions=$root/tests/sanitizer-suppressions.txt" \
            UBSAN_OPTIONS=print_stacktrace=1 \
            ctest --test-dir "$asan" --output-on-failure --parallel "$(nproc)"
        ;;
esac
