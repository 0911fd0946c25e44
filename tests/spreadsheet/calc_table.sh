#!/usr/bin/env bash
# A session of the real program saved as a table (a name ending in .csv),
# opened in a real spreadsheet: LibreOffice Calc, headless, reads it as a
# German user's Calc does (semicolons, decimal commas, UTF-8) and converts
# it; check_table.py then reads its cells and their types.
#   calc_table.sh PROGRAM ARTIFACT_DIR
set -euo pipefail

source "$(dirname "$0")/../support/xsession.sh"
require_tools soffice
begin_x_test "$@"

start_program
listen_to_presses
# Two splits, Stop, a split while paused, on again, a split, Stop; then a
# second run after Reset with one split: presses 1 to 12, whose stamps
# check_table.py holds the laps against.
click "$main" "${start[@]}"
sleep 1.0
click "$main" "${shot[@]}"
sleep 0.8
click "$main" "${shot[@]}"
sleep 0.5
click "$main" "${stop[@]}"
click "$main" "${shot[@]}"
sleep 0.5
click "$main" "${start[@]}"
sleep 0.6
click "$main" "${shot[@]}"
click "$main" "${stop[@]}"
click "$main" "${reset[@]}"
click "$main" "${start[@]}"
sleep 0.7
click "$main" "${shot[@]}"
click "$main" "${stop[@]}"

open_protocol_window "$main"
open_save_dialog "$protocol"
mkdir -p "$work/saved"
save_as "$dialog" "$work/saved/lauf.csv"
saved="$work/saved/lauf.csv"
wait_for_file "$saved" "no table was saved"
quit_with_alt_f4 "$main"
cp "$saved" "$artifacts/lauf.csv"

# Calc's own profile in the scratch folder; the German locale's number
# format (1031) and the separators Calc's import proposes for this file.
mkdir -p "$work/calc"
soffice --headless --norestore "-env:UserInstallation=file://$work/calc/profile" \
    --infilter="CSV:59,34,76,1,,1031" --convert-to fods --outdir "$work/calc" "$saved" >"$work/calc.log" 2>&1 \
    || { cat "$work/calc.log" >&2; fail "LibreOffice Calc did not convert the table"; }
[ -s "$work/calc/lauf.fods" ] || { cat "$work/calc.log" >&2; fail "LibreOffice Calc wrote no spreadsheet"; }
cp "$work/calc/lauf.fods" "$artifacts/lauf.fods"
press_stamp 12 >/dev/null
/usr/bin/python3 "$(dirname "$0")/check_table.py" "$work/calc/lauf.fods" "$work/presses"
