#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_hung_share.sh FRAMELLA OUTPUT_DIR: closing the window ends the program within a second,
# even while it loads a folder whose reads never return (a network share that stopped answering).
# slowfs serves the folder with every read of its pictures hanging; framella chooses it with the
# keyboard, and once its workers wait in those reads the window is closed as a window manager
# closes it. The program must be gone within a second of that request, with its splitters saved.
# Skipped (77) where FUSE mounts cannot be made here.
set -euo pipefail
binary=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

if ! why=$(share_available 2>&1 >/dev/null); then
    echo "SKIP: $why"
    exit 77
fi

work=$(mktemp -d)
app=""
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/framella.log" ] && sed 's/^/framella: /' "$work/framella.log" >&2
    exit 1
}
cleanup() {
    if [ -n "$app" ] && kill -0 "$app" 2>/dev/null; then
        echo "framella was still running at the end of the test; killing it" >&2
        kill -KILL "$app" 2>/dev/null || true
    fi
    share_unmount_all
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/program" "$work/home/.config" "$work/home/Share" "$work/source" "$out"
cp "$binary" "$work/program/framella"
ini="$work/program/framella.INI"
for i in 1 2 3 4 5 6 7 8; do
    /usr/bin/convert -size 320x240 "xc:#$((i % 2))0a0$((i % 3))0" "$work/source/photo$i.jpg"
done
share="$work/home/Share"
share_mount "$work/source" "$share" --hang '*.jpg' || fail "the share could not be mounted"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
start_xvfb

"$work/program/framella" >>"$work/framella.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "no window"
xdotool windowfocus "$wid" 2>/dev/null || true
# The tree starts on the home folder: open it and move to its only visible folder, the share.
xdotool key Right
sleep 3 # the branch is read in the background
xdotool key Down

# hung_readers: how many of the program's threads wait in a read of the share.
hung_readers() {
    local n=0 task
    for task in /proc/"$app"/task/*; do
        [ "$(cat "$task/wchan" 2>/dev/null)" = request_wait_answer ] && n=$((n + 1))
    done
    echo "$n"
}
for i in $(seq 1 300); do
    [ "$(hung_readers)" -gt 0 ] && break
    kill -0 "$app" 2>/dev/null || fail "framella ended by itself"
    sleep 0.1
done
[ "$(hung_readers)" -gt 0 ] || fail "framella never read a picture of the share"
import -window "$wid" "$out/framella_hung_share.png"

# The close request is sent once; the time runs from the moment it was sent (close_window returns
# right after sending it; its own start-up is not the program's time) to the end of the process.
asked=$(date +%s%N)
close_window "$wid"
started=$(date +%s%N)
while kill -0 "$app" 2>/dev/null; do
    [ $(($(date +%s%N) - started)) -gt 10000000000 ] && fail "framella still runs 10 s after its window was closed ($(hung_readers) threads in a read of the share)"
    sleep 0.01
done
elapsed_ms=$((($(date +%s%N) - started) / 1000000))
status=0
wait "$app" || status=$?
app=""
echo "framella ended ${elapsed_ms} ms after the close request was sent ($((($(date +%s%N) - asked) / 1000000)) ms after close_window started), with status $status"
[ "$elapsed_ms" -le 1000 ] || fail "framella took ${elapsed_ms} ms to end after its window was closed (at most 1000)"
[ "$status" = 0 ] || fail "framella exited with status $status"
grep -q '^Left=192' "$ini" 2>/dev/null || fail "the splitters were not saved on the way out: $(cat "$ini" 2>&1)"
echo "PASS"
