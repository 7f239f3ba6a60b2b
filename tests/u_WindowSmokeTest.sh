#!/usr/bin/env bash
# Starts the real program under Xvfb in an empty folder with a source.txt,
# draws and saves through the keyboard alone, closes it with Esc, and checks
# the picture against quiltery-render and the seed text written back.
set -euo pipefail

quiltery=$1
render=$2
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/xvfb-helpers.sh"

work=$(mktemp -d)
XVFB_PID=
app_pid=
cleanup() {
    local status=$?
    if [ "$status" -ne 0 ] && [ -s "$work/app.log" ]; then
        echo "--- what the program printed:" >&2
        cat "$work/app.log" >&2
    fi
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# --help and --version answer without a display and without opening the
# window (which would write source.txt when it closes).
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb)
help=$("${nodisplay[@]}" "$quiltery" --help) || { echo "quiltery --help failed" >&2; exit 1; }
[[ $help == "usage: quiltery [--help | --version]"* ]] || { echo "quiltery --help printed: $help" >&2; exit 1; }
version=$("${nodisplay[@]}" "$quiltery" --version) || { echo "quiltery --version failed" >&2; exit 1; }
[ "$version" = "quiltery 1.0" ] || { echo "quiltery --version printed: $version" >&2; exit 1; }
[ -z "$(ls -A)" ] || { echo "quiltery --help left files: $(ls -A)" >&2; exit 1; }
# A file name or an unknown option is refused on standard error, before any
# window opens.
for arguments in seeds.txt --sise; do
    status=0
    "${nodisplay[@]}" "$quiltery" "$arguments" > out.txt 2> err.txt || status=$?
    [ "$status" -eq 2 ] || { echo "quiltery $arguments: exit status $status" >&2; exit 1; }
    grep -q "^quiltery: .*$arguments" err.txt || { echo "quiltery $arguments said: $(cat err.txt)" >&2; exit 1; }
    grep -q '^usage: quiltery' err.txt && [ ! -s out.txt ] || { echo "quiltery $arguments: no usage" >&2; exit 1; }
    rm out.txt err.txt
done

printf '20,30,#112233\r\n70,60,#445566,1.5\r\n50,90,#778899,0.75\r\n' > source.txt
cp source.txt expected-source.txt

start_xvfb
"$quiltery" > app.log 2>&1 &
app_pid=$!

main=$(find_window '^Quiltery Ver\. 1\.0$')
# Tab to the distance choice, Enter draws; three more Tabs reach Save.
send_keys "$main" Tab Return Tab Tab Tab Return
box=$(find_window '^quiltery$')
send_keys "$box" Return
# The focus is back on Save: Esc presses Close.
send_keys "$main" Escape

for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then
    echo "the program did not end after Esc" >&2
    exit 1
fi
wait "$app_pid" || { echo "exit status $? from the program" >&2; cat app.log >&2; exit 1; }
app_pid=

"$render" --size 510x622 -o expected.bmp expected-source.txt
cmp voronoi.bmp expected.bmp
cmp source.txt expected-source.txt

# SIGTERM (as at logout) and SIGHUP close the window as its Close button
# does: the typed text is written to source.txt and the program ends with 0.
for signal in TERM HUP; do
    printf '1,2' > source.txt
    "$quiltery" > app.log 2>&1 &
    app_pid=$!
    main=$(find_window '^Quiltery Ver\. 1\.0$')
    # The editor has the focus, its caret at the start.
    send_keys "$main" 9 comma 9 Return
    kill -s "$signal" "$app_pid"
    status=0
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" -eq 0 ] || { echo "exit status $status after SIG$signal" >&2; exit 1; }
    printf '9,9\r\n1,2' | cmp - source.txt || { echo "SIG$signal: source.txt holds $(od -c source.txt)" >&2; exit 1; }
done
# When the display goes away Qt ends the program at once (exit status 1);
# the typed text is written all the same.
printf '1,2' > source.txt
"$quiltery" > app.log 2>&1 &
app_pid=$!
main=$(find_window '^Quiltery Ver\. 1\.0$')
send_keys "$main" 7 comma 7 Return
kill "$XVFB_PID"
XVFB_PID=
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 1 ] || { echo "exit status $status after the display went away" >&2; exit 1; }
printf '7,7\r\n1,2' | cmp - source.txt || { echo "display gone: source.txt holds $(od -c source.txt)" >&2; exit 1; }
echo "smoke run: drew, saved and closed through the keyboard; SIGTERM, SIGHUP and the display's end kept the typed seeds"
