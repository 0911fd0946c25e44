#!/usr/bin/env bash
# What the program costs while nobody looks at it, beside the floor (a bare
# Qt window that repaints one cell every 10 ms once clicked): wake-ups (the
# threads' voluntary context switches) and CPU, running and ready, shown,
# minimized and on another workspace, under Xvfb with openbox and under a
# headless sway. Runs on purpose, after ./test has built build/test:
#   bench/unseen_bench.sh [SECONDS]      (default 30: each figure's window)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
build=${ZEITQUELL_BENCH_BUILD:-build/test}
program=$build/app/zeitquell
floor=$build/bench/zeitquell_floor
for tool in "$program" "$floor" "$build/tests/wlpointer"; do
    [ -x "$tool" ] || { echo "missing $tool: run ./test first" >&2; exit 1; }
done
here=$(pwd)

# "WAKE-UPS/S CPU%" of PID over the seconds.
measure() {  # PID
    local before_cpu after_cpu wakeups
    before_cpu=$(awk '{print $14 + $15}' /proc/"$1"/stat)
    wakeups=$(wakeups_over "$1" "$seconds")
    after_cpu=$(awk '{print $14 + $15}' /proc/"$1"/stat)
    awk -v w="$wakeups" -v s="$seconds" -v c="$((after_cpu - before_cpu))" -v hz="$(getconf CLK_TCK)" \
        'BEGIN {printf "%.2f %.3f", w / s, 100 * c / hz / s}'
}

under_openbox() {  # WHO (program or floor)
    (
        work=$(mktemp -d)
        source tests/support/xsession.sh
        start_x_server "$work"
        openbox >"$work/openbox.log" 2>&1 &
        end_at_exit $!
        sleep 1
        local title='^Zeitquell 1:100$' press=(213 177)
        if [ "$1" = floor ]; then
            "$floor" >"$work/app.log" 2>&1 &
            app_pid=$!
            title='^Zeitquell Floor$' press=(200 200)
            floor_window() { xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1; }
            floor_shown() { [ -n "$(floor_window)" ]; }
            wait_until 10 floor_shown || fail "the floor did not appear"
            main=$(floor_window)
        else
            start_program
        fi
        sleep 1
        for state in ready running; do
            if [ "$state" = running ]; then
                click "$main" "${press[@]}"
            fi
            sleep 1
            echo "openbox $1 $state shown $(measure "$app_pid")"
            xdotool windowminimize "$main"
            sleep 1
            echo "openbox $1 $state minimized $(measure "$app_pid")"
            xdotool windowactivate "$main" 2>/dev/null || true
            xdotool set_desktop 1
            sleep 1
            echo "openbox $1 $state other-workspace $(measure "$app_pid")"
            xdotool set_desktop 0
            sleep 1
        done
    )
}

under_sway() {  # WHO
    (
        work=$(mktemp -d)
        source tests/support/session.sh
        source tests/support/sway.sh
        start_headless_sway 'output HEADLESS-1 resolution 1280x1024 position 0 0
for_window [app_id=".*"] floating enable'
        local name='Zeitquell 1:100' press=(213 177) command=("$here/$program")
        if [ "$1" = floor ]; then
            name='Zeitquell Floor' press=(200 200) command=("$here/$floor")
        fi
        QT_QPA_PLATFORM=wayland "${command[@]}" >"$work/app.log" 2>&1 &
        app_pid=$!
        place() {
            swaymsg -s "$SWAYSOCK" -t get_tree | python3 -c '
import json, sys
stack = [json.load(sys.stdin)]
while stack:
    node = stack.pop()
    if node.get("name") == sys.argv[1] and node.get("pid"):
        print(node["rect"]["x"], node["rect"]["y"])
        break
    stack.extend(node.get("nodes", []) + node.get("floating_nodes", []))' "$name"
        }
        placed() { [ -n "$(place)" ]; }
        wait_until 10 placed || fail "$name did not come up under sway"
        read -r x y < <(place)
        coproc pointer { "$here/$build/tests/wlpointer" 1280 1024; }
        read -r _ <&"${pointer[0]}"
        send() { echo "$1" >&"${pointer[1]}"; read -r _ <&"${pointer[0]}"; }
        sleep 1
        for state in ready running; do
            if [ "$state" = running ]; then
                send "move $((x + press[0])) $((y + press[1]))"
                send down
                send up
            fi
            sleep 1
            echo "sway $1 $state shown $(measure "$app_pid")"
            swaymsg -s "$SWAYSOCK" workspace 2 >/dev/null
            sleep 1
            echo "sway $1 $state other-workspace $(measure "$app_pid")"
            swaymsg -s "$SWAYSOCK" workspace 1 >/dev/null
            sleep 1
        done
    )
}

results=$(mktemp)
for who in program floor; do
    under_openbox "$who" >>"$results"
    under_sway "$who" >>"$results"
done
echo "Wake-ups a second and CPU of one core over ${seconds} s, $(nproc) cores, $(. /etc/os-release; echo "$PRETTY_NAME")"
echo
echo "| desktop | watch | seen | program: wake-ups/s | program: CPU | floor: wake-ups/s | floor: CPU |"
echo "|---|---|---|---|---|---|---|"
awk '$2 == "program" {key = $1 " " $3 " " $4; order[++n] = key; pw[key] = $5; pc[key] = $6}
     $2 == "floor" {key = $1 " " $3 " " $4; fw[key] = $5; fc[key] = $6}
     END {for (i = 1; i <= n; i++) {k = order[i]; split(k, p, " ");
          printf "| %s | %s | %s | %s | %s %% | %s | %s %% |\n", p[1], p[2], p[3], pw[k], pc[k], fw[k], fc[k]}}' "$results"
rm -f "$results"
