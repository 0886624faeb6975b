#!/usr/bin/env bash
# Runs the Windows build under wine on a private Xvfb: the tests through CTest (wine_run.sh is
# their emulator), the checks of the deployed program (check_program.sh), then the installer's
# (installer_check.sh: installs, checks the installed program, uninstalls).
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

# Boot the prefix with the display already there (wine takes the screen size from the X server
# its desktop process first meets) and keep its server up: processes started while a prefix
# is still coming up hung at exit.
wineserver -k 2>/dev/null
[ -d "$WINEPREFIX" ] || wineboot --init >/dev/null 2>&1
wineserver -p
wine cmd /c exit >/dev/null 2>&1
echo "wine prefix ready after $(($(now) - started)) s"

ctest --test-dir "$build/tree" --output-on-failure -j "$(nproc)"
tests_status=$?
echo "tests under wine done after $(($(now) - started)) s"

"$root/tools/windows/check_program.sh" "$build/deploy/Veltrino"
program_status=$?
echo "deployed program checked after $(($(now) - started)) s"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/tree/CMakeCache.txt")
"$root/tools/windows/installer_check.sh" "$build/tree/veltrino-$version-win64.exe" "$build/deploy/Veltrino"
installer_status=$?

if [ -s "$WINE_RUN_RETRY_LOG" ]; then
    echo "Runs under wine that timed out and were retried:"
    sed 's/^/  /' "$WINE_RUN_RETRY_LOG"
else
    echo "No run under wine timed out."
fi
echo "Windows tests done after $(($(now) - started)) s"
[ "$tests_status" -eq 0 ] && [ "$program_status" -eq 0 ] && [ "$installer_status" -eq 0 ]
