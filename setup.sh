#!/usr/bin/env bash
# Sets up a Debian/Ubuntu machine for Veltrino, builds it, and then either starts the program
# (`./setup.sh run`) or runs the whole test suite (`./setup.sh test [cmake arguments...]`).
# `./setup.sh windows` cross-builds the Windows folder and tests it under wine.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    cmake g++ make
    qt6-base-dev qt6-base-dev-tools qt6-base-private-dev nlohmann-json3-dev libical-dev libxcb1-dev libxcb-shape0-dev
    xvfb xauth xdotool trayer xcompmgr x11-utils x11-xserver-utils openbox fonts-noto-cjk fonts-noto-color-emoji desktop-file-utils
    qt6-translations-l10n # Qt's own dialogs and menus in Japanese
    dbus-daemon at-spi2-core # the end-to-end tests read the program's windows through its accessibility tree
    dpkg-dev file # dpkg-shlibdeps, which finds the Debian package's dependencies; CPack needs file to find the binaries
    clang-format
    faketime valgrind x11-apps # tools/render_compare and tools/tick_profile.sh
    clang libclang-rt-dev # the fuzz targets: libFuzzer's runtime is a package of its own on Debian 12
    help2man # the manual page, made from the program's --help
    lintian appstream # tools/package_check.sh: Debian's package checks, the AppStream metadata's validator
)
# Only the Windows lane (`./setup.sh windows`) needs these, on top of the above.
WINDOWS_PACKAGES=(
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 fonts-dejavu-core x11-apps
    nsis # makensis, for CPack's NSIS installer
    osslsigncode openssl # signing, and the throw-away certificate the lane tries it with
    netpbm # the pictures of the settings dialog under wine, as PNG
)

install_missing_packages() { # packages...
    local missing=()
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    # Another install may hold the package locks (a fresh desktop's automatic updates): wait for
    # them up to five minutes rather than fail. apt-get waits for dpkg's lock when told to, but
    # not for the package lists' lock, so update is tried again while that one is held.
    local waited=0 output
    until output=$("${sudo[@]}" apt-get update -q 2>&1); do
        if ! grep -q "Could not get lock" <<<"$output" || [ "$waited" -ge 300 ]; then
            echo "$output" >&2
            return 1
        fi
        [ "$waited" -eq 0 ] && echo "Waiting for the package lists' lock held by another install"
        sleep 5
        waited=$((waited + 5))
    done
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=300 install -y -q "${missing[@]}"
}

build() { # build-dir, extra cmake arguments...
    local dir=$1
    shift
    cmake -S . -B "$dir" "$@"
    cmake --build "$dir" -j "$(nproc)"
}

case "${1:-}" in
run)
    install_missing_packages "${PACKAGES[@]}"
    build build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELTRINO_TESTS=OFF
    # A development run reads its data files from the working directory.
    cd resources
    exec ../build/release/veltrino
    ;;
test)
    # Further arguments go to CMake, e.g. -DVELTRINO_WARNINGS_AS_ERRORS=ON as CI gives.
    shift
    install_missing_packages "${PACKAGES[@]}"
    build build/test -DCMAKE_BUILD_TYPE=Debug -DVELTRINO_SANITIZE=ON "$@"
    ctest --test-dir build/test --output-on-failure -j "$(nproc)"
    ;;
windows)
    # Cross-builds the Windows folder (build/windows/deploy/Veltrino, zipped beside it) and its
    # installer, and runs the Windows tests, program and installer checks under wine.
    install_missing_packages "${PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
    tools/windows/build.sh build/windows
    tools/windows/test.sh build/windows
    ;;
*)
    echo "usage: $0 run | test [cmake arguments...] | windows" >&2
    exit 2
    ;;
esac
