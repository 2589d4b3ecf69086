#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Shows that the slow share costs what its delays say: one file read whole, thirty files read at
# once, and `ls -l` of a large folder, each beside the figure the delays predict.
#
#   bench/share/check.sh [FOLDER]   (default: $CORPUS/camera10k of run.sh, made by it)
#
# READ_MS and STATUS_MS set the delays (default 30 and 2).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source "$here/../../scripts/lib.sh"

folder=$(realpath "${1:-${CORPUS:-/tmp/framella-share-corpus}/camera10k}")
read_ms=${READ_MS:-30}
status_ms=${STATUS_MS:-2}
[ -d "$folder" ] || { echo "no folder $folder (bench/share/run.sh makes it)" >&2; exit 1; }
share_available || exit 1

mnt=$(mktemp -d /tmp/framella-share-check.XXXXXX)
log=$(mktemp /tmp/framella-share-check.XXXXXX.log)
trap 'share_unmount_all; rmdir "$mnt" 2>/dev/null || true; rm -f "$log"' EXIT
share_mount "$folder" "$mnt" --read-ms "$read_ms" --status-ms "$status_ms" --log "$log"

seconds() { # seconds COMMAND...: how long the command took
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    awk -v a="$EPOCHREALTIME" -v b="$start" 'BEGIN { print a - b }'
}
reads_since() { awk -F '\t' -v from="$1" 'NR > from && $3 == "read"' "$log" | wc -l; }

mapfile -t names < <(ls -f "$folder" | grep -v '^\.' | sort | head -n 30)
sleep 1.5 # statuses of the listing expire

# read_files FILE...: reads the files whole, each on a thread of its own, as cat does (128 KiB
# reads), in one process, so that starting processes is not what is timed; prints the seconds.
read_files() {
    /usr/bin/python3 -c 'import mmap, sys, threading, time
def read(name):
    buffer = mmap.mmap(-1, 131072)  # page-aligned, as cat reads: one request per read
    with open(name, "rb", buffering=0) as f:
        while f.readinto(buffer):
            pass
threads = [threading.Thread(target=read, args=(n,)) for n in sys.argv[1:]]
start = time.monotonic()
for t in threads:
    t.start()
for t in threads:
    t.join()
print("%.3f" % (time.monotonic() - start))' "$@"
}

lines=$(wc -l <"$log")
one=$(read_files "$mnt/${names[0]}")
requests=$(reads_since "$lines")
printf 'one file of %d bytes read whole: %.3f s for %d read requests; the delays alone: %.3f s\n' \
    "$(stat -c %s "$folder/${names[0]}")" "$one" "$requests" "$(awk -v n="$requests" -v ms="$read_ms" 'BEGIN { print n * ms / 1000 }')"

lines=$(wc -l <"$log")
thirty=$(read_files "${names[@]/#/$mnt/}")
printf '30 such files read at once: %.3f s for %d read requests (one file: %.3f s)\n' "$thirty" \
    "$(reads_since "$lines")" "$one"

sleep 1.5
count=$(ls -f "$folder" | grep -vc '^\.')
lines=$(wc -l <"$log")
listing=$(seconds ls -l "$mnt")
statuses=$(awk -F '\t' -v from="$lines" 'NR > from && $3 == "getattr"' "$log" | wc -l)
printf 'ls -l of %d files: %.2f s for %d status requests; the delays alone: %.2f s\n' "$count" "$listing" \
    "$statuses" "$(awk -v n="$statuses" -v ms="$status_ms" 'BEGIN { print n * ms / 1000 }')"
