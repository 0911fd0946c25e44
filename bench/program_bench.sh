#!/usr/bin/env bash
# The whole program, measured as it runs: start-up, CPU, memory, wake-ups and
# pixels drawn, Ready and Running, each the median of several runs, and how
# fresh the display is. Runs on purpose, after ./test has built build/test:
#   bench/program_bench.sh [RUNS] [SECONDS]      (defaults 3 and 20)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-3}
seconds=${2:-20}
build=build/test
program=$build/app/zeitquell
for tool in "$program" "$build/bench/xprobe" "$build/bench/bench_freshness"; do
    [ -x "$tool" ] || { echo "missing $tool: run ./test first" >&2; exit 1; }
done

work=$(mktemp -d)
source tests/e2e/xsession.sh
start_x_server "$work"

cpu_ns() {  # PID: CPU time of all its threads, in ns
    local total=0 task used _
    for task in /proc/"$1"/task/*/schedstat; do
        read -r used _ <"$task" && total=$((total + used))
    done
    echo "$total"
}
switches() {  # PID: voluntary context switches of all its threads
    local total=0 task
    for task in /proc/"$1"/task/*/status; do
        total=$((total + $(awk '/^voluntary_ctxt_switches/ {print $2}' "$task")))
    done
    echo "$total"
}
memory_kb() {  # PID FIELD
    awk -v field="$2:" '$1 == field {print $2}' /proc/"$1"/status
}
median() {
    sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'
}

# xprobe started the program, so it is no child of this shell: wait for it to go.
quit_program() {  # WINDOW
    xdotool windowfocus --sync "$1"
    xdotool key alt+F4
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$app_pid" 2>/dev/null && fail "the program did not end on Alt+F4"
    app_pid=
}

declare -A samples
add() { samples[$1]+="$2"$'\n'; }

for run in $(seq "$runs"); do
    read -r app_pid startup window < <("$build/bench/xprobe" launch 'Zeitquell 1:100' "$program" 2>"$work/app.log")
    add startup "$startup"
    sleep 2
    add rss_ready "$(memory_kb "$app_pid" VmRSS)"

    c0=$(cpu_ns "$app_pid") v0=$(switches "$app_pid")
    sleep "$seconds"
    c1=$(cpu_ns "$app_pid") v1=$(switches "$app_pid")
    add cpu_ready "$(awk -v c=$((c1 - c0)) -v s="$seconds" 'BEGIN {printf "%.3f", c / (s * 1e7)}')"
    add wake_ready "$(awk -v v=$((v1 - v0)) -v s="$seconds" 'BEGIN {printf "%.2f", v / s}')"

    click "$window" 213 177                    # Start
    xdotool mousemove --window "$window" 10 350  # off the buttons
    sleep 1
    c0=$(cpu_ns "$app_pid") v0=$(switches "$app_pid")
    read -r pixels updates < <("$build/bench/xprobe" damage "$window" "$seconds")
    c1=$(cpu_ns "$app_pid") v1=$(switches "$app_pid")
    add cpu_running "$(awk -v c=$((c1 - c0)) -v s="$seconds" 'BEGIN {printf "%.3f", c / (s * 1e7)}')"
    add cpu_per_refresh "$(awk -v c=$((c1 - c0)) -v u="$updates" 'BEGIN {printf "%.4f", u ? c / u / 1e6 : 0}')"
    add wake_running "$(awk -v v=$((v1 - v0)) -v s="$seconds" 'BEGIN {printf "%.1f", v / s}')"
    add refreshes "$(awk -v u="$updates" -v s="$seconds" 'BEGIN {printf "%.1f", u / s}')"
    add pixels "$(awk -v p="$pixels" -v u="$updates" 'BEGIN {printf "%.0f", u ? p / u : 0}')"
    add rss_running "$(memory_kb "$app_pid" VmRSS)"
    add rss_peak "$(memory_kb "$app_pid" VmHWM)"
    quit_program "$window"
done

fresh=$("$build/bench/bench_freshness" "$seconds" 2>/dev/null)
age_p99=$(awk '/^age/ {print $8}' <<<"$fresh")
lag_p99=$(awk '/^lag/ {print $8}' <<<"$fresh")

m() { printf '%s' "${samples[$1]}" | median; }
cat <<TABLE
Zeitquell 1:100 under Xvfb: medians of $runs runs, ${seconds} s each
| figure | measured | goal |
|---|---|---|
| start-up, exec to main window mapped | $(m startup) ms | under 150 ms |
| CPU of one core, Ready | $(m cpu_ready) % | 0.0 % |
| CPU of one core, Running | $(m cpu_running) % | under 2.5 % |
| CPU per refresh, Running | $(m cpu_per_refresh) ms | well under 0.25 ms |
| refreshes per second, Running | $(m refreshes) | 100 |
| wake-ups per second, Ready | $(m wake_ready) | only the info box's 0.2 |
| wake-ups per second, Running | $(m wake_running) | |
| pixels drawn per refresh (of 32 400 in the display) | $(m pixels) | only what changed |
| resident memory, Ready | $(($(m rss_ready) / 1024)) MB | under 45 MB |
| resident memory, Running | $(($(m rss_running) / 1024)) MB | under 45 MB |
| resident memory, peak | $(($(m rss_peak) / 1024)) MB | under 45 MB |
| display behind the counter, p99 (age of the reading shown) | $age_p99 ms | at most 11 ms |
| display behind the counter, p99 (with truncation to hundredths) | $lag_p99 ms | |
TABLE
