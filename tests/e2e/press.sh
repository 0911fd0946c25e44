#!/usr/bin/env bash
# The recorded moment is the press, as the X server stamped it: the real
# program under its own X server, its buttons held, its handlers delayed by
# stopping the process, a burst of clicks queued while it is stopped, a
# double click on the info box's OK, and presses on the main window while
# the save dialog is open. The saved protocol's times are checked against
# the X server's own stamps of the presses.
#   press.sh PROGRAM ARTIFACT_DIR
set -euo pipefail

source "$(dirname "$0")/../support/xsession.sh"
begin_x_test "$@"

start_program
listen_to_presses

# Press 1: Start.
move_to "${start[@]}"
press_held 0.1

# Zwischenzeit held 300 ms: its click comes at the release.
sleep 1.0
move_to "${shot[@]}"
press_held 0.3

# Zwischenzeit whose handler runs 12 s late, longer than any stall a
# desktop should see: the program is stopped from just after the press
# until after the release.
sleep 0.5
press_here
kill -STOP "$app_pid"
sleep 12
xdotool mouseup 1
kill -CONT "$app_pid"

# A burst of clicks sent while the program is stopped; it handles them
# all at once when it goes on.
sleep 0.5
burst_clicks=200 burst_delay_ms=8
kill -STOP "$app_pid"
xdotool click --repeat "$burst_clicks" --delay "$burst_delay_ms" 1
kill -CONT "$app_pid"
sleep 1.0
click "$main" "${stop[@]}"

# A double click on the info box's OK, where the box lies over Reset: the
# first click closes the box, the second must not reach Reset.
click "$main" 200 50 3
sleep 0.3
xdotool key Down Down Return
box=$(find_window '^Info zu Zeitquell 1:100$') || fail "the info box did not open"
sleep 0.3
read -r bx by < <(xdotool getwindowgeometry --shell "$box" | awk -F= '/^(X|Y)=/ {printf "%s ", $2} END {print ""}')
read -r mx my < <(xdotool getwindowgeometry --shell "$main" | awk -F= '/^(X|Y)=/ {printf "%s ", $2} END {print ""}')
ok_x=$((bx + 175)) ok_y=$((by + 258))
# Inside OK (97..253, 237..263 of the box) and inside Reset (90..336, 298..324 of the main window).
((ok_y - my >= 298 && ok_y - my <= 324 && ok_x - mx >= 90 && ok_x - mx <= 336)) \
    || fail "the info box's OK does not lie over Reset here"
xdotool mousemove "$ok_x" "$ok_y"
sleep 0.05
xdotool click --repeat 2 --delay 80 1
sleep 0.5
xdotool search --onlyvisible --name '^Info zu Zeitquell 1:100$' >/dev/null && fail "the info box is still open"

# The save dialog open, the watch running: a split and a Stop on the main
# window reach the protocol that is then saved.
click "$main" "${start[@]}"
open_protocol_window "$main"
open_save_dialog "$protocol"
click "$main" "${shot[@]}"
click "$main" "${stop[@]}"
import -window root "$artifacts/press-save-dialog-open.png"
mkdir -p "$work/saved"
save_as "$dialog" "$work/saved/druck"
saved="$work/saved/druck.txt"
wait_for_file "$saved" "no protocol file was saved (see press-save-dialog-open.png)"
quit_with_alt_f4 "$main"
cp "$saved" "$artifacts/press-protocol.txt"

mapfile -t lines < <(sed 's/\r$//' "$saved")
split_time() {  # N -> the hundredths of split N
    local line
    for line in "${lines[@]}"; do
        [[ "$line" == *" (Zw.Z. $1)" ]] && { hundredths "${line:0:11}"; return 0; }
    done
    fail "no split $1 in the protocol: ${lines[*]}"
}
[ "${lines[0]}" = "--- Start ---" ] || fail "the protocol begins with '${lines[0]}'"
# By the X server's stamps: press 2 the split held 300 ms, press 3 the
# split handled 12 s late, presses 4 to 203 the burst.
within_stamps "the split held 300 ms" "$(split_time 1)" 1 2
within_stamps "the split handled 12 s late" "$(split_time 2)" 1 3

# The burst: each split at its own press, not bunched at the moment the
# program went on.
stamps=()
mapfile -t stamps < <(grep '^press ' "$work/presses" | cut -d' ' -f2)
((${#stamps[@]} >= burst_clicks + 3)) || fail "only ${#stamps[@]} presses were heard"
previous=0
for n in $(seq 3 $((burst_clicks + 2))); do
    t=$(split_time "$n")
    ms=$((t * 10)) distance=$((stamps[n] - stamps[0]))
    ((ms >= distance - 11 && ms <= distance + 1)) \
        || fail "split $n of the burst recorded $ms ms, its press was $distance ms after Start's by the server's stamps" \
                "(presses heard: ${#stamps[@]}; the next presses at $((stamps[n + 1] - stamps[0])), $((stamps[n + 2] - stamps[0])) ms;" \
                "the protocol: $(printf '%s|' "${lines[@]:0:8}"))"
    ((t >= previous)) || fail "split $n runs backwards"
    previous=$t
done
spread_ms=$(( (previous - $(split_time 3)) * 10 ))
echo "press: $burst_clicks splits queued while stopped, each within a hundredth of its press; they span $spread_ms ms"

printf '%s\n' "${lines[@]}" | grep -q '^--- Reset ---$' && fail "the double click on the info box's OK reset the watch"
tail_lines=("${lines[@]: -3}")
[ "${tail_lines[0]}" = "--- Start ---" ] || fail "expected the resume before the save, found '${tail_lines[0]}'"
[[ "${tail_lines[1]}" == *" (Zw.Z. $((burst_clicks + 3)))" ]] || fail "the split pressed while the save dialog was open is missing: '${tail_lines[1]}'"
[[ "${tail_lines[2]}" == *" (Stop)" ]] || fail "the Stop pressed while the save dialog was open is missing: '${tail_lines[2]}'"
echo "press: ${#lines[@]} lines checked"
