#!/usr/bin/env bash
# What the program costs while nobody looks at it, beside the floor (a bare
# Qt window that repaints one cell every 10 ms once clicked): wake-ups (the
# threads' voluntary context switches) and CPU, running and ready, shown,
# minimized and on another workspace, under Xvfb with openbox and with mutter
# and under a headless sway. Runs on purpose, after ./test has built build/test:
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

# "WAKE-UPS/S CPU%" of PID over the seconds (or SECONDS).
measure() {  # PID [SECONDS]
    local before_cpu after_cpu wakeups over=${2:-$seconds}
    before_cpu=$(awk '{print $14 + $15}' /proc/"$1"/stat)
    wakeups=$(wakeups_over "$1" "$over")
    after_cpu=$(awk '{print $14 + $15}' /proc/"$1"/stat)
    awk -v w="$wakeups" -v s="$over" -v c="$((after_cpu - before_cpu))" -v hz="$(getconf CLK_TCK)" \
        'BEGIN {printf "%.2f %.3f", w / s, 100 * c / hz / s}'
}

under_x11() {  # MANAGER (openbox or mutter) WHO (program or floor)
    (
        manager=$1
        work=$(mktemp -d)
        source tests/support/xsession.sh
        start_x_server "$work"
        # GNOME's manager wants a session bus: a private one.
        dbus-daemon --session --nofork --print-address=4 4>"$work/bus" >/dev/null 2>&1 &
        end_at_exit $!
        wait_until 5 test -s "$work/bus" || fail "the session bus did not start"
        DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus")
        export DBUS_SESSION_BUS_ADDRESS
        case "$manager" in
        openbox) openbox >"$work/manager.log" 2>&1 & ;;
        mutter) mutter --x11 --replace --sm-disable >"$work/manager.log" 2>&1 & ;;
        esac
        end_at_exit $!
        manager_runs() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
        wait_until 20 manager_runs || fail "$manager did not take the screen"
        sleep 1
        local title='^Zeitquell 1:100$' press=(213 177)
        if [ "$2" = floor ]; then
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
            echo "$manager $2 $state shown $(measure "$app_pid")"
            xdotool windowminimize "$main"
            sleep 1
            echo "$manager $2 $state minimized $(measure "$app_pid")"
            xdotool windowactivate "$main" 2>/dev/null || true
            xdotool set_desktop 1
            sleep 1
            echo "$manager $2 $state other-workspace $(measure "$app_pid")"
            xdotool set_desktop 0
            sleep 1
        done
        if [ "$2" = program ]; then
            # Stop, Reset, Auto-Start, minimized: the countdown's four
            # seconds after its first, which must still tick.
            click "$main" 213 239
            click "$main" 213 311
            click "$main" 213 209
            xdotool windowminimize "$main"
            sleep 0.5
            echo "$manager $2 countdown minimized $(measure "$app_pid" 4)"
            sleep 1.5
            xdotool windowactivate "$main" 2>/dev/null || true
            sleep 1
            echo "$manager $2 after-countdown shown $(measure "$app_pid" 2)"
        fi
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
    under_x11 openbox "$who" >>"$results"
    under_x11 mutter "$who" >>"$results"
    under_sway "$who" >>"$results"
done
echo "Wake-ups a second and CPU of one core over ${seconds} s, $(nproc) cores, $(. /etc/os-release; echo "$PRETTY_NAME")"
echo
echo "| desktop | watch | seen | program: wake-ups/s | program: CPU | floor: wake-ups/s | floor: CPU |"
echo "|---|---|---|---|---|---|---|"
awk '$2 == "program" {key = $1 " " $3 " " $4; order[++n] = key; pw[key] = $5; pc[key] = $6}
     $2 == "floor" {key = $1 " " $3 " " $4; fw[key] = $5; fc[key] = $6}
     END {for (i = 1; i <= n; i++) {k = order[i]; split(k, p, " ");
          floor = (k in fw) ? fw[k] " | " fc[k] " %" : "(no countdown) | "
          printf "| %s | %s | %s | %s | %s %% | %s |\n", p[1], p[2], p[3], pw[k], pc[k], floor}}' "$results"
rm -f "$results"
