#!/usr/bin/env bash
# Runs a command against a private, unlocked Secret Service: its own session bus, its own
# gnome-keyring and its own home and data folders, so the user's keyring is never touched.
# Sets PALIMOR_SECRET_STORE=session, which the keyring tests require before they run.
set -euo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 command [argument...]" >&2
    exit 2
fi

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
export XDG_CACHE_HOME="$root/cache" XDG_RUNTIME_DIR="$root/runtime"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export PALIMOR_SECRET_STORE=session
# No display: a keyring prompt can neither appear on the developer's screen nor wait for an answer.
unset DISPLAY WAYLAND_DISPLAY
# qtkeychain picks KWallet over the Secret Service when these name a KDE session.
unset XDG_CURRENT_DESKTOP DESKTOP_SESSION GNOME_DESKTOP_SESSION_ID KDE_FULL_SESSION KDE_SESSION_VERSION

# The daemon creates the login keyring, which becomes the default collection, only when the
# unlock password is not empty; without one, storing fails.
dbus-run-session -- bash -c '
    set -euo pipefail
    daemon_env=$(printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets)
    while IFS= read -r line; do
        if [ -n "$line" ]; then export "$line"; fi
    done <<<"$daemon_env"
    exec "$@"
' run-with-keyring "$@"
