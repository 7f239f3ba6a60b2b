#!/usr/bin/env bash
# Measures the drawing and the renderer. First the drawing alone: the fast
# fill against the reference loop (Google Benchmark, one run per case, table
# at the end). Then quiltery-render as a whole process: writing a BMP (to a
# file and into a pipe) against only reading and listing the same seeds, the
# vector cells (SVG) against the BMP, drawing against the reference loop, and
# the vector cells of the shapes hardest to trace. Run after scripts/setup.sh;
# takes a few minutes. Extra arguments go to Google Benchmark.
set -euo pipefail
# One decimal point for the clock and awk, whatever the locale.
export LC_ALL=C

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$root/build"
cmake --build "$build" --target quiltery_bench quiltery-render quiltery-render-reference

"$build/bench/quiltery_bench" --benchmark_color=false "$@"

render="$build/src/render/quiltery-render"
reference="$build/src/render/quiltery-render-reference"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1,000 seeds in percent, with colours and factors, the same every time.
awk 'BEGIN { srand(1000); for (i = 0; i < 1000; i++)
        printf "%.3f,%.3f,#%06X,%.3f\r\n", 100 * rand(), 100 * rand(), int(16777216 * rand()), 0.8 + 0.45 * rand() }' \
    > "$work/seeds.txt"
# 1,000 seeds inside 0.8 % x 1.4 % of the area, factors within 1e-9 of each other.
awk 'BEGIN { srand(1001); for (i = 0; i < 1000; i++)
        printf "%.4f,%.4f,#%06X,%.12f\r\n", 50 + 0.8 * rand(), 50 + 1.4 * rand(), int(16777216 * rand()), 1 + 1e-9 * (rand() - 0.5) }' \
    > "$work/packed.txt"

# The wall time of one run of the command, in seconds.
# bash's own clock: starting date(1) around the command would time part of
# date's own start as well.
seconds() {
    local start end
    start=$EPOCHREALTIME
    "$@" > /dev/null
    end=$EPOCHREALTIME
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs two commands in turn, nine times each after one warm-up, and prints
# "| name | median A | median B | A / B |".
compare() {
    local name=$1 a=$2 b=$3 ta=() tb=()
    bash -c "$a" > /dev/null
    bash -c "$b" > /dev/null
    for _ in 1 2 3 4 5 6 7 8 9; do
        ta+=("$(seconds bash -c "$a")")
        tb+=("$(seconds bash -c "$b")")
    done
    local ma mb
    ma=$(median "${ta[@]}")
    mb=$(median "${tb[@]}")
    awk -v n="$name" -v a="$ma" -v b="$mb" 'BEGIN { printf "| %s | %.1f ms | %.1f ms | %.2f |\n", n, 1000 * a, 1000 * b, a / b }'
}

# Start-up against its floors: a program that does nothing (libstdc++ only)
# and one that only makes a QString (QtCore, all the renderer still loads of
# Qt), built with the same compiler.
printf 'int main() {}\n' > "$work/trivial.cpp"
printf '#include <QString>\n#include <cstdio>\nint main(int, char **argv) { std::printf("%%d\\n", int(QString::fromLocal8Bit(argv[0]).size())); }\n' \
    > "$work/qtcore.cpp"
c++ -O2 -o "$work/trivial" "$work/trivial.cpp"
c++ -O2 -fPIC $(pkg-config --cflags Qt6Core) -o "$work/qtcore" "$work/qtcore.cpp" $(pkg-config --libs Qt6Core)
printf '50,50\r\n' > "$work/one.txt"
awk 'BEGIN { srand(5); for (i = 0; i < 10; i++) printf "%.3f,%.3f\r\n", 100 * rand(), 100 * rand() }' > "$work/ten.txt"
# As compare, but each command is started directly, not through bash (whose
# own start-up here is several times a small run's); standard output goes to
# /dev/null. The commands are split into words: no shell syntax in them.
compare_direct() {
    local name=$1 a=$2 b=$3 ta=() tb=()
    # shellcheck disable=SC2086
    {
        $a > /dev/null
        $b > /dev/null
        for _ in $(seq 21); do
            ta+=("$(seconds $a)")
            tb+=("$(seconds $b)")
        done
    }
    local ma mb
    ma=$(median "${ta[@]}")
    mb=$(median "${tb[@]}")
    awk -v n="$name" -v a="$ma" -v b="$mb" 'BEGIN { printf "| %s | %.1f ms | %.1f ms | %.2f |\n", n, 1000 * a, 1000 * b, a / b }'
}

echo
echo "Start-up and small runs against a program that does nothing (medians of 21, started directly):"
echo "| run | time | nothing | ratio |"
echo "|---|---:|---:|---:|"
compare_direct "a QtCore program" "$work/qtcore" "$work/trivial"
compare_direct "--list-seeds of one line" "$render --list-seeds $work/one.txt" "$work/trivial"
compare_direct "640x480, 10 seeds, BMP to standard output" "$render --size 640x480 -o - $work/ten.txt" "$work/trivial"
compare_direct "1920x1080, 1,000 seeds, BMP to standard output" "$render --size 1920x1080 --random-seed 1 -o - $work/seeds.txt" "$work/trivial"

seeds="--size 1920x1080 --random-seed 1 $work/seeds.txt"
echo
echo "Whole runs, 1920x1080 with 1,000 seeds, against reading and listing the same seeds (medians of 9):"
echo "| run | drawing | --list-seeds | ratio |"
echo "|---|---:|---:|---:|"
compare "BMP to a file" "$render $seeds -o $work/out.bmp" "$render $seeds --list-seeds"
compare "BMP into a pipe" "$render $seeds -o - | cat > /dev/null" "$render $seeds --list-seeds | cat > /dev/null"

echo
echo "PNG against BMP, both to a file (medians of 9):"
echo "| run | PNG | BMP | ratio |"
echo "|---|---:|---:|---:|"
compare "1920x1080, 1,000 seeds" "$render $seeds -o $work/out.png" "$render $seeds -o $work/out.bmp"
echo "PNG size: $(stat -c %s "$work/out.png") bytes"

echo
echo "Vector cells against the BMP of the same seeds, both to a file (medians of 9):"
echo "| run | SVG | BMP | ratio |"
echo "|---|---:|---:|---:|"
compare "Euclidean" "$render $seeds -o $work/out.svg" "$render $seeds -o $work/out.bmp"
compare "Manhattan" "$render $seeds --metric manhattan -o $work/out.svg" "$render $seeds --metric manhattan -o $work/out.bmp"
echo "SVG size: $(stat -c %s "$work/out.svg") bytes (Manhattan), $("$render" $seeds -o - --format svg | wc -c) bytes (Euclidean)"

echo
echo "Whole runs against the reference loop (best of 5 fast runs, 1 reference run):"
echo "| run | reference | fast | ratio |"
echo "|---|---:|---:|---:|"
against_reference() {
    local name=$1
    shift
    local best= t
    for _ in 1 2 3 4 5; do
        t=$(seconds "$render" "$@" -o "$work/fast.bmp")
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    t=$(seconds "$reference" "$@" -o "$work/reference.bmp")
    cmp "$work/fast.bmp" "$work/reference.bmp"
    awk -v n="$name" -v r="$t" -v f="$best" 'BEGIN { printf "| %s | %.2f s | %.3f s | %.0fx |\n", n, r, f, r / f }'
}
against_reference "1920x1080, 1,000 seeds" --size 1920x1080 --random-seed 1 "$work/seeds.txt"
against_reference "640x480, 1,000 packed seeds" --size 640x480 --random-seed 1 "$work/packed.txt"

# Vector cells of the shapes that are hardest to trace, one run each: wall
# time and peak memory (GNU time), with the BMP of the same seeds beside them.
awk 'BEGIN { for (y = 0; y <= 100; y++) for (x = 0; x <= 100; x++) printf "%d,%d,#%06X\r\n", x, y, (x * 7919 + y * 104729) % 16777216 }' \
    > "$work/grid.txt"
awk 'BEGIN { for (x = 0; x < 1920; x++) printf "%.6f,50,#%06X\r\n", x * 100 / 1920, (x * 7919) % 16777216 }' > "$work/row.txt"
awk 'BEGIN { for (i = 0; i < 10000; i++) { a = 2 * 3.14159265358979 * i / 10000
        printf "%.6f,%.6f,#%06X\r\n", 50 + 25 * cos(a), 50 + 45 * sin(a), (i * 7919) % 16777216 } }' > "$work/ring.txt"
awk 'BEGIN { for (y = 0; y < 1080; y += 6) for (x = 0; x < 1920; x += 6)
        printf "%.6f,%.6f,#%06X\r\n", x * 100 / 1920, y * 100 / 1080, (x * 7 + y * 13) % 16777216 }' > "$work/grid6.txt"
awk 'BEGIN { srand(7); for (i = 0; i < 100000; i++)
        printf "%.4f,%.4f,#%06X,%.3f\r\n", 100 * rand(), 100 * rand(), int(16777216 * rand()), 0.8 + 0.45 * rand() }' \
    > "$work/100k.txt"
awk 'BEGIN { srand(8); for (i = 0; i < 1000000; i++)
        printf "%.5f,%.5f,#%06X\r\n", 100 * rand(), 100 * rand(), int(16777216 * rand()) }' > "$work/1m.txt"
# A seed on every pixel of 446x446.
awk 'BEGIN { n = 446; for (y = 0; y < n; y++) for (x = 0; x < n; x++)
        printf "%.9f,%.9f,#%06X\r\n", 100 * x / n, 100 * y / n, (x * 7919 + y * 104729) % 16777216 }' > "$work/every.txt"
# One seed of factor 0.001 whose cell holds 16,000 seeds of factor 1, each a
# disc in it; and the same seeds all of factor 1.
awk 'BEGIN { srand(3); printf "50,50,#000000,0.001\r\n"; for (i = 0; i < 16000; i++)
        printf "%.4f,%.4f,#%06X,1\r\n", 100 * rand(), 100 * rand(), int(16777216 * rand()) }' > "$work/discs.txt"
sed '1s/0\.001/1/' "$work/discs.txt" > "$work/discs-equal.txt"
echo
echo "Vector cells of hard shapes, one run each (wall time, peak memory):"
echo "| seeds | size | SVG | BMP |"
echo "|---|---|---:|---:|"
measure() {
    /usr/bin/time -f '%e s, %M KB' "$render" "$@" 2>&1 > /dev/null | tail -n 1
}
hard() {
    local name=$1 size=$2 file=$3
    shift 3
    printf '| %s | %s | %s | %s |\n' "$name" "$size" \
        "$(measure --size "$size" --random-seed 1 "$@" -o "$work/hard.svg" "$file")" \
        "$(measure --size "$size" --random-seed 1 "$@" -o "$work/hard.bmp" "$file")"
}
hard "every whole percent (10,201)" 510x622 "$work/grid.txt"
hard "a 6 px grid (57,600)" 1920x1080 "$work/grid6.txt"
hard "a row of 1,920" 1920x1080 "$work/row.txt"
hard "a ring of 10,000" 1920x1080 "$work/ring.txt"
hard "100,000 random" 3840x2160 "$work/100k.txt"
hard "1,000,000 random" 3840x2160 "$work/1m.txt"
hard "a seed on every pixel (198,916)" 446x446 "$work/every.txt"
hard "16,000 discs in one cell" 1920x1080 "$work/discs.txt"
hard "the same 16,001 seeds of one factor" 1920x1080 "$work/discs-equal.txt"

# Manhattan seeds on diagonals, which tie over whole areas: of one factor,
# and on an anti-diagonal with factors a unit in the last place apart.
awk 'BEGIN { for (i = 0; i < 200; i++) printf "%.6f,%.6f,#%06X,1\r\n", (i + 0.5) / 2, (i + 0.5) / 2, (i * 7919) % 16777216 }' \
    > "$work/diagonal.txt"
awk 'BEGIN { for (i = 0; i < 800; i++) printf "%.6f,%.6f,#%06X,1\r\n", (i + 0.5) / 8, (i + 0.5) / 8, (i * 7919) % 16777216 }' \
    > "$work/diagonal800.txt"
awk 'BEGIN { split("0.99999999999999989 1 1.0000000000000002", f, " ")
        for (i = 0; i < 100; i++) printf "%.6f,%.6f,#%06X,%s\r\n", i + 0.5, 99.5 - i, (i * 7919) % 16777216, f[i % 3 + 1] }' \
    > "$work/antidiagonal.txt"
echo
echo "Manhattan vector cells, one run each (wall time, peak memory):"
echo "| seeds | size | SVG | BMP |"
echo "|---|---|---:|---:|"
hard "100,000 random" 3840x2160 "$work/100k.txt" --metric manhattan
hard "a seed on every pixel (198,916)" 446x446 "$work/every.txt" --metric manhattan
hard "a diagonal of 200, one factor" 400x400 "$work/diagonal.txt" --metric manhattan
hard "a diagonal of 800, one factor" 1600x1600 "$work/diagonal800.txt" --metric manhattan
hard "an anti-diagonal of 100, factors 1 ulp apart" 400x400 "$work/antidiagonal.txt" --metric manhattan
