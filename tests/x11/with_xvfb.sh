#!/bin/sh
# Runs a command on a fresh Xvfb. The server picks its display number itself (-displayfd),
# so tests that start at the same moment get different ones; with `xvfb-run -a` two such
# tests chose the same number and one of them could not connect (measured: 4 of 8 runs
# of the two X11 tests side by side).
# Usage: with_xvfb.sh "<Xvfb screen options>" command [arguments...]
set -eu
screen_options=$1
shift
work=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
# shellcheck disable=SC2086 # the screen options are several words
Xvfb -displayfd 3 $screen_options -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
tries=0
while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 100 ] || ! kill -0 "$server" 2>/dev/null; then
        cat "$work/server.log" >&2
        echo "Xvfb did not start" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
status=0
"$@" || status=$?
exit "$status"
