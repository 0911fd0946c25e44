#!/usr/bin/env bash
# How exact a recorded time is: the real program's buttons pressed under its
# own X server with holds of 50 to 300 ms, with the machine idle and with
# every core loaded (stress-ng). Each split and Stop the program records is
# held against the server's own stamps of the presses, read by an X client
# of ours (tests/support/xpresses: XInput2 raw button events on the root window),
# and beside it what a reading at each release would have given; then the
# same, idle, under an X server whose clock is 3 s behind the program's (a
# time namespace of its own, as a remote display has). Runs on
# purpose, after ./test has built build/test:
#   bench/press_bench.sh [RUNS] [SPLITS]      (defaults 3 and 20: each run
#                                              is Start, SPLITS splits, Stop, Reset)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
splits=${2:-20}
build=build/test
program=$build/app/zeitquell
for tool in "$program" "$build/tests/xpresses"; do
    [ -x "$tool" ] || { echo "missing $tool: run ./test first" >&2; exit 1; }
done
command -v stress-ng >/dev/null || { echo "stress-ng is missing: run ./test first" >&2; exit 1; }

work=$(mktemp -d)
source tests/support/xsession.sh
# Presses a button of the main window for HOLD_MS, waits for the server's
# stamps of the press and the release, and notes "KIND PRESS RELEASE".
press() {  # KIND X Y HOLD_MS
    local before
    xdotool mousemove --window "$main" "$2" "$3"
    sleep 0.03
    before=$(wc -l <"$work/presses")
    xdotool mousedown 1
    sleep "$(awk -v ms="$4" 'BEGIN {printf "%.3f", ms / 1000}')"
    xdotool mouseup 1
    stamped() { [ "$(wc -l <"$work/presses")" -ge $((before + 2)) ]; }
    wait_until 4 stamped || fail "the server's stamps of a press did not arrive"
    echo "$1 $(sed -n "$((before + 1))p" "$work/presses" | cut -d' ' -f2) $(sed -n "$((before + 2))p" "$work/presses" | cut -d' ' -f2)" \
        >>"$work/stamps"
}
hold() { echo $((50 + RANDOM % 251)); }
gap() { sleep "$(awk -v ms=$((150 + RANDOM % 351)) 'BEGIN {printf "%.3f", ms / 1000}')"; }

measure() {  # CONDITION
    local run n
    for run in $(seq "$runs"); do
        press "$1:start" "${start[@]}" "$(hold)"
        for n in $(seq "$splits"); do
            gap
            press "$1:split" "${shot[@]}" "$(hold)"
        done
        gap
        press "$1:stop" "${stop[@]}" "$(hold)"
        press "$1:reset" "${reset[@]}" 50
    done
}

# One program under one X server (through COMMAND, when given): the
# conditions measured in turn, then the protocol saved as a user saves it
# and appended to the protocols of the sessions before.
session() {  # CONDITIONS [COMMAND...]
    local conditions=$1 condition load_pid
    shift
    start_x_server "$work" "$@"
    : >"$work/presses"
    "$build/tests/xpresses" >"$work/presses" &
    end_at_exit $!
    wait_until 5 grep -q '^ready$' "$work/presses" 2>/dev/null || fail "xpresses did not start"
    start_program
    for condition in $conditions; do
        if [ "$condition" = loaded ]; then
            stress-ng --cpu "$(nproc)" --quiet &
            load_pid=$!
            end_at_exit "$load_pid"
            sleep 1
            measure loaded
            kill "$load_pid"
            wait "$load_pid" 2>/dev/null || true
        else
            measure "$condition"
        fi
    done
    open_protocol_window "$main"
    open_save_dialog "$protocol"
    rm -f "$work/protocol.txt"
    save_as "$dialog" "$work/protocol"
    wait_for_file "$work/protocol.txt" "the protocol was not saved"
    quit_with_alt_f4 "$main"
    cat "$work/protocol.txt" >>"$work/sessions.txt"
}

RANDOM=1
session "idle loaded"
command -v unshare >/dev/null && unshare --time --monotonic=-3 --fork true 2>/dev/null \
    && session behind unshare --time --monotonic=-3 --fork --kill-child

# Pairs each recorded time (a split or a Stop, in the protocol's order)
# with the stamps of its presses, and prints the errors of both readings.
sed 's/\r$//' "$work/sessions.txt" | grep -E ' \((Zw\.Z\. [0-9]+|Stop)\)$' | cut -c1-11 >"$work/recorded"
grep -E ':(split|stop) ' "$work/stamps" >"$work/timed"
[ "$(wc -l <"$work/recorded")" -eq "$(wc -l <"$work/timed")" ] \
    || fail "$(wc -l <"$work/recorded") times recorded for $(wc -l <"$work/timed") presses"
awk '
    function wrap(d) { return d < -2147483648 ? d + 4294967296 : (d > 2147483647 ? d - 4294967296 : d) }
    FNR == NR { if ($1 ~ /:start$/) { sp = $2; sr = $3 } else if ($1 !~ /:reset$/) { n++; cond[n] = $1; p[n] = wrap($2 - sp); r[n] = wrap($3 - sr) } next }
    {
        split($1, t, /[:,]/)
        i++
        recorded = ((t[1] * 60 + t[2]) * 60 + t[3]) * 1000 + t[4] * 10
        sub(/:.*/, "", cond[i])
        print cond[i], recorded - p[i], r[i] - p[i]
    }' "$work/stamps" "$work/recorded" >"$work/errors"

stats() {  # CONDITION COLUMN: median, p99 and maximum of the absolute error, ms
    awk -v c="$1" -v k="$2" '$1 == c { v = $k < 0 ? -$k : $k; print v }' "$work/errors" | sort -g \
        | awk '{v[NR] = $1} END {m = v[int((NR + 1) / 2)]; q = v[int(NR * 0.99 + 0.999)]; printf "%d | %d | %d | %d", NR, m, q, v[NR]}'
}
cat <<TABLE
Recorded times against the X server's stamps of the presses: $runs runs of Start, $splits splits
(held 50 to 300 ms, 150 to 500 ms apart) and Stop, idle and with $(nproc) CPU stressors
(absolute error in ms; a recorded time is truncated to hundredths)
| machine | reading | times | median | p99 | maximum | goal |
|---|---|---|---|---|---|---|
| idle | at the press (the program) | $(stats idle 2) | at most 10 |
| idle | at the release | $(stats idle 3) | |
| every core loaded | at the press (the program) | $(stats loaded 2) | at most 10 |
| every core loaded | at the release | $(stats loaded 3) | |
| X server 3 s behind, idle | at the press (the program) | $(stats behind 2) | at most 10 |
| X server 3 s behind, idle | at the release | $(stats behind 3) | |
TABLE
