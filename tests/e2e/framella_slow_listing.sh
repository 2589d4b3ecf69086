#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_slow_listing.sh FRAMELLA OUTPUT_DIR: a folder on a network share whose listing takes long
# (slowfs answers each listing request after 20 s). While the program lists it, the window takes
# input: choosing another folder in the tree shows that folder (its caption) at once. Closing the
# window while the share is being listed ends the program within a second, with its splitters saved.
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

e2e_begin
mkdir -p "$work/program" "$work/home/.config" "$work/home/Share" "$work/source" "$out"
cp "$binary" "$work/program/framella"
ini="$work/program/framella.INI"
for i in 1 2 3 4; do
    /usr/bin/convert -size 320x240 "xc:#$((i % 2))0a0$((i % 3))0" "$work/source/photo$i.jpg"
done
share="$work/home/Share"
share_mount "$work/source" "$share" --readdir-ms 20000 --log "$work/requests.log" ||
    fail "the share could not be mounted"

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

# waiting_in_share: how many of the program's threads wait for an answer of the share.
waiting_in_share() {
    local n=0 task
    for task in /proc/"$app"/task/*; do
        [ "$(cat "$task/wchan" 2>/dev/null)" = request_wait_answer ] && n=$((n + 1))
    done
    echo "$n"
}
for i in $(seq 1 100); do
    [ "$(waiting_in_share)" -gt 0 ] && break
    kill -0 "$app" 2>/dev/null || fail "framella ended by itself"
    sleep 0.1
done
[ "$(waiting_in_share)" -gt 0 ] || fail "framella never listed the share"
import -window "$wid" "$out/framella_slow_listing.png"
caption=$(xdotool getwindowname "$wid")
[ "$caption" != "$share - Zarvo Framella 11 Professional" ] ||
    fail "the share's caption was set before its listing came"

# Input while the listing waits: the home folder is chosen and shown at once.
xdotool key Up
started=$(date +%s%N)
expected="$HOME - Zarvo Framella 11 Professional"
until [ "$(xdotool getwindowname "$wid")" = "$expected" ]; do
    [ $(($(date +%s%N) - started)) -gt 5000000000 ] &&
        fail "the window took no input while the share was listed: its caption is still '$(xdotool getwindowname "$wid")'"
    sleep 0.05
done
took_ms=$((($(date +%s%N) - started) / 1000000))
echo "another folder chosen during the listing was shown ${took_ms} ms after the key"
[ "$(waiting_in_share)" -gt 0 ] || fail "the share's listing ended before the test could look (it waits 20 s)"

# The share is chosen again, and the window is closed while its listing waits.
xdotool key Down
sleep 1
[ "$(xdotool getwindowname "$wid")" = "$expected" ] || fail "the share's caption was set before its listing came"
import -window "$wid" "$out/framella_slow_listing_again.png"
asked=$(date +%s%N)
close_window "$wid"
started=$(date +%s%N)
while kill -0 "$app" 2>/dev/null; do
    [ $(($(date +%s%N) - started)) -gt 10000000000 ] && fail "framella still runs 10 s after its window was closed during a listing"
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
