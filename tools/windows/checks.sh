# Sourced by check_program.sh and installer_check.sh: wine's settings for a program run as a user
# starts it (no Qt or MinGW folder on the search path, no Qt variables from the Unix side), and
# check / wait_for, which count and print what was checked.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPATH=
unset APPDATA
for variable in $(compgen -e); do
    case $variable in
    QT_* | WINEQT_*) unset "$variable" ;;
    esac
done

passed=0
failed=0
check() { # description, command...
    local description=$1
    shift
    if "$@"; then
        echo "ok: $description"
        passed=$((passed + 1))
    else
        echo "FAILED: $description"
        failed=$((failed + 1))
    fi
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

wait_for() { # seconds, command...: true once the command succeeds within the time
    local deadline=$(($(now_ms) + $1 * 1000))
    shift
    until "$@"; do
        [ "$(now_ms)" -ge "$deadline" ] && return 1
        sleep 0.1
    done
}
