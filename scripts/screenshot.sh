#!/usr/bin/env bash
# Makes docs/screenshot.png: the real window under Xvfb after a Draw of
# examples/seeds.txt with "Show dots" ticked. Run after scripts/setup.sh.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/xvfb-helpers.sh"
quiltery="$root/build/src/window/quiltery"
[ -x "$quiltery" ] || { echo "build first: bash scripts/setup.sh run" >&2; exit 1; }

source "$root/scripts/packages.sh"
install_packages imagemagick

work=$(mktemp -d)
XVFB_PID=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
cp "$root/examples/seeds.txt" source.txt

start_xvfb
"$quiltery" &
app_pid=$!
main=$(find_window '^Quiltery Ver\. 1\.0$')
# Tab to the distance choice, Tab and Space tick "Show dots", Enter draws.
send_keys "$main" Tab Tab space Return
sleep 0.5
mkdir -p "$root/docs"
import -window "$main" "$root/docs/screenshot.png"
send_keys "$main" Escape
wait "$app_pid" || true
app_pid=
echo "Wrote $root/docs/screenshot.png"
