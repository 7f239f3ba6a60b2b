#!/usr/bin/env bash
# Loads the programs' bash completions with Debian's bash-completion and asks
# them what a user's Tab would offer.
#   u_CompletionTest.sh SOURCE_DIR QUILTERY_RENDER
set -euo pipefail

source_dir=$1
render=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
source /usr/share/bash-completion/bash_completion
source "$source_dir/data/completion/quiltery-render"
source "$source_dir/data/completion/quiltery"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch seeds.txt old.png notes.md
mkdir pictures

# Completes the words of a command line (the last one being completed) and
# prints what is offered, one per line, sorted.
offered() {
    local function=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    printf '%s\n' "${COMPREPLY[@]}" | sort
}

expect() {
    local want=$1 got=$2 what=$3
    [ "$got" = "$want" ] || fail "$what: offered [$(echo $got)], wanted [$(echo $want)]"
}

expect "$(printf '%s\n' --metric)" "$(offered _quiltery_render quiltery-render --met)" "an option"
expect "$(printf '%s\n' euclidean manhattan)" "$(offered _quiltery_render quiltery-render --metric '')" "--metric"
expect "manhattan" "$(offered _quiltery_render quiltery-render --metric=ma)" "--metric="
expect "$(printf '%s\n' bmp png svg)" "$(offered _quiltery_render quiltery-render --format '')" "--format"
expect "$(printf '%s\n' old.png pictures)" "$(offered _quiltery_render quiltery-render -o '')" "-o offers pictures and folders"
expect "$(printf '%s\n' notes.md old.png pictures seeds.txt)" "$(offered _quiltery_render quiltery-render '')" "a seed file"
expect "$(printf '%s\n' --help --version)" "$(offered _quiltery quiltery --)" "the window's options"
expect "$(printf '%s\n' --help --version)" "$(offered _quiltery quiltery '')" "the window takes no file"

# Every option quiltery-render's help lists is offered, and no other.
listed=$("$render" --help | sed -n 's/^  \(-[-a-z]*\).*/\1/p' | sort)
[ -n "$listed" ] || fail "no options in the help"
expect "$listed" "$(offered _quiltery_render quiltery-render -)" "every option"
echo "completion ok"
