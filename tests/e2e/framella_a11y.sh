#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_a11y.sh FRAMELLA TAGLOUPE OUTPUT_DIR: starts both programs on a private accessibility bus
# under a private Xvfb and reads them as a screen reader would (AT-SPI): the progress bar's value
# moves during a load, the grid's children are the folder's pictures in order with their check
# marks, a check mark set with the keyboard is announced, and tagloupe's list items are its listing.
# Only the keyboard drives the programs.
set -euo pipefail
framella=$1
tagloupe=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
probe="/usr/bin/python3 $here/atspi_probe.py"

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/framella.log" ] && sed 's/^/framella: /' "$work/framella.log" >&2
    exit 1
}

e2e_begin

mkdir -p "$work/program" "$work/home/.config" "$work/home/Photos" "$out"
cp "$framella" "$work/program/framella"
photos="$work/home/Photos"
# Enough pictures that the load takes a while: a few drawn ones, copied under numbered names.
/usr/bin/convert -size 1600x1200 plasma:'#2060c0-#f0d080' "$work/a.jpg"
/usr/bin/convert -size 1200x1600 gradient:'#205020-#a0e080' "$work/b.jpg"
for i in $(seq -w 1 60); do
    cp "$work/a.jpg" "$photos/pic$i-a.jpg"
    cp "$work/b.jpg" "$photos/pic$i-b.jpg"
done
expected_names=$(cd "$photos" && ls | sort -f)

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
start_xvfb
start_a11y_bus

"$work/program/framella" >>"$work/framella.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "no window"
xdotool windowfocus "$wid" 2>/dev/null || true
$probe "$app" progress >/dev/null || fail "the progress bar is not in the accessibility tree"

# Choose the Photos folder with the keyboard, and watch the progress bar while it loads.
xdotool key Right
sleep 3 # the branch is read in the background
$probe "$app" watch 60 >"$work/progress.txt" &
watcher=$!
for _ in $(seq 1 300); do
    [ -s "$work/progress.txt" ] && break
    sleep 0.1
done
[ -s "$work/progress.txt" ] || fail "the progress bar could not be watched"
xdotool key Down
caption="$photos - Zarvo Framella 11 Professional"
wait_caption "$wid" "$caption" 30 || fail "the folder was not chosen"
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
awk '$1 > 0 && $1 < $2 { between = 1 } END { exit !between }' "$work/progress.txt" ||
    fail "no progress value between 0 and the maximum was announced: $(tr '\n' ' ' <"$work/progress.txt")"

# The grid: every picture, in file order, none checked.
$probe "$app" grid >"$work/grid.txt"
[ "$(cut -f1 "$work/grid.txt")" = "$expected_names" ] || fail "grid children: $(head -5 "$work/grid.txt")"
grep -qv $'\tunchecked' "$work/grid.txt" && fail "a cell is checked before anything was done"

# One Tab goes from the folder tree to the grid (its first picture takes the focus); nothing unseen
# or unnamed lies between them. Then check that picture with Space.
in_grid() { $probe "$app" focus | grep $'^list\tThumbnails$' >/dev/null; }
focused=$($probe "$app" focus)
grep -q $'^tree\tFolders$' <<<"$focused" || fail "the folder tree is not named: $(tr '\n' ' ' <<<"$focused")"
xdotool key Tab
for _ in $(seq 1 30); do # the focus reaches the accessibility bus a moment later
    in_grid && break
    sleep 0.1
done
in_grid || fail "one Tab from the tree did not reach the grid: $($probe "$app" focus | tr '\n' ' ')"
xdotool key space
sleep 0.5
$probe "$app" grid >"$work/grid2.txt"
first=$(head -n 1 "$work/grid2.txt")
[ "$first" = "$(head -n 1 <<<"$expected_names")"$'\tchecked\tfocused' ] || fail "first cell after Space: '$first'"
[ "$(grep -c $'\tchecked' "$work/grid2.txt")" = 1 ] || fail "Space checked more than one cell"
import -window "$wid" "$out/framella_a11y.png"
close_window "$wid"
wait_exit "$app" "$wid" 30 || fail "framella did not end after its window closed"
app=""

# tagloupe: open a JPEG with EXIF items from the keyboard; its listing is read as list items.
photo="$work/photo.jpg"
/usr/bin/convert -size 240x180 xc:'#ff0000' "$photo"
exiv2 -M"set Exif.Image.Make Ascii Examplecam" -M"set Exif.Image.Model Ascii EC-200" mo "$photo"
"$tagloupe" >>"$work/tagloupe.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "tagloupe showed no window"
xdotool windowfocus --sync "$wid" || true
xdotool key --window "$wid" ctrl+o
dialog=""
for _ in $(seq 1 100); do
    dialog=$(xdotool search --all --onlyvisible --pid "$app" --name '^Open$' 2>/dev/null | head -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "the Open dialog did not appear"
xdotool windowfocus --sync "$dialog" || true
xdotool type --delay 10 "$photo"
xdotool key Return
items=""
for _ in $(seq 1 100); do
    items=$($probe "$app" listitems)
    grep -q 'Examplecam' <<<"$items" && break
    sleep 0.1
done
grep -q 'Examplecam' <<<"$items" || fail "tagloupe's list items do not show the listing: $items"
close_window "$wid"
wait_exit "$app" "$wid" 30 || fail "tagloupe did not end after its window closed"
app=""
echo "PASS"
