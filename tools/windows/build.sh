#!/usr/bin/env bash
# Cross-builds Veltrino for 64-bit Windows with MinGW-w64 and deploys a folder a Windows user can
# unpack and run, zipped. Usage: tools/windows/build.sh [build-dir]   (default build/windows)
#
# Needs the Debian packages g++-mingw-w64-x86-64-posix and qt6-base-dev-tools (Qt's cross build
# runs the host's moc, rcc and uic), and the prebuilt Qt for MinGW: VELTRINO_WINDOWS_QT names
# the archive, by default ../shared/windows/qt6-mingw-6.4.2.tar.xz beside the repository, and the
# MinGW build of libical: VELTRINO_WINDOWS_LIBICAL, by default ../shared/windows/libical-mingw-3.0.16.tar.xz.
# Needs makensis (Debian's nsis) for the installer.
# With VELTRINO_SIGN_CERT (a PKCS#12 file) and VELTRINO_SIGN_PASSWORD set, every executable and
# DLL of the folder and the installer are signed (osslsigncode; see sign.sh).
# Result: <build-dir>/deploy/Veltrino/, <build-dir>/Veltrino-<version>-windows-x64.zip and the
# installer <build-dir>/tree/veltrino-<version>-win64.exe.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build/windows}")
archive=${VELTRINO_WINDOWS_QT:-$root/../shared/windows/qt6-mingw-6.4.2.tar.xz}
libical_archive=${VELTRINO_WINDOWS_LIBICAL:-$root/../shared/windows/libical-mingw-3.0.16.tar.xz}
# Pinned here rather than read from beside the archive, so a swapped archive is refused.
QT_SHA256=08aef677d1e6e07579451b2368bde13f86251d76825526507f9fdc715ea04071
LIBICAL_SHA256=f5804a8022dcc8d8ec1a52ae15c18c940f405a840298c7026fa30bbff291f0be
source "$root/tools/windows/mingw_runtime.sh"
source "$root/tools/windows/sign.sh"

qt=$build/qt6-mingw
# wine_run.sh finds it beside the Qt folder.
libical=$build/libical-mingw
deploy=$build/deploy/Veltrino
unpack() { # archive, sha256, folder it unpacks to, a file it must hold, variable naming the archive
    local archive=$1 sha256=$2 folder=$3 needed=$4 variable=$5
    local stamp=$folder/.sha256
    if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$sha256" ]; then
        return 0
    fi
    [ -f "$archive" ] || { echo "Not found: $archive (set $variable)" >&2; exit 1; }
    echo "Checking $archive"
    echo "$sha256  $archive" | sha256sum --check --quiet -
    rm -rf "$folder"
    mkdir -p "$build"
    tar -xJf "$archive" -C "$build"
    [ -e "$folder/$needed" ] || { echo "$archive holds no $(basename "$folder")/$needed" >&2; exit 1; }
    echo "$sha256" >"$stamp"
}

# A copy of nlohmann/json of its own: its CMake package in /usr/share would put /usr/include, the
# Linux C headers, on the Windows compile line.
json=$build/nlohmann-json
copy_json() {
    [ -f "$json/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake" ] && return 0
    mkdir -p "$json/include" "$json/share/cmake"
    cp -r /usr/include/nlohmann "$json/include/"
    cp -r /usr/share/cmake/nlohmann_json "$json/share/cmake/"
}

unpack "$archive" "$QT_SHA256" "$qt" bin/qt-cmake VELTRINO_WINDOWS_QT
unpack "$libical_archive" "$LIBICAL_SHA256" "$libical" bin/libical.dll VELTRINO_WINDOWS_LIBICAL
copy_json

"$qt/bin/qt-cmake" -S "$root" -B "$build/tree" \
    -DCMAKE_BUILD_TYPE=Release \
    -DVELTRINO_PACKAGED=ON \
    -DCMAKE_INSTALL_BINDIR=. \
    -DVELTRINO_TESTS="${VELTRINO_WINDOWS_TESTS:-ON}" \
    -Dnlohmann_json_DIR="$json/share/cmake/nlohmann_json" \
    -DQT_ADDITIONAL_PACKAGES_PREFIX_PATH="$libical" \
    -DVELTRINO_WINDOWS_DEPLOY_DIR="$deploy" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$root/tools/windows/wine_run.sh;$qt"
cmake --build "$build/tree" -j "${VELTRINO_JOBS:-$(nproc)}"

# The folder a user unpacks: the program and its data files as installed, the plugins it loads,
# and every DLL that any of them imports from Qt or the MinGW runtime (system DLLs stay out).
# Of the TLS plugins only Schannel's: Qt prefers it, and the certificate-only one would serve
# no https request.
PLUGINS=(platforms/qwindows.dll styles/qwindowsvistastyle.dll imageformats/qico.dll
         tls/qschannelbackend.dll)
rm -rf "$build/deploy"
cmake --install "$build/tree" --prefix "$deploy" --strip >/dev/null
for plugin in "${PLUGINS[@]}"; do
    mkdir -p "$deploy/$(dirname "$plugin")"
    cp "$qt/plugins/$plugin" "$deploy/$plugin"
done

# Qt's own dialogs and menus in Japanese, from the translations folder beside the program. The
# MinGW Qt archive carries no .qm files; Debian's are of the same Qt version (6.4.2).
mkdir -p "$deploy/translations"
for source in "$qt/translations/qtbase_ja.qm" /usr/share/qt6/translations/qtbase_ja.qm; do
    if [ -f "$source" ]; then
        cp "$source" "$deploy/translations/qtbase_ja.qm"
        break
    fi
done
[ -f "$deploy/translations/qtbase_ja.qm" ] || { echo "qtbase_ja.qm not found (qt6-translations-l10n)" >&2; exit 1; }

find_runtime_dll() { # name as imported (any case) -> path in Qt's or libical's bin or the MinGW runtime
    local dir
    for dir in "$qt/bin" "$libical/bin" "${MINGW_RUNTIME_DIRS[@]}"; do
        find "$dir" -maxdepth 1 -iname "$1" -print -quit
    done | head -n 1
}
pending=("$deploy"/*.exe "${PLUGINS[@]/#/$deploy/}")
while [ ${#pending[@]} -gt 0 ]; do
    file=${pending[0]}
    pending=("${pending[@]:1}")
    for name in $(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p'); do
        [ -e "$deploy/$name" ] && continue
        source=$(find_runtime_dll "$name")
        [ -n "$source" ] || continue
        cp "$source" "$deploy/$name"
        pending+=("$deploy/$name")
    done
done

# Debugging sections and symbols no loader needs are a third of the folder and of no use to a
# user; exports and relocations stay.
find "$deploy" \( -iname '*.dll' -o -iname '*.exe' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

# The licence texts that THIRD-PARTY-NOTICES.txt names, from this Debian machine, in CR LF.
licences=$deploy/licenses
mkdir -p "$licences"
for pair in LGPL-3:LGPL-3.0 GPL-3:GPL-3.0 LGPL-2.1:LGPL-2.1 MPL-2.0:MPL-2.0; do
    sed 's/$/\r/' "/usr/share/common-licenses/${pair%%:*}" >"$licences/${pair#*:}.txt"
done
awk '/^GCC RUNTIME LIBRARY EXCEPTION/ {on = 1} on {print} on && /license of GCC\.$/ {exit}' \
    /usr/share/doc/gcc-mingw-w64-x86-64-posix-runtime/copyright | sed 's/$/\r/' \
    >"$licences/GCC-exception-3.1.txt"
[ -s "$licences/GCC-exception-3.1.txt" ] || { echo "GCC runtime exception text not found" >&2; exit 1; }

if signing_requested; then
    mapfile -t binaries < <(find "$deploy" \( -iname '*.dll' -o -iname '*.exe' \))
    sign_in_place "${binaries[@]}"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/tree/CMakeCache.txt")
zip=$build/Veltrino-$version-windows-x64.zip
rm -f "$zip"
(cd "$build/deploy" && cmake -E tar cf "$zip" --format=zip Veltrino)
# The installer holds the same folder (CPack packs it, see cmake/packaging.cmake).
(cd "$build/tree" && cpack -G NSIS >/dev/null)
installer=$build/tree/veltrino-$version-win64.exe
if signing_requested; then
    sign_in_place "$installer"
fi
echo "Windows folder: $deploy"
echo "Zipped: $zip ($(du -h "$zip" | cut -f1))"
echo "Installer: $installer ($(du -h "$installer" | cut -f1))"
