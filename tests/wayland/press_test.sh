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
    chmod 755 "$work"
    source "$here/../support/session.sh"
    require_tools sway swaymsg setpriv dbus-run-session
    require_pyatspi
    show_on_failure "$work/sway.log" sway
    show_on_failure "$work/app.log" program
    # sway will not run as root; the compositor's user runs it in a folder of its own.
    user_run="$work/sway-runtime"
    mkdir -p "$user_run"
    chmod 700 "$user_run"
    [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$user_run"
    cat >"$work/sway.config" <<'CONFIG'
output HEADLESS-1 resolution 1280x1024 position 0 0
default_border none
default_floating_border none
for_window [app_id=".*"] floating enable
CONFIG
    chmod 644 "$work/sway.config"
    as_user=()
    [ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    "${as_user[@]}" env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$user_run" WLR_BACKENDS=headless \
        WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman sway -c "$work/sway.config" >"$work/sway.log" 2>&1 &
    end_at_exit $!
    sway_ready() { [ -S "$user_run/wayland-1" ] && ls "$user_run"/sway-ipc.* >/dev/null 2>&1; }
    wait_until 10 sway_ready || fail "sway did not start"
    export WAYLAND_DISPLAY="$user_run/wayland-1" SWAYSOCK
    SWAYSOCK=$(ls "$user_run"/sway-ipc.* | head -n1)
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" LC_ALL=C.UTF-8 APP_LOG="$work/app.log"
    mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY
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
