#!/usr/bin/env bash
# Tries the signing path of build.sh with a throw-away certificate made here: signs copies of the
# deployed veltrino.exe, one DLL and the installer, checks each signature against the certificate,
# and runs the signed program (--version) under wine. The deployed folder itself stays unsigned.
# Usage: signing_check.sh DEPLOYED_FOLDER INSTALLER.exe
# Needs openssl, osslsigncode and a booted WINEPREFIX.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
folder=$(realpath "$1")
installer=$(realpath "$2")
version=$(sed -n 's/^project(veltrino VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
source "$root/tools/windows/checks.sh"
source "$root/tools/windows/sign.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A key and a password that live only as long as this run; the password never reaches the log.
VELTRINO_SIGN_PASSWORD=$(openssl rand -hex 16)
export VELTRINO_SIGN_PASSWORD
export VELTRINO_SIGN_CERT=$work/signing.p12
unset VELTRINO_SIGN_TIMESTAMP_URL
openssl req -x509 -newkey rsa:3072 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 \
    -subj "/CN=Veltrino throw-away test signing" -addext "extendedKeyUsage=codeSigning" 2>/dev/null
openssl pkcs12 -export -inkey "$work/key.pem" -in "$work/cert.pem" -out "$VELTRINO_SIGN_CERT" \
    -passout env:VELTRINO_SIGN_PASSWORD
rm -f "$work/key.pem"

mkdir "$work/signed"
cp -r "$folder" "$work/signed/Veltrino"
cp "$installer" "$work/signed/"
targets=("$work/signed/Veltrino/veltrino.exe" "$work/signed/Veltrino/Qt6Core.dll"
         "$work/signed/$(basename "$installer")")
sign_in_place "${targets[@]}" >"$work/sign.log" 2>&1
sign_status=$?
check "osslsigncode signs veltrino.exe, Qt6Core.dll and the installer" test "$sign_status" -eq 0
check "and nothing it printed holds the password" bash -c '! grep -qF "$0" "$1"' "$VELTRINO_SIGN_PASSWORD" "$work/sign.log"

verified() { osslsigncode verify -CAfile "$work/cert.pem" -in "$1" >"$work/verify.log" 2>&1; }
for file in "${targets[@]}"; do
    check "the signature of $(basename "$file") verifies against the certificate" verified "$file"
done
check "and the one of an unsigned file does not" bash -c "! osslsigncode verify -CAfile '$work/cert.pem' -in '$folder/veltrino.exe' >/dev/null 2>&1"
check "with no time-stamp server given, the signature has no time stamp" \
    bash -c "osslsigncode verify -CAfile '$work/cert.pem' -in '${targets[0]}' 2>&1 | grep -qi 'Timestamp is not available'"

said=$(cd "$work/signed/Veltrino" && wine veltrino.exe --version 2>/dev/null | tr -d '\r')
check "the signed veltrino.exe runs: --version says \"veltrino $version\" (said \"$said\")" \
    test "$said" = "veltrino $version"

echo "windows_signing: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
