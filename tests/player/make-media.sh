#!/usr/bin/env bash
# Makes the player tests' media with ffmpeg: short clips with known pictures, tracks and
# containers. Runs once per build folder; a changed script makes them again.
set -euo pipefail

out="$1"
stamp="$out/.made-by"
signature="$(sha256sum "$0" | cut -d' ' -f1)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$signature" ]; then
    exit 0
fi
rm -rf "$out"
mkdir -p "$out/hls"
cd "$out"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
x264=(-c:v libx264 -preset ultrafast -tune zerolatency -pix_fmt yuv420p)

# Six seconds of a test pattern with a tone.
ff -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 6 "${x264[@]}" -g 25 -c:a aac -b:a 64k -movflags +faststart clip.mp4

# A minute and a half of a small film, for what happens before its end.
ff -f lavfi -i testsrc=size=160x120:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 90 "${x264[@]}" -g 25 -c:a aac -b:a 32k -movflags +faststart film.mp4

# Four coloured quarters (red, green / blue, white) for reading pixels back.
ff -f lavfi -i color=c=red:s=160x120:r=25 -f lavfi -i color=c=lime:s=160x120:r=25 \
    -f lavfi -i color=c=blue:s=160x120:r=25 -f lavfi -i color=c=white:s=160x120:r=25 \
    -filter_complex "[0][1]hstack[top];[2][3]hstack[bottom];[top][bottom]vstack" \
    -t 2 "${x264[@]}" -g 25 -movflags +faststart bars.mp4

# Two audio tracks (Spanish without title, English with a padded title) and Spanish subtitles.
cat > subtitles.srt <<'SRT'
1
00:00:00,000 --> 00:00:05,500
Hola desde el subtítulo
SRT
ff -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -f lavfi -i sine=frequency=660:sample_rate=48000 -i subtitles.srt -t 6 \
    -map 0:v -map 1:a -map 2:a -map 3:s "${x264[@]}" -g 25 -c:a aac -b:a 64k -c:s srt \
    -metadata:s:a:0 language=spa -metadata:s:a:1 language=eng -metadata:s:a:1 "title=  Director  " \
    -metadata:s:s:0 language=spa tracks.mkv

# An HLS master playlist with two variants of one-second segments.
ff -f lavfi -i testsrc=size=640x360:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 -t 20 \
    -filter_complex "[0:v]split=2[hi][lo0];[lo0]scale=320:180[lo]" \
    -map "[hi]" -map "[lo]" -map 1:a -map 1:a \
    "${x264[@]}" -g 25 -keyint_min 25 -sc_threshold 0 \
    -b:v:0 900k -maxrate:v:0 900k -bufsize:v:0 900k -b:v:1 300k -maxrate:v:1 300k -bufsize:v:1 300k \
    -c:a aac -b:a 64k \
    -f hls -hls_time 1 -hls_playlist_type vod -hls_segment_filename "hls/v%v_%03d.ts" \
    -master_pl_name master.m3u8 -var_stream_map "v:0,a:0 v:1,a:1" "hls/v%v.m3u8"

# Two channels for live-like streaming, with pictures of different sizes.
ff -f lavfi -i testsrc=size=320x240:rate=25 -f lavfi -i sine=frequency=440:sample_rate=48000 \
    -t 30 "${x264[@]}" -g 25 -c:a aac -b:a 64k -f mpegts live-a.ts
ff -f lavfi -i testsrc2=size=352x288:rate=25 -f lavfi -i sine=frequency=550:sample_rate=48000 \
    -t 30 "${x264[@]}" -g 25 -c:a aac -b:a 64k -f mpegts live-b.ts

echo "$signature" > "$stamp"
