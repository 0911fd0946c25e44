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
    # mutter's remote pointer moves by steps only, and press.py keeps track
    # of where it stands. Now and then the program sees the pointer arrive
    # on the button and then leave its window at the press, and no pointer
    # event comes after it in that session (mutter 43, seen in the
    # program's Wayland log): the presses are lost. Another session, in a
    # fresh mutter, then; the program has to pass one of them whole.
    for attempt in 1 2 3; do
        run="$work/attempt-$attempt"
        export XDG_RUNTIME_DIR="$run/runtime" HOME="$run/home" XDG_CONFIG_HOME="$run/home/.config" LC_ALL=C.UTF-8
        mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/glib-2.0/settings"
        chmod 700 "$XDG_RUNTIME_DIR"
        # New windows in the middle of the screen, where the test finds them
        # (GNOME leaves their place to mutter); settings of the test's own.
        printf '[org/gnome/mutter]\ncenter-new-windows=true\n' >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
        if dbus-run-session -- bash "$0" --inside "$program" "$run"; then
            echo "mutter press: checked under mutter $(mutter --version 2>/dev/null | awk 'NR == 1 {print $2}')" \
                "(session $attempt)"
            exit 0
        fi
        echo "mutter_test: session $attempt failed (above)"
    done
    fail "the press under mutter is off (see above)"
fi

program=$2
work=$3
keep_work=1
source "$here/../support/xsession.sh"
show_on_failure "$work/mutter.log" mutter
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
/usr/bin/python3 "$here/press.py" "$program" mutter - -
