# Sourced by the tests and benchmarks that run the real program under an X
# server of their own, with the few things a user does there. Either the
# caller sets work (a scratch folder) before sourcing it, or begin_x_test
# makes one; app_pid is the program it starts.
source "$(dirname "${BASH_SOURCE[0]}")/session.sh"

# The usual start of a test of the real program: its arguments, a scratch
# folder, the program's log shown on failure, an X server of its own
# (started through COMMAND, when given).
begin_x_test() {  # PROGRAM ARTIFACT_DIR [COMMAND...]
    program=$1
    artifacts=$2
    shift 2
    # The tests take screenshots (import) as they go.
    require_tools import
    mkdir -p "$artifacts"
    work=$(mktemp -d)
    show_on_failure "$work/app.log" program
    start_x_server "$work" "$@"
}

start_x_server() {  # WORK [COMMAND...]: the server started through COMMAND (a time namespace, say)
    require_tools Xvfb xdotool xprop
    # A display of its own, on whichever number is free. Without -noreset the
    # server resets whenever its last client leaves, and a reset drops every
    # connection still in its setup: the program starting while one of
    # find_window's xdotool calls ends was told "could not connect".
    exec 3>"$1/display"
    "${@:2}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$1/xvfb.log" 2>&1 &
    xvfb_pid=$!
    show_on_failure "$1/xvfb.log" "X server"
    # Gone before the next test's server looks for a free display.
    end_at_exit "$xvfb_pid"
    wait_until 5 test -s "$1/display" || fail "Xvfb did not start"
    # Started through a command (unshare, which ignores the signal that ends
    # it): the server itself is ended first.
    if [ $# -gt 1 ]; then
        local server
        server=$(pgrep -P "$xvfb_pid" -x Xvfb || true)
        [ -n "$server" ] && end_at_exit "$server"
    fi
    export DISPLAY=":$(head -n1 "$1/display")"
    wait_until 5 xdotool getdisplaygeometry >/dev/null 2>&1 || fail "cannot reach the X server on $DISPLAY"
    export HOME="$1/home" XDG_RUNTIME_DIR="$1/runtime" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# Starts the program (COMMAND, the program by default), its output in
# app.log, and waits for its main window: sets app_pid and main.
start_program() {  # [COMMAND...]
    [ $# -gt 0 ] || set -- "$program"
    "$@" >"$work/app.log" 2>&1 &
    app_pid=$!
    main=$(find_window '^Zeitquell 1:100$') || fail "the main window did not appear ($(x_server_state))"
}

# What a failure to reach the X server needs said: whether it still runs and answers.
x_server_state() {
    local state
    if ended "$xvfb_pid"; then state="the X server on $DISPLAY has ended"; else state="the X server on $DISPLAY runs"; fi
    if xdotool getdisplaygeometry >/dev/null 2>&1; then state+=" and answers"; else state+=" and does not answer"; fi
    echo "$state; $(ls -la /tmp/.X11-unix 2>&1 | tr '\n' ' ')"
}

# Runs this script again, as "SCRIPT --inside PROGRAM WORK ARTIFACTS", in a
# D-Bus session bus of its own on this X server; the bus ends with it.
run_inside_session_bus() {  # PROGRAM ARTIFACTS
    require_tools dbus-run-session
    dbus-run-session -- bash "$0" --inside "$1" "$work" "$2"
}

# Inside the session bus: the screen readers' registry, ready for clients.
start_accessibility_bus() {
    require_tools /usr/libexec/at-spi-bus-launcher dbus-send
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    end_at_exit $!
    wait_until 5 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress \
        >/dev/null 2>&1 || fail "the AT-SPI bus did not start"
}

# The program's first visible window whose name matches, once there (10 s
# at most). Of its class: a manager's frame can carry the window's name too
# (mutter 48 draws frames as windows of its own).
find_window() {  # NAME-REGEX
    wait_until 10 program_window "$1" || return 1
}

# The program's first visible window whose name matches, if there is one.
program_window() {  # NAME-REGEX
    local id
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        if xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"zeitquell"'; then
            echo "$id"
            return 0
        fi
    done
    return 1
}

click() {  # WINDOW X Y [BUTTON]
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.05
    xdotool click "${4:-1}"
    sleep 0.1
}

# The time display's menu, its first item "Protokoll anzeigen...": sets
# protocol to the protocol window.
open_protocol_window() {  # MAIN_WINDOW
    click "$1" 200 50 3
    sleep 0.3
    xdotool key Down Return
    protocol=$(find_window '^Zeitquell 1:100 Protokoll$') || fail "the protocol window did not open"
    sleep 0.3
}

# "Speichern...", the first button below the protocol's list: sets dialog
# to the save dialog.
open_save_dialog() {  # PROTOCOL_WINDOW
    local width height
    read -r width height < <(xdotool getwindowgeometry --shell "$1" \
        | awk -F= '/^(WIDTH|HEIGHT)=/ {printf "%s ", $2} END {print ""}')
    click "$1" $((width / 2)) $((height - 50))
    dialog=$(find_window '^Protokoll speichern$') || fail "the save dialog did not open"
    sleep 0.3
}

# The name typed into the focused save dialog over whatever its name field
# holds, and accepted. On a loaded machine or in the sanitizer build the
# dialog can be busy (its completer listing a folder) while the keys come,
# and the completer's list can take keys or the Return itself: then the name
# is typed again and accepted again, as a user does when the dialog stays.
# For new names only: a Return would answer the question before a file is
# replaced.
save_as() {  # DIALOG PATH
    local try
    for try in 1 2 3; do
        xdotool windowfocus --sync "$1"
        xdotool key ctrl+a
        xdotool type --delay 20 "$2"
        sleep 0.3
        xdotool key Return
        wait_until $((try * 3)) dialog_closed "$1" && return 0
    done
}

dialog_closed() {  # WINDOW
    ! xdotool search --onlyvisible --name '^Protokoll speichern$' 2>/dev/null | grep -qx "$1"
}

wait_for_file() {  # FILE MESSAGE: fails with MESSAGE unless FILE appears, not empty
    wait_until 10 test -s "$1" || fail "$2"
}

quit_with_alt_f4() {  # WINDOW: the program must end, with status 0
    local status=0
    xdotool windowfocus --sync "$1"
    xdotool key alt+F4
    # Under the sanitizers the leak check at the end takes seconds on a loaded machine.
    wait_until 20 ended "$app_pid" || fail "the program did not end within 20 s of Alt+F4"
    wait "$app_pid" 2>/dev/null || status=$?
    app_pid=
    # 127: not this shell's child (xprobe started it), so its status is not ours to know.
    [ "$status" -eq 0 ] || [ "$status" -eq 127 ] || fail "the program ended with status $status"
}

pixel() {  # IMAGE X Y -> srgb(r,g,b)
    /usr/bin/convert "$1" -format "%[pixel:p{$2,$3}]" info:
}

# The main window's buttons, where a pointer presses them (their centres).
start=(213 177) autorun=(213 209) stop=(213 239) shot=(213 271) reset=(213 311)

now_us() { echo "${EPOCHREALTIME/./}"; }

# From now on, every press as the X server stamps it, in $work/presses
# (tests/support/xpresses): the moment a recorded time is held against,
# however late a loaded machine lets this script's clicks land.
listen_to_presses() {
    [ -x "${ZEITQUELL_XPRESSES-}" ] || fail "no xpresses to hear the presses with (ZEITQUELL_XPRESSES)"
    "$ZEITQUELL_XPRESSES" >"$work/presses" 2>"$work/xpresses.log" &
    end_at_exit $!
    wait_until 5 grep -q '^ready$' "$work/presses" 2>/dev/null || fail "xpresses did not start: $(cat "$work/xpresses.log")"
}

heard() { grep -c "^$1 " "$work/presses" || true; }  # press|release

# The X server's stamp of the Nth press (or release) since
# listen_to_presses, counted from 1, in milliseconds, once it is there.
press_stamp() {  # N [press|release]
    local kind=${2:-press}
    wait_until 10 test "$(heard "$kind")" -ge "$1" || fail "$kind $1 was never heard ($(heard "$kind") heard)"
    grep "^$kind " "$work/presses" | sed -n "${1}p" | cut -d' ' -f2
}

# A recorded time, truncated to hundredths, lies within one hundredth below
# the distance of two presses by the X server's stamps; 1 ms more either way
# for each stamp's whole millisecond.
within_stamps() {  # NAME HUNDREDTHS FROM_PRESS TO_PRESS
    local ms=$(($2 * 10)) distance
    distance=$(( $(press_stamp "$4") - $(press_stamp "$3") ))
    ((ms >= distance - 11 && ms <= distance + 1)) \
        || fail "$1 recorded $ms ms, the press was $distance ms after press $3 by the server's stamps"
    echo "$(basename "$0" .sh): $1 recorded at $ms ms, the press $distance ms after press $3 by the server's stamps"
}

# Presses the left button where the pointer is.
press_here() {
    xdotool mousedown 1
}

# Presses the left button where the pointer is, holds it SECONDS and lets
# go.
press_held() {  # SECONDS
    press_here
    sleep "$1"
    xdotool mouseup 1
}

move_to() {  # X Y in the main window
    xdotool mousemove --window "$main" "$1" "$2"
    sleep 0.05
}

hundredths() {  # HH:MM:SS,CC -> hundredths
    local t=$1
    echo $(( (10#${t:0:2} * 3600 + 10#${t:3:2} * 60 + 10#${t:6:2}) * 100 + 10#${t:9:2} ))
}

