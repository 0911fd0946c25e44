#!/usr/bin/env bash
# The press under KDE's compositor: the real program in a headless
# kwin_wayland, pressed through KWin's fake input (wlfakeinput), whose
# events KWin stamps with a clock other than the program's; press.py checks
# that each time is the press's, and that the info box stays above the main
# window it blocks.
#   kwin_test.sh PROGRAM WLFAKEINPUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1-}" != --inside ]; then
    program=$1
    fakeinput=$2
    work=$(mktemp -d)
    source "$here/../support/session.sh"
    if ! command -v kwin_wayland >/dev/null; then
        echo "kwin_test: kwin_wayland is not installed (./test installs kwin-wayland); skipped"
        exit 77
    fi
    require_tools dbus-run-session dbus-send
    require_pyatspi
    # The installed binary carries a file capability, with which a process
    # that is not the session's may not start it; a copy carries none.
    cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
    export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home" LC_ALL=C.UTF-8
    mkdir -p "$XDG_RUNTIME_DIR" "$HOME"
    chmod 700 "$XDG_RUNTIME_DIR"
    unset DISPLAY WAYLAND_DISPLAY
    dbus-run-session -- bash "$0" --inside "$program" "$fakeinput" "$work" \
        || fail "the press under KWin is off (see above)"
    echo "kwin press: checked under KWin $("$work/kwin_wayland" --version 2>/dev/null | awk '{print $2}')"
    exit 0
fi

program=$2
fakeinput=$3
work=$4
keep_work=1
source "$here/../support/xsession.sh"
show_on_failure "$work/kwin.log" kwin
show_on_failure "$work/app.log" program
# Fake input is granted without asking; the scripts' print() lines go to
# the log, where press.py reads where windows are and how they stack.
env -u QT_QPA_PLATFORM KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 QT_LOGGING_RULES="kwin_scripting.debug=true" \
    "$work/kwin_wayland" --virtual --width 1280 --height 1024 --socket zeitquell-kwin --no-lockscreen \
    --no-global-shortcuts >"$work/kwin.log" 2>&1 &
kwin_pid=$!
end_at_exit "$kwin_pid"
kwin_ready() { [ -S "$XDG_RUNTIME_DIR/zeitquell-kwin" ] \
    && dbus-send --session --print-reply --dest=org.kde.KWin /Scripting org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1; }
if ! wait_until 20 kwin_ready; then
    if ended "$kwin_pid"; then
        echo "kwin_test: kwin_wayland did not start here; skipped. Its log:"
        sed 's/^/  /' "$work/kwin.log"
        exit 77
    fi
    fail "kwin_wayland runs but offers no display"
fi
export WAYLAND_DISPLAY=zeitquell-kwin APP_LOG="$work/app.log"
start_accessibility_bus
/usr/bin/python3 "$here/press.py" "$program" kwin "$fakeinput" "$work/kwin.log"
