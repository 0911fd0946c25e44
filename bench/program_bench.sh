#!/usr/bin/env bash
# The whole program, measured as it runs beside the floor (bench/floor, a bare
# Qt window that repaints one cell every 10 ms): start-up, CPU, the X
# server's CPU, memory, wake-ups and pixels drawn, Ready and Running, each
# the median of several runs, the two alternately, and the ratios; then how
# fresh the display is. Runs on purpose, after ./test has built build/test:
#   bench/program_bench.sh [RUNS] [SECONDS] [LAUNCHES]      (defaults 3, 20 and 15)
# Start-up, to the map and to the first picture, moves by several
# milliseconds from one launch to the next on this kind of machine, so it is
# taken from LAUNCHES extra launches of each, alternately with a third: the
# floor with one child widget.
set -euo pipefail
# A desktop session has a D-Bus session bus, and Qt's accessibility bridge
# connects to it as a window is built. Without one, libdbus tries to start a
# bus of its own (it forks and looks along PATH for dbus-launch), a cost no
# desktop user pays: so both run in a session bus of their own, unless
# NO_SESSION_BUS=1 asks to measure them without one.
if [ "${NO_SESSION_BUS-}" = 1 ]; then
    unset DBUS_SESSION_BUS_ADDRESS
elif [ -z "${DBUS_SESSION_BUS_ADDRESS-}" ]; then
    command -v dbus-run-session >/dev/null || { echo "dbus-run-session is missing: run ./test first" >&2; exit 1; }
    exec dbus-run-session -- "$0" "$@"
fi
cd "$(dirname "$0")/.."
runs=${1:-3}
seconds=${2:-20}
launches=${3:-15}
build=${ZEITQUELL_BENCH_BUILD:-build/test}  # the build to measure (build/test, made by ./test)
program=$build/app/zeitquell
floor=$build/bench/zeitquell_floor
for tool in "$program" "$floor" "$build/bench/xprobe" "$build/bench/bench_freshness"; do
    [ -x "$tool" ] || { echo "missing $tool: run ./test first" >&2; exit 1; }
done

work=$(mktemp -d)
source tests/support/xsession.sh
start_x_server "$work"
# The X server keeps a core of its own throughout, and the program measured
# another while Running (where there are cores enough): moved between cores
# as the scheduler likes, the X server's few hundred microseconds a second
# moved by a third from one run to the next, more than any difference
# measured.
cores=$(nproc)
x_core=$((cores > 1 ? cores - 1 : 0))
app_core=$((cores > 2 ? cores - 2 : 0))
taskset -a -p -c "$x_core" "$xvfb_pid" >/dev/null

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


declare -A samples
add() { samples[$1]+="$2"$'\n'; }
percent_of_core() { awk -v c="$1" -v s="$seconds" 'BEGIN {printf "%.3f", c / (s * 1e7)}'; }

# One program: start-up, then Ready, then Running after a click on Start
# (the floor starts on any click). Figures go to samples under PREFIX_.
measure() {  # PREFIX TITLE PROGRAM
    local prefix=$1 title=$2 binary=$3 startup window drawn c0 c1 v0 v1 x0 x1 pixels updates
    read -r app_pid startup window drawn < <("$build/bench/xprobe" launch "$title" "$binary" 2>"$work/app.log")
    add "${prefix}_startup" "$startup"
    add "${prefix}_drawn" "$drawn"
    sleep 2
    add "${prefix}_rss_ready" "$(memory_kb "$app_pid" VmRSS)"

    c0=$(cpu_ns "$app_pid") v0=$(switches "$app_pid")
    sleep "$seconds"
    c1=$(cpu_ns "$app_pid") v1=$(switches "$app_pid")
    add "${prefix}_cpu_ready" "$(percent_of_core $((c1 - c0)))"
    add "${prefix}_wake_ready" "$(awk -v v=$((v1 - v0)) -v s="$seconds" 'BEGIN {printf "%.2f", v / s}')"

    taskset -a -p -c "$app_core" "$app_pid" >/dev/null
    click "$window" "${start[@]}"
    xdotool mousemove --window "$window" 10 350  # off the buttons
    sleep 1
    c0=$(cpu_ns "$app_pid") v0=$(switches "$app_pid") x0=$(cpu_ns "$xvfb_pid")
    read -r pixels updates < <("$build/bench/xprobe" damage "$window" "$seconds")
    c1=$(cpu_ns "$app_pid") v1=$(switches "$app_pid") x1=$(cpu_ns "$xvfb_pid")
    add "${prefix}_cpu_running" "$(percent_of_core $((c1 - c0)))"
    add "${prefix}_x_running" "$(percent_of_core $((x1 - x0)))"
    add "${prefix}_cpu_per_refresh" "$(awk -v c=$((c1 - c0)) -v u="$updates" 'BEGIN {printf "%.4f", u ? c / u / 1e6 : 0}')"
    add "${prefix}_wake_running" "$(awk -v v=$((v1 - v0)) -v s="$seconds" 'BEGIN {printf "%.1f", v / s}')"
    add "${prefix}_refreshes" "$(awk -v u="$updates" -v s="$seconds" 'BEGIN {printf "%.1f", u / s}')"
    add "${prefix}_pixels" "$(awk -v p="$pixels" -v u="$updates" 'BEGIN {printf "%.0f", u ? p / u : 0}')"
    add "${prefix}_rss_running" "$(memory_kb "$app_pid" VmRSS)"
    add "${prefix}_rss_peak" "$(memory_kb "$app_pid" VmHWM)"
    if [ "$prefix" = program ]; then
        quit_with_alt_f4 "$window"
    else
        kill "$app_pid"
        wait_until 5 ended "$app_pid" || true
        app_pid=
    fi
}

launch_only() {  # PREFIX TITLE PROGRAM [ARGS...]; $without_bus: launched without the session bus
    local prefix=$1 title=$2 startup window drawn launcher=()
    shift 2
    [ -n "${without_bus-}" ] && launcher=(env -u DBUS_SESSION_BUS_ADDRESS)
    read -r app_pid startup window drawn < <("${launcher[@]}" "$build/bench/xprobe" launch "$title" "$@" 2>"$work/app.log")
    add "${prefix}_startup" "$startup"
    add "${prefix}_drawn" "$drawn"
    sleep 0.5
    kill "$app_pid"
    wait_until 5 ended "$app_pid" || true
    app_pid=
}

# The program and the floor alternately, so both see the same machine; the
# floor with one child widget shows what Qt adds to any window that has one.
# Both are launched once more without the session bus, as from a shell
# that has none: Qt's screen reader bridge then waits for libdbus's try at
# starting a bus of its own, before the program's window maps.
for launch in $(seq "$launches"); do
    launch_only program 'Zeitquell 1:100' "$program"
    launch_only floor 'Zeitquell Floor' "$floor"
    launch_only child 'Zeitquell Floor' "$floor" --with-child
    if [ -n "${DBUS_SESSION_BUS_ADDRESS-}" ]; then
        without_bus=1 launch_only program_alone 'Zeitquell 1:100' "$program"
        without_bus=1 launch_only floor_alone 'Zeitquell Floor' "$floor"
    fi
done
# Which goes first turns each run, so that neither always meets the X
# server as the other left it.
for run in $(seq "$runs"); do
    if [ $((run % 2)) -eq 1 ]; then
        measure program 'Zeitquell 1:100' "$program"
        measure floor 'Zeitquell Floor' "$floor"
    else
        measure floor 'Zeitquell Floor' "$floor"
        measure program 'Zeitquell 1:100' "$program"
    fi
done

fresh=$("$build/bench/bench_freshness" "$seconds" 2>/dev/null)
age_p99=$(awk '/^age/ {print $8}' <<<"$fresh")
lag_p99=$(awk '/^lag/ {print $8}' <<<"$fresh")

m() { printf '%s' "${samples[$1]}" | median; }
mb() { awk -v k="$(m "$1")" 'BEGIN {printf "%.1f", k / 1024}'; }
ratio() { awk -v a="$(m "program_$1")" -v b="$(m "floor_$1")" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}'; }
row() {  # FIGURE KEY UNIT GOAL [SCALE: mb]
    local program_value floor_value
    if [ "${5-}" = mb ]; then program_value=$(mb "program_$2") floor_value=$(mb "floor_$2")
    else program_value=$(m "program_$2") floor_value=$(m "floor_$2"); fi
    echo "| $1 | $program_value $3 | $floor_value $3 | $(ratio "$2") | $4 |"
}
if [ -n "${DBUS_SESSION_BUS_ADDRESS-}" ]; then bus="in a D-Bus session"; else bus="without a D-Bus session bus"; fi
cat <<TABLE
Zeitquell 1:100 and the floor under Xvfb $bus, alternately: medians of $runs runs, ${seconds} s each
(start-up: of $((launches + runs)) launches each; the floor with a child widget: $launches)
| figure | program | floor | ratio | goal |
|---|---|---|---|---|
$(row "start-up, exec to window mapped" startup ms "ratio at most 1.05")
$(row "start-up, exec to the first picture" drawn ms "")
$(if [ -n "${samples[program_alone_startup]-}" ]; then
    row "start-up, exec to window mapped, without a session bus" alone_startup ms "ratio at most 1.05"
    row "start-up, exec to the first picture, without a session bus" alone_drawn ms ""
fi)
| start-up, exec to window mapped, beside the floor with one child widget | $(m program_startup) ms | $(m child_startup) ms | $(awk -v a="$(m program_startup)" -v b="$(m child_startup)" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}') | |
$(row "resident memory, Running" rss_running MB "ratio at most 1.08" mb)
$(row "resident memory, Ready" rss_ready MB "" mb)
$(row "resident memory, peak" rss_peak MB "" mb)
$(row "CPU of one core, Running" cpu_running % "ratio at most 1.05")
$(row "X server's CPU, Running" x_running % "ratio at most 1.0")
$(row "CPU per refresh, Running" cpu_per_refresh ms "")
$(row "refreshes per second, Running" refreshes "" "100")
$(row "wake-ups per second, Running" wake_running "" "")
$(row "pixels drawn per refresh" pixels "" "only what changed")
$(row "CPU of one core, Ready" cpu_ready % "0.0 %")
$(row "wake-ups per second, Ready" wake_ready "" "only the info box's 0.2")
| display behind the counter, p99 (age of the reading shown) | $age_p99 ms | | | at most 11 ms |
| display behind the counter, p99 (with truncation to hundredths) | $lag_p99 ms | | | |
TABLE
