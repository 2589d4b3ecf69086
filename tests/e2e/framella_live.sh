#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_live.sh FRAMELLA OUTPUT_DIR: the grid follows the folder it shows. Starts framella under a
# private Xvfb and accessibility bus, chooses a folder of four coloured pictures with the keyboard,
# clicks one and presses Space once (the mark toggles twice), checks two of them from the keyboard, then changes the folder as a file manager would: copies a picture in, deletes
# one, renames one, writes one anew in place and copies a thousand in at once. After each step the
# grid (read as a screen reader reads it) lists the folder's pictures in name order with the check
# marks where they were, the screenshot shows the new colours, and the progress bar counts them.
set -euo pipefail
binary=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
probe="/usr/bin/python3 $here/atspi_probe.py"

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/shot.png" ] && cp "$work/shot.png" "$out/framella_live_failed.png" && echo "screenshot: $out/framella_live_failed.png" >&2
    [ -f "$work/framella.log" ] && sed 's/^/framella: /' "$work/framella.log" >&2
    exit 1
}
e2e_begin

mkdir -p "$work/program" "$work/home/.config" "$work/home/Photos" "$work/source" "$out"
cp "$binary" "$work/program/framella"
photos="$work/home/Photos"
picture() { /usr/bin/convert -size 320x240 "xc:$1" "$2"; }
picture '#ff0000' "$photos/a.jpg"
picture '#00c000' "$photos/c.jpg"
picture '#0000ff' "$photos/e.jpg"
picture '#ffff00' "$photos/g.jpg"
picture '#ff00ff' "$work/source/b.jpg"
picture '#00ffff' "$work/source/cyan.jpg"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
start_xvfb
start_a11y_bus

"$work/program/framella" >>"$work/framella.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "no window"
xdotool windowfocus "$wid" 2>/dev/null || true
$probe "$app" progress >/dev/null || fail "the progress bar is not in the accessibility tree"
xdotool key Right
sleep 3 # the branch is read in the background
xdotool key Down
wait_caption "$wid" "$photos - Zarvo Framella 11 Professional" 30 || fail "the folder was not chosen"

# grid_is EXPECTED STEP: waits (at most 20 s) until the grid reads EXPECTED (name TAB check state, one
# per line, focus left out); fails naming the step otherwise.
grid_is() {
    local expected=$1 step=$2 i
    for i in $(seq 1 100); do
        $probe "$app" grid | cut -f1,2 >"$work/grid.txt" || true
        [ "$(cat "$work/grid.txt")" = "$expected" ] && return 0
        sleep 0.2
    done
    fail "$step: the grid reads $(tr '\n' ' ' <"$work/grid.txt" | head -c 400), not $(tr '\n' ' ' <<<"$expected")"
}
# colour_pixels COLOUR: how many pixels of the window's screenshot have that colour (within 12 %).
colour_pixels() {
    import -window "$wid" "$work/shot.png"
    /usr/bin/convert "$work/shot.png" -alpha off -fuzz 12% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}
# wait_colour COLOUR STEP: waits until the colour shows in the grid (at least a thumbnail's worth).
wait_colour() {
    local i
    for i in $(seq 1 100); do
        [ "$(colour_pixels "$1")" -gt 2000 ] && return 0
        sleep 0.2
    done
    fail "$2: no $1 picture on the screen"
}
progress_is() {
    local i
    for i in $(seq 1 100); do
        [ "$($probe "$app" progress)" = "$1 $1" ] && return 0
        sleep 0.2
    done
    fail "$2: the progress bar reads '$($probe "$app" progress)', not '$1 $1'"
}
tab=$'\t'
grid_is "a.jpg${tab}unchecked
c.jpg${tab}unchecked
e.jpg${tab}unchecked
g.jpg${tab}unchecked" "the folder loaded"

# The mouse, with the keyboard focus still in the folder tree: a click on a.jpg's picture checks it
# (a click toggles the mark), and one Space press then unchecks it again: the clicked cell takes
# the keys at once.
read -r ax ay < <($probe "$app" where a.jpg) || fail "a.jpg has no place on the screen"
xdotool mousemove "$ax" "$ay" click 1
grid_is "a.jpg${tab}checked
c.jpg${tab}unchecked
e.jpg${tab}unchecked
g.jpg${tab}unchecked" "a click on a.jpg"
xdotool key space
grid_is "a.jpg${tab}unchecked
c.jpg${tab}unchecked
e.jpg${tab}unchecked
g.jpg${tab}unchecked" "one Space after the click on a.jpg"
xdotool mousemove 0 0

# Check a.jpg and c.jpg from the keyboard: Tab to the grid (unless the focus is there), Space, Right,
# Space.
in_grid() { $probe "$app" focus | grep $'^list\tThumbnails$' >/dev/null; }
for tabs in 1 2 3 4 5 6 7; do
    in_grid && break # the click above may have left the focus there already
    xdotool key Tab
    sleep 0.3
done
in_grid || fail "Tab never reached the grid"
xdotool key space Right space
grid_is "a.jpg${tab}checked
c.jpg${tab}checked
e.jpg${tab}unchecked
g.jpg${tab}unchecked" "checking a.jpg and c.jpg"

# A file manager copies a picture in: it appears at its place by name, in its own colour.
cp "$work/source/b.jpg" "$photos/b.jpg"
grid_is "a.jpg${tab}checked
b.jpg${tab}unchecked
c.jpg${tab}checked
e.jpg${tab}unchecked
g.jpg${tab}unchecked" "a picture copied in"
wait_colour '#ff00ff' "a picture copied in"
progress_is 5 "a picture copied in"

# Deleted: its cell goes, its blue goes from the screen.
rm "$photos/e.jpg"
grid_is "a.jpg${tab}checked
b.jpg${tab}unchecked
c.jpg${tab}checked
g.jpg${tab}unchecked" "a picture deleted"
# (The focus frame's outline is blue too: far fewer pixels than a thumbnail.)
[ "$(colour_pixels '#0000ff')" -lt 1000 ] || fail "the deleted blue picture is still on the screen"

# Renamed: the same cell, check mark and all, moves to its new name's place.
mv "$photos/c.jpg" "$photos/h.jpg"
grid_is "a.jpg${tab}checked
b.jpg${tab}unchecked
g.jpg${tab}unchecked
h.jpg${tab}checked" "a picture renamed"
wait_colour '#00c000' "a picture renamed"

# Written anew in place: yellow becomes cyan.
cat "$work/source/cyan.jpg" >"$photos/g.jpg"
wait_colour '#00ffff' "a picture written anew"
for i in $(seq 1 50); do
    [ "$(colour_pixels '#ffff00')" -lt 1000 ] && break
    sleep 0.2
done
[ "$(colour_pixels '#ffff00')" -lt 1000 ] || fail "the old yellow picture is still on the screen"
import -window "$wid" "$out/framella_live.png"

# A thousand at once: they all come, in name order, and the marks stay.
for i in $(seq -w 0 999); do
    ln "$work/source/b.jpg" "$photos/z$i.jpg"
done
progress_is 1004 "a thousand copied in"
$probe "$app" grid | cut -f1,2 >"$work/grid.txt"
[ "$(wc -l <"$work/grid.txt")" = 1004 ] || fail "the grid has $(wc -l <"$work/grid.txt") cells, not 1004"
[ "$(head -n 4 "$work/grid.txt")" = "a.jpg${tab}checked
b.jpg${tab}unchecked
g.jpg${tab}unchecked
h.jpg${tab}checked" ] || fail "after the thousand: $(head -n 4 "$work/grid.txt" | tr '\n' ' ')"
[ "$(cut -f1 "$work/grid.txt" | tail -n 1000)" = "$(cd "$photos" && ls z*.jpg)" ] || fail "the thousand are not in name order"
[ "$(grep -c "${tab}checked" "$work/grid.txt")" = 2 ] || fail "check marks changed during the burst"
import -window "$wid" "$out/framella_live_burst.png"

close_window "$wid"
wait_exit "$app" "$wid" 30 || fail "framella did not end after its window closed"
app=""
echo "PASS"
