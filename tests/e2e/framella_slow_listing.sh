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

share_e2e_begin "$out"
share_e2e_open 4 --readdir-ms 20000 --log "$work/requests.log"

share_e2e_wait_until_waiting 10 "listed the share"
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
[ "$(threads_waiting_on_share)" -gt 0 ] || fail "the share's listing ended before the test could look (it waits 20 s)"

# The share is chosen again, and the window is closed while its listing waits.
xdotool key Down
sleep 1
[ "$(xdotool getwindowname "$wid")" = "$expected" ] || fail "the share's caption was set before its listing came"
import -window "$wid" "$out/framella_slow_listing_again.png"
share_e2e_close_within_a_second "during a listing"
echo "PASS"
