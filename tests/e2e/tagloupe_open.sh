#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# tagloupe_open.sh BINARY BUILD_DIR: starts tagloupe under its own Xvfb, opens a red JPEG with EXIF
# items through the Open dialog (Ctrl+O, the path typed, Enter), checks on screenshots that the
# picture pane turned red and the tag list filled with text, keeps the screenshot in BUILD_DIR and
# closes the window as a window manager would.
set -euo pipefail
binary=$1
build=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
unset QT_QPA_PLATFORM
magick=/usr/bin/convert

e2e_begin

photo="$work/photo.jpg"
$magick -size 240x180 xc:'#ff0000' "$photo"
exiv2 -M"set Exif.Image.Make Ascii Examplecam" -M"set Exif.Image.Model Ascii EC-200" \
    -M"set Exif.Photo.ColorSpace Short 65535" -M"set Exif.Photo.ExposureBiasValue SRational -1/3" mo "$photo"

start_xvfb
"$binary" &
app=$!
wid=$(wait_window "$app" 30) || { echo "tagloupe showed no window" >&2; exit 1; }
[ "$(xdotool getwindowname "$wid")" = "Zarvo EXIF Viewer" ] || { echo "unexpected caption" >&2; exit 1; }

# Mean of a channel expression over a region of a window screenshot.
region() { # file geometry fx
    $magick "$1" -crop "$2" +repage -format "%[fx:$3]" info:
}
# Share of dark (text) pixels in a region.
ink() { # file geometry
    $magick "$1" -crop "$2" +repage -colorspace Gray -threshold 50% -negate -format "%[fx:mean]" info:
}
pane=100x150+12+110     # inside the picture pane (128 pixels wide, left of the divider)
list=300x120+150+80     # the top of the tag list

shot="$build/tagloupe_open.png"
sleep 0.5
import -window "$wid" "$work/before.png"
before_ink=$(ink "$work/before.png" "$list")

xdotool windowfocus --sync "$wid" || true
xdotool key --window "$wid" ctrl+o
for _ in $(seq 1 100); do
    dialog=$(xdotool search --all --onlyvisible --pid "$app" --name '^Open$' 2>/dev/null | head -n 1 || true)
    [ -n "$dialog" ] && break
    sleep 0.1
done
[ -n "${dialog:-}" ] || { echo "the Open dialog did not appear" >&2; exit 1; }
xdotool windowfocus --sync "$dialog" || true
xdotool type --delay 10 "$photo"
xdotool key Return

ok=0
for _ in $(seq 1 100); do
    sleep 0.1
    import -window "$wid" "$shot"
    red=$(region "$shot" "$pane" "mean.r>0.85 && mean.g<0.15 && mean.b<0.15")
    after_ink=$(ink "$shot" "$list")
    if [ "$red" = 1 ] && awk -v a="$after_ink" -v b="$before_ink" 'BEGIN { exit !(a > b + 0.01) }'; then
        ok=1
        break
    fi
done
[ $ok = 1 ] || { echo "no picture or no listing after opening (ink $before_ink -> ${after_ink:-?})" >&2; exit 1; }
echo "screenshot: $shot"

close_window "$wid"
if ! wait_exit "$app" "$wid" 10; then
    echo "tagloupe did not close" >&2
    exit 1
fi
wait "$app"
app=""
