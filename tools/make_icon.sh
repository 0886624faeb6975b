#!/bin/sh
# Rebuilds resources/icon.png and resources/icon.ico from tools/make_icon.cpp (needs qt6-base-dev, imagemagick).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
g++ -std=c++20 -fPIC -Wall -Wextra "$root/tools/make_icon.cpp" $(pkg-config --cflags --libs Qt6Gui) -o "$work/make_icon"
QT_QPA_PLATFORM=offscreen "$work/make_icon" "$work"
cp "$work/icon_256.png" "$root/resources/icon.png"
convert "$work/icon_16.png" "$work/icon_32.png" "$work/icon_48.png" "$work/icon_256.png" "$root/resources/icon.ico"
