#!/usr/bin/env bash
# Checks the deployed Windows program under wine as a user meets it: the settings file under
# %APPDATA%, the overlay in its corner, the tray icon and its menu, the exit entry (status 0,
# also after an https fetch), the single-instance lock (a second start ends at once with 0; after
# the first is killed a new start runs), the settings dialog opened from the tray menu on each of
# its tabs, and --help and --version in a console.
# Usage: check_program.sh DEPLOYED_FOLDER [PICTURES_FOLDER]
# The pictures of the settings dialog's tabs go to PICTURES_FOLDER (default: a temporary one).
# Needs DISPLAY (an X server without a window manager, as Xvfb gives), WINEPREFIX (a prefix that
# has been booted with that DISPLAY), trayer, xdotool, xwininfo, xwd and netpbm.
set -uo pipefail

folder=$(realpath "$1")
# The deployed folder must be complete on its own.
source "$(dirname "$0")/checks.sh"

work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
pictures=${2:-$work}
mkdir -p "$pictures"

appdata=$(wine cmd /c echo %APPDATA% | tr -d '\r')
settings_dir=$(winepath -u "$appdata\\Veltrino" 2>/dev/null)
settings=$settings_dir/clock_settings.json
echo "%APPDATA% is $appdata"

# The notification area: trayer docks tray icons by the freedesktop protocol, as wine offers them.
trayer --edge top --align right --widthtype pixel --width 64 --height 32 >"$work/trayer.log" 2>&1 &
pids+=($!)
sleep 1

start_program() { # -> pid of the wine process in $program_pid
    (cd "$folder" && exec wine veltrino.exe) >"$work/program.out" 2>&1 &
    program_pid=$!
    pids+=("$program_pid")
}

program_windows() { # mapped top-level windows of the program: id, x, y, width, height
    local id
    for id in $(xdotool search --onlyvisible --class veltrino.exe 2>/dev/null); do
        xwininfo -id "$id" 2>/dev/null | awk -v id="$id" '
            /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
            /Width:/ {w = $NF} /Height:/ {h = $NF}
            END {if (w > 1 && h > 1) print id, x, y, w, h}'
    done
}

has_client_id() { grep -q '"client_id": "[0-9a-f-]\{36\}"' "$settings" 2>/dev/null; }
is_running() { kill -0 "$1" 2>/dev/null; }
not_running() { ! is_running "$1"; }
some() { [ -n "$("$@")" ]; } # the command prints something

# 0. --help and --version started from cmd in a console (a terminal that `script` gives wine), as
#    a user types them: the text there, and status 0.
in_console() { # command line for cmd -> what the console showed, as text; the command's status
    local status
    (cd "$folder" && script -qec "wine cmd /c $1" /dev/null) </dev/null >"$work/console.raw" 2>&1
    status=$?
    # The console draws a space as a cursor move.
    sed -e 's/\x1b\[[0-9]*C/ /g' -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' "$work/console.raw"
    return $status
}
version=$(sed -n 's/^project(veltrino VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../../CMakeLists.txt")
console_text=$(in_console "veltrino.exe --version")
console_status=$?
check "veltrino.exe --version in a console shows \"veltrino $version\" and ends with 0 (status $console_status)" \
    bash -c '[ "$1" -eq 0 ] && grep -qx "veltrino $2" <<<"$0"' "$console_text" "$console_status" "$version"
console_text=$(in_console "veltrino.exe --help")
console_status=$?
check "veltrino.exe --help in a console shows its usage and options and ends with 0 (status $console_status)" \
    bash -c '[ "$1" -eq 0 ] && grep -q "^Usage: veltrino" <<<"$0" && grep -q -- "--version" <<<"$0"' \
    "$console_text" "$console_status"

# No instance left over from an earlier run may hold the lock.
wine taskkill /f /im veltrino.exe >/dev/null 2>&1

# 1. First start, with a countdown feed on https that nothing answers: the worker's request sets
#    up TLS on its thread, which once kept the process from ending.
rm -rf "$settings_dir"
mkdir -p "$settings_dir"
printf '{"monitors": {"0": {"enable_countdown": true, "ical_url": "https://127.0.0.1:9/feed.ics"}}}' >"$settings"
start_program
first=$program_pid
check "first start writes its settings under %APPDATA%\\Veltrino within 20 s" wait_for 20 has_client_id
check "the program is running" is_running "$first"
check "the overlay window is shown" wait_for 10 some program_windows
# The request may wait for wine's proxy detection first.
check "the worker tries the https feed and reports it unreachable" \
    wait_for 30 grep -q '^iCal fetch error on monitor 0: ' "$work/program.out"

# The screen as X has it; the overlay's default place is 20 px from the bottom-right corner.
read -r screen_w screen_h < <(xwininfo -root | awk '/Width:/ {w = $NF} /Height:/ {h = $NF} END {print w, h}')
overlay_in_corner() {
    program_windows | awk -v sw="$screen_w" -v sh="$screen_h" \
        '$2 + $4 == sw - 20 && $3 + $5 == sh - 20 {found = 1} END {exit !found}'
}
check "the overlay sits 20 px from the bottom-right corner of ${screen_w}x${screen_h}" wait_for 5 overlay_in_corner

# 2. A second start while the first runs ends at once with status 0 and prints nothing.
started=$(now_ms)
(cd "$folder" && wine veltrino.exe) >"$work/second.out" 2>&1
second_status=$?
second_ms=$(($(now_ms) - started))
echo "second start ended after $second_ms ms with status $second_status"
check "a second start ends with status 0" test "$second_status" -eq 0
check "a second start ends within 5 s" test "$second_ms" -lt 5000
check "a second start prints nothing" test ! -s "$work/second.out"
check "the first instance still runs" is_running "$first"

# 3. The tray icon, docked in the notification area, opens its menu on a right click; the menu's
#    last entry ends the program.
tray_icon() { # id, centre x y, width, height of the window that wine docked into trayer's panel
    local panel
    panel=$(xdotool search --class trayer 2>/dev/null | while read -r id; do
        xwininfo -id "$id" -tree | grep -q 'explorer.exe' && echo "$id"
    done | head -n 1)
    [ -n "$panel" ] || return 1
    xwininfo -id "$panel" -tree | awk '/explorer.exe/ {split($NF, p, "+"); split($(NF-1), g, "[x+]");
        print $1, p[2] + int(g[1] / 2), p[3] + int(g[2] / 2), g[1], g[2]; exit}'
}
# The icon file drawn, not an empty picture (as without the ico plugin): count the colours of
# the icon's pixels, the last width x height x 4 bytes of its xwd dump.
icon_colours() {
    xwd -silent -id "$icon_id" | tail -c $((icon_w * icon_h * 4)) | od -An -v -tx4 -w4 | sort -u | wc -l
}
check "the tray icon is docked in the notification area" wait_for 10 some tray_icon
read -r icon_id icon_x icon_y icon_w icon_h < <(tray_icon)
colours=$(icon_colours)
echo "tray icon ${icon_w:-?}x${icon_h:-?} shows $colours colours"
check "the tray icon shows the program's picture" test "$colours" -gt 8
program_windows | sort >"$work/before"
new_windows() { program_windows | sort | comm -13 "$work/before" -; }
open_tray_menu() { xdotool mousemove "${icon_x:-0}" "${icon_y:-0}" sleep 0.3 click 3; }

# The settings dialog on the real Windows platform (its fonts, its style), opened as a user opens
# it: an entry of the tray menu, picked with the keyboard; the first entry opens the general tab,
# the second switches the open dialog to the per-display tab. Each tab is saved as a picture.
dialog_window() { # id, x, y, width, height of the mapped window titled as the settings dialog
    local id
    for id in $(xdotool search --onlyvisible --name '^Veltrino - 設定$' 2>/dev/null); do
        program_windows | awk -v id="$id" '$1 == id'
    done | head -n 1
}
sane_dialog_size() { # at least what its widgets need, and on the screen
    read -r _ _ _ dialog_w dialog_h < <(dialog_window)
    echo "settings dialog ${dialog_w:-?}x${dialog_h:-?}"
    [ "${dialog_w:-0}" -ge 400 ] && [ "${dialog_h:-0}" -ge 500 ] &&
        [ "$dialog_w" -le "$screen_w" ] && [ "$dialog_h" -le "$screen_h" ]
}
save_dialog_picture() { # file
    local id
    read -r id _ < <(dialog_window)
    [ -n "$id" ] && xwd -silent -id "$id" | xwdtopnm 2>/dev/null | pnmtopng >"$1" 2>/dev/null && [ -s "$1" ]
}
no_dialog() { [ -z "$(dialog_window)" ]; }
menu_entry() { # 1 or 2, counted from the top
    local menu_x menu_y menu_w menu_h item_h attempt
    # On a busy machine a click on the icon was once lost while the dialog took the focus.
    for attempt in 1 2 3; do
        program_windows | sort >"$work/before"
        open_tray_menu
        wait_for 5 some new_windows && break
        [ "$attempt" -eq 3 ] && return 1
        echo "no menu after a right click on the tray icon: clicked again"
    done
    sleep 0.5 # placed
    read -r _ menu_x menu_y menu_w menu_h < <(new_windows | head -n 1)
    echo "menu at ${menu_x:-?},${menu_y:-?}, ${menu_w:-?}x${menu_h:-?}: entry $1"
    # Qt's Windows style: a 3 px frame, three entries of one height and a 9 px separator.
    item_h=$(((menu_h - 15) / 3))
    xdotool mousemove $((menu_x + menu_w / 2)) $((menu_y + 3 + ($1 - 1) * item_h + item_h / 2)) sleep 0.3 click 1
}
# A tab other than the first changes most of the dialog: more than a tenth of its pixels.
mostly_different() { # picture, picture
    local size
    pngtopnm "$1" >"$work/a.pnm" && pngtopnm "$2" >"$work/b.pnm" || return 1
    size=$(stat -c %s "$work/a.pnm")
    [ "$(cmp -l "$work/a.pnm" "$work/b.pnm" 2>/dev/null | wc -l)" -gt $((size / 10)) ]
}
menu_entry 1
check "the menu's first entry opens the settings dialog \"Veltrino - 設定\" within 10 s" wait_for 10 some dialog_window
check "the dialog has a sane size" sane_dialog_size
sleep 1 # its first paint
check "a picture of its general tab is saved as $pictures/settings-general.png" \
    save_dialog_picture "$pictures/settings-general.png"
menu_entry 2
sleep 1.5
check "the menu's second entry switches it to the per-display tab: saved as $pictures/settings-displays.png" \
    save_dialog_picture "$pictures/settings-displays.png"
check "the two pictures show different tabs" mostly_different "$pictures/settings-general.png" "$pictures/settings-displays.png"
check "the program still runs with the dialog open" is_running "$first"
read -r dialog_id _ < <(dialog_window)
xdotool windowfocus "${dialog_id:-0}" sleep 0.3 key Escape
check "Escape closes the dialog" wait_for 5 no_dialog

program_windows | sort >"$work/before"
open_tray_menu
check "a right click on the tray icon opens its menu" wait_for 5 some new_windows
# "❌ 終了する (Exit)" is the menu's last entry, just above its bottom edge.
read -r _ menu_x menu_y menu_w menu_h < <(new_windows | head -n 1)
echo "menu at ${menu_x:-?},${menu_y:-?}, ${menu_w:-?}x${menu_h:-?}"
xdotool mousemove $((${menu_x:-0} + ${menu_w:-0} / 2)) $((${menu_y:-0} + ${menu_h:-0} - 12)) sleep 0.3 click 1
started=$(now_ms)
check "the exit entry ends the program within 10 s" wait_for 10 not_running "$first"
if is_running "$first"; then
    echo "the program still runs $(($(now_ms) - started)) ms after the exit entry: killed"
    kill -9 "$first"
fi
wait "$first"
first_status=$?
echo "the program ended $(($(now_ms) - started)) ms after the exit entry, with status $first_status"
sed 's/^/program output: /' "$work/program.out"
check "the program ends with status 0" test "$first_status" -eq 0

# 4. An instance killed by the task manager leaves no lock behind: the next start runs.
rm -rf "$settings_dir"
start_program
victim=$program_pid
check "a new start runs" wait_for 20 has_client_id
wine taskkill /f /im veltrino.exe >/dev/null 2>&1
check "taskkill /f ends it" wait_for 10 not_running "$victim"
rm -rf "$settings_dir"
start_program
check "a start after the kill runs and writes its settings" wait_for 20 has_client_id
sleep 0.5
check "and keeps running" is_running "$program_pid"
wine taskkill /f /im veltrino.exe >/dev/null 2>&1
wait_for 10 not_running "$program_pid"

echo "windows_program: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
