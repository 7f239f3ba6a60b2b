#!/usr/bin/env bash
# Builds the libFuzzer targets with clang 14 (AddressSanitizer and
# UndefinedBehaviorSanitizer on) in build-fuzz/ and runs each for the given
# number of seconds (default 600), two at a time. Each starts from its
# checked-in corpus in fuzz/corpus/; new inputs go to build-fuzz/corpus/, and
# a crash leaves its input in build-fuzz/findings/<target>/.
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-600}
shift || true
targets=("$@")

source "$root/scripts/packages.sh"
install_packages clang-14 libclang-rt-14-dev libomp-14-dev

# The fuzz preset (CMakePresets.json) builds in build-fuzz/.
build="$root/build-fuzz"
(cd "$root" && cmake --preset fuzz > /dev/null)
# The targets are listed once, in fuzz/CMakeLists.txt.
if ((${#targets[@]} == 0)); then
    IFS=';' read -r -a targets < "$build/fuzz-targets.txt"
fi
(cd "$root" && cmake --build --preset fuzz --target "${targets[@]}")

run() {
    local target=$1
    local corpus="$build/corpus/$target" findings="$build/findings/$target"
    mkdir -p "$corpus" "$findings"
    cp -n "$root/fuzz/corpus/$target/"* "$corpus/" 2>/dev/null || true
    "$build/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=65536 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" > "$build/$target.log" 2>&1
    echo "$target: $(grep -c . <(ls "$findings")) findings; $(ls "$corpus" | wc -l) inputs in its corpus; log in $build/$target.log"
}

status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
    pids=()
    for target in "${targets[@]:i:2}"; do
        run "$target" &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || status=1; done
done
exit $status
