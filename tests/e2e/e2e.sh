#!/usr/bin/env bash
# Drives the real program under its own X server with real X events, as a
# user would, then checks the protocol file it saved byte by byte.
#   e2e.sh PROGRAM ARTIFACT_DIR
set -euo pipefail

program=$1
artifacts=$2
mkdir -p "$artifacts"
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/app.log" ] && sed 's/^/  program: /' "$work/app.log" >&2
    exit 1
}

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || fail "$tool is missing (./test installs it)"
done

# A display of its own, on whichever number is free.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"
export HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$program" >"$work/app.log" 2>&1 &
app_pid=$!

find_window() {  # NAME-REGEX
    local id
    for _ in $(seq 200); do
        id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return 0; }
        kill -0 "$app_pid" 2>/dev/null || return 1
        sleep 0.05
    done
    return 1
}
click() {  # WINDOW X Y [BUTTON]
    xdotool mousemove --window "$1" "$2" "$3"
    sleep 0.05
    xdotool click "${4:-1}"
    sleep 0.1
}

main=$(find_window '^Zeitquell 1:100$') || fail "the main window did not appear"
# Button centres in the main window: Start, Auto-Start, Stop, Zwischenzeit, Reset.
start=(213 177) autorun=(213 209) stop=(213 239) shot=(213 271) reset=(213 311)

click "$main" "${start[@]}"
sleep 1.5
click "$main" "${shot[@]}"
sleep 1.0
click "$main" "${stop[@]}"
click "$main" "${autorun[@]}"
# The countdown resumes the paused watch after five seconds; let it run one more.
sleep 6.0
import -window "$main" "$artifacts/main-window.png"
click "$main" "${stop[@]}"
click "$main" "${reset[@]}"
import -window "$main" "$artifacts/main-window-reset.png"

# Context menu on the time display: its first item opens the protocol window.
click "$main" 200 50 3
sleep 0.3
xdotool key Down Return
protocol=$(find_window '^Zeitquell 1:100 Protokoll$') || fail "the protocol window did not open"
sleep 0.3
read -r px py pw ph < <(xdotool getwindowgeometry --shell "$protocol" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ {printf "%s ", $2} END {print ""}')
[ "$px" = 0 ] && [ "$py" = 0 ] || fail "the protocol window opened at $px,$py, not in the corner"
import -window "$protocol" "$artifacts/protocol-window.png"

# Speichern... is the first of the three buttons below the list.
click "$protocol" $((pw / 2)) $((ph - 50))
dialog=$(find_window '^Protokoll speichern$') || fail "the save dialog did not open"
sleep 0.3
mkdir -p "$work/Läufe"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 "$work/Läufe/protokoll"
xdotool key Return
saved="$work/Läufe/protokoll.txt"
for _ in $(seq 100); do [ -s "$saved" ] && break; sleep 0.05; done
[ -s "$saved" ] || fail "no protocol file was saved"

# Alt+F4 is the menu's "Beenden": the program ends normally.
xdotool windowfocus --sync "$main"
xdotool key alt+F4
for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on Alt+F4"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# The saved bytes: every line ends in CR LF, the last one included.
cp "$saved" "$artifacts/protocol.txt"
[ "$(tail -c 2 "$saved" | od -An -tx1 | tr -d ' \n')" = "0d0a" ] || fail "the file does not end in CR LF"
[ "$(grep -c $'\r$' "$saved")" = "$(wc -l <"$saved")" ] || fail "a line lacks its CR"
mapfile -t lines < <(sed 's/\r$//' "$saved")

hundredths() {  # HH:MM:SS,CC -> hundredths
    local t=$1
    echo $(( (10#${t:0:2} * 3600 + 10#${t:3:2} * 60 + 10#${t:6:2}) * 100 + 10#${t:9:2} ))
}
expect_line() {  # INDEX REGEX
    [[ "${lines[$1]-}" =~ $2 ]] || fail "line $(($1 + 1)) is '${lines[$1]-}', expected /$2/"
}
within() {  # NAME VALUE LOW HIGH
    [ "$2" -ge "$3" ] && [ "$2" -le "$4" ] || fail "$1 is $2 hundredths, expected $3 to $4"
}

[ "${#lines[@]}" -eq 8 ] || fail "expected 8 lines, found ${#lines[@]}: ${lines[*]}"
time_re='^([0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{2})'
expect_line 0 '^--- Start ---$'
expect_line 1 "$time_re \\(Zw\\.Z\\. 1\\)\$"
split=$(hundredths "${lines[1]:0:11}")
expect_line 2 "$time_re \\(Stop\\)\$"
stop1=$(hundredths "${lines[2]:0:11}")
expect_line 3 '^Autostart-Sequenz eingeleitet$'
expect_line 4 '^--- Start ---$'
expect_line 5 "$time_re \\(Stop\\)\$"
stop2=$(hundredths "${lines[5]:0:11}")
expect_line 6 '^--- Reset ---$'
expect_line 7 '^$'

# Times agree with the waits: 1.5 s to the split, 1 s more to Stop, and
# about one second of running after the countdown's five.
within "the split" "$split" 150 260
within "the first stop" $((stop1 - split)) 100 200
within "the run after the countdown" $((stop2 - stop1)) 70 200
echo "e2e: protocol of ${#lines[@]} lines checked (split $split, stop $stop1, stop $stop2 hundredths)"
