#!/usr/bin/env bash
# Checks the Windows installer's version resource, licence and Finish pages, then tries it under
# wine as a silent install would go: /S into a folder given by
# /D=, the installed files against the deployed folder, the Start menu entry and the uninstall
# entry, the installed program (--version, then every check of check_program.sh on the installed
# folder), and a silent uninstall.
# Usage: installer_check.sh INSTALLER.exe DEPLOYED_FOLDER
# Needs what check_program.sh needs: DISPLAY and a WINEPREFIX booted with it.
set -uo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
installer=$(realpath "$1")
deployed=$(realpath "$2")
version=$(sed -n 's/^project(veltrino VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
# The installed folder must be complete on its own.
source "$root/tools/windows/checks.sh"
# Wine's menu builder would copy each Start menu entry into this machine's own desktop menus.
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"

windows_var() { wine cmd /c echo "%$1%" | tr -d '\r'; }
reg_value() { # key, value name -> the value's data, status 1 when there is none
    wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$2 *REG_SZ *//p" | grep .
}
no_key() { ! wine reg query "$1" >/dev/null 2>&1; }
no_value() { ! reg_value "$1" "$2" >/dev/null; }
missing() { [ ! -e "$1" ]; }

target='C:\Veltrino-check'
installed=$(winepath -u "$target" 2>/dev/null)
menu=$(winepath -u "$(windows_var ProgramData)\\Microsoft\\Windows\\Start Menu\\Programs\\Veltrino" 2>/dev/null)
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Veltrino'
run_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Run'
settings=$(winepath -u "$(windows_var APPDATA)\\Veltrino\\clock_settings.json" 2>/dev/null)
wine taskkill /f /im veltrino.exe >/dev/null 2>&1
rm -rf "$installed" "$menu"

# What the installer shows before it installs: its version resource (UTF-16 strings), and, in
# the script CPack wrote for it, our licence on the licence page and a Finish page that offers to
# start the program through Explorer, as the desktop's user rather than the installer's
# administrator. Wine's explorer.exe opens folders only, so that start is not tried here.
installer_value() { strings -el "$installer" | grep -A1 -x "$1" | sed -n 2p; }
for pair in "ProductVersion:$version" "FileVersion:$version" "ProductName:Veltrino" "CompanyName:Veltrino"; do
    check "the installer's version resource: ${pair%%:*} \"${pair#*:}\"" test "$(installer_value "${pair%%:*}")" = "${pair#*:}"
done
script=$(dirname "$installer")/_CPack_Packages/win64/NSIS/project.nsi
licence_page=$(sed -n 's/^ *!insertmacro MUI_PAGE_LICENSE "\(.*\)"/\1/p' "$script")
check "its licence page shows the project's MIT licence" \
    bash -c '[ -f "$0" ] && grep -q "^MIT License" "$0"' "${licence_page:-none}"
check "its Finish page offers to start veltrino.exe through Explorer" \
    bash -c 'grep -q "^!define MUI_FINISHPAGE_RUN " "$0" && grep -qF "explorer.exe\" \"\$INSTDIR\\veltrino.exe\"" "$0"' "$script"

started=$(now_ms)
timeout 120 wine "$installer" /S "/D=$target"
install_status=$?
echo "silent install into $target took $(($(now_ms) - started)) ms, status $install_status"
check "the silent install ends with status 0" test "$install_status" -eq 0

# Every file of the deployed folder, the same bytes; the uninstaller is the only one added.
same_as_deployed() {
    local differences
    differences=$(diff -rq "$deployed" "$installed" 2>&1)
    [ -d "$installed" ] && [ -z "$(grep -vxF "Only in $installed: Uninstall.exe" <<<"$differences")" ]
}
check "$target holds the deployed folder's $(find "$deployed" -type f | wc -l) files, unchanged" \
    same_as_deployed
check "and the uninstaller" test -f "$installed/Uninstall.exe"
# A shortcut stores its target's path as text.
check "the Start menu entry Programs\\Veltrino\\Veltrino.lnk (all users) starts $target\\veltrino.exe" \
    grep -qaF "$target\\veltrino.exe" "$menu/Veltrino.lnk" 2>/dev/null
check "the Start menu has the uninstaller's entry" test -f "$menu/Uninstall.lnk"
check "the uninstall entry names $target\\Uninstall.exe" \
    test "$(reg_value "$uninstall_key" UninstallString)" = "\"$target\\Uninstall.exe\""
check "the uninstall entry gives version $version" \
    test "$(reg_value "$uninstall_key" DisplayVersion)" = "$version"

said=$(wine "$target\\veltrino.exe" --version | tr -d '\r')
check "the installed veltrino.exe --version says \"veltrino $version\" (said \"$said\")" \
    test "$said" = "veltrino $version"

echo "check_program.sh on the installed folder:"
"$root/tools/windows/check_program.sh" "$installed" | sed 's/^/  /'
program_status=${PIPESTATUS[0]}
check "the installed program passes check_program.sh" test "$program_status" -eq 0

# The Run value the program's autostart writes for this installation (the quoted path), which the
# uninstaller takes away; the settings file, written by the program's runs above, is the user's
# and stays.
run_data="\"$target\\veltrino.exe\""
wine reg add "$run_key" /v Veltrino /d "$run_data" /f >/dev/null 2>&1
check "before the uninstall: the Run value names the installed program" \
    test "$(reg_value "$run_key" Veltrino)" = "$run_data"
check "before the uninstall: the settings file is there" test -f "$settings"

# While the installed program runs, its files can be neither replaced nor deleted: the installer
# and the uninstaller stop before changing anything (a silent run ends with status 2, "aborted").
(cd "$installed" && exec wine veltrino.exe) >/dev/null 2>&1 &
running=$!
overlay_shown() { [ -n "$(xdotool search --onlyvisible --class veltrino.exe 2>/dev/null)" ]; }
check "the installed program runs again" wait_for 20 overlay_shown
timeout 120 wine "$installer" /S "/D=$target"
busy_install_status=$?
check "an install over the running program stops with status 2 (ended $busy_install_status)" \
    test "$busy_install_status" -eq 2
# _?= keeps the uninstaller in place, so its status is the uninstall's own.
timeout 60 wine "$target\\Uninstall.exe" /S "_?=$target"
busy_uninstall_status=$?
check "an uninstall while it runs stops with status 2 (ended $busy_uninstall_status)" \
    test "$busy_uninstall_status" -eq 2
check "and leaves every file" same_as_deployed
check "and the uninstall entry" test "$(reg_value "$uninstall_key" DisplayVersion)" = "$version"
check "and the Run value" test "$(reg_value "$run_key" Veltrino)" = "$run_data"
wine taskkill /f /im veltrino.exe >/dev/null 2>&1
wait "$running"

# Installing again over it, as an upgrade does, keeps the autostart the user had.
timeout 120 wine "$installer" /S "/D=$target"
reinstall_status=$?
check "a second install over the first ends with status 0" test "$reinstall_status" -eq 0
check "and leaves the deployed folder's files" same_as_deployed
check "and the Run value" test "$(reg_value "$run_key" Veltrino)" = "$run_data"

# The uninstaller copies itself away and goes on from there, so what it removes is waited for:
# the program folder first, the Start menu and the registry entries after it.
started=$(now_ms)
timeout 60 wine "$target\\Uninstall.exe" /S
uninstall_status=$?
check "the silent uninstall starts with status 0" test "$uninstall_status" -eq 0
check "the silent uninstall removes $target within 30 s" wait_for 30 missing "$installed"
check "it removes the Start menu folder" wait_for 10 missing "$menu"
check "it removes the uninstall entry" wait_for 10 no_key "$uninstall_key"
echo "silent uninstall done after $(($(now_ms) - started)) ms"
check "it removes the Run value naming the installation" no_value "$run_key" Veltrino
check "it keeps the user's settings file" test -f "$settings"
wine reg delete "$run_key" /v Veltrino /f >/dev/null 2>&1

echo "windows_installer: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
