#!/usr/bin/env bash
# Installs every Debian package the build, the program and its tests need.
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

packages=(
    ninja-build pkg-config ccache cmake g++ make git
    qt6-base-dev qt6-declarative-dev qt6-declarative-dev-tools libqt6opengl6-dev libgl-dev
    qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-templates
    qml6-module-qtquick-layouts qml6-module-qtquick-window qml6-module-qtquick-dialogs
    qml6-module-qtqml qml6-module-qtqml-models qml6-module-qtqml-workerscript qml6-module-qttest qt6-qpa-plugins qt6-translations-l10n
    qml6-module-qt5compat-graphicaleffects qml6-module-qtquick-shapes fonts-material-design-icons-iconfont
    qcoro-qt6-dev libboost-json1.81-dev libcurl4-openssl-dev libmpv-dev libjemalloc-dev qtkeychain-qt6-dev
    libsecret-1-0 gnome-keyring dbus
    libgtest-dev libgmock-dev libbenchmark-dev
    libgl1-mesa-dri xvfb xauth ffmpeg mpv openssl curl fonts-dejavu-core
    # Letters in circles and other marks that channel names carry and DejaVu lacks.
    fonts-symbola
    clang-14 libclang-rt-14-dev
)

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
