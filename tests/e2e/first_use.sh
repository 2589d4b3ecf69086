#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# first_use.sh FRAMELLA TAGLOUPE OUTPUT_DIR SCALE: the first minutes of a new user, at SCALE device
# pixels per pixel (1 or 2), under a private Xvfb, with the mouse and the keyboard. A folder holds a
# photo, a file named like a photo that holds no picture, and a photo deleted after the grid showed
# it. framella: each command on the unreadable file says why; its Properties still show its name;
# the deleted photo's preview and print preview say it is gone; Reset in the print window; Return
# confirms Settings; the file field's browse dialog. tagloupe: the open dialog, a drag on the
# picture that must leave the divider where it is, and a long line's tooltip. Every window is
# captured to OUTPUT_DIR/first_use_*_<SCALE>x.png for a person to look at.
set -euo pipefail
framella=$1
tagloupe=$2
out=$3
scale=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
magick=/usr/bin/convert

work=$(mktemp -d)
app=""
fail() {
    echo "FAIL ($scale x): $*" >&2
    for log in "$work"/*.log; do
        [ -f "$log" ] && sed "s/^/$(basename "$log" .log): /" "$log" >&2
    done
    exit 1
}
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/program" "$work/home/.config" "$work/home/Photos" "$out"
cp "$framella" "$work/program/framella"
photos="$work/home/Photos"
# Sorted by name: the unreadable file, the photo that goes, the photo that stays. Solid colours show
# where each is drawn.
printf 'this is no picture' >"$photos/a-broken.jpg"
$magick -size 1600x1200 xc:'#00ffff' "$photos/b-gone.jpg"
$magick -size 1600x1200 xc:'#ff00ff' "$photos/c-photo.jpg"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/cache"
if [ "$scale" != 1 ]; then
    export QT_SCALE_FACTOR=$scale XVFB_SCREEN=2600x1900x24
fi
start_xvfb
px() { echo $(($1 * scale)); } # a length of the 1x layout, in this screen's device pixels

# area SHOT COLOUR X0: "x y w h" of the pixels of that colour right of X0 and below the progress bar.
area() {
    $magick "$1" -fill black -draw "rectangle 0,0 100000,$(px 92)" -draw "rectangle 0,0 $(($3 - 1)),100000" \
        -fuzz 20% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:mean>0] %@' info: 2>/dev/null |
        sed -n 's/^1 \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p'
}
shot() { # shot WID NAME: captures a window
    import -window "$1" "$out/first_use_$2_${scale}x.png"
}
# choose ITEM X Y: right-clicks a thumbnail and takes the ITEM-th entry of its menu.
choose() {
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool mousemove "$2" "$3" click 3
    local menu k
    menu=$(wait_popup 5) || fail "no menu after a right click on a thumbnail"
    for k in $(seq 1 "$1"); do xdotool key Down; done
    xdotool key Return
    wait_window_gone "$menu" || fail "the thumbnail menu stayed open"
}

# ---- framella
"$work/program/framella" >>"$work/framella.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "framella showed no window"
xdotool windowfocus "$wid" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$wid")"
sleep 1 # the folder tree reads the home folder's branches in the background
xdotool key Right
sleep 3
xdotool key Down
# The unreadable file is reported once the folder is loaded; Yes goes on.
report=$(wait_named "prjLumvane: Application error!" 30) || fail "the unreadable file was not reported"
sleep 0.5
shot "$report" load_report
xdotool windowfocus --sync "$report" 2>/dev/null || true
xdotool key y
wait_window_gone "$report" || fail "the report did not close on Y (Yes)"
wait_caption "$wid" "$photos - Zarvo Framella 11 Professional" || fail "the Photos folder was not chosen"
sleep 1.5
shot "$wid" browser
read -r gx gy gw gh <<<"$(area "$out/first_use_browser_${scale}x.png" '#00ffff' "$(px 197)")" || true
read -r cx cy cw ch <<<"$(area "$out/first_use_browser_${scale}x.png" '#ff00ff' "$(px 197)")" || true
[ -n "${gw:-}" ] && [ -n "${cw:-}" ] || fail "the photos' thumbnails are not drawn"
gone_x=$((X + gx + gw / 2)) gone_y=$((Y + gy + gh / 2))
photo_x=$((X + cx + cw / 2)) photo_y=$((Y + cy + ch / 2))
broken_x=$((gone_x - (photo_x - gone_x))) broken_y=$gone_y
rm "$photos/b-gone.jpg" # deleted while the grid shows it

# The unreadable file: View says why in one line; Properties still show its folder, name and size.
choose 3 "$broken_x" "$broken_y" # View
box=$(wait_named "Zarvo Framella 11 Professional") || fail "View on the unreadable file said nothing"
shot "$box" view_unreadable
xdotool windowfocus --sync "$box" 2>/dev/null || true
xdotool key Return
wait_window_gone "$box" || fail "the message did not close on Return"
choose 5 "$broken_x" "$broken_y" # Properties
props=$(wait_named "Properties") || fail "no Properties window for the unreadable file"
sleep 0.5
shot "$props" properties_unreadable
close_window "$props"
wait_window_gone "$props" || fail "the Properties window did not close"

# The deleted photo: its preview and its print window say it is gone.
choose 3 "$gone_x" "$gone_y" # View
preview=$(wait_named "Preview") || fail "no Preview window for the deleted photo"
sleep 0.5
shot "$preview" preview_deleted
close_window "$preview"
wait_window_gone "$preview" || fail "the Preview window did not close"
choose 4 "$gone_x" "$gone_y" # Print
print=$(wait_named "Print") || fail "no Print window for the deleted photo"
sleep 0.5
shot "$print" print_deleted
xdotool windowfocus --sync "$print" 2>/dev/null || true
xdotool key Escape
wait_window_gone "$print" || fail "Escape did not close the Print window"

# The photo's print window: Reset writes its natural size, whose boxes show the first digits.
choose 4 "$photo_x" "$photo_y" # Print
print=$(wait_named "Print") || fail "no Print window for the photo"
sleep 0.5
shot "$print" print_opened
eval "$(xdotool getwindowgeometry --shell --prefix P "$print")"
xdotool mousemove $((PX + $(px 432))) $((PY + $(px 484))) click 1 # Reset
sleep 0.5
shot "$print" print_reset
xdotool mousemove $((PX + $(px 688))) $((PY + $(px 484))) click 1 # Cancel
wait_window_gone "$print" || fail "Cancel did not close the Print window"

# Tools, Settings: the browse dialog of the first field, then a command line confirmed with Return.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool mousemove $((X + $(px 97))) $((Y + $(px 8))) click 1
sleep 0.5
xdotool key Down Return
settings=$(wait_named "Settings") || fail "no Settings window from the Tools menu"
sleep 0.3
shot "$settings" settings
eval "$(xdotool getwindowgeometry --shell --prefix S "$settings")"
xdotool mousemove $((SX + $(px 420))) $((SY + $(px 42))) click 1 # the viewer's "..."
browse=$(wait_named "Open..." 10) || fail "no file dialog from the browse button"
sleep 1
shot "$browse" browse
xdotool windowfocus --sync "$browse" 2>/dev/null || true
xdotool key Escape
wait_window_gone "$browse" || fail "Escape did not close the file dialog"
xdotool windowfocus --sync "$settings" 2>/dev/null || true
xdotool mousemove $((SX + $(px 200))) $((SY + $(px 42))) click 1 # into the viewer's box
xdotool key ctrl+a
xdotool type --delay 5 "eog %FILENAME%"
xdotool key Return
wait_window_gone "$settings" || fail "Return in a field did not confirm the Settings"
grep -qF "External application- Viewer=eog %FILENAME%" "$work/program/framella.INI" ||
    fail "Return did not store the command line: $(cat "$work/program/framella.INI" 2>/dev/null)"

close_window "$wid"
wait_exit "$app" "$wid" 30 || fail "framella did not end after its window closed"
app=""

# ---- tagloupe
photo="$work/photo.jpg"
$magick -size 800x600 gradient:'#3060c0-#f0c060' "$photo"
long=$(for i in $(seq 1 40); do printf 'word%d ' "$i"; done)end
exiv2 -M"set Exif.Image.Make Ascii Examplecam" -M"set Exif.Image.Copyright Ascii $long" mo "$photo"
"$tagloupe" >>"$work/tagloupe.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "tagloupe showed no window"
xdotool windowfocus --sync "$wid" || true
xdotool key --window "$wid" ctrl+o
dialog=$(wait_named "Open" 10) || fail "the Open dialog did not appear"
sleep 1
shot "$dialog" tagloupe_open
xdotool windowfocus --sync "$dialog" || true
xdotool type --delay 10 "$photo"
xdotool key Return
wait_window_gone "$dialog" || fail "the Open dialog did not close"
sleep 1
shot "$wid" tagloupe_opened

# Press on the picture and drag to the right: the divider (128 pixels from the left) stays.
eval "$(xdotool getwindowgeometry --shell --prefix T "$wid")"
xdotool mousemove $((TX + $(px 60))) $((TY + $(px 150))) mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove $((TX + $(px 60) + step * $(px 40))) $((TY + $(px 150)))
    sleep 0.05
done
xdotool mouseup 1
sleep 0.5
shot "$wid" tagloupe_after_drag
# The panes (below the file name, whose caret blinks) are as they were, pixel for pixel.
panes() { $magick "$1" -crop "${TWIDTH}x$((THEIGHT - $(px 64)))+0+$(px 64)" +repage "$2"; }
panes "$out/first_use_tagloupe_opened_${scale}x.png" "$work/before.png"
panes "$out/first_use_tagloupe_after_drag_${scale}x.png" "$work/after.png"
changed=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
[ "$changed" = 0 ] || fail "a drag on the picture changed $changed pixels of the panes"

# The long line runs past the list's edge: resting the pointer on it shows it whole.
xdotool mousemove $((TX + $(px 300))) $((TY + $(px 86)))
sleep 2
import -window root -crop "${TWIDTH}x${THEIGHT}+$TX+$TY" "$out/first_use_tagloupe_tooltip_${scale}x.png"
tip=$(xdotool search --all --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" | head -n 1 || true)
[ -n "$tip" ] || fail "no tooltip on the line that runs past the list's edge"
close_window "$wid"
wait_exit "$app" "$wid" 30 || fail "tagloupe did not end after its window closed"
app=""
echo "PASS"
