#!/bin/sh
# Screenshots of both tabs of the settings dialog, every section open, under Xvfb at scale 1
# and at QT_SCALE_FACTOR=2. Usage: tools/dialog_screenshots.sh [build-dir] [out-dir]
# (defaults build/test and build/screenshots). Needs xvfb-run and the fonts setup.sh installs.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/test}
out=${2:-$root/build/screenshots}
cmake --build "$build" --target dialog_screenshots
program=$(find "$build" -name dialog_screenshots -type f -perm -u+x | head -n 1)
# A sanitizer build reports the system libraries' own leaks unless told to skip them.
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$out/scale1"
QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x2048x24" "$program" "$out/scale2"
