#!/usr/bin/env bash
# A press is its moment when the X server's clock steps: stepped back 1 s
# and 10 s and forward 10 s while the watch runs, held still 5 s with the
# server (as a suspended host's clock is), and stepped forward while the
# watch stands. The server's clock is moved by libfaketime, through a file
# it reads at every reading of the clock. Each press is held against the
# server's stamps, less the steps made before it.
#   server_clock_steps.sh PROGRAM ARTIFACT_DIR
set -euo pipefail

source "$(dirname "$0")/../support/xsession.sh"
faketime=$(find /usr/lib -name libfaketimeMT.so.1 -print -quit 2>/dev/null || true)
if [ -z "$faketime" ]; then
    echo "server_clock_steps: libfaketime is not installed (./test installs it)"
    exit 77
fi
clock_dir=$(mktemp -d)
run_at_exit "rm -rf $clock_dir"
clock_file=$clock_dir/server-clock
echo "+0" >"$clock_file"
begin_x_test "$1" "$2" env LD_PRELOAD="$faketime" FAKETIME_TIMESTAMP_FILE="$clock_file" FAKETIME_NO_CACHE=1
listen_to_presses
start_program
# The program asks the server's clock once its first frame is out.
sleep 1.0

# How far the server's clock stands behind this machine's, in ms, as the
# file says it: its "-N" seconds.
behind_ms=0
step_to() {  # SECONDS (negative: behind)
    # Put in place whole: the server reads the file at every reading of its
    # clock, and a file caught between its truncation and its new line
    # gives it no time it can use.
    printf "%+d\n" "$1" >"$clock_file.new"
    mv "$clock_file.new" "$clock_file"
    behind_ms=$((-1000 * $1))
    sleep 0.5
}
# The moment of each press since Start, by its stamp and the steps before it.
declare -a since_start
note_press() {  # N
    since_start[$1]=$(($(press_stamp "$1") - $(press_stamp 1) + behind_ms))
}
split_here() {  # N
    move_to "${shot[@]}"
    press_held 0
    note_press "$1"
    sleep 0.3
}

# 1 Start, 2 a split, 3 after a step back of 1 s, 4 after 10 s more, 5 after
# a step forward of 10 s, 6 after the server stood still 5 s, 7 Stop.
move_to "${start[@]}"
press_held 0
since_start[1]=0
sleep 1.0
split_here 2
step_to -1
split_here 3
step_to -11
split_here 4
step_to -1
split_here 5
# The server stopped 5 s, its clock with it.
kill -STOP "$xvfb_pid"
echo "-6" >"$clock_file"
behind_ms=6000
sleep 5
kill -CONT "$xvfb_pid"
sleep 0.5
split_here 6
move_to "${stop[@]}"
press_held 0
note_press 7
sleep 0.3
# Stepped forward 10 s while the watch stands: 8 Start again, 9 a split, 10 Stop.
step_to 4
move_to "${start[@]}"
press_held 0
note_press 8
sleep 1.0
split_here 9
move_to "${stop[@]}"
press_held 0
note_press 10
sleep 0.3

open_protocol_window "$main"
open_save_dialog "$protocol"
mkdir -p "$work/saved"
save_as "$dialog" "$work/saved/stufen"
saved="$work/saved/stufen.txt"
wait_for_file "$saved" "no protocol was saved"
quit_with_alt_f4 "$main"
cp "$saved" "$artifacts/server-clock-steps.txt"
mapfile -t recorded < <(sed 's/\r$//' "$saved" | grep -E '\((Zw\.Z\. [0-9]+|Stop)\)$')
[ "${#recorded[@]}" -eq 8 ] || fail "the protocol holds ${#recorded[@]} splits and stops, not 8: $(tr '\r\n' '  ' <"$saved")"

# Recorded times, truncated to hundredths, lie within a hundredth below the
# moment (1 ms more either way for each stamp's whole millisecond). After
# the Stop at press 7, the watch counts again from press 8.
check() {  # INDEX PRESS NAME
    local ms=$(($(hundredths "${recorded[$1]:0:11}") * 10)) moment=${since_start[$2]}
    if (($2 > 7)); then
        moment=$((since_start[7] + since_start[$2] - since_start[8]))
    fi
    ((ms >= moment - 11 && ms <= moment + 1)) \
        || fail "$3 recorded $ms ms; it came $moment ms after Start, by the server's stamps and its steps ($(tr '\r\n' '  ' <"$saved"))"
    echo "server_clock_steps: $3 recorded at $ms ms, the press $moment ms after Start"
}
check 0 2 "the split before any step"
check 1 3 "the split after a step back of 1 s"
check 2 4 "the split after a step back of 10 s more"
check 3 5 "the split after a step forward of 10 s"
check 4 6 "the split after the server stood still 5 s"
check 5 7 "Stop"
check 6 9 "the split after a step forward while stopped"
check 7 10 "the second Stop"
