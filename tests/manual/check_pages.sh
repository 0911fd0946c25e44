#!/usr/bin/env bash
# The manual pages as man and mandb read them: groff warns of nothing, and
# lexgrog finds each page's name line.
#   check_pages.sh SOURCE_DIR
set -euo pipefail
status=0
for page in "$1/resources/zeitquell.1" "$1/resources/zeitquell.de.1"; do
    # As lintian reads a page: troff's warnings, no formatting for a pager,
    # nothing read from standard input.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null </dev/null || true)
    if [ -n "$warnings" ]; then
        echo "FAIL: $page: $warnings"
        status=1
    fi
    lexgrog "$page" >/dev/null || { echo "FAIL: lexgrog finds no name line in $page"; status=1; }
done
[ "$status" -eq 0 ] && echo "manual pages: man and lexgrog read both without a word"
exit "$status"
