#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# wayland_walk.sh FRAMELLA TAGLOUPE WRITE_TEST_EMF OUTPUT_DIR: both programs as native Wayland
# clients in a private weston session (tests/e2e/wayland_lib.sh), driven by a pointer and keyboard
# as a user drives them and checked in the compositor's screenshots. framella is started as "Open
# With" starts it, on a picture: the folder loads with that picture selected and in the mini
# preview. Then: the Settings window (its own caption bar moves it through the compositor; a
# button's hover look ends when the pointer leaves for the desktop; Escape closes it), a double
# click (Preview), Properties from the thumbnail's menu, Copy image read back with wl-paste as
# another Wayland program reads it, the print window (Ctrl+P), About, and closing by the window's
# close button. tagloupe is started on a JPEG; dragging its divider shows the bar inside its window
# and moves the panes on release. Steps are not retried: a step that needs a second try fails.
set -euo pipefail
framella=$1
tagloupe=$2
write_emf=$3
out=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"
source "$here/wayland_lib.sh"

work=$(mktemp -d)
app=""
fail() {
    echo "FAIL: $*" >&2
    wl_screenshot "$out/wayland_failure.png" 2>/dev/null && echo "screen: $out/wayland_failure.png" >&2
    echo "windows: $(wl_windows | tr '\n' ';')" >&2
    [ -f "$work/app.log" ] && sed 's/^/program: /' "$work/app.log" >&2
    exit 1
}
cleanup() {
    [ -n "$app" ] && kill "$app" 2>/dev/null || true
    stop_weston
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$out" "$work/program" "$work/home/.config" "$work/home/Photos"
cp "$framella" "$work/program/framella"
photos="$work/home/Photos"
/usr/bin/convert -size 640x480 xc:'#ff00ff' "$photos/photo.jpg"
/usr/bin/convert -size 300x200 xc:'#00ffff' "$photos/another.jpg"
"$write_emf" "$photos/zz-drawing.emf" 5000 3000
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/cache"
WESTON_LOG="$work/weston.log" start_weston || fail "no Wayland session: $(tail -n 5 "$work/weston.log")"

# box SHOT COLOUR X0 Y0 X1 Y1: "x y w h" (screen coordinates) of the pixels of that colour inside
# the rectangle, or nothing.
box() {
    local shot=$1 colour=$2
    /usr/bin/convert "$shot" -crop "$(($5 - $3))x$(($6 - $4))+$3+$4" +repage -fuzz 20% -fill black +opaque "$colour" \
        -fill white -opaque "$colour" -format '%[fx:mean>0] %@' info: 2>/dev/null |
        sed -n 's/^1 \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p' |
        awk -v x="$3" -v y="$4" '{ print $1 + x, $2 + y, $3, $4 }'
}
# pixel SHOT X Y: "r,g,b" of one pixel.
pixel() {
    /usr/bin/convert "$1" -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:
}
# close_by_button X1 Y0: clicks the close button of Qt's own window decoration (top right).
close_by_button() {
    xdotool mousemove $(($1 - 18)) $(($2 + 14)) click 1
}

echo "== framella opened on a picture, as Open With opens it"
caption="$photos - Zarvo Framella 11 Professional"
wayland_run "$work/program/framella" "$photos/photo.jpg" >>"$work/app.log" 2>&1 &
app=$!
geometry=$(wl_wait_window "$caption" 60) || fail "no window '$caption'"
read -r wx0 wy0 wx1 wy1 <<<"$geometry"
sleep 1
wl_screenshot "$out/wayland_framella.png" "$wx0" "$wy0" "$wx1" "$wy1" || fail "no screenshot"
wl_screenshot "$work/screen.png" || fail "no screenshot"
# The grid holds both photos; the mini preview (bottom left) shows the one opened.
read -r px py pw ph <<<"$(box "$work/screen.png" '#ff00ff' $((wx0 + 200)) $((wy0 + 100)) "$wx1" "$wy1")" || true
read -r ax ay aw ah <<<"$(box "$work/screen.png" '#00ffff' $((wx0 + 200)) $((wy0 + 100)) "$wx1" "$wy1")" || true
[ "${pw:-0}" -ge 40 ] && [ "${aw:-0}" -ge 40 ] || fail "the thumbnails are not drawn in the grid"
read -r mx my mw mh <<<"$(box "$work/screen.png" '#ff00ff' "$wx0" $((wy0 + 100)) $((wx0 + 190)) "$wy1")" || true
[ "${mw:-0}" -ge 100 ] || fail "the mini preview does not show the opened picture"
pic_x=$((px + pw / 2)) pic_y=$((py + ph / 2))

echo "== the splitter between the folder pane and the grid follows the pointer"
# Qt's decoration puts the client area 3 px in and 30 px down; the bar stands at 192 in it.
bar_x=$((wx0 + 3 + 194)) bar_y=$((wy0 + 30 + 300))
xdotool mousemove "$bar_x" "$bar_y" mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $((bar_x + 10 * step)) "$bar_y"; sleep 0.05; done
xdotool mouseup 1
sleep 0.5
wl_screenshot "$work/screen.png" || fail "no screenshot"
read -r bx by bw bh <<<"$(box "$work/screen.png" '#00ffff' $((wx0 + 200)) $((wy0 + 100)) "$wx1" "$wy1")" || true
[ "${bx:-0}" = $((ax + 60)) ] || fail "dragging the splitter by 60 px moved the grid from $ax to ${bx:-nowhere}"
read -r px py pw ph <<<"$(box "$work/screen.png" '#ff00ff' $((wx0 + 260)) $((wy0 + 100)) "$wx1" "$wy1")" || true
pic_x=$((px + pw / 2)) pic_y=$((py + ph / 2))

echo "== Settings: our own caption bar, the hover look, Escape"
# Tools is the third menu; its first item is Settings.
xdotool mousemove "$((wx0 + 100))" "$((wy0 + 38))" click 1
sleep 0.5
xdotool key Down Return
geometry=$(wl_wait_window "Settings") || fail "no Settings window from the Tools menu"
read -r sx0 sy0 sx1 sy1 <<<"$geometry"
[ $((sx1 - sx0)) = 449 ] && [ $((sy1 - sy0)) = 167 ] || fail "the Settings window is $((sx1 - sx0)) x $((sy1 - sy0))"
# Dragging the caption bar moves the window: the compositor does the moving.
xdotool mousemove $((sx0 + 150)) $((sy0 + 10)) mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove $((sx0 + 150 + 20 * step)) $((sy0 + 10 + 10 * step)); sleep 0.05; done
xdotool mouseup 1
sleep 0.5
geometry=$(wl_wait_window "Settings") || fail "the Settings window went away"
read -r nx0 ny0 nx1 ny1 <<<"$geometry"
[ $((nx0 - sx0)) = 120 ] && [ $((ny0 - sy0)) = 60 ] ||
    fail "dragging the caption bar by 120, 60 moved the window by $((nx0 - sx0)), $((ny0 - sy0))"
# weston ends the move on the button's release without telling the program (no release, no leave),
# so Qt takes the button for held until the next click; a click on the window's tip text ends that.
echo "note: a click after the caption drag, as weston leaves the program believing the button held"
xdotool mousemove $((nx0 + 60)) $((ny0 + 110)) click 1
# The pointer on Cancel: the orange hover ring; out over the desktop: the ring goes.
xdotool mousemove $((nx0 + 384)) $((ny0 + 140))
sleep 0.2
xdotool mousemove $((nx0 + 386)) $((ny0 + 141))
sleep 0.3
wl_screenshot "$out/wayland_settings_hover.png" "$nx0" "$ny0" "$nx1" "$ny1"
near() { awk -v a="$1" -v b="$2" 'BEGIN { split(a, x, ","); split(b, y, ","); for (i = 1; i <= 3; i++) if ((x[i] - y[i])^2 > 900) exit 1 }'; }
ring=$(pixel "$out/wayland_settings_hover.png" 337 132)
near "$ring" 255,178,49 || fail "no hover ring on Cancel under the pointer: $ring"
xdotool mousemove 5 600 # the desktop, outside every window of ours
sleep 0.3
wl_screenshot "$work/settings_left.png" "$nx0" "$ny0" "$nx1" "$ny1"
ring=$(pixel "$work/settings_left.png" 337 132)
near "$ring" 255,178,49 && fail "the hover ring stayed on after the pointer left the window"
cp "$work/settings_left.png" "$out/wayland_settings.png"
xdotool mousemove $((nx0 + 200)) $((ny0 + 10)) click 1 # give it the keyboard
xdotool key Escape
wl_wait_gone "Settings" || fail "Escape did not close the Settings window"

echo "== Preview, Properties, clipboard, Print, About"
xdotool mousemove "$pic_x" "$pic_y" click --repeat 2 --delay 80 1
geometry=$(wl_wait_window "Preview") || fail "no Preview window after a double click"
read -r vx0 vy0 vx1 vy1 <<<"$geometry"
sleep 0.5
wl_screenshot "$out/wayland_preview.png" "$vx0" "$vy0" "$vx1" "$vy1"
[ -n "$(box "$out/wayland_preview.png" '#ff00ff' 0 40 $((vx1 - vx0)) $((vy1 - vy0 - 40)))" ] ||
    fail "the Preview window does not show the picture"
close_by_button "$vx1" "$vy0"
wl_wait_gone "Preview" || fail "the Preview window's close button did not close it"

# choose ITEM: right-clicks the photo and chooses the ITEM-th entry of its menu.
choose() {
    xdotool mousemove "$pic_x" "$pic_y" click 3
    sleep 0.5
    local k
    for k in $(seq 1 "$1"); do xdotool key Down; done
    xdotool key Return
    sleep 0.5
}
choose 5
geometry=$(wl_wait_window "Properties") || fail "no Properties window from the thumbnail menu"
read -r rx0 ry0 rx1 ry1 <<<"$geometry"
sleep 0.5
wl_screenshot "$out/wayland_properties.png" "$rx0" "$ry0" "$rx1" "$ry1"
[ -n "$(box "$out/wayland_properties.png" '#ff00ff' 8 24 217 225)" ] || fail "the Properties window shows no picture"
xdotool key Escape
wl_wait_gone "Properties" || fail "Escape did not close the Properties window"

choose 1 # Copy image to clipboard
targets=$(env -u DISPLAY timeout -k 1 10 wl-paste --list-types) || fail "wl-paste cannot read the clipboard"
grep -qx 'image/png' <<<"$targets" || fail "no image/png on the clipboard: $targets"
env -u DISPLAY timeout -k 1 10 wl-paste --type image/png >"$work/copied.png" || fail "wl-paste could not read the picture"
[ "$(identify -format '%wx%h' "$work/copied.png")" = 640x480 ] ||
    fail "the copied picture is $(identify -format '%wx%h' "$work/copied.png" 2>&1), not 640x480"
near "$(pixel "$work/copied.png" 320 240)" 255,0,255 || fail "the copied picture is not the photo"

xdotool mousemove "$pic_x" "$pic_y" click 1
xdotool key ctrl+p
geometry=$(wl_wait_window "Print") || fail "no Print window from Ctrl+P"
read -r tx0 ty0 tx1 ty1 <<<"$geometry"
sleep 0.5
wl_screenshot "$out/wayland_print.png" "$tx0" "$ty0" "$tx1" "$ty1"
[ -n "$(box "$out/wayland_print.png" '#ff00ff' 390 30 $((tx1 - tx0)) 400)" ] || fail "the Print window shows no picture"
xdotool key Escape
wl_wait_gone "Print" || fail "Escape did not close the Print window"

xdotool mousemove $((wx0 + 300)) $((wy1 - 10)) click 1 # the status bar: the main window has the keyboard again
xdotool key alt+h Return
about="About Zarvo Framella 11 Professional"
geometry=$(wl_wait_window "$about") || fail "no About window from the Help menu"
read -r bx0 by0 bx1 by1 <<<"$geometry"
sleep 0.3
wl_screenshot "$out/wayland_about.png" "$bx0" "$by0" "$bx1" "$by1"
xdotool key Escape
wl_wait_gone "$about" || fail "Escape did not close the About window"

# The main window's close button ends the program, which stores its splitters as always.
close_by_button "$wx1" "$wy0"
for i in $(seq 1 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "framella did not end when its window was closed"
wait "$app" || fail "framella exited with status $?"
app=""
grep -q '^Left=252' "$work/program/framella.INI" || fail "the dragged splitter was not stored: $(cat "$work/program/framella.INI")"

echo "== tagloupe: a JPEG from the command line, the divider's drag bar"
: >"$work/app.log"
wayland_run "$tagloupe" "$photos/photo.jpg" >>"$work/app.log" 2>&1 &
app=$!
geometry=$(wl_wait_window "Zarvo EXIF Viewer" 60) || fail "no tagloupe window"
read -r gx0 gy0 gx1 gy1 <<<"$geometry"
sleep 1
wl_screenshot "$work/screen.png"
read -r ix iy iw ih <<<"$(box "$work/screen.png" '#ff00ff' "$gx0" "$gy0" "$gx1" "$gy1")" || true
[ "${iw:-0}" -ge 100 ] || fail "tagloupe does not show the picture"
cp "$work/screen.png" "$work/before.png"
# The divider: just right of the stretched picture. Press, move 150 px, look, release.
dx=$((ix + iw + 2)) dy=$((iy + ih / 2))
xdotool mousemove "$dx" "$dy" mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove $((dx + 30 * step)) "$dy"; sleep 0.05; done
sleep 0.3
wl_screenshot "$work/dragging.png"
/usr/bin/convert "$work/dragging.png" -crop "$((gx1 - gx0))x$((gy1 - gy0))+$gx0+$gy0" +repage "$out/wayland_tagloupe_drag.png"
# A checkerboard bar where the pointer is (above the pointer's arrow); the picture has not moved yet.
a=$(pixel "$work/dragging.png" $((dx + 150)) $((dy - 60)))
b=$(pixel "$work/dragging.png" $((dx + 151)) $((dy - 60)))
{ [ "$a" = 0,0,0 ] && [ "$b" = 255,255,255 ]; } || { [ "$a" = 255,255,255 ] && [ "$b" = 0,0,0 ]; } ||
    fail "no drag bar under the pointer: $a $b"
read -r jx jy jw jh <<<"$(box "$work/dragging.png" '#ff00ff' "$gx0" "$gy0" "$gx1" "$gy1")" || true
[ "${jw:-0}" = "$iw" ] || fail "the picture pane moved before the release (${jw:-0} px wide, was $iw)"
xdotool mouseup 1
sleep 0.5
wl_screenshot "$work/after.png"
/usr/bin/convert "$work/after.png" -crop "$((gx1 - gx0))x$((gy1 - gy0))+$gx0+$gy0" +repage "$out/wayland_tagloupe.png"
read -r kx ky kw kh <<<"$(box "$work/after.png" '#ff00ff' "$gx0" "$gy0" "$gx1" "$gy1")" || true
[ "${kw:-0}" = $((iw + 150)) ] || fail "the picture pane is ${kw:-0} px wide after the drag, not $((iw + 150))"
close_by_button "$gx1" "$gy0"
for i in $(seq 1 300); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "tagloupe did not end when its window was closed"
wait "$app" || fail "tagloupe exited with status $?"
app=""
echo "PASS"
