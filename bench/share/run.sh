#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Times folder_load on folders of camera photos on the local disk and on the same folders served as
# a network share (slowfs), first visit and revisit, and prints the figures side by side.
#
#   bench/share/run.sh [FOLDER_LOAD_BINARY]
#
# Settings from the environment:
#   CORPUS      where the photos are made once (default /tmp/framella-share-corpus)
#   SETS        which folders (default "camera100 camera10k")
#   RUNS        runs per set and place (default 1)
#   READ_MS, STATUS_MS, READDIR_MS   the share's delays (default 30, 2 and 0)
#   ARGS        folder_load's options (default "--browser --scroll")
#   OUT         where each run's report and the share's request log go (default a new folder in /tmp)
#
# Corpus: four 4000 x 3000 JPEGs made from ImageMagick plasma fields with a little noise (about
# 1 MB each), each with a 160 x 120 thumbnail embedded by exiftool as a camera does; camera100 holds
# 100 copies, camera10k 10,000 hard links. Each run has an empty thumbnail cache (XDG_CACHE_HOME) for
# the first visit and keeps it for the revisit. Needs ImageMagick, exiftool and FUSE (share_available).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib.sh"

bin=${1:-$here/../../build/bench/folder_load/folder_load}
corpus=${CORPUS:-/tmp/framella-share-corpus}
sets=${SETS:-camera100 camera10k}
runs=${RUNS:-1}
read_ms=${READ_MS:-30}
status_ms=${STATUS_MS:-2}
readdir_ms=${READDIR_MS:-0}
read -r -a args <<<"${ARGS:---browser --scroll}"
out=${OUT:-$(mktemp -d /tmp/framella-share-runs.XXXXXX)}
magick=/usr/bin/convert # the first `convert` on PATH may be another program

[ -x "$bin" ] || { echo "folder_load not found at $bin" >&2; exit 1; }
share_available || exit 1

make_corpus() {
    local work k i
    [ -d "$corpus/camera10k" ] && [ "$(ls "$corpus/camera10k" | wc -l)" -ge 10000 ] && return 0
    echo "Making the corpus in $corpus (a minute or two, once)..." >&2
    mkdir -p "$corpus/camera100" "$corpus/camera10k"
    work=$(mktemp -d)
    for k in 1 2 3 4; do
        "$magick" -seed "$k" -size 1000x750 plasma:fractal -blur 0x1.5 -resize 4000x3000 \
            -seed "$k" -attenuate 0.08 +noise Gaussian -quality 90 "$work/photo$k.jpg"
        "$magick" "$work/photo$k.jpg" -resize 160x120 -quality 85 "$work/thumb$k.jpg"
        exiftool -q -overwrite_original "-ThumbnailImage<=$work/thumb$k.jpg" "$work/photo$k.jpg"
        mv "$work/photo$k.jpg" "$corpus/camera$k.jpg"
    done
    rm -rf "$work"
    for i in $(seq 1 100); do
        cp "$corpus/camera$(((i - 1) % 4 + 1)).jpg" "$(printf '%s/camera100/p%03d.jpg' "$corpus" "$i")"
    done
    # One process for the 10,000 links: a process per link takes minutes on a busy machine.
    /usr/bin/python3 -c 'import os, sys
c = sys.argv[1]
for i in range(1, 10001):
    name = "%s/camera10k/p%05d.jpg" % (c, i)
    if not os.path.exists(name):
        os.link("%s/camera%d.jpg" % (c, (i - 1) % 4 + 1), name)' "$corpus"
}

# requests LOG: how many requests of each kind the share answered, and the most reads in flight.
requests() {
    local counts inflight
    counts=$(awk -F '\t' '{ n[$3]++ } END { for (op in n) printf "%s=%d ", op, n[op] }' "$1")
    inflight=$(awk -F '\t' '$3 == "read" { print $1, 1; print $1 + $2, -1 }' "$1" | sort -g -k1,1 -k2,2n |
        awk '{ c += $2; if (c > m) m = c } END { print m + 0 }')
    echo "${counts}most_reads_in_flight=$inflight"
}

value() { awk -v k="$1" '$1 == k { print $2 }' "$2"; }

make_corpus
mnt=$(mktemp -d /tmp/framella-share-mount.XXXXXX)
trap 'share_unmount_all; rmdir "$mnt" 2>/dev/null || true' EXIT

echo "share: ${read_ms} ms per read, ${status_ms} ms per status, ${readdir_ms} ms per listing part; folder_load ${args[*]}"
echo "reports in $out"
printf '%-10s %-6s %-8s %3s %9s %10s %10s %10s %10s %8s\n' set place visit run all_drawn first_scr stall_ms \
    frame_med frame_max mem_mib
for set in $sets; do
    for run in $(seq 1 "$runs"); do
        for place in local share; do
            folder="$corpus/$set"
            cache="$out/cache-$set-$place-$run"
            mkdir -p "$cache"
            for visit in first revisit; do
                report="$out/$set-$place-$visit-$run.txt"
                if [ "$place" = share ]; then
                    share_mount "$corpus" "$mnt" --read-ms "$read_ms" --status-ms "$status_ms" \
                        --readdir-ms "$readdir_ms" --log "$report.requests"
                    folder="$mnt/$set"
                fi
                XDG_CACHE_HOME="$cache" "$bin" "$folder" "${args[@]}" >"$report" 2>"$report.err" ||
                    echo "folder_load failed: $(tr '\n' ' ' <"$report.err")" >&2
                if [ "$place" = share ]; then
                    share_unmount "$mnt"
                fi
                printf '%-10s %-6s %-8s %3d %9s %10s %10s %10s %10s %8s\n' "$set" "$place" "$visit" "$run" \
                    "$(value all_drawn_s "$report")" "$(value first_screenful_s "$report")" \
                    "$(value longest_stall_ms "$report")" "$(value scroll_during_load_frame_median_ms "$report")" \
                    "$(value scroll_during_load_frame_max_ms "$report")" "$(value peak_above_empty_mib "$report")"
                if [ "$place" = share ]; then
                    echo "    requests: $(requests "$report.requests")"
                fi
            done
        done
    done
done
