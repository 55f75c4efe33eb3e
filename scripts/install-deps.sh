#!/usr/bin/env bash
# Installs every Debian package the program, its build and its tests need: the lists in
# scripts/packages.
# Idempotent: when everything is already present it only checks and returns.
set -euo pipefail

# "bench": the npm package that the process benchmark runs beside the program's M3U reader, into
# bench/npm/node_modules, when npm is there. Without it that comparison is skipped, so neither a
# missing npm nor a failed install is an error; nothing else needs npm.
if [ "${1:-}" = "bench" ]; then
    npm_dir="$(dirname "$0")/../bench/npm"
    if [ -f "$npm_dir/node_modules/m3u-parser-generator/package.json" ]; then
        exit 0
    fi
    if ! command -v npm >/dev/null 2>&1; then
        echo "npm is not installed: the benchmark's comparison with an npm M3U reader is skipped"
        exit 0
    fi
    npm ci --prefix "$npm_dir" --no-audit --no-fund --loglevel=error ||
        echo "the npm M3U reader could not be installed: the benchmark's comparison with it is skipped"
    exit 0
fi

# The run-time packages (also the Debian package's Depends) and those of the build and the tests.
lists="$(dirname "$0")/packages"
read -r -a packages <<<"$(sed -e 's/#.*//' "$lists/runtime.txt" "$lists/build.txt" | tr -s '[:space:]' ' ')"

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
    SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
