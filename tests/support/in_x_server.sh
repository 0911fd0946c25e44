#!/usr/bin/env bash
# Runs a QtTest suite on the xcb platform under an X server of its own.
#   in_x_server.sh SUITE [ARGUMENTS...]
set -euo pipefail
source "$(dirname "$0")/xsession.sh"
require_tools xclip
work=$(mktemp -d)
start_x_server "$work"
"$@"
