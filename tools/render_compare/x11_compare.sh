#!/usr/bin/env bash
# Compares what two builds of the program leave in the X server: each runs under a private
# Xvfb with the clock frozen, and its overlay window is dumped with xwd (alpha included, as no
# compositor runs) and compared byte for byte with the other build's.
#
#   tools/render_compare/x11_compare.sh PROGRAM_A PROGRAM_B SETTINGS_JSON...
#
# With RUNNING set the clock starts at that instant and runs, and the dump is taken 3.5 s after
# the start, half-way between two ticks: the window then holds what three ticks' partial
# repaints left in it.
#
# Needs xvfb, x11-utils, x11-apps and faketime. Dumps stay in $OUT (default: a temp folder).
set -euo pipefail
a=$(realpath "$1")
b=$(realpath "$2")
shift 2
out=${OUT:-$(mktemp -d)}
faketime="2024-05-08 14:03:09"
settle=3
if [ -n "${RUNNING:-}" ]; then
    faketime="@$faketime"
    settle=3.5
fi
mkdir -p "$out"

dump() { # program, settings, output file
    local run
    run=$(mktemp -d -p "$out")
    mkdir -p "$run/appdata/Veltrino" "$run/tmp"
    cp "$2" "$run/appdata/Veltrino/clock_settings.json"
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    local xvfb=$!
    local display
    read -r -t 15 display <&"$fd"
    env DISPLAY=":$display" QT_QPA_PLATFORM=xcb APPDATA="$run/appdata" TMPDIR="$run/tmp" HOME="$run" TZ=UTC \
        LD_PRELOAD=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1 \
        FAKETIME="$faketime" FAKETIME_DONT_FAKE_MONOTONIC=1 "$1" >/dev/null 2>&1 &
    local program=$!
    sleep "$settle"
    local window
    # The overlay by its class (whatever the binary is called), not Qt's 1 x 1 helper window.
    window=$(DISPLAY=":$display" xwininfo -root -tree | awk '/"veltrino": \("[^"]+" "veltrino"\)/ {print $1; exit}')
    if [ -z "$window" ]; then
        echo "no overlay window of $1 within 3 s" >&2
        kill "$program" "$xvfb" 2>/dev/null || true
        return 1
    fi
    DISPLAY=":$display" xwininfo -id "$window" | awk '/Absolute|Width|Height/ {printf "%s ", $NF} END {print ""}' \
        >"$3.geometry"
    DISPLAY=":$display" xwd -silent -id "$window" -out "$3"
    kill "$program"
    wait "$program" 2>/dev/null || true
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
}

status=0
for settings in "$@"; do
    name=$(basename "$settings" .json)
    dump "$a" "$settings" "$out/$name.a.xwd"
    dump "$b" "$settings" "$out/$name.b.xwd"
    if cmp -s "$out/$name.a.xwd" "$out/$name.b.xwd" && cmp -s "$out/$name.a.xwd.geometry" "$out/$name.b.xwd.geometry"; then
        echo "$name: identical ($(cat "$out/$name.a.xwd.geometry"))"
    else
        echo "$name: DIFFERENT ($(cat "$out/$name.a.xwd.geometry") / $(cat "$out/$name.b.xwd.geometry"))"
        status=1
    fi
done
echo "dumps in $out"
exit $status
