#!/bin/sh
# Runs a command with a session bus of its own and a private runtime folder, so the accessibility
# bus that the bus starts on demand (at-spi) belongs to this test alone: without XDG_RUNTIME_DIR
# it sits at ~/.cache/at-spi/bus, where tests side by side would replace each other's.
# Usage: with_session_bus.sh command [arguments...]
set -eu
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
