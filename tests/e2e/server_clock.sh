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
listen_to_presses
start_program
# The program asks the server's clock once its first frame is out.
sleep 1.0
name="server $shift_s s"

# Presses by the server's stamps: 1 Start, 2 a split held 300 ms, 3 Stop,
# 4 Reset, 5 Auto-Start, 6 a split after the countdown, 7 Stop.
move_to "${start[@]}"
press_held 0
sleep 1.0
move_to "${shot[@]}"
press_held 0.3
sleep 0.3
click "$main" "${stop[@]}"
click "$main" "${reset[@]}"

# Auto-Start: the watch starts five seconds after the click, by its own timer.
move_to "${autorun[@]}"
press_held 0
sleep 7.2
move_to "${shot[@]}"
press_held 0.3
sleep 1.0
move_to "${stop[@]}"
press_held 0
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

within_stamps "$name: the split held 300 ms" "$(line_time " (Zw.Z. 1)")" 1 2
# After Auto-Start: between the split and the Stop, the two presses'
# distance. Both times are truncated, so their difference lies up to a
# hundredth either way of it.
reset_at=$(printf '%s\n' "${lines[@]}" | grep -n '^--- Reset ---$' | head -n1 | cut -d: -f1)
split=$(line_time " (Zw.Z. 1)" "$reset_at")
stopped=$(line_time " (Stop)" "$reset_at")
apart=$(( (stopped - split) * 10 )) distance=$(( $(press_stamp 7) - $(press_stamp 6) ))
((apart >= distance - 11 && apart <= distance + 11)) \
    || fail "$name: the split and Stop after Auto-Start lie $apart ms apart, their presses $distance ms by the server's stamps"
# The split after the countdown: the countdown's five seconds begin when
# the program has handled Auto-Start's release, a handler's delay after its
# stamp (up to 150 ms on a loaded machine), and end by the program's own
# timer (10 ms).
split_ms=$((split * 10))
after_release=$(( $(press_stamp 6) - $(press_stamp 5 release) - 5000 ))
((split_ms >= after_release - 150 && split_ms <= after_release + 11)) \
    || fail "$name: the split after Auto-Start recorded $split_ms ms; by the stamps at most $after_release ms after the countdown"
echo "server_clock: $name: the split after Auto-Start recorded $split_ms ms, at most $after_release ms after the countdown by the stamps"
