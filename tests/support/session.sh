# Sourced by the scripts that run the real program: its scratch folder, the
# processes it starts ended with it, and a failure that shows their logs.
# The caller sets work (a scratch folder) first; it is removed at the end
# unless keep_work=1 (a script run inside another that owns the folder).
# app_pid is the program, which a failure's log and the end take care of.
[ -n "${session_sourced-}" ] && return 0
session_sourced=1

app_pid=
ended_at_exit=()
run_at_exit=()
logs_on_failure=()

# A process this script started, ended (and reaped) when the script ends.
end_at_exit() {  # PID
    ended_at_exit+=("$1")
}

# A command run at the end, before the processes are ended.
run_at_exit() {  # COMMAND
    run_at_exit+=("$1")
}

# A log whose lines a failure shows, each behind PREFIX.
show_on_failure() {  # FILE PREFIX
    logs_on_failure+=("$1" "$2")
}

finish_session() {
    local i command
    for command in "${run_at_exit[@]}"; do
        eval "$command" || true
    done
    # A program that is gone already (it crashed, say) must not end the
    # cleanup here: errexit holds in this trap too, and the display server
    # would be left running for the next test.
    if [ -n "$app_pid" ]; then
        kill "$app_pid" 2>/dev/null || true
    fi
    # Last started, first ended: the program before its display server.
    for ((i = ${#ended_at_exit[@]} - 1; i >= 0; i--)); do
        kill "${ended_at_exit[i]}" 2>/dev/null || true
        wait "${ended_at_exit[i]}" 2>/dev/null || true
    done
    [ "${keep_work-}" = 1 ] || [ -z "${work-}" ] || rm -rf "$work"
    return 0
}
trap finish_session EXIT

fail() {
    echo "FAIL: $*" >&2
    local i
    for ((i = 0; i < ${#logs_on_failure[@]}; i += 2)); do
        [ -f "${logs_on_failure[i]}" ] && sed "s/^/  ${logs_on_failure[i + 1]}: /" "${logs_on_failure[i]}" >&2
    done
    exit 1
}

# Waits until COMMAND succeeds, trying it every 0.05 s for SECONDS; returns
# 1 when it never did, for the caller to say what failed.
wait_until() {  # SECONDS COMMAND...
    local seconds=$1 tries
    shift
    tries=$(awk -v s="$seconds" 'BEGIN { printf "%d", s / 0.05 }')
    for (( ; tries > 0; tries--)); do
        "$@" && return 0
        sleep 0.05
    done
    "$@"
}

# Whether the process has ended.
ended() {  # PID
    ! kill -0 "$1" 2>/dev/null
}

# Fails unless each tool is there.
require_tools() {  # TOOL...
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || fail "$tool is missing (./test installs it)"
    done
}

# Fails unless Debian's python3 has the AT-SPI module (the python3 first
# on PATH may be another one).
require_pyatspi() {
    /usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (./test installs python3-pyatspi)"
}

if [ -n "${work-}" ]; then
    show_on_failure "$work/app.log" program
fi

# How often a process's threads woke over SECONDS: their voluntary context
# switches, of the threads there at both ends (one that ends meanwhile
# takes its count with it).
wakeups_over() {  # PID SECONDS
    local before
    before=$(thread_switches "$1")
    sleep "$2"
    awk 'NR == FNR {before[$1] = $2; next} $1 in before {total += $2 - before[$1]} END {print total + 0}' \
        <(echo "$before") <(thread_switches "$1")
}
thread_switches() {  # PID: "THREAD SWITCHES" lines
    local task
    for task in /proc/"$1"/task/*; do
        awk -v task="${task##*/}" '/^voluntary_ctxt_switches/ {print task, $2}' "$task/status" 2>/dev/null || true
    done
}

# Fails unless the program (app_pid) woke LEAST to MOST times in 2 s.
expect_wakeups() {  # WHERE LEAST MOST
    local counted
    counted=$(wakeups_over "$app_pid" 2)
    echo "$(basename "$0" .sh): $counted wake-ups in 2 s, $1"
    [ "$counted" -ge "$2" ] && [ "$counted" -le "$3" ] \
        || fail "the program woke $counted times in 2 s $1, not $2 to $3"
}
