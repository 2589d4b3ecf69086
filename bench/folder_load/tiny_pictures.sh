#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# tiny_pictures.sh [FOLDER_LOAD...]: a folder of 10,000 pictures of 64 x 48 (100 distinct JPEGs,
# hard-linked), loaded by each folder_load binary given (default: the one beside this script's
# build) with a writable thumbnail cache (empty before each run) and with one that cannot be
# written, alternating, RUNS times (default 3). Prints every run and the medians: a cache should
# cost small pictures nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binaries=("$@")
[ ${#binaries[@]} -eq 0 ] && binaries=("$here/../../build/bench/folder_load/folder_load")
runs=${RUNS:-3}
corpus=${CORPUS:-/tmp/framella-tiny-corpus}

if [ ! -d "$corpus/tiny10k" ]; then
    mkdir -p "$corpus/src" "$corpus/tiny10k"
    for i in $(seq 1 100); do
        /usr/bin/convert -size 64x48 -seed "$i" plasma:fractal -quality 90 "$corpus/src/t$i.jpg"
    done
    for n in $(seq 1 10000); do
        ln "$corpus/src/t$(((n - 1) % 100 + 1)).jpg" "$corpus/tiny10k/t$(printf %05d "$n").jpg"
    done
fi

cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
declare -A times
for run in $(seq 1 "$runs"); do
    for binary in "${binaries[@]}"; do
        for mode in writable unwritable; do
            if [ $mode = writable ]; then
                rm -rf "$cache/home"
                home="$cache/home"
            else
                home=/dev/null/cannot-be-made # not even root makes a folder inside a device file
            fi
            t=$(XDG_CACHE_HOME="$home" QT_QPA_PLATFORM=offscreen nice -n 0 "$binary" "$corpus/tiny10k" --browser 2>/dev/null |
                sed -n 's/^all_drawn_s[ =:]*\([0-9.]*\).*/\1/p')
            echo "run $run $binary $mode: $t s"
            times["$binary $mode"]+="$t "
        done
    done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
for binary in "${binaries[@]}"; do
    w=$(median <<<"${times["$binary writable"]}")
    u=$(median <<<"${times["$binary unwritable"]}")
    echo "$binary: writable $w s, unwritable $u s, ratio $(awk -v w="$w" -v u="$u" 'BEGIN { printf "%.2f", w / u }')"
done
