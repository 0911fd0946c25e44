#!/usr/bin/env bash
# The press under GNOME's compositor: the real program in a headless mutter
# on Wayland, pressed through mutter's RemoteDesktop input (D-Bus), which
# mutter stamps itself; press.py checks that each time is the press's, and
# that the info box stays above the main window it blocks.
#   mutter_test.sh PROGRAM
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1-}" != --inside ]; then
    program=$1
    work=$(mktemp -d)
    source "$here/../support/session.sh"
    if ! command -v mutter >/dev/null; then
        echo "mutter_test: mutter is not installed (./test installs it); skipped"
        exit 77
    fi
    require_tools dbus-run-session dbus-send
    require_pyatspi
    unset DISPLAY WAYLAND_DISPLAY
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LC_ALL=C.UTF-8
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/glib-2.0/settings"
    chmod 700 "$XDG_RUNTIME_DIR"
    # New windows in the middle of the screen, where the test finds them
    # (GNOME leaves their place to mutter); settings of the test's own.
    printf '[org/gnome/mutter]\ncenter-new-windows=true\n' >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    dbus-run-session -- bash "$0" --inside "$program" "$work" || fail "the press under mutter is off (see above)"
    echo "mutter press: checked under mutter $(mutter --version 2>/dev/null | awk 'NR == 1 {print $2}')"
    exit 0
fi

program=$2
work=$3
keep_work=1
source "$here/../support/xsession.sh"
show_on_failure "$work/mutter.log" mutter
# The screen cast through which the pointer moves to absolute places is a
# PipeWire stream: a PipeWire of the session's own. Nothing consumes it.
require_tools pipewire
show_on_failure "$work/pipewire.log" pipewire
pipewire >"$work/pipewire.log" 2>&1 &
end_at_exit $!
wait_until 10 test -S "$XDG_RUNTIME_DIR/pipewire-0" || fail "PipeWire did not start"
GSETTINGS_BACKEND=keyfile mutter --headless --virtual-monitor 1280x1024 --wayland --no-x11 \
    --wayland-display zeitquell-mutter >"$work/mutter.log" 2>&1 &
mutter_pid=$!
end_at_exit "$mutter_pid"
mutter_ready() { [ -S "$XDG_RUNTIME_DIR/zeitquell-mutter" ] && dbus-send --session --print-reply \
    --dest=org.gnome.Mutter.RemoteDesktop /org/gnome/Mutter/RemoteDesktop org.freedesktop.DBus.Peer.Ping \
    >/dev/null 2>&1; }
if ! wait_until 20 mutter_ready; then
    if ended "$mutter_pid"; then
        echo "mutter_test: mutter did not start here; skipped. Its log:"
        sed 's/^/  /' "$work/mutter.log"
        exit 77
    fi
    fail "mutter runs but offers no display"
fi
export WAYLAND_DISPLAY=zeitquell-mutter APP_LOG="$work/app.log"
start_accessibility_bus
/usr/bin/python3 "$here/press.py" "$program" mutter - - || fail "the program under mutter (above)"
