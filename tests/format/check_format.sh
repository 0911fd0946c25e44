#!/usr/bin/env bash
# Every C and C++ file of the project is laid out as .clang-format says;
# a file that is not is named with what clang-format would change.
#   check_format.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format=$1
cd "$2"
mapfile -d '' files < <(find app bench controls core resources tests ui -name '*.cpp' -o -name '*.h' -o -name '*.c' \
    | sort | tr '\n' '\0')
"$clang_format" --dry-run --Werror "${files[@]}"
echo "formatting: ${#files[@]} files laid out as .clang-format says"
