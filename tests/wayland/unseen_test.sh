#!/usr/bin/env bash
# Nothing wakes for a display nobody sees, under Wayland: the real program in
# a headless sway, the watch running, its workspace switched away and back;
# then Auto-Start, away again: the countdown starts the watch meanwhile.
# Counted as the threads' voluntary context switches.
#   unseen_test.sh PROGRAM WLPOINTER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
wlpointer=$2
work=$(mktemp -d)
source "$here/../support/session.sh"
source "$here/../support/sway.sh"
show_on_failure "$work/app.log" program
start_headless_sway 'output HEADLESS-1 resolution 1280x1024 position 0 0
for_window [app_id=".*"] floating enable'

QT_QPA_PLATFORM=wayland "$program" >"$work/app.log" 2>&1 &
app_pid=$!
end_at_exit "$app_pid"
window_place() {
    swaymsg -s "$SWAYSOCK" -t get_tree | python3 -c '
import json, sys
stack = [json.load(sys.stdin)]
while stack:
    node = stack.pop()
    if node.get("app_id") == "de.zeitquell.Zeitquell" and node.get("name") == "Zeitquell 1:100":
        print(node["rect"]["x"], node["rect"]["y"])
        break
    stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))'
}
placed() { [ -n "$(window_place)" ]; }
wait_until 10 placed || fail "the main window did not come up under sway"
read -r x y < <(window_place)
sleep 0.5

coproc pointer { "$wlpointer" 1280 1024; }
read -r line <&"${pointer[0]}"
[ "$line" = ready ] || fail "wlpointer did not start"
send() { echo "$1" >&"${pointer[1]}"; read -r _ <&"${pointer[0]}"; }
press() {  # X Y in the main window
    send "move $((x + $1)) $((y + $2))"
    sleep 0.05
    send down
    send up
    sleep 0.1
}
workspace() { swaymsg -s "$SWAYSOCK" workspace "$1" >/dev/null; sleep 0.5; }

press 213 177  # Start
expect_wakeups "running, shown" 100 100000
workspace 2
expect_wakeups "running, on another workspace" 0 4
workspace 1
expect_wakeups "running, shown again" 100 100000

press 213 239  # Stop
press 213 311  # Reset
press 213 209  # Auto-Start
workspace 2
sleep 5
expect_wakeups "after the countdown, on another workspace" 0 4
workspace 1
expect_wakeups "after the countdown, shown again" 100 100000
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
echo "wayland unseen: under sway $(sway --version | awk '{print $3}') the display refreshes only while seen"
