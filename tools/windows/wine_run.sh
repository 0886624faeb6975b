#!/usr/bin/env bash
# Runs a cross-built Windows program under wine: CTest's emulator for the Windows build tree.
# Usage: wine_run.sh QT_PREFIX PROGRAM.exe [ARGUMENTS...]
#
# Wine drops the QT_* variables of the Unix environment but passes WINEQT_* on as QT_*, so each
# QT_* variable is handed over that way. The prefix is $WINEPREFIX, else wineprefix/ beside the
# Qt folder. WINE_RUN_TIMEOUT (seconds, default 60) bounds one run; a run that exceeds it is
# killed and run once more, and every such retry is reported here and appended to
# $WINE_RUN_RETRY_LOG when that is set.
set -uo pipefail

qt=$(realpath "$1")
shift
program=$1
name=$(basename "$program" .exe)

windows_path() { # a Unix path as wine's drive Z: sees it
    local path=$1
    printf 'Z:%s' "${path//\//\\}"
}

export WINEPREFIX=${WINEPREFIX:-$(dirname "$qt")/wineprefix}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: nothing here needs them, and wine would offer to install them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
source "$(dirname "$0")/mingw_runtime.sh"
WINEPATH=
# libical is unpacked beside the Qt folder (build.sh).
for dir in "$qt/bin" "$(dirname "$qt")/libical-mingw/bin" "${MINGW_RUNTIME_DIRS[@]}"; do
    WINEPATH+="${WINEPATH:+;}$(windows_path "$dir")"
done
export WINEPATH

for variable in $(compgen -e); do
    case $variable in
    QT_*) export "WINE$variable=${!variable}" ;;
    esac
done
# Qt Test logs to the debugger when there is no console; the offscreen platform has no fonts of
# its own on Windows.
export WINEQT_FORCE_STDERR_LOGGING=1
export WINEQT_QPA_FONTDIR=${WINEQT_QPA_FONTDIR:-$(windows_path /usr/share/fonts/truetype/dejavu)}

# Wine's helper processes (the desktop, services) start on demand and inherit the standard
# output of the program that started them; CTest would wait for them to close it. So the run
# writes into a file of its own, which is passed on afterwards.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
limit=${WINE_RUN_TIMEOUT:-60}
for attempt in 1 2; do
    start=$(date +%s%N)
    timeout --kill-after=5 "$limit" wine "$@" </dev/null >"$output" 2>&1
    status=$?
    cat "$output"
    if [ "$status" -ne 124 ] && [ "$status" -ne 137 ]; then
        exit "$status"
    fi
    took_ms=$((($(date +%s%N) - start) / 1000000))
    message="wine_run: $name timed out after $((took_ms / 1000)).$((took_ms % 1000 / 100)) s (attempt $attempt of 2)"
    if grep -q '^\*\*\*\*\*\*\*\*\* Finished testing' "$output"; then
        message+=", after its last test case: it hung at exit"
    fi
    echo "$message"
    [ -n "${WINE_RUN_RETRY_LOG:-}" ] && echo "$message" >>"$WINE_RUN_RETRY_LOG"
    # Wine starts every process in a session of its own, so the programs a killed test had
    # started live on; one still holding the instance lock would fail the retry.
    wine taskkill /f /im veltrino.exe >/dev/null 2>&1
done
exit "$status"
