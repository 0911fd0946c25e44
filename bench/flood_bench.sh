#!/usr/bin/env bash
# A flood of presses on Zwischenzeit, as a load test sends it: the real
# program under an X server of its own (no window manager, and openbox),
# presses sent through XTEST by bench/xflood at set rates and as fast as the
# server takes them, the watch running. Each press is held against the X
# server's own stamp (tests/support/xpresses), each split read back from the
# saved protocol; the time display's stills are what the X server's DAMAGE
# extension saw drawn there (bench/xprobe pauses); then how long the program
# stays busy after the flood, its CPU, and its memory before, after and
# after Löschen. Runs on purpose, after ./test has built build/test:
#   bench/flood_bench.sh [SECONDS]      (default 10: each flood's length)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
build=${ZEITQUELL_BENCH_BUILD:-build/test}
program=$build/app/zeitquell
for tool in "$program" "$build/tests/xpresses" "$build/bench/xflood" "$build/bench/xprobe"; do
    [ -x "$tool" ] || { echo "missing $tool: run ./test first" >&2; exit 1; }
done
export ZEITQUELL_XPRESSES=$build/tests/xpresses

# One flood: MANAGER (none or openbox), RATE a second (0: as fast as the
# server takes them), HOG (1: stress-ng on every core meanwhile). Prints a
# row of the table.
flood() {  # MANAGER RATE HOG
    local manager=$1 rate=$2 hog=$3
    (
        work=$(mktemp -d)
        source tests/support/xsession.sh
        start_x_server "$work"
        if [ "$manager" = openbox ]; then
            openbox >"$work/openbox.log" 2>&1 &
            end_at_exit $!
            sleep 1
        fi
        start_program
        sleep 1
        listen_to_presses
        move_to "${start[@]}"
        press_held 0
        sleep 0.5
        cpu_ticks() { awk '{print $14 + $15}' /proc/"$app_pid"/stat; }
        rss_mb() { awk '/^VmRSS/ {printf "%.1f", $2 / 1024}' /proc/"$app_pid"/status; }
        # The protocol window and its save dialog once before: what they
        # cost is not the flood's.
        open_protocol_window "$main"
        open_save_dialog "$protocol"
        xdotool key Escape
        sleep 0.5
        local client_height
        client_height=$(xdotool getwindowgeometry --shell "$protocol" | awk -F= '/^HEIGHT=/ {print $2}')
        click "$protocol" 100 $((client_height - 10))
        protocol=
        # The main window active again, as a user's is when they press its
        # buttons: Qt asks the server for the activation at every press on a
        # window it does not yet know to be active, a round trip each, and
        # it learns of the activation only once it has worked off what came
        # before.
        click "$main" 20 150
        sleep 0.5
        local rss_before cpu_before
        rss_before=$(rss_mb)
        move_to "${shot[@]}"
        mkfifo "$work/watching"
        "$build/bench/xprobe" pauses "$main" 0 11 11 405 80 <"$work/watching" >"$work/pauses" &
        exec 5>"$work/watching"
        if [ "$hog" = 1 ]; then
            stress-ng --cpu "$(nproc)" --timeout $((seconds + 30)) >/dev/null 2>&1 &
            end_at_exit $!
            sleep 1
        fi
        cpu_before=$(cpu_ticks)
        local sent flood_end idle_at last ticks still=0 before_flood
        before_flood=$(heard press)
        sent=$("$build/bench/xflood" - - "$rate" "$seconds")
        flood_end=$(now_us)
        # Busy until its CPU time stands still for 0.3 s.
        last=$(cpu_ticks)
        while [ "$still" -lt 3 ]; do
            sleep 0.1
            ticks=$(cpu_ticks)
            if [ "$ticks" = "$last" ]; then still=$((still + 1)); else still=0; fi
            last=$ticks
        done
        idle_at=$(( ($(now_us) - flood_end) / 1000 - 300 ))
        ((idle_at > 0)) || idle_at=0
        exec 5>&-
        [ "$hog" = 1 ] && pkill -f "stress-ng --cpu" || true
        grep '^press ' "$work/presses" | cut -d' ' -f2 >"$work/stamps"
        wait_until 30 test -s "$work/pauses" || fail "xprobe told nothing of the display's stills"
        local rss_after cpu_s
        rss_after=$(rss_mb)
        cpu_s=$(awk -v t="$last" -v b="$cpu_before" -v hz="$(getconf CLK_TCK)" 'BEGIN {printf "%.1f", (t - b) / hz}')
        # A manager may still be working off the flood: the menu is asked
        # for again until the protocol window is there.
        local try
        for try in 1 2 3; do
            click "$main" 200 50 3
            sleep 0.5
            xdotool key Down Return
            protocol=$(wait_until 5 program_window '^Zeitquell 1:100 Protokoll$' && program_window '^Zeitquell 1:100 Protokoll$') && break
            xdotool key Escape
        done
        [ -n "${protocol-}" ] || fail "the protocol window did not open after the flood"
        sleep 0.3
        open_save_dialog "$protocol"
        mkdir -p "$work/saved"
        save_as "$dialog" "$work/saved/flood"
        wait_until 30 test -s "$work/saved/flood.txt"
        sleep 1
        local width height
        read -r width height < <(xdotool getwindowgeometry --shell "$protocol" \
            | awk -F= '/^(WIDTH|HEIGHT)=/ {printf "%s ", $2} END {print ""}')
        click "$protocol" $((width / 2)) $((height - 30))
        sleep 2
        local rss_cleared
        rss_cleared=$(rss_mb)
        read -r updates longest over50 over100 <"$work/pauses"
        python3 - "$work/saved/flood.txt" "$work/stamps" "$before_flood" <<'PY' >"$work/checked"
import re, sys
lines = open(sys.argv[1], encoding="latin-1").read().splitlines()
stamps = [int(s) for s in open(sys.argv[2])]
# The first press is Start's; the flood's begin after those before it.
first = int(sys.argv[3])
start, flood = stamps[0], stamps[first:]
splits = []
for line in lines:
    m = re.match(r"(\d\d):(\d\d):(\d\d),(\d\d) \(Zw\.Z\. (\d+)\)$", line)
    if m:
        h, mi, s, c, n = (int(g) for g in m.groups())
        splits.append((n, ((h * 60 + mi) * 60 + s) * 1000 + c * 10))
right = sum(1 for n, ms in splits if n <= len(flood)
            and flood[n - 1] - start - 11 <= ms <= flood[n - 1] - start + 1)
in_order = all(splits[i][0] == i + 1 for i in range(len(splits)))
print(len(flood), len(splits), right, "yes" if in_order else "no")
PY
        read -r heard splits right in_order <"$work/checked"
        local label=$rate
        [ "$rate" = 0 ] && label="as fast as sent ($((sent / seconds))/s)"
        [ "$hog" = 1 ] && label+=", CPU hog on every core"
        echo "| $manager | $label | $sent | $heard | $splits | $right | $in_order | $updates | ${longest} ms | $over50 / $over100 | ${idle_at} ms | ${cpu_s} s | $rss_before / $rss_after / $rss_cleared MB |"
    )
}

echo "Floods of ${seconds} s on Zwischenzeit, $(nproc) cores, $(. /etc/os-release; echo "$PRETTY_NAME")"
echo
echo "| manager | presses a second | sent | heard by the server | splits saved | within -11/+1 ms of their stamps | in order | time display drawn | longest still | stills over 50 / 100 ms | busy after the flood | program's CPU | RSS before / after / after Löschen |"
echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|"
for manager in ${ZEITQUELL_FLOOD_MANAGERS:-none openbox}; do
    for rate in 1000 5000 0; do
        flood "$manager" "$rate" 0
    done
done
flood none 1000 1
