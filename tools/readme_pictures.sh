#!/bin/sh
# The README's pictures, made under Xvfb: the overlay over a desktop (openbox, xcompmgr, a tray,
# a window beneath it, three clocks and countdowns from a feed served on 127.0.0.1) and both tabs
# of the settings dialog. Writes docs/images/overlay.png, settings_general.png and
# settings_display.png. Usage: tools/readme_pictures.sh [build-dir]   (default build/release,
# configured when missing). Needs what setup.sh installs, and python3 for the feed's server.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
out=$root/docs/images

if [ "${2:-}" != "--on-display" ]; then
    [ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRINO_TESTS=OFF
    cmake --build "$build" -j "$(nproc)" --target veltrino grab_screen dialog_screenshots
    mkdir -p "$out"
    exec "$root/tests/x11/with_xvfb.sh" "-screen 0 1280x800x24" "$0" "$build" --on-display
fi

work=$(mktemp -d)
pids=""
cleanup() {
    for pid in $pids; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
wait_for() { # seconds, shell condition
    tries=$(($1 * 10))
    while ! sh -c "$2" >/dev/null 2>&1; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || { echo "gave up waiting for: $2" >&2; exit 1; }
        sleep 0.1
    done
}

# A desktop: a window manager, a compositor, a tray, and a window of another program under the
# corner where the overlay goes.
openbox --sm-disable >/dev/null 2>&1 & pids="$pids $!"
wait_for 20 "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"
xcompmgr & pids="$pids $!"
trayer --edge bottom --align right --widthtype request --height 32 --SetPartialStrut true --SetDockType true & pids="$pids $!"
xlogo -geometry 420x300+700+330 & pids="$pids $!"

# A feed with one event under way and two to come, served from this machine only.
mkdir -p "$work/feed" "$work/appdata/Veltrino" "$work/config"
at() { date -u -d "$1" +%Y%m%dT%H%M%SZ; }
event() { # uid, start, end, title
    printf 'BEGIN:VEVENT\r\nUID:%s@pictures\r\nDTSTAMP:%s\r\nDTSTART:%s\r\nDTEND:%s\r\nSUMMARY:%s\r\nEND:VEVENT\r\n' \
        "$1" "$(at now)" "$(at "$2")" "$(at "$3")" "$4"
}
{
    printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Veltrino pictures//EN\r\n'
    event review "-10 min" "+20 min" "設計レビュー"
    event weekly "+25 min" "+55 min" "週次ミーティング"
    event call "+3 hours" "+4 hours" "NY office call"
    printf 'END:VCALENDAR\r\n'
} >"$work/feed/team.ics"
python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$work/feed" >"$work/http.log" 2>&1 & pids="$pids $!"
wait_for 20 "grep -q ' port ' '$work/http.log'"
port=$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$work/http.log" | head -n 1)

cat >"$work/appdata/Veltrino/clock_settings.json" <<JSON
{
    "monitor": "primary",
    "monitors": {
        "0": {
            "clocks": [
                {"label": "日本", "timezone": "local", "offset_hours": 0, "show_date": true},
                {"label": "New York", "timezone": "America/New_York", "offset_hours": 0, "show_date": false},
                {"label": "London", "timezone": "Europe/London", "offset_hours": 0, "show_date": false}
            ],
            "enable_countdown": true,
            "ical_url": "http://127.0.0.1:$port/team.ics"
        }
    }
}
JSON
APPDATA="$work/appdata" XDG_CONFIG_HOME="$work/config" TZ=Asia/Tokyo QT_QPA_PLATFORM=xcb "$build/veltrino" &
program=$!
pids="$pids $program"
wait_for 30 "grep -q 'GET /team.ics' '$work/http.log'"
sleep 3 # the countdown lines arrive with the next tick, and the compositor paints after that
# The overlay is the program's managed window; the picture takes it with the desktop around it
# down to the screen's corner, the tray included.
overlay=$(xdotool search --onlyvisible --pid "$program" --name '' | while read -r window; do
    xprop -id "$window" _NET_WM_WINDOW_TYPE | grep -q _UTILITY && echo "$window"
done | head -n 1)
[ -n "$overlay" ] || { echo "the overlay did not show" >&2; exit 1; }
left=$(xwininfo -id "$overlay" | sed -n 's/.*Absolute upper-left X: *//p')
top=$(xwininfo -id "$overlay" | sed -n 's/.*Absolute upper-left Y: *//p')
left=$((left - 240))
top=$((top - 60))
"$build/grab_screen" "$out/overlay.png" "$left" "$top" $((1280 - left)) $((800 - top))

program=$(find "$build" -name dialog_screenshots -type f -perm -u+x | head -n 1)
QT_QPA_PLATFORM=xcb "$program" "$work/dialog" >/dev/null
cp "$work/dialog/general.png" "$out/settings_general.png"
cp "$work/dialog/display_top.png" "$out/settings_display.png"
echo "wrote $out/overlay.png, settings_general.png, settings_display.png"
