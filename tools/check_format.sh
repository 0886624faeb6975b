#!/bin/sh
# Checks that every C++ file under src, tests, bench, tools and fuzz is laid out as .clang-format
# says, naming each one that is not; with --fix, lays them out in place (the `format` target).
# Usage: tools/check_format.sh [--fix]. CLANG_FORMAT names the program (default clang-format-14,
# the version the style was written for, else clang-format).
set -eu

cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}
if [ -z "$clang_format" ]; then
    echo "clang-format not found (Debian package clang-format)" >&2
    exit 2
fi

list_files() {
    for folder in src tests bench tools fuzz; do
        [ -d "$folder" ] && find "$folder" -type f \( -name '*.cpp' -o -name '*.h' \)
    done | sort
}

if [ "${1:-}" = "--fix" ]; then
    list_files | while IFS= read -r file; do
        "$clang_format" --style=file -i "$file"
    done
    exit 0
fi

unformatted=$(list_files | while IFS= read -r file; do
    "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || echo "$file"
done)
if [ -n "$unformatted" ]; then
    echo "Not laid out as .clang-format says (run tools/check_format.sh --fix or build the format target):"
    echo "$unformatted"
    exit 1
fi
echo "All files laid out as .clang-format says"
