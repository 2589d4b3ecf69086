#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_share_large.sh FRAMELLA OUTPUT_DIR: large pictures on a network share (slowfs answers
# each read after 30 ms) are read in pieces, several of one file at once, and the grid shows them:
# four PNGs of about 3 MB, each of its own colour, chosen with the keyboard; the window's picture
# shows each colour and the share's log shows reads of one file in flight together.
# Skipped (77) where FUSE mounts cannot be made here.
set -euo pipefail
binary=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

share_e2e_begin "$out"
# Noise does not compress: each file is over 2 MB, a couple of dozen share requests.
for colour in red lime blue yellow; do
    /usr/bin/convert -size 1200x900 xc: +noise Random -fill "$colour" -colorize 70% -depth 8 "$work/source/$colour.png"
done
share_e2e_open 0 --read-ms 30 --status-ms 2 --log "$work/requests.log"

expected="$share - Zarvo Framella 11 Professional"
for i in $(seq 1 300); do
    [ "$(xdotool getwindowname "$wid")" = "$expected" ] && break
    sleep 0.1
done
[ "$(xdotool getwindowname "$wid")" = "$expected" ] || fail "the share's folder was not shown within 30 s"
sleep 1 # the last drawings reach the screen
shot="$out/framella_share_large.png"
import -window "$wid" "$shot"
for colour in red lime blue yellow; do
    share=$(/usr/bin/convert "$shot" -fuzz 35% -fill white -opaque "$colour" -fill black +opaque white \
        -format '%[fx:mean]' info:)
    awk -v s="$share" 'BEGIN { exit !(s > 0.005) }' || fail "the grid shows no $colour picture (${share} of the window)"
done

# The most reads of one file in flight at once.
most=$(awk -F '\t' '$3 == "read" { print $4 "\t" $1 "\t1"; print $4 "\t" $1 + $2 "\t-1" }' "$work/requests.log" |
    sort -t $'\t' -k1,1 -k2,2g -k3,3n | awk -F '\t' '{ c[$1] += $3; if (c[$1] > m) m = c[$1] } END { print m + 0 }')
echo "reads of one file in flight at once: at most $most"
[ "$most" -ge 2 ] || fail "the pieces of a large file were read one after another (at most $most in flight)"
share_e2e_close_within_a_second "after the load"
echo "PASS"
