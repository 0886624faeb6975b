#!/usr/bin/env bash
# Renders the settings table with the overlay of BASE (a git revision, default main) and with
# the overlay of the working tree, and compares the pictures pixel for pixel.
#
#   tools/render_compare/render_compare.sh [BASE] [TOLERANCE]
#
# The clock is frozen with faketime, so both renders show the same instant. Output and the
# diff pictures stay in $OUT (default: a fresh temp folder), which the script prints. JOBS sets
# the build's parallel jobs (default 6).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(git -C "$here" rev-parse --show-toplevel)
base=${1:-main}
tolerance=${2:-0}
out=${OUT:-$(mktemp -d)}
mkdir -p "$out/base-src"
git -C "$root" archive "$base" | tar -x -C "$out/base-src"

build() { # name, source tree
    cmake -S "$here" -B "$out/build-$1" -DCMAKE_BUILD_TYPE=Release -DVELTRINO_SOURCE="$2" >/dev/null
    cmake --build "$out/build-$1" -j "${JOBS:-6}" --target render_table >/dev/null
}
build base "$out/base-src"
build tree "$root"

run() { # name
    env QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8 \
        LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
        FAKETIME="2024-05-08 14:03:09" FAKETIME_DONT_FAKE_MONOTONIC=1 \
        "$out/build-$1/render_table" render "$here/settings_table.json" "$out/$1" >/dev/null
}
run base
run tree
echo "renders in $out"
QT_QPA_PLATFORM=offscreen "$out/build-tree/render_table" compare "$out/base" "$out/tree" "$tolerance"
