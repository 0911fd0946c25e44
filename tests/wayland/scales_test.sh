#!/usr/bin/env bash
# The real program in a headless sway whose output has a fractional scale
# (1.25, 1.5, 1.75): with the fractional-scale protocol the program draws at
# that scale itself, and every side of the displays' and the lowered box's
# frames is as wide as the others in device pixels, as under X11.
#   scales_test.sh PROGRAM ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
source "$here/../support/session.sh"
source "$here/../support/sway.sh"
require_tools grim convert compare
show_on_failure "$work/app.log" program
check() { /usr/bin/python3 "$here/../desktops/looks_check.py" "$@"; }

# The output a whole number of device pixels in both directions at every
# scale (1280 x 960 logical), or grim's picture of it is resampled; the
# window in its top-left corner.
start_headless_sway 'output HEADLESS-1 resolution 1600x1200 position 0 0 scale 1.25
for_window [app_id=".*"] floating enable, move position 0 0'

program_shown() { swaymsg -t get_tree 2>/dev/null | grep -q '"app_id": "de.zeitquell.Zeitquell"'; }
for scale in 1.25 1.5 1.75; do
    read -r width height < <(awk -v s="$scale" 'BEGIN {printf "%d %d\n", 1280 * s, 960 * s}')
    swaymsg output HEADLESS-1 resolution "${width}x$height" scale "$scale" >/dev/null
    WAYLAND_DEBUG=1 QT_QPA_PLATFORM=wayland "$program" >"$work/app.log" 2>&1 &
    app_pid=$!
    wait_until 10 program_shown || fail "the main window did not appear at scale $scale"
    # Qt 6.4 (Debian 12) knows no fractional scale under Wayland: it draws
    # at 2 and the compositor shrinks that, which no program can keep even.
    if ! wait_until 5 grep -q 'preferred_scale' "$work/app.log"; then
        echo "wayland scales: skipped, this Qt asks the compositor for no fractional scale"
        exit 77
    fi
    # Once drawn and still: two pictures in a row the same, with digits.
    shot="$artifacts/wayland-scale-$scale.png"
    read -r x y w h < <(awk -v s="$scale" 'BEGIN {printf "%d %d %d %d\n", 20 * s, 20 * s, 380 * s, 60 * s}')
    drawn() {
        grim "$shot" && sleep 0.2 && grim "$work/again.png" \
            && [ "$(compare -metric AE "$shot" "$work/again.png" null: 2>&1 || true)" = 0 ] \
            && check written "$shot" "$x" "$y" "$w" "$h" "$x" "$y" >/dev/null
    }
    wait_until 10 drawn || fail "the main window was not drawn and still at scale $scale (the last picture: $shot)"
    check edges "$shot" "$scale" 11 11 405 80 "the time display"
    check edges "$shot" "$scale" 80 101 266 35 "the split display"
    check edges "$shot" "$scale" 80 156 266 176 "the lowered box"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=
    wait_until 10 bash -c '! swaymsg -t get_tree 2>/dev/null | grep -q "de.zeitquell.Zeitquell"' \
        || fail "the main window stayed after the program ended at scale $scale"
done
echo "wayland scales: frames even at 1.25, 1.5 and 1.75 under sway $(sway --version | awk '{print $3}')"
