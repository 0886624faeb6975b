#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for the given number of seconds on a fresh copy of
# its seed corpus. A crash, a leak, a hang or a failed check fails the run; the input that
# caused it is kept in build/fuzz/crashes. Usage: fuzz/run.sh [seconds per target, default 20]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
build=build/fuzz

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTRINO_SANITIZE=ON -DVELTRINO_FUZZ=ON -DVELTRINO_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_ical_feed fuzz_settings_round_trip fuzz_clock_text \
    fuzz_announcement_reply fuzz_http_reply

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/crashes"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TZ=UTC

for entry in ical_feed:ical settings_round_trip:settings clock_text:settings announcement_reply:announcements http_reply:http; do
    name=${entry%%:*}
    cp -r "$build/fuzz/corpus/$name" "$work/$name"
    if ! "$build/fuzz/fuzz_$name" -dict="fuzz/${entry##*:}.dict" -max_total_time="$seconds" -timeout=10 \
        -print_final_stats=1 -artifact_prefix="$build/crashes/$name-" "$work/$name" 2>"$work/$name.log"; then
        tail -n 60 "$work/$name.log"
        echo "fuzz_$name failed; its input is in $build/crashes" >&2
        exit 1
    fi
    echo "fuzz_$name: $(grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$name.log")"
done
