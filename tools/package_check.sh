#!/bin/sh
# Builds the Debian package of the packaged program, installs it on this machine, checks the
# installed program as a user has it, and removes it again; says what it checked as it goes.
# Needs root (dpkg) and the test build, whose end-to-end tests it runs against the installed
# program. Usage: tools/package_check.sh [test-build-dir]   (default build/test)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
tests=${1:-$root/build/test}
build=$root/build/package
started=$(date +%s)

if [ "$(id -u)" -ne 0 ]; then
    echo "package check skipped: installing a package (dpkg -i) needs root"
    exit 0
fi
if dpkg-query -W -f='${Status}' veltrino 2>/dev/null | grep -q "install ok installed"; then
    echo "package check stopped: a veltrino package is installed already, and this check would remove it" >&2
    exit 1
fi

fail() {
    echo "package check FAILED: $*" >&2
    exit 1
}
# dpkg with its arguments, waiting up to five minutes while another install holds the package
# lock (a desktop's automatic updates right after login, another CI job) instead of failing.
dpkg_waiting() {
    waited=0
    while ! dpkg "$@" 2>"$build/dpkg.err"; do
        if ! grep -qE "(frontend|dpkg|database) lock" "$build/dpkg.err" || [ "$waited" -ge 300 ]; then
            cat "$build/dpkg.err" >&2
            return 1
        fi
        [ "$waited" -eq 0 ] && echo "waiting for the package lock held by another install"
        sleep 5
        waited=$((waited + 5))
    done
}
checked() {
    echo "checked: $*"
}

# The packaged build (autostart registration on, data files from the install tree), installed
# under /usr as a Debian package is.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELTRINO_PACKAGED=ON -DVELTRINO_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DVELTRINO_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target veltrino veltrino_manual_page
rm -f "$build"/veltrino_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/veltrino_*.deb)
echo "built $deb"

version=$(sed -n 's/^project(veltrino VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libc6 libstdc++6; do
    case ", $depends," in
    *", $library "* | *", $library,"*) ;;
    *) fail "Depends lacks $library: $depends" ;;
    esac
done
checked "Depends (from dpkg-shlibdeps): $depends"
[ "$(dpkg-deb -f "$deb" Recommends)" = "fonts-noto-cjk, fonts-noto-color-emoji" ] || fail "Recommends: $(dpkg-deb -f "$deb" Recommends)"
checked "Recommends: $(dpkg-deb -f "$deb" Recommends)"
files="/usr/bin/veltrino /usr/share/veltrino/icon.ico /usr/share/veltrino/icon.png
/usr/share/applications/io.veltrino.Veltrino.desktop /usr/share/metainfo/io.veltrino.Veltrino.metainfo.xml
/usr/share/icons/hicolor/16x16/apps/veltrino.png /usr/share/icons/hicolor/32x32/apps/veltrino.png
/usr/share/icons/hicolor/48x48/apps/veltrino.png /usr/share/icons/hicolor/256x256/apps/veltrino.png
/usr/share/man/man1/veltrino.1.gz /usr/share/doc/veltrino/copyright /usr/share/doc/veltrino/changelog.gz
/usr/share/doc/veltrino/THIRD-PARTY-NOTICES.txt"
listing=$(dpkg-deb -c "$deb")
for file in $files; do
    echo "$listing" | grep -q " \.$file\$" || fail "the package lacks $file"
done
checked "the package holds the program, its data files, the desktop entry, AppStream metadata, four" \
    "hicolor icons, the manual page, the copyright file, changelog and third-party notices"

# Debian's own checks at their default level; a tag that must stay would be named, with the
# reason, in an override shipped in the package.
lintian_output=$(lintian "$deb" 2>&1 | grep -v "running with root privileges" || true)
[ -z "$lintian_output" ] || fail "lintian: $lintian_output"
checked "lintian reports nothing"
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/veltrino/copyright | head -n 1 |
    grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
    fail "the copyright file is not in Debian's machine-readable form"
checked "the copyright file is in Debian's machine-readable form"
metainfo=$build/io.veltrino.Veltrino.metainfo.xml
appstreamcli validate --no-net "$metainfo" >"$build/appstream.log" 2>&1 || fail "appstreamcli: $(cat "$build/appstream.log")"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the AppStream release is not $version"
home_url=$(sed -n 's/^VELTRINO_HOME_URL:STRING=//p' "$build/CMakeCache.txt")
if [ -n "$home_url" ]; then
    grep -q "<screenshot type=\"default\">" "$metainfo" || fail "the AppStream metadata has no screenshot"
    checked "appstreamcli validates the AppStream metadata, with release $version and a screenshot at $home_url"
else
    checked "appstreamcli validates the AppStream metadata, with release $version (no home page configured: no screenshot)"
fi
man_text=$(MANWIDTH=200 man -l "$build/veltrino.1.gz" 2>&1)
help_text=$("$build/veltrino" --help)
for option in "--help" "--version"; do
    echo "$help_text" | grep -q -- "$option" && echo "$man_text" | grep -q -- "$option" ||
        fail "the manual page lacks $option"
done
checked "the manual page, made from --help, names its options"

# From here on the package is on the machine; it goes again however this check ends, also when
# dpkg -i itself stops halfway.
trap 'dpkg_waiting -r veltrino >/dev/null || echo "package check: veltrino could not be removed" >&2' EXIT
trap 'exit 1' INT TERM HUP
dpkg_waiting -i "$deb" >/dev/null || fail "dpkg -i: the dependencies are not installed here"
checked "dpkg -i installs it with its dependencies met"
for file in $files; do
    [ -f "$file" ] || fail "$file is not installed"
done
[ "$(/usr/bin/veltrino --version)" = "veltrino $version" ] || fail "--version says $(/usr/bin/veltrino --version)"
checked "/usr/bin/veltrino --version says \"veltrino $version\""
if ldd /usr/bin/veltrino | grep -q "not found"; then
    fail "libraries not found: $(ldd /usr/bin/veltrino | grep 'not found')"
fi
if command -v desktop-file-validate >/dev/null 2>&1; then
    desktop-file-validate /usr/share/applications/io.veltrino.Veltrino.desktop || fail "the desktop entry is not valid"
    checked "the installed desktop entry is valid"
fi

# The installed program as a user has it: the end-to-end tests, pointed at it. As the packaged
# build, its settings dialog carries the .ico from /usr/share/veltrino (the data files found)
# and Save with autostart ticked writes an autostart entry that starts /usr/bin/veltrino.
cmake --build "$tests" -j "$(nproc)" --target tst_e2e_first_start tst_e2e_settings_dialog tst_e2e_two_displays \
    tst_e2e_countdown >/dev/null
VELTRINO_E2E_BINARY=/usr/bin/veltrino VELTRINO_E2E_PACKAGED=1 \
    ctest --test-dir "$tests" -L e2e --output-on-failure -j 4 || fail "end-to-end tests of the installed program"
checked "the end-to-end tests pass with the installed program: placement, click-through, two displays, single" \
    "instance, tray menu and dialog, save, exit status, countdown, data files found, autostart entry written"

dpkg_waiting -r veltrino >/dev/null || fail "dpkg -r"
trap - EXIT
dpkg-query -W -f='${Status}' veltrino 2>/dev/null | grep -q "install ok installed" && fail "still installed"
for file in $files; do
    [ ! -e "$file" ] || fail "$file is left after dpkg -r"
done
checked "dpkg -r removes it and every file it installed"
echo "package check passed in $(($(date +%s) - started)) s"
