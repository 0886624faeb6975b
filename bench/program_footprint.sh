#!/bin/sh
# The real program's cost on a desktop as a user has it (Xvfb with openbox, xcompmgr and a tray):
# time from start to its first overlay on screen, resident and private (dirty) memory once settled, and
# CPU time over one idle minute, with one overlay showing the default clock ("clock") or with
# countdowns from a three-event feed served on 127.0.0.1 ("countdown"). Prints one line.
# Usage: bench/program_footprint.sh PROGRAM clock|countdown   (Linux; about 70 s)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
if [ "${3:-}" != "--on-display" ]; then
    exec "$root/tests/x11/with_xvfb.sh" "-screen 0 1280x1024x24" "$0" "$1" "$2" --on-display
fi
program=$1
mode=$2
work=$(mktemp -d)
pids=""
trap 'for p in $pids; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"' EXIT
now_ms() { date +%s%3N; }

openbox --sm-disable >/dev/null 2>&1 & pids="$pids $!"
while ! xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'; do sleep 0.05; done
xcompmgr & pids="$pids $!"
trayer --edge bottom --align right --widthtype request --height 32 --SetPartialStrut true & pids="$pids $!"
sleep 2

mkdir -p "$work/appdata/Veltrino" "$work/config" "$work/feed"
if [ "$mode" = countdown ]; then
    at() { date -u -d "$1" +%Y%m%dT%H%M%SZ; }
    {
        printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\n'
        for minutes in 10 30 90; do
            printf 'BEGIN:VEVENT\r\nUID:e%s@bench\r\nDTSTART:%s\r\nDTEND:%s\r\nSUMMARY:予定 %s\r\nEND:VEVENT\r\n' \
                "$minutes" "$(at "+$minutes min")" "$(at "+$((minutes + 30)) min")" "$minutes"
        done
        printf 'END:VCALENDAR\r\n'
    } >"$work/feed/team.ics"
    python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/feed" >"$work/http.log" 2>&1 & pids="$pids $!"
    while ! grep -q ' port ' "$work/http.log"; do sleep 0.05; done
    port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/http.log" | head -n 1)
    printf '{"monitors": {"0": {"enable_countdown": true, "ical_url": "http://127.0.0.1:%s/team.ics"}}}\n' "$port" \
        >"$work/appdata/Veltrino/clock_settings.json"
fi

started=$(now_ms)
APPDATA="$work/appdata" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$program" >/dev/null &
pid=$!
pids="$pids $pid"
# On screen: a window of the program that the window manager manages and shows.
shown=""
while [ -z "$shown" ]; do
    for window in $(xprop -root _NET_CLIENT_LIST | sed 's/.*# //; s/,//g'); do
        if xprop -id "$window" _NET_WM_PID 2>/dev/null | grep -q "= $pid\$" \
            && xwininfo -id "$window" | grep -q IsViewable; then
            shown=$(now_ms)
        fi
    done
    [ -n "$shown" ] || sleep 0.01
done
sleep 10 # settled: the first fetch and the first ticks are over
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(ticks)
sleep 60
after=$(ticks)
rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
# Private: the pages only this process has written (heap, stacks, relocated data). The clean
# private pages of the libraries and fonts it maps vary with what other processes map the same.
private=$(awk '/^Private_Dirty:/ {print $2}' "/proc/$pid/smaps_rollup")
hz=$(getconf CLK_TCK)
awk -v p="$program" -v m="$mode" -v t=$((shown - started)) -v r="$rss" -v v="$private" -v c=$((after - before)) -v hz="$hz" \
    'BEGIN { printf "%s %s: first overlay after %d ms, RSS %.1f MiB, private %.1f MiB, CPU %.2f s in the idle minute\n",
             p, m, t, r / 1024, v / 1024, c / hz }'
