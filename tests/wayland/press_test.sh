#!/usr/bin/env bash
# The press under Wayland: the real program in a headless sway, whose seat
# gets a pointer of ours (wlpointer, a virtual pointer); press.py presses
# and reads the times the program shows through AT-SPI.
#   press_test.sh PROGRAM WLPOINTER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1-}" != --inside ]; then
    program=$1
    wlpointer=$2
    work=$(mktemp -d)
    source "$here/../support/session.sh"
    source "$here/../support/sway.sh"
    require_tools dbus-run-session
    require_pyatspi
    show_on_failure "$work/app.log" program
    start_headless_sway 'output HEADLESS-1 resolution 1280x1024 position 0 0
for_window [app_id=".*"] floating enable'
    export APP_LOG="$work/app.log"
    dbus-run-session -- bash "$0" --inside "$program" "$wlpointer" "$work" || fail "the press under Wayland is off (see above)"
    echo "wayland press: checked under sway $(sway --version | awk '{print $3}')"
    exit 0
fi

program=$2
wlpointer=$3
work=$4
keep_work=1
source "$here/../support/xsession.sh"
start_accessibility_bus
/usr/bin/python3 "$here/press.py" "$program" sway "$wlpointer" "$SWAYSOCK"
