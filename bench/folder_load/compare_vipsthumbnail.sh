#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes a reproducible picture corpus and times folder_load beside vipsthumbnail on it.
#
#   bench/folder_load/compare_vipsthumbnail.sh [FOLDER_LOAD_BINARY]
#
# CORPUS (default /tmp/framella-bench-corpus) keeps the generated files between runs; RUNS (default
# 3) is how many alternating runs each set gets. Sets: large (100 JPEGs, 4000 x 3000), hd (100
# JPEGs, 1920 x 1080), mixed (50 BMPs and 50 GIFs). Needs ImageMagick and libvips-tools.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
bin=${1:-$here/../../build/bench/folder_load/folder_load}
corpus=${CORPUS:-/tmp/framella-bench-corpus}
runs=${RUNS:-3}
magick=/usr/bin/convert # the first `convert` on PATH may be another program

[ -x "$bin" ] || { echo "folder_load not found at $bin" >&2; exit 1; }

make_corpus() {
    local work i k name
    mkdir -p "$corpus/large" "$corpus/hd" "$corpus/mixed"
    [ "$(ls "$corpus/large" | wc -l)" -ge 100 ] && [ "$(ls "$corpus/mixed" | wc -l)" -ge 100 ] && return 0
    echo "Making the corpus in $corpus (a few minutes, once)..." >&2
    work=$(mktemp -d)
    trap 'rm -rf "$work"' RETURN
    # Ten smooth colour fields as scenes; grain and mirroring make a hundred different photos.
    for k in $(seq 0 9); do
        "$magick" -seed $((k + 1)) -size 1000x750 plasma:fractal -blur 0x1.5 -depth 8 "$work/base$k.png"
        vips resize "$work/base$k.png" "$work/big$k.v" 4
    done
    for i in $(seq 0 99); do
        name=$(printf 'photo_%03d' "$i")
        k=$((i % 10))
        vips gaussnoise "$work/noise.v" 4000 3000 --sigma 9 --mean 0 --seed "$i"
        vips add "$work/big$k.v" "$work/noise.v" "$work/sum.v"
        vips cast "$work/sum.v" "$work/photo.v" uchar
        if [ $(((i / 10) % 2)) -eq 1 ]; then
            vips flip "$work/photo.v" "$work/flipped.v" horizontal
            mv "$work/flipped.v" "$work/photo.v"
        fi
        vips jpegsave "$work/photo.v" "$corpus/large/$name.jpg" --Q 90
        vips thumbnail "$corpus/large/$name.jpg" "$corpus/hd/$name.jpg[Q=90]" 1920 --height 1080 --crop centre
    done
    for i in $(seq 0 49); do
        name=$(printf 'photo_%03d' "$i")
        "$magick" "$corpus/hd/$name.jpg" -resize 1024x768 "BMP3:$corpus/mixed/$(printf 'scan_%03d' "$i").bmp"
        "$magick" "$corpus/hd/$(printf 'photo_%03d' $((i + 50))).jpg" -resize 800x600 \
            "$corpus/mixed/$(printf 'anim_%03d' "$i").gif"
    done
}

seconds_of_vipsthumbnail() {
    local out start end
    out=$(mktemp -d)
    start=$(date +%s.%N)
    vipsthumbnail --size 97x82 -o "$out/%s.jpg" "$1"/* 2>/dev/null
    end=$(date +%s.%N)
    rm -rf "$out"
    echo "$end - $start" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

make_corpus
printf '%-6s %4s %10s %10s %7s %10s %8s\n' set run ours_s vips_s ratio first_s mem_mib
for set in large hd mixed; do
    ratios=()
    for run in $(seq 1 "$runs"); do
        # Alternate which program goes first, so neither always meets a warmer cache.
        if [ $((run % 2)) -eq 1 ]; then
            report=$("$bin" "$corpus/$set" 2>/dev/null)
            vips_s=$(seconds_of_vipsthumbnail "$corpus/$set")
        else
            vips_s=$(seconds_of_vipsthumbnail "$corpus/$set")
            report=$("$bin" "$corpus/$set" 2>/dev/null)
        fi
        ours=$(awk '/^all_drawn_s/ { print $2 }' <<<"$report")
        first=$(awk '/^first_after_listing_s/ { print $2 }' <<<"$report")
        mem=$(awk '/^peak_above_empty_mib/ { print $2 }' <<<"$report")
        ratio=$(echo "$ours / $vips_s" | bc -l)
        ratios+=("$ratio")
        printf '%-6s %4d %10.3f %10.3f %7.2f %10.3f %8s\n' "$set" "$run" "$ours" "$vips_s" "$ratio" "$first" "$mem"
    done
    printf '%-6s median ratio %.2f\n' "$set" "$(printf '%s\n' "${ratios[@]}" | median)"
done
