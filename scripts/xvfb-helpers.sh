# Helpers for driving the real window under Xvfb; sourced by the smoke test and
# the screenshot script. Needs Xvfb and xdotool.

# Starts Xvfb on a free display, exports DISPLAY, and sets XVFB_PID.
start_xvfb() {
    local display_file
    display_file=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$display_file" 2> /dev/null &
    XVFB_PID=$!
    for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
    export DISPLAY=":$(cat "$display_file")"
    export QT_QPA_PLATFORM=xcb
    rm -f "$display_file"
}

# The id of the first visible window whose title matches the pattern.
find_window() {
    timeout 20 xdotool search --sync --onlyvisible --name "$1" | head -n 1
}

# Gives the window the keyboard focus (there is no window manager), then types.
send_keys() {
    local window=$1
    shift
    xdotool windowfocus --sync "$window"
    sleep 0.3
    xdotool key --delay 150 "$@"
}
