#!/usr/bin/env bash
# The stopwatch never waits for a save: the real program saves while strace
# holds its file's flush for 12 s, as a slow disk or a network share does.
# Meanwhile the display runs on, and a split and a Stop pressed during the
# save are recorded at their presses; the quit at the end waits for nothing.
#   slow_save.sh PROGRAM ARTIFACT_DIR
set -euo pipefail

source "$(dirname "$0")/../support/xsession.sh"
require_tools strace
begin_x_test "$@"
listen_to_presses
start_program

# Presses by the server's stamps: 1 Start, 2 the display's menu, 3
# "Speichern...", 4 a split and 5 Stop during the save.
move_to "${start[@]}"
press_held 0
open_protocol_window "$main"
open_save_dialog "$protocol"

# The first flush of the program waits 12 s: the save's own, of its new file.
strace -f -p "$app_pid" -e trace=fsync -e inject=fsync:delay_enter=12000000:when=1 -o "$work/strace.log" 2>"$work/strace.err" &
strace_pid=$!
end_at_exit "$strace_pid"
show_on_failure "$work/strace.err" strace
wait_until 5 grep -q attached "$work/strace.err" 2>/dev/null || fail "strace did not attach to the program"
mkdir -p "$work/saved"
save_as "$dialog" "$work/saved/langsam"
saved="$work/saved/langsam.txt"
saving_since=$(now_us)
sleep 1.0

# The display runs: a picture of it taken later differs from the first
# (within 5 s: strace, which stops every thread at each of its calls,
# slows the program on a loaded machine).
import -window "$main" -crop 405x80+11+11 "$work/display-1.png"
display_moved() {
    import -window "$main" -crop 405x80+11+11 "$work/display-2.png"
    [ "$(md5sum <"$work/display-1.png")" != "$(md5sum <"$work/display-2.png")" ]
}
if ! wait_until 5 display_moved; then
    cp "$work/display-1.png" "$work/display-2.png" "$artifacts/" 2>/dev/null || true
    fail "the time display stood still for 5 s while the protocol was being saved (display-1.png, display-2.png)"
fi
# A split held 300 ms, then Stop, both during the save.
move_to "${shot[@]}"
press_held 0.3
sleep 0.5
move_to "${stop[@]}"
press_held 0
sleep 0.5
import -window root "$artifacts/slow-save-progress.png"
[ -e "$saved" ] && fail "the save ended before its flush was let go"

wait_until 20 test -s "$saved" || fail "the slowed save did not end"
took_ms=$(( ($(now_us) - saving_since) / 1000 ))
((took_ms >= 10000)) || fail "the save took only $took_ms ms: strace did not hold it"
echo "slow_save: the save took $took_ms ms"
kill "$strace_pid" 2>/dev/null || true
# What the protocol held when the name was accepted: only the Start.
[ "$(sed 's/\r$//' "$saved")" = "--- Start ---" ] || fail "the slowed save holds: $(cat "$saved")"

# The presses during the save are in the protocol, at their moments.
sleep 5.5  # until "Gespeichert in ..." has gone
open_save_dialog "$protocol"
save_as "$dialog" "$work/saved/danach"
after="$work/saved/danach.txt"
wait_for_file "$after" "the second save did not end"
quit_with_alt_f4 "$main"
cp "$after" "$artifacts/slow-save-protocol.txt"
mapfile -t lines < <(sed 's/\r$//' "$after")
[ "${#lines[@]}" -eq 3 ] || fail "expected Start, a split and Stop, found: ${lines[*]}"
[[ "${lines[1]}" == *" (Zw.Z. 1)" ]] || fail "no split: ${lines[1]}"
[[ "${lines[2]}" == *" (Stop)" ]] || fail "no Stop: ${lines[2]}"
within_stamps "the split during the save" "$(hundredths "${lines[1]:0:11}")" 1 4
within_stamps "the Stop during the save" "$(hundredths "${lines[2]:0:11}")" 1 5
