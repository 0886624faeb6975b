#!/bin/sh
# Compiles and links the Win32 autostart code with MinGW-w64 (package g++-mingw-w64-x86-64-posix),
# so the Windows-only file is checked on a Linux build machine. Usage: .ci/windows_compile_check.sh
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
compiler=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/main.cpp" <<'CPP'
#include "app/autostart.h"
int main()
{
    update_autostart_registry(true);
    update_autostart_registry(false);
    return 0;
}
CPP

for packaged in 0 1; do
    "$compiler" -std=c++20 -Wall -Wextra -Wshadow -Werror -DVELTRINO_PACKAGED=$packaged -I"$root/src" \
        "$root/src/app/autostart_windows.cpp" "$work/main.cpp" -ladvapi32 -o "$work/check_$packaged.exe"
done
echo "autostart_windows.cpp compiles and links for Windows"
