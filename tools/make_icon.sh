#!/bin/sh
# Rebuilds resources/icon.png, resources/icon.ico and the small hicolor pictures of the desktop
# entry (resources/hicolor) from tools/make_icon.cpp (needs qt6-base-dev, imagemagick).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -fPIC -Wall -Wextra "$root/tools/make_icon.cpp" $(pkg-config --cflags --libs Qt6Gui) -o "$work/make_icon"
QT_QPA_PLATFORM=offscreen "$work/make_icon" "$work"
cp "$work/icon_256.png" "$root/resources/icon.png"
convert "$work/icon_16.png" "$work/icon_32.png" "$work/icon_48.png" "$work/icon_256.png" "$root/resources/icon.ico"
for size in 16 32 48; do
    mkdir -p "$root/resources/hicolor/${size}x${size}"
    cp "$work/icon_$size.png" "$root/resources/hicolor/${size}x${size}/veltrino.png"
done
