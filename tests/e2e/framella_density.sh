#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_density.sh FRAMELLA TAGLOUPE OUTPUT_DIR: both programs on a screen of two device pixels
# per pixel (QT_SCALE_FACTOR=2), as on a high-density laptop or 4K monitor. A folder holds a picture
# of black and white stripes two pixels wide inside a magenta frame, twice the size of a thumbnail
# on that screen: drawn at device pixels every screen column is one stripe; a thumbnail drawn at
# its size in pixels and then doubled turns them grey. The browser, the mini preview, a preview
# window and the EXIF viewer are captured to OUTPUT_DIR/*_2x.png.
set -euo pipefail
framella=$1
tagloupe=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
magick=/usr/bin/convert

e2e_begin

mkdir -p "$work/program" "$work/home/.config" "$work/home/Photos" "$out"
cp "$framella" "$work/program/framella"
photos="$work/home/Photos"
# 388 x 328 is twice the browser's picture area on this screen (97 x 82 pixels, 194 x 164 device).
$magick -size 340x280 xc: -fx 'floor(i/2)%2' -size 388x328 xc:'#ff00ff' +swap -gravity center -composite \
    "BMP3:$photos/a_stripes.bmp"
for k in 1 2 3; do
    $magick -seed "$k" -size 800x600 plasma:fractal -blur 0x1 -quality 92 "$photos/photo_$k.jpg"
done
$magick -size 512x512 xc: -fx 'floor(i/2)%2' -colorspace Gray -quality 100 "$work/stripes.jpg"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" QT_SCALE_FACTOR=2 XVFB_SCREEN=2600x1900x24
start_xvfb

# contrast SHOT GEOMETRY: how much neighbouring columns differ inside GEOMETRY (0 grey .. 1 stripes).
contrast() {
    $magick "$1" -crop "$2" +repage -colorspace Gray \( +clone -roll +1+0 \) -compose difference -composite \
        -crop +1+0 +repage -format '%[fx:mean]' info:
}
# magenta SHOT LEFT TOP: the bounding box "x y w h" of magenta right of LEFT and below TOP.
magenta() {
    $magick "$1" -fill black -draw "rectangle 0,0 100000,$3" -draw "rectangle 0,0 $(($2 - 1)),100000" \
        -fuzz 15% -fill black +opaque '#ff00ff' -fill white -opaque '#ff00ff' -format '%[fx:mean>0] %@' info: |
        sed -n 's/^1 \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p'
}
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# --- The browser with a folder of photos.
"$work/program/framella" >>"$work/program.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "framella showed no window"
xdotool windowfocus "$wid" 2>/dev/null || true
sleep 1 # the folder tree reads the home folder's branches in the background
xdotool key Right
sleep 3
xdotool key Down
caption="$photos - Zarvo Framella 11 Professional"
wait_caption "$wid" "$caption" || fail "the Photos folder was not chosen"
sleep 1.5
shot="$out/framella_browser_2x.png"
import -window "$wid" "$shot"
eval "$(xdotool getwindowgeometry --shell "$wid")" # X server pixels: device pixels, as in the screenshot
# The grid starts right of the folder pane (197 pixels) and below the toolbar and status box.
read -r gx gy gw gh <<<"$(magenta "$shot" 394 184)" || true
[ -n "${gw:-}" ] || fail "the striped picture is not in the grid ($shot)"
[ "$gw" -ge 190 ] && [ "$gh" -ge 160 ] || fail "the thumbnail covers ${gw}x${gh} device pixels, not 194x164"
c=$(contrast "$shot" "$((gw - 48))x$((gh - 48))+$((gx + 24))+$((gy + 24))")
at_least "$c" 0.8 || fail "the thumbnail's stripes are blurred on the 2x screen (contrast $c; $shot)"
echo "grid thumbnail: ${gw}x${gh} device pixels, stripe contrast $c"

# A click shows the picture in the mini preview under the folder tree.
xdotool mousemove $((X + gx + gw / 2)) $((Y + gy + gh / 2)) click 1
shot="$out/framella_minipreview_2x.png"
# The picture is decoded in the background: look until it is drawn (a busy machine takes a while).
for _ in $(seq 1 60); do
    sleep 0.25
    import -window "$wid" "$shot"
    $magick "$shot" -crop 394x100000+0+0 +repage "$work/left.png"
    mw=""
    read -r mx my mw mh <<<"$(magenta "$work/left.png" 0 0 2>/dev/null)" || true
    [ -n "${mw:-}" ] && [ "$mw" -ge 200 ] && break
done
[ -n "${mw:-}" ] && [ "$mw" -ge 200 ] || fail "the mini preview does not show the clicked picture ($shot)"
echo "mini preview: ${mw}x${mh} device pixels"

# A double click opens the picture in a preview window.
xdotool mousemove $((X + gx + gw / 2)) $((Y + gy + gh / 2)) click --repeat 2 --delay 80 1
preview=$(wait_named Preview) || fail "no Preview window after a double click"
sleep 1
shot="$out/framella_preview_2x.png"
import -window "$preview" "$shot"
[ "$(identify -format '%w' "$shot")" -ge 1300 ] || fail "the preview window is not drawn at device pixels ($shot)"
close_window "$preview"
close_window "$wid"
wait_exit "$app" "$wid" 30 || fail "framella did not end after its window closed"
wait "$app" || fail "framella exited with status $?"
app=""

# --- The EXIF viewer with a striped JPEG four times as wide as its picture pane (128 pixels).
# Opened as a file manager opens it (the Open dialog has its walk in first_use.sh).
"$tagloupe" "$work/stripes.jpg" >>"$work/program.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 30) || fail "tagloupe showed no window"
shot="$out/tagloupe_2x.png"
pane=200x300+24+220 # inside the picture pane, in device pixels
c=0
for _ in $(seq 1 300); do
    sleep 0.1
    import -window "$wid" "$shot"
    c=$(contrast "$shot" "$pane")
    at_least "$c" 0.5 && break
done
at_least "$c" 0.5 || fail "tagloupe's picture pane is blurred or empty on the 2x screen (contrast $c; $shot)"
echo "tagloupe pane: stripe contrast $c"
close_window "$wid"
wait_exit "$app" "$wid" 10 || fail "tagloupe did not close"
wait "$app" || fail "tagloupe exited with status $?"
app=""
echo PASS
