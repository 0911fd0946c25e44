#!/usr/bin/env bash
# Every C and C++ file of the project is laid out as .clang-format says;
# a file that is not is named with what clang-format would change.
#   check_format.sh CLANG_FORMAT SOURCE_DIR
set -euo pipefail
clang_format=$1
cd "$2"
# Every C and C++ file the project tracks (the tree's own, where it is no
# checkout), wherever it lies.
if git -C . rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h' '*.c')
else
    mapfile -d '' files < <(find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print0 | sort -z)
fi
"$clang_format" --dry-run --Werror "${files[@]}"
echo "formatting: ${#files[@]} files laid out as .clang-format says"
