#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# road_e2e.sh FRAMELLA TAGLOUPE OUTPUT_DIR: the real programs under a private Xvfb, as a person uses
# them, on a folder of today's picture kinds: a photo in Adobe RGB (pure red stored as it is in that
# space), and HEIC, AVIF, WebP, TIFF and PNG pictures of one colour each. The grid must show every
# one of them in its true sRGB colour (read from a screenshot), the clipboard must hold the photo's
# sRGB pixels as another program reads them (xclip), and the EXIF viewer must draw the photo in
# sRGB too. Screenshots go to OUTPUT_DIR.
set -euo pipefail
framella=$1
tagloupe=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

e2e_begin

mkdir -p "$work/program" "$work/home/.config" "$work/home/Photos" "$out"
cp "$framella" "$work/program/framella"
photos="$work/home/Photos"
icc=/usr/share/color/icc/colord
/usr/bin/convert -size 320x240 xc:'rgb(255,0,0)' -profile "$icc/sRGB.icc" -profile "$icc/AdobeRGB1998.icc" \
    -quality 95 "$photos/a-adobe-rgb.jpg"
[ "$(/usr/bin/convert "$photos/a-adobe-rgb.jpg" -format '%[fx:int(255*p{5,5}.r)]' info:)" -lt 230 ] ||
    fail "the Adobe RGB photo does not store red as that space does"
/usr/bin/convert -size 320x240 xc:'#00c000' PNG24:"$work/green.png"
/usr/bin/convert -size 320x240 xc:'#0000e0' PNG24:"$work/blue.png"
heif-enc -q 95 -o "$photos/b-phone.HEIC" "$work/green.png" >/dev/null
heif-enc -A -q 95 -o "$photos/c-phone.avif" "$work/blue.png" >/dev/null
/usr/bin/convert -size 320x240 xc:'#ff8000' -quality 95 "$photos/d-web.webp"
/usr/bin/convert -size 320x240 xc:'#ff00ff' -compress LZW "$photos/e-scan.tif"
/usr/bin/convert -size 320x240 xc:'#00ffff' PNG24:"$photos/f-screenshot.png"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
start_xvfb

# area SHOT COLOUR: "x y w h" of the pixels within a few levels of COLOUR, right of the folder pane
# and below the toolbar and progress bar, or nothing.
area() {
    /usr/bin/convert "$1" -fill black -draw "rectangle 0,0 100000,92" -draw "rectangle 0,0 196,100000" \
        -fuzz 3% -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:mean>0] %@' info: 2>/dev/null |
        sed -n 's/^1 \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p'
}

"$work/program/framella" >>"$work/app.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "no window"
xdotool windowfocus "$wid" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$wid")"
sleep 1 # the folder tree reads the home folder's branches in the background
xdotool key Right
sleep 3
xdotool key Down
wait_caption "$wid" "$photos - Zarvo Framella 11 Professional" || fail "the Photos folder was not chosen"
sleep 1

shot="$out/road_e2e_grid.png"
import -window "$wid" "$shot"
for c in '#ff0000' '#00c000' '#0000e0' '#ff8000' '#ff00ff' '#00ffff'; do
    read -r ax ay aw ah <<<"$(area "$shot" "$c")" || true
    [ -n "${aw:-}" ] && [ "$aw" -ge 40 ] && [ "$ah" -ge 30 ] || fail "no thumbnail of colour $c in the grid ($shot)"
done
# The photo's red in the grid is sRGB's, not the Adobe RGB numbers as stored.
read -r rx ry rw rh <<<"$(area "$shot" '#ff0000')"
red=$(/usr/bin/convert "$shot" -format "%[fx:int(255*p{$((rx + rw / 2)),$((ry + rh / 2))}.r)]" info:)
[ "$red" -ge 250 ] || fail "the Adobe RGB photo's red shows as $red in the grid"

# Copy the photo (its thumbnail's menu, first item) and read the clipboard as another program does.
xdotool mousemove $((X + rx + rw / 2)) $((Y + ry + rh / 2)) click 3
for i in $(seq 1 50); do
    menu=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" | head -n 1 || true)
    [ -n "$menu" ] && break
    sleep 0.1
done
[ -n "$menu" ] || fail "no menu after a right click on the photo"
xdotool key Down Return
copied=""
for i in $(seq 1 50); do
    xclip -selection clipboard -t TARGETS -o 2>/dev/null | grep -qx image/png && copied=yes && break
    sleep 0.1
done
[ -n "$copied" ] || fail "no picture on the clipboard"
xclip -selection clipboard -t image/png -o >"$work/copied.png"
[ "$(identify -format '%wx%h' "$work/copied.png")" = 320x240 ] || fail "the clipboard holds a picture of another size"
pixel=$(/usr/bin/convert "$work/copied.png" -format '%[fx:int(255*p{160,120}.r)],%[fx:int(255*p{160,120}.g)],%[fx:int(255*p{160,120}.b)]' info:)
IFS=, read -r r g b <<<"$pixel"
[ "$r" -ge 252 ] && [ "$g" -le 3 ] && [ "$b" -le 3 ] || fail "the clipboard's photo is $pixel, not sRGB red"
close_window "$wid"
wait_exit "$app" "$wid" 30 || fail "framella did not end after its window closed"
app=""

# The EXIF viewer draws the same photo in the same colours, through the real Open dialog.
"$tagloupe" >>"$work/app.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "no EXIF viewer window"
sleep 0.5
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key --window "$wid" ctrl+o
dialog=""
for i in $(seq 1 100); do
    dialog=$(xdotool search --all --onlyvisible --pid "$app" --name '^Open$' 2>/dev/null | head -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "$dialog" ] || fail "no Open dialog in the EXIF viewer"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool type --delay 10 "$photos/a-adobe-rgb.jpg"
xdotool key Return
# Inside the picture pane (128 pixels wide, left of the divider): sRGB red, not the stored numbers.
shot="$out/road_e2e_tagloupe.png"
colour=""
for i in $(seq 1 100); do
    sleep 0.1
    import -window "$wid" "$shot"
    colour=$(/usr/bin/convert "$shot" -crop 100x150+12+110 +repage \
        -format '%[fx:int(255*mean.r)],%[fx:int(255*mean.g)],%[fx:int(255*mean.b)]' info:)
    IFS=, read -r r g b <<<"$colour"
    [ "$r" -ge 250 ] && [ "$g" -le 5 ] && [ "$b" -le 5 ] && break
done
IFS=, read -r r g b <<<"$colour"
[ "$r" -ge 250 ] && [ "$g" -le 5 ] && [ "$b" -le 5 ] || fail "the EXIF viewer shows the photo as $colour ($shot)"
close_window "$wid"
wait_exit "$app" "$wid" 30 || fail "tagloupe did not end after its window closed"
app=""
echo "PASS"
