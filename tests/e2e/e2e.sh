#!/usr/bin/env bash
# Drives the real program under its own X server with real X events, as a
# user would, then checks the protocol file it saved byte by byte.
#   e2e.sh PROGRAM ARTIFACT_DIR
set -euo pipefail

source "$(dirname "$0")/../support/xsession.sh"
begin_x_test "$@"

start_program
listen_to_presses

# Presses 1 to 7: Start, the two of a double click on Zwischenzeit, Stop,
# Auto-Start, Stop, Reset.
click "$main" "${start[@]}"
sleep 1.5
# A double click on Zwischenzeit: two runners close together, two splits.
xdotool mousemove --window "$main" "${shot[@]}"
sleep 0.05
xdotool click --repeat 2 --delay 120 1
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
open_protocol_window "$main"
read -r px py pw ph < <(xdotool getwindowgeometry --shell "$protocol" | awk -F= '/^(X|Y|WIDTH|HEIGHT)=/ {printf "%s ", $2} END {print ""}')
[ "$px" = 0 ] && [ "$py" = 0 ] || fail "the protocol window opened at $px,$py, not in the corner"
import -window "$protocol" "$artifacts/protocol-window.png"

open_save_dialog "$protocol"
mkdir -p "$work/saved"
xdotool windowfocus --sync "$dialog"
# Listing /proc for the name's completion once froze the program: the dialog
# read /proc/kmsg to learn its type. It must still take the real name after.
xdotool type --delay 20 "/proc/"
sleep 1.0
import -window "$dialog" "$artifacts/save-dialog.png"
save_as "$dialog" "$work/saved/protokoll"
saved="$work/saved/protokoll.txt"
wait_for_file "$saved" "no protocol file was saved (see save-dialog.png)"

# Alt+F4 is the menu's "Beenden": the program ends normally.
quit_with_alt_f4 "$main"
# Qt's file dialog keeps its history in the user's settings when it goes;
# the program keeps nothing of the user's, neither there nor elsewhere in HOME.
left=$(find "$HOME" -mindepth 1 -newer "$saved" -print)
[ -z "$left" ] || fail "the program left files in HOME: $left"
[ ! -e "$HOME/.config/QtProject.conf" ] || fail "Qt's settings were written: $HOME/.config/QtProject.conf"

# (Umlauts in folder names are covered by the protocol window's own tests: xdotool
# cannot type them reliably.)
# The saved bytes: every line ends in CR LF, the last one included.
cp "$saved" "$artifacts/protocol.txt"
[ "$(tail -c 2 "$saved" | od -An -tx1 | tr -d ' \n')" = "0d0a" ] || fail "the file does not end in CR LF"
[ "$(grep -c $'\r$' "$saved")" = "$(wc -l <"$saved")" ] || fail "a line lacks its CR"
mapfile -t lines < <(sed 's/\r$//' "$saved")

expect_line() {  # INDEX REGEX
    [[ "${lines[$1]-}" =~ $2 ]] || fail "line $(($1 + 1)) is '${lines[$1]-}', expected /$2/"
}
[ "${#lines[@]}" -eq 9 ] || fail "expected 9 lines, found ${#lines[@]}: ${lines[*]}"
time_re='^([0-9]{2}:[0-9]{2}:[0-9]{2},[0-9]{2})'
expect_line 0 '^--- Start ---$'
expect_line 1 "$time_re \\(Zw\\.Z\\. 1\\)\$"
split=$(hundredths "${lines[1]:0:11}")
expect_line 2 "$time_re \\(Zw\\.Z\\. 2\\)\$"
split2=$(hundredths "${lines[2]:0:11}")
expect_line 3 "$time_re \\(Stop\\)\$"
stop1=$(hundredths "${lines[3]:0:11}")
expect_line 4 '^Autostart-Sequenz eingeleitet$'
expect_line 5 '^--- Start ---$'
expect_line 6 "$time_re \\(Stop\\)\$"
stop2=$(hundredths "${lines[6]:0:11}")
expect_line 7 '^--- Reset ---$'
expect_line 8 '^$'

# Each time is its press's, by the X server's stamps: both splits of the
# double click and the Stop after Start's press.
within_stamps "the split" "$split" 1 2
within_stamps "the double click's second split" "$split2" 1 3
within_stamps "the first stop" "$stop1" 1 4
# The countdown keeps its own time: five seconds from the moment its click
# was handled, after the release, and the watch resumes there. So the run
# after it is the second Stop's press less that moment, which lies a
# handler's delay after the release's stamp (up to 150 ms on a loaded
# machine) and within the timer's precision (10 ms) of five seconds later.
run_ms=$(( (stop2 - stop1) * 10 ))
after_release=$(( $(press_stamp 6) - $(press_stamp 5 release) - 5000 ))
((run_ms >= after_release - 150 && run_ms <= after_release + 11)) \
    || fail "the run after the countdown is $run_ms ms; by the stamps at most $after_release ms"
echo "e2e: protocol of ${#lines[@]} lines checked (split $split, stop $stop1, stop $stop2 hundredths)"
