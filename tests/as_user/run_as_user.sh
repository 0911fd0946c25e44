#!/usr/bin/env bash
# Runs a test program as an ordinary user. As root (as CI is), it runs a copy
# of the program as nobody, since nobody may not enter the build folder;
# as anyone else, the program itself.
set -euo pipefail
program=$1
shift
if [ "$(id -u)" -ne 0 ]; then
    exec "$program" "$@"
fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$program" "$copy/"
chmod 755 "$copy"
cd "$copy"
setpriv --reuid=65534 --regid=65534 --clear-groups -- "$copy/$(basename "$program")" "$@"
