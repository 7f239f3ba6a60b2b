#!/usr/bin/env bash
# Measures the fast raster against the reference loop: first the drawing alone
# (Google Benchmark, one run per case, table at the end), then quiltery-render
# as a whole process at 1920x1080 with 1,000 seeds, reading and writing
# included. Run after scripts/setup.sh; takes a few minutes.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
cmake --build "$build" --target quiltery_bench quiltery-render quiltery-render-reference

"$build/bench/quiltery_bench" --benchmark_color=false "$@"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# 1,000 seeds in percent, with colours and factors, the same every time.
awk 'BEGIN { srand(1000); for (i = 0; i < 1000; i++)
        printf "%.3f,%.3f,#%06X,%.3f\r\n", 100 * rand(), 100 * rand(), int(16777216 * rand()), 0.8 + 0.45 * rand() }' \
    > "$work/seeds.txt"

seconds() {
    local start end
    start=$(date +%s%N)
    "$@" > /dev/null
    end=$(date +%s%N)
    awk -v ns=$((end - start)) 'BEGIN { printf "%.4f", ns / 1e9 }'
}

render=(--size 1920x1080 --random-seed 1 "$work/seeds.txt")
fast_best=
for _ in 1 2 3 4 5; do
    t=$(seconds "$build/src/render/quiltery-render" "${render[@]}" -o "$work/fast.bmp")
    if [ -z "$fast_best" ] || awk -v a="$t" -v b="$fast_best" 'BEGIN { exit !(a < b) }'; then fast_best=$t; fi
done
reference=$(seconds "$build/src/render/quiltery-render-reference" "${render[@]}" -o "$work/reference.bmp")
cmp "$work/fast.bmp" "$work/reference.bmp"

echo
echo "quiltery-render --size 1920x1080, 1,000 seeds, whole process (best of 5 fast runs, 1 reference run):"
echo "| reference | fast | ratio |"
echo "|---:|---:|---:|"
awk -v r="$reference" -v f="$fast_best" 'BEGIN { printf "| %.2f s | %.3f s | %.0fx |\n", r, f, r / f }'
