#!/usr/bin/env bash
# The real program in a Wayland session of its own (weston, headless): it
# connects natively, names itself by its application id, maps its window
# and keeps running until it is told to end.
#   wayland_test.sh PROGRAM
set -euo pipefail

program=$1
work=$(mktemp -d)
source "$(dirname "$0")/../support/session.sh"
show_on_failure "$work/weston.log" weston
require_tools weston

export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" LC_ALL=C.UTF-8
mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
chmod 700 "$XDG_RUNTIME_DIR"
unset DISPLAY
socket=zeitquell-test
weston --backend=headless-backend.so --socket="$socket" --idle-time=0 --log="$work/weston.log" &
end_at_exit $!
wait_until 10 test -S "$XDG_RUNTIME_DIR/$socket" || fail "weston did not start"

# The client's own protocol log shows what it asks of the compositor.
WAYLAND_DEBUG=1 QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY="$socket" "$program" 2>"$work/app.log" &
app_pid=$!
mapped() {
    grep -q 'xdg_toplevel[@#][0-9]*\.set_app_id("de\.zeitquell\.Zeitquell")' "$work/app.log" \
        && grep -q 'xdg_toplevel[@#][0-9]*\.set_title("Zeitquell 1:100")' "$work/app.log" \
        && grep -q 'xdg_surface[@#][0-9]*\.ack_configure' "$work/app.log" \
        && grep -q 'wl_surface[@#][0-9]*\.attach(wl_buffer[@#]' "$work/app.log"
}
wait_until 10 mapped || { ended "$app_pid" && fail "the program ended under Wayland"
    fail "the program mapped no window with its application id under Wayland"; }
grep -q 'xcb' "$work/app.log" && fail "the program fell back to X11"

# Still running a moment later; then ended the way a session ends it.
sleep 0.5
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after mapping its window"
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 143 ] || fail "the program ended with status $status, not by the TERM signal (143)"
if grep -iE 'protocol error|error in client' "$work/weston.log" "$work/app.log" >&2; then
    fail "a Wayland protocol error"
fi
echo "wayland: window mapped natively with app id de.zeitquell.Zeitquell"
