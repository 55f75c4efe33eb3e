#!/usr/bin/env bash
# The program as a user gets it, away from its build folder, on a virtual X server with a data
# folder of its own. The program walks its pages itself when PALIMOR_SELF_DRIVE=1 is set.
#
#   installed_program.sh prefix <build folder> <Qt's QML folder> <Qt's plugins> <Qt's translations>
#     Installs the program into a temporary prefix and validates its desktop entry and metainfo
#     file; starts it there with an empty data folder, then with a list of channels and a film, and
#     has it show every page and the file dialog: any QML warning, missing module or crash fails.
#     Its window names the desktop entry's class and carries the icon. Last, with the file
#     dialog's folder list module hidden, its failure screen names that module instead.
#
#   installed_program.sh package <Debian package>
#     Unpacks the package into a temporary root, checks that it depends on the run-time list, and
#     drives the program there the same way: every shared library it has loaded (QML modules
#     included) belongs to the package or to its dependencies, as dpkg knows them.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
source_root="$(cd "$here/../.." && pwd)"
mode="${1:?prefix or package}"

if [ -z "${PALIMOR_INSIDE_XVFB:-}" ]; then
    PALIMOR_INSIDE_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x800x24" bash "$0" "$@"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# user <home> <command...>: becomes the command as a user of that home folder would run it, with
# nothing of this session's environment but the display. Called in a subshell of its own.
user() {
    local home="$1"
    shift
    exec env -i PATH="$PATH" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" LANG=C.UTF-8 \
        HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" \
        XDG_CACHE_HOME="$home/cache" XDG_STATE_HOME="$home/state" XDG_RUNTIME_DIR="$home/runtime" \
        DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus" \
        QT_QPA_PLATFORM=xcb PALIMOR_SELF_DRIVE=1 "$@"
}

# start <program> <name> [data folder seed]: the program with a home folder of its own under
# $work/<name>; waits for the line that ends its walk and sets PID and LOG.
start() {
    local program="$1" name="$2" seed="${3:-}"
    local home="$work/$name"
    mkdir -p "$home/data" "$home/config" "$home/cache" "$home/state" "$home/runtime"
    chmod 700 "$home/runtime"
    if [ -n "$seed" ]; then
        mkdir -p "$home/data/palimor-duru-player/PalimorDURUPlayer"
        cp -r "$seed"/. "$home/data/palimor-duru-player/PalimorDURUPlayer/"
    fi
    LOG="$work/$name.log"
    (user "$home" "$program") >"$LOG" 2>&1 &
    PID=$!
    for _ in $(seq 1 900); do
        if grep -q '^Self-drive: ' "$LOG"; then
            echo "$name: $(grep '^Self-drive: ' "$LOG" | head -1)"
            return 0
        fi
        if ! kill -0 "$PID" 2>/dev/null; then
            local status=0
            wait "$PID" || status=$?
            fail "$name: the program ended (status $status) before its walk was over:"
            cat "$LOG" >&2
            return 1
        fi
        sleep 0.2
    done
    fail "$name: no end of the walk in 3 minutes:"
    cat "$LOG" >&2
    return 1
}

# Ends the program started last, which must still be running: a crash after the walk shows here.
stop() {
    local name="$1" status=0
    if ! kill -TERM "$PID" 2>/dev/null; then
        wait "$PID" || status=$?
        fail "$name: the program had ended by itself (status $status)"
        return
    fi
    wait "$PID" || status=$?
    if [ "$status" != 143 ]; then
        fail "$name: the program ended with status $status when it was asked to stop"
        cat "$LOG" >&2
    fi
}

# The walk saw every page it names, and nothing on the standard error speaks of QML or modules.
walked() {
    local name="$1"
    shift
    local line
    line="$(grep '^Self-drive: ' "$LOG" | head -1)"
    for page in "$@"; do
        if ! grep -q "[:,] $page\(,\|$\)" <<<"$line"; then
            fail "$name: the walk did not show the $page: $line"
        fi
    done
    if grep -nE '\.qml(:[0-9]+)?|qrc:/|QQml|QML |is not installed|plugin cannot be loaded|Binding loop|TypeError|ReferenceError' \
        "$LOG" >"$work/warnings"; then
        fail "$name: warnings from the screens:"
        cat "$work/warnings" >&2
    fi
}

# A data folder with one local list of two channels and a film, as the playlist editor stores it.
seed="$work/seed"
mkdir -p "$seed"
cp "$source_root/tests/fixtures/editor/mixed.m3u" "$seed/demo.m3u"
printf '%s' '[{"id":"demo","name":"Demo","kind":"localFile","format":"m3u","serverURL":"","username":"","sourceURLString":"","localFileName":"demo.m3u"}]' \
    >"$seed/playlists.json"
every_section="home, live, movies, series, radio, favorites, watchLater, recents, seenSeries, seenMovies, downloads, playlists, settings"
IFS=', ' read -r -a sections <<<"$every_section"

case "$mode" in
prefix)
    build="${2:?build folder}"
    qt_qml="${3:?the QML folder of Qt}"
    qt_plugins="${4:?the plugins folder of Qt}"
    qt_translations="${5:?the translations folder of Qt}"
    prefix="$work/prefix"
    cmake --install "$build" --prefix "$prefix" >/dev/null

    # What the desktop reads: the entry, the metainfo file and the icon, all under one id.
    entries=("$prefix"/share/applications/*.desktop)
    metainfo=("$prefix"/share/metainfo/*.metainfo.xml)
    [ ${#entries[@]} = 1 ] && [ ${#metainfo[@]} = 1 ] || fail "one desktop entry and one metainfo file expected"
    desktop-file-validate "${entries[0]}" || fail "desktop-file-validate"
    appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate"
    id="$(basename "${entries[0]}" .desktop)"
    [ "$(basename "${metainfo[0]}")" = "$id.metainfo.xml" ] || fail "the metainfo file is not named by the id $id"
    grep -q "<id>$id</id>" "${metainfo[0]}" || fail "the metainfo file's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "${metainfo[0]}" ||
        fail "the metainfo file does not launch $id.desktop"
    grep -qx "Icon=$id" "${entries[0]}" || fail "the desktop entry's icon is not $id"
    for size in 16 22 24 32 48 64 128; do
        [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png" ] || fail "no $size px icon"
    done
    exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "${entries[0]}")"
    [ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry starts $exec_name, which is not installed"
    program="$prefix/bin/$exec_name"

    if start "$program" empty; then
        walked empty "${sections[@]}" "playlist editor" "file dialog"
        # The window is tied to its desktop entry and shows the program's icon.
        # Its own window, by the process (another test may show one of the same name).
        window=""
        for candidate in $(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Palimor DURU Player": ("[^"]*" "[^"]*").*/\1/p'); do
            if [ "$(xprop -id "$candidate" -notype _NET_WM_PID)" = "_NET_WM_PID = $PID" ]; then
                window="$candidate"
            fi
        done
        if [ -z "$window" ]; then
            fail "no window of the program"
        else
            class="$(xprop -id "$window" -notype WM_CLASS | sed -n 's/.*, "\(.*\)"$/\1/p')"
            grep -qx "StartupWMClass=$class" "${entries[0]}" ||
                fail "the window's class $class is not the desktop entry's StartupWMClass"
            # Read the whole answer first: grep -q would stop reading at its match, and the
            # rest of the icon's lines would then break the pipe and fail the pipeline.
            icon="$(xprop -id "$window" _NET_WM_ICON)"
            grep -q "Icon (" <<<"$icon" || fail "the window has no icon"
        fi
        stop empty
    fi

    if start "$program" channels "$seed"; then
        walked channels "${sections[@]}" "title page" "player" "playlist editor" "file dialog"
        stop channels
    fi

    # The deployment values are read under the prefix: a damaged file there stops the program.
    config="$prefix/share/palimor-duru-player/config/deployment.json"
    cp "$config" "$work/deployment.json"
    printf 'not a JSON object' >"$config"
    status=0
    (user "$work/empty" timeout 60 "$program") >"$work/config.log" 2>&1 || status=$?
    if [ "$status" != 1 ] || ! grep -q 'config/deployment.json' "$work/config.log"; then
        fail "a damaged $config did not stop the program (status $status):"
        cat "$work/config.log" >&2
    fi
    cp "$work/deployment.json" "$config"

    # The QML folder without the file dialog's folder list, through a qt.conf beside the program.
    mkdir -p "$work/qml"
    cp -as "$qt_qml"/. "$work/qml"
    rm -rf "$work/qml/Qt/labs/folderlistmodel"
    printf '[Paths]\nPrefix=/usr\nPlugins=%s\nQmlImports=%s\nTranslations=%s\n' \
        "$qt_plugins" "$work/qml" "$qt_translations" >"$prefix/bin/qt.conf"
    if start "$program" hidden-module; then
        line="$(grep '^Self-drive: ' "$LOG" | head -1)"
        grep -q "^Self-drive: the failure screen says: .*Qt.labs.folderlistmodel" <<<"$line" ||
            fail "the failure screen does not name the missing module: $line"
        stop hidden-module
    fi
    rm -f "$prefix/bin/qt.conf"
    ;;

package)
    deb="${2:?Debian package}"
    root="$work/root"
    dpkg-deb -x "$deb" "$root"
    runtime="$(sed -e 's/#.*//' "$source_root/scripts/packages/runtime.txt" | tr -s '[:space:]' ' ' | sed 's/^ //; s/ $//')"
    [ "$(dpkg-deb -f "$deb" Depends)" = "${runtime// /, }" ] ||
        fail "the package's Depends are not scripts/packages/runtime.txt: $(dpkg-deb -f "$deb" Depends)"
    # What the run-time list brings in: its packages and every installed package that satisfies
    # one of their dependencies (any alternative, or a package providing it), all the way down.
    # shellcheck disable=SC2086
    dpkg-query -W -f='${db:Status-Abbrev}\t${Package}\t${Provides}\t${Depends}, ${Pre-Depends}\n' |
        awk -F'\t' -v roots="$runtime" '
            function bare(name) { sub(/^[ \t]+/, "", name); sub(/[ \t(:].*$/, "", name); return name }
            $1 ~ /^ii/ {
                installed[$2] = 1
                depends[$2] = $4
                count = split($3, provided, ",")
                for (i = 1; i <= count; i++) {
                    name = bare(provided[i])
                    if (name != "") providers[name] = providers[name] " " $2
                }
            }
            END {
                n = split(roots, queue, " ")
                for (i = 1; i <= n; i++) seen[queue[i]] = 1
                for (head = 1; head <= n; head++) {
                    groups = split(depends[queue[head]], group, ",")
                    for (g = 1; g <= groups; g++) {
                        alternatives = split(group[g], alternative, "|")
                        for (a = 1; a <= alternatives; a++) {
                            name = bare(alternative[a])
                            if (name == "") continue
                            c = split((name in installed ? name : "") " " providers[name], candidate, " ")
                            for (k = 1; k <= c; k++)
                                if (!(candidate[k] in seen)) { seen[candidate[k]] = 1; queue[++n] = candidate[k] }
                        }
                    }
                }
                for (p in seen) if (p in installed) print p
            }' | sort -u >"$work/closure"
    for p in $runtime; do
        grep -qx "$p" "$work/closure" || fail "$p, of the run-time list, is not installed here"
    done

    if start "$root/usr/bin/palimor-duru-player" package "$seed"; then
        walked package "${sections[@]}" "title page" "player" "playlist editor" "file dialog"
        awk '$6 ~ /^\// && $6 ~ /\.so/ {print $6}' "/proc/$PID/maps" | sort -u >"$work/loaded"
        stop package
        # Who owns each file, under each name it may be known to dpkg by (/lib is /usr/lib).
        while read -r file; do
            case "$file" in "$root"/*) continue ;; esac
            printf '%s\n%s\n/usr%s\n%s\n' "$file" "$(readlink -f "$file")" "$file" "${file#/usr}"
        done <"$work/loaded" | sort -u >"$work/names"
        xargs -d '\n' dpkg -S <"$work/names" 2>/dev/null | grep -v '^diversion ' |
            sed -n 's/^\([^:, ]*\)[^ ]*: \(\/.*\)$/\2\t\1/p' >"$work/owners" || true
        checked=0
        while read -r file; do
            case "$file" in "$root"/*) continue ;; esac
            owner=""
            for candidate in "$file" "$(readlink -f "$file")" "/usr$file" "${file#/usr}"; do
                owner="$(awk -F'\t' -v f="$candidate" '$1 == f {print $2; exit}' "$work/owners")"
                [ -n "$owner" ] && break
            done
            if [ -z "$owner" ]; then
                fail "$file is loaded but belongs to no package"
            elif ! grep -qx "$owner" "$work/closure"; then
                fail "$file is loaded from $owner, which the package does not depend on"
            fi
            checked=$((checked + 1))
        done <"$work/loaded"
        echo "package: $checked shared libraries loaded from the system checked against its dependencies"
    fi
    ;;
*)
    echo "usage: $0 prefix <build> <qml> <plugins> <translations> | package <deb>" >&2
    exit 2
    ;;
esac

if [ "$failures" -gt 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "The installed program started, showed every page and the file dialog, and stopped cleanly"
