#!/usr/bin/env bash
# The manual pages as man and mandb read them: troff warns of nothing, and
# lexgrog finds each page's name line.
#   check_pages.sh SOURCE_DIR
set -euo pipefail
status=0
for page in "$1/resources/zeitquell.1" "$1/resources/zeitquell.de.1"; do
    # troff's warnings as man shows them to lintian, from groff itself: man
    # runs a pipeline of its own, which hangs under the clock a year ahead
    # that the package's second build runs with (libfaketime).
    warnings=$(LC_ALL=C.UTF-8 groff -K utf8 -t -man -Tutf8 -ww -z "$page" 2>&1 </dev/null || true)
    if [ -n "$warnings" ]; then
        echo "FAIL: $page: $warnings"
        status=1
    fi
    lexgrog "$page" >/dev/null || { echo "FAIL: lexgrog finds no name line in $page"; status=1; }
done
[ "$status" -eq 0 ] && echo "manual pages: troff and lexgrog read both without a word"
exit "$status"
