#!/usr/bin/env bash
# A press is its moment whatever the X server's clock: the real program under
# an X server on this machine's clock, one 3 s behind and one 3 s ahead
# (a time namespace of the server's own, as a remote display, a nested
# server or a server in a container has). On each: a split held 300 ms
# after Start, and a split and Stop after Auto-Start, whose countdown keeps
# the program's own time.
#   server_clock.sh PROGRAM ARTIFACT_DIR
set -euo pipefail

program=$1
artifacts=$2

if [ "${3-}" != --inside ]; then
    status=0
    for shift_s in 0 -3 3; do
        bash "$0" "$program" "$artifacts" --inside "$shift_s" || status=$?
        [ "$status" -eq 0 ] || exit "$status"
    done
    exit 0
fi

shift_s=$4
source "$(dirname "$0")/../support/xsession.sh"
server=()
if [ "$shift_s" != 0 ]; then
    require_tools unshare
    unshare --time --monotonic="$shift_s" --fork true 2>/dev/null \
        || { echo "server_clock: no time namespace here, $shift_s s skipped"; exit 0; }
    server=(unshare --time --monotonic="$shift_s" --fork --kill-child)
fi
begin_x_test "$program" "$artifacts" "${server[@]}"
start_program
# The program asks the server's clock once its first frame is out.
sleep 1.0
name="server $shift_s s"

# Start, then a split held 300 ms.
move_to "${start[@]}"
press_held 0
start_before=$pressed_before start_after=$pressed_after
sleep 1.0
move_to "${shot[@]}"
press_held 0.3
held_before=$pressed_before held_after=$pressed_after
sleep 0.3
click "$main" "${stop[@]}"
click "$main" "${reset[@]}"

# Auto-Start: the watch starts five seconds after the click, by its own timer.
move_to "${autorun[@]}"
press_here
# The countdown begins with the click, at the release.
released_before=$(now_us)
xdotool mouseup 1
released_after=$(now_us)
sleep 7.2
move_to "${shot[@]}"
press_held 0.3
late_before=$pressed_before late_after=$pressed_after
sleep 1.0
move_to "${stop[@]}"
press_held 0
stop_before=$pressed_before stop_after=$pressed_after
sleep 0.3

open_protocol_window "$main"
open_save_dialog "$protocol"
mkdir -p "$work/saved"
save_as "$dialog" "$work/saved/uhr"
saved="$work/saved/uhr.txt"
wait_for_file "$saved" "no protocol was saved"
quit_with_alt_f4 "$main"
cp "$saved" "$artifacts/server-clock-$shift_s.txt"
mapfile -t lines < <(sed 's/\r$//' "$saved")
line_time() {  # PATTERN -> the hundredths of the first line ending so, after the line given by SKIP
    local line n=0
    for line in "${lines[@]}"; do
        n=$((n + 1))
        ((n > ${2:-0})) || continue
        [[ "$line" == *"$1" ]] && { hundredths "${line:0:11}"; return 0; }
    done
    fail "$name: no line '$1' in the protocol: ${lines[*]}"
}

within_press "$name: the split held 300 ms" "$(line_time " (Zw.Z. 1)")" \
    "$start_before" "$start_after" "$held_before" "$held_after"
# After Auto-Start: between the split and the Stop, the two presses' distance;
# the split itself near its press after the countdown, which the program
# times with its own timer. Both times are truncated, so their difference
# may also lie up to a hundredth above the distance (10 ms more at its end).
reset_at=$(printf '%s\n' "${lines[@]}" | grep -n '^--- Reset ---$' | head -n1 | cut -d: -f1)
split=$(line_time " (Zw.Z. 1)" "$reset_at")
stopped=$(line_time " (Stop)" "$reset_at")
within_press "$name: the Stop after the split, after Auto-Start" "$((stopped - split))" \
    "$late_before" "$late_after" "$stop_before" "$((stop_after + 10000))"
# The countdown's five seconds begin when the program has handled the
# release, and end by its own timer: 20 ms either way for both.
low=$(( (late_before - released_after) / 1000 - 5000 - 30 ))
high=$(( (late_after - released_before) / 1000 - 5000 + 10 ))
((split * 10 >= low && split * 10 <= high)) \
    || fail "$name: the split after Auto-Start recorded $((split * 10)) ms, its press was $((low + 30)) to $((high - 10)) ms after the countdown"
echo "server_clock: $name: the split after Auto-Start recorded $((split * 10)) ms, its press $((low + 30)) to $((high - 10)) ms after the countdown"
