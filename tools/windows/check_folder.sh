#!/usr/bin/env bash
# Checks the deployed Windows folder as files, before anything runs: every DLL that a program or
# DLL in it imports is in the folder or is part of Windows; nothing carries symbols a loader does
# not need; the plugins it never loads are left out; veltrino.exe carries its version resource and
# manifest; the licence and notices are there.
# Usage: check_folder.sh DEPLOYED_FOLDER
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
folder=$(realpath "$1")
version=$(sed -n 's/^project(veltrino VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
source "$root/tools/windows/checks.sh"

# What Windows 10 and 11 have in System32. A DLL missing from the folder that is not named here
# (a new Qt or MinGW DLL, libical) fails the check rather than leaving a user with a start-up
# error.
declare -A SYSTEM_DLL
for name in advapi32 api-ms-win-core-synch-l1-2-0 api-ms-win-core-winrt-l1-1-0 \
    api-ms-win-core-winrt-string-l1-1-0 authz bcrypt comdlg32 crypt32 d3d11 d3d9 dnsapi dwmapi dwrite \
    dxgi gdi32 imm32 iphlpapi kernel32 mpr msvcrt netapi32 ole32 oleaut32 secur32 shcore shell32 \
    shlwapi user32 userenv uxtheme version winhttp winmm ws2_32 wtsapi32; do
    SYSTEM_DLL[$name.dll]=1
done
mapfile -t binaries < <(find "$folder" -type f \( -iname '*.dll' -o -iname '*.exe' \) | sort)

unresolved() { # binary -> the imports of it found neither in the folder nor in Windows
    local name
    for name in $(x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'); do
        [ -n "${SYSTEM_DLL[${name,,}]:-}" ] && continue
        [ -n "$(find "$folder" -maxdepth 1 -iname "$name" -print -quit)" ] && continue
        echo "$name"
    done
}
imports_resolve() {
    local binary missing all_resolve=0
    for binary in "${binaries[@]}"; do
        missing=$(unresolved "$binary" | tr '\n' ' ')
        [ -z "$missing" ] && continue
        echo "  ${binary#"$folder"/} imports, not in the folder: $missing"
        all_resolve=1
    done
    return $all_resolve
}
check "every import of the ${#binaries[@]} programs and DLLs resolves inside the folder or in Windows" \
    imports_resolve

symbols() { x86_64-w64-mingw32-nm "$1" 2>/dev/null | wc -l; }
# Stripping once more leaves as many symbols (counted, as a signature would not survive a
# compare of the bytes).
stripped() {
    local binary copy all_stripped=0
    copy=$(mktemp)
    for binary in "${binaries[@]}"; do
        x86_64-w64-mingw32-strip --strip-unneeded -o "$copy" "$binary"
        [ "$(symbols "$binary")" -eq "$(symbols "$copy")" ] && continue
        echo "  ${binary#"$folder"/} keeps $(symbols "$binary") symbols, $(symbols "$copy") once stripped"
        all_stripped=1
    done
    rm -f "$copy"
    return $all_stripped
}
check "every program and DLL is stripped" stripped
check "the certificate-only TLS plugin, never loaded, is left out" test ! -e "$folder/tls/qcertonlybackend.dll"

# Version strings are UTF-16 in the resource, the manifest UTF-8 text.
version_value() { # key -> the value that follows the key in the version resource
    strings -el "$folder/veltrino.exe" | grep -A1 -x "$1" | sed -n 2p
}
for pair in "FileVersion:$version" "ProductVersion:$version" "ProductName:Veltrino" "CompanyName:Veltrino" \
    "FileDescription:Veltrino desktop clock overlay" "OriginalFilename:veltrino.exe"; do
    check "veltrino.exe's version resource: ${pair%%:*} \"${pair#*:}\"" test "$(version_value "${pair%%:*}")" = "${pair#*:}"
done
check "its copyright names the developers" grep -q "The Veltrino developers" <(version_value LegalCopyright)
manifest=$(strings -a "$folder/veltrino.exe" | sed -n '/<assembly/,/<\/assembly>/p')
for part in 'level="asInvoker"' '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' '>PerMonitorV2<' '>UTF-8</activeCodePage>'; do
    check "its manifest holds $part" grep -qF "$part" <<<"$manifest"
done

for file in LICENSE.txt THIRD-PARTY-NOTICES.txt licenses/LGPL-3.0.txt licenses/GPL-3.0.txt licenses/LGPL-2.1.txt \
    licenses/MPL-2.0.txt licenses/GCC-exception-3.1.txt; do
    check "the folder carries $file" test -s "$folder/$file"
done
check "LICENSE.txt is the MIT licence" grep -q "^MIT License" "$folder/LICENSE.txt"

echo "windows_folder: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
