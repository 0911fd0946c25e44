#!/usr/bin/env bash
# The program ended during a save, as a session, a terminal or a lost display
# ends it: SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGTERM with SIGKILL 2 s later
# (a logout), each during a save in place and one replacing the file whole,
# and the X server going away. The save is slowed by strace:
# written in place (a file with a second name), its write is held 1.5 s;
# replaced whole, its flush; and, for a large file written in place, every
# read of the copy of its old content (a slow USB stick's pace), where the
# ending must come within about a second and leave no copy. Each name of the file then holds its old content
# whole or the new protocol whole, nothing lies beside it, and the program
# ends as that ending ends it.
#   endings.sh PROGRAM ARTIFACT_DIR
set -euo pipefail

source "$(dirname "$0")/../support/xsession.sh"
require_tools strace
begin_x_test "$@"
# SIGQUIT's own action writes a core file where the system keeps them; none here.
ulimit -c 0

old_content=$'alter Inhalt\r'
kept="$HOME/.local/state/zeitquell"
printf '%s\n' "$old_content" >"$work/old.txt"

# Starts the program, takes a Start, three splits and a Stop, and accepts
# the save dialog for TARGET with the save slowed. It is started with
# SIGINT and SIGQUIT as a terminal gives them (this shell ignores both for
# what it starts in the background, and the program keeps what it inherits).
start_slowed_save() {  # TARGET MODE
    local target=$1 mode=$2
    start_program env --default-signal=INT,QUIT "$program"
    click "$main" "${start[@]}"
    sleep 0.3
    for _ in 1 2 3; do click "$main" "${shot[@]}"; done
    click "$main" "${stop[@]}"
    open_protocol_window "$main"
    open_save_dialog "$protocol"
    printf '%s\n' "$old_content" >"$target"
    local slowed=(-P "$target" -e trace=write -e inject=write:delay_enter=1500000:when=1)
    if [ "$mode" = in-place ]; then
        ln "$target" "${target%.txt}-zwilling.txt"
    elif [ "$mode" = copy ]; then
        cp "$work/large-old.txt" "$target"
        ln "$target" "${target%.txt}-zwilling.txt"
        # 4 ms a 64 KiB piece: the copy of 32 MB takes over 2 s.
        slowed=(-P "$target" -e trace=pread64 -e inject=pread64:delay_enter=4000)
    else
        # A new file without a name takes the content: only its flush is the save's own.
        slowed=(-e trace=fsync -e inject=fsync:delay_enter=1500000:when=1)
    fi
    strace -f -p "$app_pid" "${slowed[@]}" -o "$work/strace.log" 2>"$work/strace.err" &
    strace_pid=$!
    end_at_exit "$strace_pid"
    wait_until 5 grep -q attached "$work/strace.err" || fail "strace did not attach to the program"
    xdotool windowfocus --sync "$dialog"
    xdotool key ctrl+a
    # Slowly: the name field's completer, busy on a loaded machine, can
    # otherwise mix its completion into the keys.
    xdotool type --delay 60 "$target"
    sleep 0.5
    # The name is taken, and the question whether to replace the file (a
    # second window of the dialog's title) answered "Ja" once it is there
    # (later on a loaded machine). Then the
    # save is held: written in place, the file has its new size reserved (the
    # write comes next, and strace holds it); replaced whole, a thread of
    # the program is in its flush (system call 74).
    # On a loaded machine the name's completer can take the Return: it is
    # pressed again while the dialog stands alone.
    xdotool key Return
    local try window alone=0
    for try in $(seq 20); do
        sleep 0.5
        alone=$((alone + 1))
        for window in $(xdotool search --onlyvisible --name '^Protokoll speichern$' 2>/dev/null); do
            if [ "$window" = "$dialog" ]; then
                # Alone for 3 s: the completer took the Return.
                ((alone % 6 == 0)) && xdotool windowfocus --sync "$window" key Return
            else
                alone=0
                xdotool windowfocus --sync "$window" key alt+j 2>/dev/null || true
            fi
        done
        if [ "$mode" = in-place ]; then
            wait_until 0.5 grown "$target" && return 0
        elif [ "$mode" = copy ]; then
            wait_until 0.5 grep -q pread64 "$work/strace.log" && return 0
        else
            wait_until 0.5 in_flush && return 0
        fi
    done
    import -window root "$artifacts/endings-save-not-begun.png" 2>/dev/null || true
    fail "the save of $target ($mode) did not begin in 20 s; its folder holds: $(ls -la "$(dirname "$target")" | tail -n +2 | tr '\n' ';'), windows named 'Protokoll speichern': $(xdotool search --onlyvisible --name '^Protokoll speichern$' 2>/dev/null | wc -l), strace: $(tr '\n' ' ' <"$work/strace.err")"
}

grown() { [ "$(stat -c %s "$1")" -gt "$(stat -c %s "$work/old.txt")" ]; }
in_flush() { grep -qs '^74 ' /proc/"$app_pid"/task/*/syscall; }

# The whole protocol: its five lines, each ending in CR LF, and nothing else.
is_protocol() {  # FILE
    [ "$(tr -d '\000' <"$1" | wc -c)" = "$(wc -c <"$1")" ] \
        && [ "$(grep -c $'\r$' "$1")" = 5 ] && [ "$(wc -l <"$1")" = 5 ] \
        && [ "$(head -n1 "$1")" = "--- Start ---"$'\r' ] && tail -n1 "$1" | grep -q ' (Stop)'$'\r''$' \
        && [ "$(tail -c 2 "$1" | od -An -tx1 | tr -d ' \n')" = 0d0a ]
}

# Each name holds the old content or the whole protocol, and nothing else is there.
expect_whole() {  # CASE FOLDER
    local name state=
    for name in "$2"/*; do
        if cmp -s "$name" "$work/old.txt"; then
            state+=" old"
        elif is_protocol "$name"; then
            state+=" new"
        else
            cp "$name" "$artifacts/ending-$1-$(basename "$name")"
            fail "$1: $(basename "$name") holds neither the old content nor the protocol: $(od -c "$name" | head -3)"
        fi
    done
    echo "endings: $1: the file's names hold:$state"
    local names
    names=$(cd "$2" && ls -A | tr '\n' ' ')
    case "$names" in
    "lauf.txt " | "lauf-zwilling.txt lauf.txt ") ;;
    *) fail "$1: the folder holds: $names" ;;
    esac
}

run_case() {  # NAME MODE SIGNAL [KILL_AFTER_SECONDS]
    local folder="$work/$1" status=0 since
    mkdir -p "$folder"
    start_slowed_save "$folder/lauf.txt" "$2"
    since=$(now_us)
    kill -"$3" "$app_pid"
    if [ -n "${4-}" ]; then
        (sleep "$4" && kill -KILL "$app_pid" 2>/dev/null) &
    fi
    wait_until 20 ended "$app_pid" || fail "$1: the program did not end"
    wait "$app_pid" || status=$?
    echo "endings: $1: ended with status $status, $((($(now_us) - since) / 1000)) ms after the signal"
    app_pid=
    kill "$strace_pid" 2>/dev/null || true
    wait "$strace_pid" 2>/dev/null || true
    local number
    number=$(kill -l "$3")
    # At a logout the SIGKILL may come first, on a loaded machine: the
    # file is whole all the same.
    if [ "$status" -ne $((128 + number)) ] && ! { [ -n "${4-}" ] && [ "$status" -eq 137 ]; }; then
        fail "$1: the program ended with status $status, not by SIG$3"
    fi
    expect_whole "$1" "$folder"
}

for mode in in-place replaced-whole; do
    run_case "term-$mode" "$mode" TERM
    run_case "hup-$mode" "$mode" HUP
    run_case "int-$mode" "$mode" INT
    run_case "quit-$mode" "$mode" QUIT
    run_case "logout-$mode" "$mode" TERM 2
done

# During the copy of a large file's old content: the save is cancelled
# after its second of grace, the copy stops at its next piece, and the file
# stays as it was, with no copy of it left anywhere.
for _ in $(seq 400000); do printf 'alte Zeile mit etwas Text darin, 84 Bytes lang, bis hierhin und noch weiter so.\r\n'; done \
    >"$work/large-old.txt"
for ending in term logout; do
    folder="$work/$ending-copy"
    mkdir -p "$folder"
    start_slowed_save "$folder/lauf.txt" copy
    since=$(now_us)
    kill -TERM "$app_pid"
    [ "$ending" = logout ] && { (sleep 2 && kill -KILL "$app_pid" 2>/dev/null) & }
    wait_until 20 ended "$app_pid" || fail "$ending-copy: the program did not end"
    status=0
    wait "$app_pid" || status=$?
    took=$((($(now_us) - since) / 1000))
    app_pid=
    kill "$strace_pid" 2>/dev/null || true
    wait "$strace_pid" 2>/dev/null || true
    echo "endings: $ending-copy: ended with status $status, $took ms after SIGTERM"
    [ "$status" -eq 143 ] || fail "$ending-copy: the program ended with status $status, not by SIGTERM"
    # A second of grace, then the next piece: well within the logout's SIGKILL.
    [ "$took" -lt 1900 ] || fail "$ending-copy: the program ended $took ms after SIGTERM"
    for name in lauf.txt lauf-zwilling.txt; do
        cmp -s "$folder/$name" "$work/large-old.txt" || fail "$ending-copy: $name is not as it was"
    done
    [ -z "$(ls -A "$kept" 2>/dev/null)" ] || fail "$ending-copy: a copy of the old content stayed: $(ls -A "$kept")"
done

# Nothing a save keeps stays once the save is over.
[ -z "$(ls -A "$kept" 2>/dev/null)" ] || fail "copies of old contents stayed behind: $(ls -A "$kept")"

# SIGKILL, which no program is told of, in the middle of a write in place:
# the old content is in the user's state folder, flushed before the first
# byte of the file was overwritten.
folder="$work/kill-in-place"
mkdir -p "$folder"
start_slowed_save "$folder/lauf.txt" in-place
kill -KILL "$app_pid"
wait_until 10 ended "$app_pid" || fail "SIGKILL did not end the program"
app_pid=
kill "$strace_pid" 2>/dev/null || true
wait "$strace_pid" 2>/dev/null || true
copies=("$kept"/lauf.txt.alt-*)
[ "${#copies[@]}" -eq 1 ] && [ -f "${copies[0]}" ] || fail "SIGKILL: no copy of the old content in $kept"
cmp -s "${copies[0]}" "$work/old.txt" || fail "SIGKILL: the kept copy is not the old content"
echo "endings: kill-in-place: the old content is kept in ${copies[0]#"$HOME"/}"
rm -f "${copies[@]}"

# The X server goes away: Qt says so and ends the program with status 1.
folder="$work/lost-display"
mkdir -p "$folder"
start_slowed_save "$folder/lauf.txt" in-place
kill "$xvfb_pid"
status=0
wait_until 20 ended "$app_pid" || fail "lost display: the program did not end"
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 1 ] || fail "lost display: the program ended with status $status, not 1"
grep -q "connection broke" "$work/app.log" || fail "lost display: the program did not say it lost the display"
expect_whole lost-display "$folder"
