#!/usr/bin/env bash
# The real program beside a client that says frames no manager draws: sides
# that are negative as a size (0x80000000), and frames wider than a quarter
# of the screen. Each window keeps its size and stands where it would
# without a frame: the main window and the info box centred, the protocol
# window in the corner, at its first showing and when it is shown again;
# asked before the first showing, and said again once a window is mapped.
#   absurd_frames.sh FAKE_FRAMES PROGRAM ARTIFACT_DIR
set -euo pipefail

fake_frames=$1
shift
source "$(dirname "$0")/../support/xsession.sh"
require_tools xwininfo
begin_x_test "$@"

geometry_of() {  # WINDOW -> "X Y WIDTH HEIGHT" of the window itself
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
expect_at() {  # NAME WINDOW X Y WIDTH HEIGHT
    local at
    at=$(geometry_of "$2")
    [ "$at" = "$3 $4 $5 $6" ] || fail "$1 stands at $at (x y width height), not at $3 $4 $5 $6"
}

protocol_hidden() {
    ! xdotool search --onlyvisible --name '^Zeitquell 1:100 Protokoll$' 2>/dev/null | grep -qx "$protocol"
}

read -r screen_w screen_h < <(xdotool getdisplaygeometry)
main_w=427 main_h=363
for sides in "0x80000000 0x80000000 0x80000000 0x80000000" "300 300 300 300" "0xffffffff 0 20 0"; do
    # shellcheck disable=SC2086
    "$fake_frames" $sides >"$work/fake.log" 2>&1 &
    fake_pid=$!
    end_at_exit "$fake_pid"
    wait_until 5 grep -q ready "$work/fake.log" || fail "fake_frames did not start: $(cat "$work/fake.log")"

    start_program
    # The frame said once the window was mapped comes a moment later.
    sleep 1
    expect_at "the main window (frame $sides)" "$main" \
        $(((screen_w - main_w) / 2)) $(((screen_h - main_h) / 2)) "$main_w" "$main_h"
    open_protocol_window "$main"
    sleep 0.5
    expect_at "the protocol window (frame $sides)" "$protocol" 0 0 215 215
    # Schließen, and shown again: placed by the same checked frame.
    click "$protocol" 107 205
    wait_until 5 protocol_hidden || fail "Schließen did not hide the protocol window (frame $sides)"
    open_protocol_window "$main"
    sleep 0.5
    expect_at "the protocol window shown again (frame $sides)" "$protocol" 0 0 215 215
    click "$main" 200 50 3
    sleep 0.3
    xdotool key Down Down Return
    info=$(find_window '^Info zu Zeitquell 1:100$') || fail "the info box did not open (frame $sides)"
    sleep 0.5
    read -r ix iy iw ih < <(geometry_of "$info")
    dx=$((2 * ix + iw - screen_w)) dy=$((2 * iy + ih - screen_h))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] \
        || fail "the info box ($iw x $ih) stands at $ix,$iy, not centred (frame $sides)"
    # Its OK closes it (Escape does not).
    click "$info" 175 250
    sleep 0.3
    import -window root "$artifacts/absurd-frames-${sides// /-}.png"
    quit_with_alt_f4 "$main"
    # No report of the sanitizers, nor of anything else gone wrong.
    ! grep -q 'runtime error\|ERROR: AddressSanitizer' "$work/app.log" || fail "the program reported: $(cat "$work/app.log")"
    kill "$fake_pid" 2>/dev/null || true
    wait "$fake_pid" 2>/dev/null || true
done
echo "absurd_frames: every window at its size and place, whatever frame another client says"
