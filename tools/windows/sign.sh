# Sourced by build.sh and signing_check.sh: sign_in_place FILE... signs each Windows binary with
# osslsigncode (Authenticode, SHA-256) when VELTRINO_SIGN_CERT names a PKCS#12 file;
# VELTRINO_SIGN_PASSWORD is its password, VELTRINO_SIGN_TIMESTAMP_URL an RFC 3161 time-stamp
# server (none: no time stamp, and the signature is valid only while the certificate is).
# The password goes to osslsigncode on a pipe, never on a command line another user's ps shows,
# and osslsigncode's own output stays out of the log unless it fails.
signing_requested() { [ -n "${VELTRINO_SIGN_CERT:-}" ]; }

sign_in_place() { # files...
    local file signed log timestamp=()
    [ -f "$VELTRINO_SIGN_CERT" ] || { echo "VELTRINO_SIGN_CERT: no such file" >&2; return 1; }
    [ -n "${VELTRINO_SIGN_TIMESTAMP_URL:-}" ] && timestamp=(-ts "$VELTRINO_SIGN_TIMESTAMP_URL")
    for file in "$@"; do
        signed=$file.signed
        if ! log=$(printf '%s' "${VELTRINO_SIGN_PASSWORD:-}" | osslsigncode sign \
            -pkcs12 "$VELTRINO_SIGN_CERT" -readpass - -h sha256 -n "Veltrino" \
            "${timestamp[@]}" -in "$file" -out "$signed" 2>&1); then
            echo "signing $(basename "$file") failed:" >&2
            echo "$log" >&2
            rm -f "$signed"
            return 1
        fi
        mv "$signed" "$file"
    done
    echo "signed $# files"
}
