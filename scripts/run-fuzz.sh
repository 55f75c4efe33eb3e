#!/usr/bin/env bash
# Builds the fuzz targets of the readers of outside data with clang and runs each for the given
# number of seconds (default 180). Fails on the first crash, leak, time-out or broken invariant;
# the input that caused it is left in build/fuzz/artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-180}"
build=build/fuzz
jobs="${JOBS:-$(nproc)}"

cmake -S fuzz -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" -j "$jobs"

mkdir -p "$build/artifacts"
# The playlist readers, then the readers of the panels', the film database's, the web service's
# and the resolvers' answers and of the program's own data files (all JSON), then the reader of
# pictures' size fields.
for target in m3u enigma2 json_playlist detect json_stream xtream film_database service_answers data_files \
    picture_extent; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus"
    dict=fuzz/json.dict
    case "$target" in
    m3u | enigma2 | json_playlist | detect) dict=fuzz/m3u.dict ;;
    picture_extent) dict=fuzz/picture.dict ;;
    esac
    echo "fuzz_$target: ${seconds}s"
    # Inputs up to 1 MB so that long lines are tried; a unit over 10 s counts as a hang.
    "$build/fuzz_$target" "$corpus" "fuzz/seeds/$target" \
        -dict="$dict" -max_total_time="$seconds" -max_len=1048576 -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$build/artifacts/${target}-" -print_final_stats=1 2>"$build/$target.log" ||
        { tail -n 60 "$build/$target.log"; echo "fuzz_$target failed"; exit 1; }
    grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "$build/$target.log" || true
done
