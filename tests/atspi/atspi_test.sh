#!/usr/bin/env bash
# The real program as a screen reader sees it: under its own X server and
# D-Bus session, with the AT-SPI registry, read and driven through the
# accessibility bridge by screen_reader.py (a client that keeps names until
# it hears they changed, as Orca does).
#   atspi_test.sh PROGRAM ARTIFACT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1-}" != --inside ]; then
    program=$1
    artifacts=$2
    mkdir -p "$artifacts"
    work=$(mktemp -d)
    source "$here/../support/xsession.sh"
    require_pyatspi
    start_x_server "$work"
    run_inside_session_bus "$program" "$artifacts" || fail "the screen reader's checks failed"
    exit 0
fi

program=$2
work=$3
artifacts=$4
keep_work=1
source "$here/../support/xsession.sh"
start_accessibility_bus

# A file of 38 bytes where the save dialog opens, to read its size and date.
mkdir -p "$work/cwd"
printf '%037d\n' 0 >"$work/cwd/lauf.txt"
# The reader listens before the program starts, as a desktop's reader does.
/usr/bin/python3 "$(dirname "$0")/screen_reader.py" "$work/reader-ready" &
reader_pid=$!
wait_until 10 test -s "$work/reader-ready" || fail "the screen reader did not start"
(cd "$work/cwd" && QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exec "$program") >"$work/app.log" 2>&1 &
app_pid=$!
wait "$reader_pid" || fail "see above"
grep -q "Recursive call" "$work/app.log" && fail "a dialog was opened from within itself"

# The program still ends normally.
quit_with_alt_f4 "$(xdotool search --onlyvisible --name '^Zeitquell 1:100$' | head -n1)"
echo "atspi: tree, states, press actions, announcements and the German save dialog checked"
