#!/usr/bin/env bash
# Runs the Windows build under wine on a private Xvfb: the checks of the deployed folder's files
# (check_folder.sh), the tests through CTest (wine_run.sh is their emulator), the checks of the
# deployed program (check_program.sh, which saves pictures of the settings dialog's two tabs in
# <build-dir>/artifacts), the signing path with a throw-away certificate (signing_check.sh), then
# the installer's checks (installer_check.sh: installs, checks the installed program, uninstalls).
# Usage: tools/windows/test.sh [build-dir]   (default build/windows, as made by build.sh)
# WINE_RUN_TIMEOUT bounds one test run in seconds (default 60); a run past it is retried once.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")
export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# No menu builder either: it copies the prefix's Start menu into this machine's desktop menus.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
export WINE_RUN_RETRY_LOG=$build/wine-retries.log
rm -f "$WINE_RUN_RETRY_LOG"
now() { date +%s; }
started=$(now)

xvfb_pid=
cleanup() {
    wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

# Xvfb picks a free display and names it on descriptor 3.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
done
export DISPLAY=:$(cat "$display_file")
rm -f "$display_file"
[ "$DISPLAY" != ":" ] || { echo "Xvfb did not start" >&2; exit 1; }

# Wine's fonts: every font folder of this machine but those holding a colour bitmap font (Noto
# Color Emoji, which setup.sh installs for the Linux program). Wine gives such a font no outline
# metrics, and Qt's Windows font engine, falling back to it for the emoji of the dialog's labels,
# read a bad pointer: the dialog crashed under wine 4 times of 4 with it, opens every time
# without it. Wine reads the folders fontconfig names and scans them itself, so a rejectfont
# rule would not do; folders are left out instead. A prefix that knows such a font is made anew.
fonts=$build/wine-fonts
mkdir -p "$fonts"
excluded=()
{
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    while read -r dir; do
        mapfile -t colour < <(fc-query -f '%{file}\t%{color}\n' "$dir"/* 2>/dev/null | awk -F'\t' 'tolower($2) == "true" {print $1}')
        if [ ${#colour[@]} -eq 0 ]; then
            echo "  <dir>$dir</dir>"
        else
            excluded+=("${colour[@]##*/}")
        fi
    done < <(find /usr/share/fonts -type f \( -iname '*.ttf' -o -iname '*.otf' -o -iname '*.ttc' -o -iname '*.pf[ab]' \) \
        -printf '%h\n' | sort -u)
    echo "  <cachedir>$fonts/cache</cachedir>"
    echo '  <include ignore_missing="yes">/etc/fonts/conf.d</include>'
    echo '</fontconfig>'
} >"$fonts/fonts.conf"
export FONTCONFIG_FILE=$fonts/fonts.conf
for file in "${excluded[@]}"; do
    if grep -qsF "$file" "$WINEPREFIX"/*.reg; then
        echo "the wine prefix knows $file: made anew"
        wineserver -k 2>/dev/null
        rm -rf "$WINEPREFIX"
    fi
done
echo "kept out of wine: ${excluded[*]:-no colour font found}"

# Boot the prefix with the display already there (wine takes the screen size from the X server
# its desktop process first meets) and keep its server up: processes started while a prefix
# is still coming up hung at exit.
wineserver -k 2>/dev/null
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
wineserver -p
wine cmd /c exit >/dev/null 2>&1
echo "wine prefix ready after $(($(now) - started)) s"

"$root/tools/windows/check_folder.sh" "$build/deploy/Veltrino"
folder_status=$?

# Each test once more when it fails: under wine, with every test running at once, a network
# manager or a program start now and then takes longer than a test waits; a fault of the program
# fails twice.
ctest --test-dir "$build/tree" --output-on-failure -j "$(nproc)" --repeat until-pass:2
tests_status=$?
echo "tests under wine done after $(($(now) - started)) s"

rm -rf "$build/artifacts"
"$root/tools/windows/check_program.sh" "$build/deploy/Veltrino" "$build/artifacts"
program_status=$?
echo "deployed program checked after $(($(now) - started)) s"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/tree/CMakeCache.txt")
"$root/tools/windows/signing_check.sh" "$build/deploy/Veltrino" "$build/tree/veltrino-$version-win64.exe"
signing_status=$?

"$root/tools/windows/installer_check.sh" "$build/tree/veltrino-$version-win64.exe" "$build/deploy/Veltrino"
installer_status=$?

if [ -s "$WINE_RUN_RETRY_LOG" ]; then
    echo "Runs under wine that timed out and were retried:"
    sed 's/^/  /' "$WINE_RUN_RETRY_LOG"
else
    echo "No run under wine timed out."
fi
echo "Windows tests done after $(($(now) - started)) s"
echo "Pictures of the settings dialog: $build/artifacts"
[ "$folder_status" -eq 0 ] && [ "$tests_status" -eq 0 ] && [ "$program_status" -eq 0 ] &&
    [ "$signing_status" -eq 0 ] && [ "$installer_status" -eq 0 ]
