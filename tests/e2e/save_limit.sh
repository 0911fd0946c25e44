#!/usr/bin/env bash
# The real program under a file size limit (ulimit -f): a save that hits it
# fails and says so, and the program goes on, with its protocol.
#   save_limit.sh PROGRAM ARTIFACT_DIR
set -euo pipefail

source "$(dirname "$0")/../support/xsession.sh"
begin_x_test "$@"

# At most 1024 bytes a file; the protocol below takes about 1.5 KB.
start_program bash -c 'ulimit -f 1 && exec "$0"' "$program"
click "$main" "${start[@]}"
xdotool mousemove --window "$main" "${shot[@]}"
sleep 0.05
xdotool click --repeat 60 --delay 20 1
sleep 0.5

open_protocol_window "$main"
open_save_dialog "$protocol"
mkdir -p "$work/saved"
save_as "$dialog" "$work/saved/gross"

# The message: a second window of the program's title, and the program alive.
two_titled_windows() { [ "$(xdotool search --onlyvisible --name '^Zeitquell 1:100$' | wc -l)" -ge 2 ]; }
wait_until 5 two_titled_windows || { ended "$app_pid" && fail "the program ended during the save"; fail "no message about the failed save"; }
import -window root "$artifacts/save-limit-message.png"
[ -z "$(ls -A "$work/saved")" ] || fail "the failed save left files behind: $(ls -A "$work/saved")"
xdotool key Return
sleep 0.3
kill -0 "$app_pid" 2>/dev/null || fail "the program ended after the failed save"
quit_with_alt_f4 "$main"
echo "save limit: the program survived a save cut by its file size limit"
