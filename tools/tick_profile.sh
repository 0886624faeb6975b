#!/usr/bin/env bash
# Instructions the running program spends per idle second, counted by callgrind under a private
# Xvfb: start-up is left out (instrumentation starts after a warm-up), then SECONDS of idle time
# are collected. Prints the instruction count per second of the whole process and of its main
# thread alone (the fetch worker and the network thread are counted apart), and the main
# thread's inclusive cost of the tick (ClockWindow::update_time) and of painting. A warm-up past
# the first minute leaves out the one-time costs of digits seen for the first time.
#
#   tools/tick_profile.sh PROGRAM [SETTINGS_JSON] [SECONDS] [WARMUP]
#
# Needs valgrind and xvfb. The callgrind output is kept in $OUT (default: a fresh temp folder).
set -euo pipefail
prog=$(realpath "$1")
settings=${2:-}
seconds=${3:-20}
warmup=${4:-8}
out=${OUT:-$(mktemp -d)}
mkdir -p "$out/appdata/Veltrino" "$out/tmp" "$out/home"
if [ -n "$settings" ]; then
    cp "$settings" "$out/appdata/Veltrino/clock_settings.json"
fi

exec {fd}<> <(:)
Xvfb -displayfd "$fd" -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
read -r -t 15 display <&"$fd"
trap 'kill "$run" "$xvfb" 2>/dev/null || true; wait 2>/dev/null || true' EXIT

env DISPLAY=":$display" QT_QPA_PLATFORM=xcb APPDATA="$out/appdata" TMPDIR="$out/tmp" HOME="$out/home" \
    valgrind --tool=callgrind --separate-threads=yes --instr-atstart=no --callgrind-out-file="$out/callgrind.out" \
    "$prog" >"$out/program.log" 2>&1 &
run=$!
sleep "$warmup"
# vgdb finds the program by the FIFOs that valgrind made under its TMPDIR.
TMPDIR="$out/tmp" callgrind_control -i on "$run" >/dev/null 2>&1
sleep "$seconds"
TMPDIR="$out/tmp" callgrind_control -d "$run" >/dev/null 2>&1
TMPDIR="$out/tmp" callgrind_control -i off "$run" >/dev/null 2>&1
sleep 1
kill "$run"
wait "$run" 2>/dev/null || true

set +o pipefail # the readers below stop early
totals() { # callgrind dump
    callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ {gsub(",", "", $1); print $1 + 0; exit}'
}
total=0
for thread_dump in "$out"/callgrind.out.*-[0-9]*; do
    total=$((total + $(totals "$thread_dump")))
done
dump=$(ls "$out"/callgrind.out.*-01 | head -1) # the main thread
echo "folder: $out"
echo "instructions/s: $((total / seconds)) (main thread $(($(totals "$dump") / seconds)))"
callgrind_annotate --inclusive=yes --threshold=100 "$dump" 2>/dev/null \
    | grep -E "ClockWindow::update_time\(\)|ClockWindow::paintEvent|QLabel::paintEvent|QTextDocumentLayout::doLayout|QLabel::sizeHint|QLabel::minimumSizeHint|QWidget::adjustSize|update_all_clocks|QThreadPool" \
    | head -20
