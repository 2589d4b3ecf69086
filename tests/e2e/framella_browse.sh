#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_browse.sh FRAMELLA OUTPUT_DIR: starts framella from its own program folder under a private
# Xvfb, chooses a folder of pictures with the keyboard, drags the folder-pane splitter, closes the
# window and checks the caption and the splitter positions kept in framella.INI. Screenshots go to
# OUTPUT_DIR.
set -euo pipefail
binary=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"


e2e_begin

mkdir -p "$work/program" "$work/home/.config" "$work/home/Photos" "$out"
cp "$binary" "$work/program/framella"
ini="$work/program/framella.INI"
photos="$work/home/Photos"
# A few pictures of the kinds the browser lists, and a file it leaves out.
/usr/bin/convert -size 640x480 gradient:'#2060c0-#f0d080' "$photos/beach.jpg"
/usr/bin/convert -size 480x640 gradient:'#205020-#a0e080' "$photos/forest.jpg"
/usr/bin/convert -size 300x200 xc:'#c03030' -fill white -draw 'circle 150,100 150,40' "$photos/flag.gif"
/usr/bin/convert -size 256x256 gradient:'#101010-#e0e0e0' -rotate 90 "$photos/grey.bmp"
echo "not a picture" >"$photos/notes.txt"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
start_xvfb

# start WAIT_CAPTION: starts framella and sets $app and $wid.
start() {
    "$work/program/framella" >>"$work/framella.log" 2>&1 &
    app=$!
    wid=$(wait_window "$app" 60) || fail "no window"
    xdotool windowfocus "$wid" 2>/dev/null || true
}

# stop: closes the window as the window manager would and waits for the program to end.
stop() {
    close_window "$wid"
    wait_exit "$app" "$wid" 30 || fail "framella did not end after its window closed"
    wait "$app" || fail "framella exited with status $?"
    app=""
}

start
sleep 1 # the folder tree reads the home folder's branches in the background
[ -f "$ini" ] && fail "the INI file exists before the window closed"

# The tree starts on the home folder: open it and move to its only visible folder, Photos.
expected="$photos - Zarvo Framella 11 Professional"
xdotool key Right
sleep 3 # the branch is read in the background
xdotool key Down
wait_caption "$wid" "$expected" || fail "Right, Down did not choose the Photos folder"
sleep 1 # let the grid paint
import -window "$wid" "$out/framella_browse.png"

# Drag the vertical splitter 50 pixels to the right with the left button.
eval "$(xdotool getwindowgeometry --shell "$wid")"
y=$((Y + HEIGHT / 2))
xdotool mousemove $((X + 194)) "$y" mousedown 1
for dx in 10 20 30 40 50; do
    xdotool mousemove $((X + 194 + dx)) "$y"
    sleep 0.1
done
xdotool mouseup 1
sleep 0.5
import -window "$wid" "$out/framella_browse_dragged.png"
stop

grep -q '^\[frmBrowser\\ sptExplorerBrowser\]' "$ini" || fail "no vertical splitter section: $(cat "$ini")"
grep -q '^Left=242' "$ini" || fail "vertical splitter not at 242: $(cat "$ini")"
grep -q '^\[frmBrowser\\ sptExplorerMiniPreview\]' "$ini" || fail "no horizontal splitter section: $(cat "$ini")"
grep -q '^Top=200' "$ini" || fail "horizontal splitter not at 200: $(cat "$ini")"

# The next start finds the splitter where it was left and stores it back unchanged.
start
sleep 0.5
import -window "$wid" "$out/framella_browse_restart.png"
stop
grep -q '^Left=242' "$ini" || fail "vertical splitter not restored: $(cat "$ini")"
echo "PASS"
