#!/usr/bin/env bash
# The real program under a real X11 window manager, which frames and places
# windows itself: the main window and the info box centred by their frames,
# the protocol window's frame in the screen's corner at its first showing
# and at a later one, 215 x 215 with its frame, and the info box kept above
# the main window that it blocks when the main window is clicked; the
# running display refreshed only while it can be seen.
#   x11_manager.sh MANAGER PROGRAM ARTIFACT_DIR   (MANAGER: openbox, mutter, kwin_x11)
set -euo pipefail

manager=$1
shift
source "$(dirname "$0")/../support/xsession.sh"
case "$manager" in
openbox) manager_command=(openbox) ;;
mutter) manager_command=(mutter --x11 --replace --sm-disable) ;;
kwin_x11) manager_command=(kwin_x11 --replace) ;;
*) fail "no such window manager in this test: $manager" ;;
esac
if ! command -v "${manager_command[0]}" >/dev/null; then
    echo "x11_manager: $manager is not installed (./test installs it); skipped"
    exit 77
fi
require_tools xwininfo dbus-daemon
begin_x_test "$@"
artifacts+="/$manager"
mkdir -p "$artifacts"

# GNOME's and KDE's managers want a session bus; a private one.
dbus-daemon --session --nofork --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
end_at_exit $!
wait_until 5 test -s "$work/bus" || fail "the session bus did not start"
DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
export DBUS_SESSION_BUS_ADDRESS

"${manager_command[@]}" >"$work/manager.log" 2>&1 &
manager_pid=$!
end_at_exit "$manager_pid"
show_on_failure "$work/manager.log" "$manager"
manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
if ! wait_until 20 manager_runs; then
    if ended "$manager_pid"; then
        # Cannot start on this machine: said, and skipped, never passed.
        echo "x11_manager: $manager did not start here; skipped. Its log:"
        sed 's/^/  /' "$work/manager.log"
        exit 77
    fi
    fail "$manager runs but did not take the screen"
fi
# A manager takes a moment after claiming the screen before it manages windows.
sleep 1

start_program
sleep 1

# The frame's outer rectangle, "X Y WIDTH HEIGHT": the window's own, grown
# by the extents its manager set (none for an unframed window).
frame_of() {  # WINDOW
    local x y width height extents left=0 right=0 top=0 bottom=0
    read -r x y width height < <(xwininfo -id "$1" | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}')
    extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    [ -n "$extents" ] && IFS=, read -r left right top bottom <<<"$extents"
    echo "$((x - left)) $((y - top)) $((width + left + right)) $((height + top + bottom))"
}
# The screen's free area, where windows are centred: "X Y WIDTH HEIGHT".
area_w=
read -r area_x area_y area_w area_h < <(xprop -root _NET_WORKAREA 2>/dev/null \
    | sed -n 's/.*= *//p' | tr -d ' ' | awk -F, 'NF >= 4 {print $1, $2, $3, $4; exit}') || true
if [ -z "${area_w-}" ]; then
    read -r area_w area_h < <(xdotool getdisplaygeometry)
    area_x=0 area_y=0
fi

expect_centred() {  # NAME WINDOW
    local x y width height dx dy
    read -r x y width height < <(frame_of "$2")
    # Within a pixel of the middle either way (an odd difference rounds).
    dx=$((2 * x + width - 2 * area_x - area_w)) dy=$((2 * y + height - 2 * area_y - area_h))
    [ "${dx#-}" -le 2 ] && [ "${dy#-}" -le 2 ] \
        || fail "$1's frame $width x $height is at $x,$y, not centred in $area_w x $area_h at $area_x,$area_y"
}
expect_in_corner() {  # WHEN WINDOW [WIDTH HEIGHT]
    local x y width height
    read -r x y width height < <(frame_of "$2")
    [ "$x" = 0 ] && [ "$y" = 0 ] || fail "the protocol window's frame stands at $x,$y at its $1 showing, not in the corner"
    if [ $# -gt 2 ]; then
        [ "$width" = "$3" ] && [ "$height" = "$4" ] \
            || fail "the protocol window measures $width x $height with its frame at its $1 showing, not $3 x $4"
    fi
    return 0
}

expect_centred "the main window" "$main"
import -window root "$artifacts/desktop.png"

open_protocol_window "$main"
expect_in_corner first "$protocol" 215 215
# Moved and closed by its own button, it opens in the corner again, the size kept.
xdotool windowmove --sync "$protocol" 400 300 || true
sleep 0.5
read -r _ _ width height < <(frame_of "$protocol")
read -r _ client_height < <(xdotool getwindowgeometry --shell "$protocol" \
    | awk -F= '/^(WIDTH|HEIGHT)=/ {printf "%s ", $2} END {print ""}')
click "$protocol" 100 $((client_height - 10))
gone() { ! program_window "$1" >/dev/null; }
wait_until 5 gone '^Zeitquell 1:100 Protokoll$' \
    || fail "Schließen did not hide the protocol window"
open_protocol_window "$main"
expect_in_corner later "$protocol" "$width" "$height"
import -window root "$artifacts/protocol-corner.png"

# The info box, from the time display's menu (its second item).
click "$main" 200 50 3
sleep 0.3
xdotool key Down Down Return
info=$(find_window '^Info zu Zeitquell 1:100$') || fail "the info box did not open"
sleep 0.5
expect_centred "the info box" "$info"
transient=$(xprop -id "$info" WM_TRANSIENT_FOR | awk '{print $NF}')
[ "$((transient))" = "$main" ] || fail "the info box is transient for $transient, not for the main window"
# A click on the main window beside the box: the box stays above it.
click "$main" 15 180
sleep 0.5
stacking=$(xprop -root _NET_CLIENT_LIST_STACKING | sed -n 's/.*# *//p' | tr -d ' ')
main_at=-1 info_at=-1 at=0
for id in ${stacking//,/ }; do
    [ "$((id))" = "$main" ] && main_at=$at
    [ "$((id))" = "$info" ] && info_at=$at
    at=$((at + 1))
done
import -window root "$artifacts/info-above.png"
[ "$main_at" -ge 0 ] && [ "$info_at" -gt "$main_at" ] \
    || fail "a click on the main window put it above the info box (bottom to top: $stacking)"
! gone '^Info zu Zeitquell 1:100$' \
    || fail "the info box went away at a click on the main window"

# OK closes the box; the main window takes clicks again.
click "$info" 175 250
wait_until 5 gone '^Info zu Zeitquell 1:100$' \
    || fail "OK did not close the info box"

# Running, minimized, then on another workspace: nothing wakes for a display
# nobody sees; seen again, it runs. Counted as the threads' voluntary
# context switches: about 100 a second while it refreshes.
# Start, past the double-click time of the box's OK (a press that soon
# after a window closed is that click's second half).
sleep 0.6
click "$main" 213 177
expect_wakeups shown 100 400
xdotool windowminimize "$main"
sleep 0.5
expect_wakeups minimized 0 4
xdotool windowactivate "$main" 2>/dev/null || true
sleep 0.5
expect_wakeups "shown again" 100 400
if [ "$(xdotool get_num_desktops 2>/dev/null || echo 1)" -ge 2 ]; then
    xdotool set_desktop 1
    sleep 0.5
    expect_wakeups "on another workspace" 0 4
    xdotool set_desktop 0
    sleep 0.5
    expect_wakeups "back on its workspace" 100 400
else
    echo "x11_manager: $manager has one workspace here; the workspace switch skipped"
fi
# Auto-Start, then minimized: the countdown starts the watch all the same.
click "$main" 213 239
click "$main" 213 311
click "$main" 213 209
xdotool windowminimize "$main"
sleep 5.5
expect_wakeups "minimized, after the countdown" 0 4
xdotool windowactivate "$main" 2>/dev/null || true
sleep 0.5
expect_wakeups "shown after the countdown" 100 400

quit_with_alt_f4 "$main"
echo "x11_manager: under $manager the windows stand where they belong, by their frames, and refresh only while seen"
