#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# first_use.sh FRAMELLA TAGLOUPE OUTPUT_DIR SCALE: the first minutes of a new user, at SCALE device
# pixels per pixel (1 or 2), under a private Xvfb, with the mouse and the keyboard. The home folder
# holds a photo and three folders; Photos, served as a network share, holds a photo, a file named
# like a photo that holds no picture, a photo with a long name, and a photo deleted (on the
# server) after the grid showed it. framella: the start shows the home folder's photo; typing a
# folder's name in the tree loads that folder only, not the one with an unreadable file passed on
# the way; each command on the unreadable file says why; its Properties still show its name; the
# long name ends in an ellipsis and its tooltip is wider; a click on the deleted photo opens no
# window and the mini preview says it is gone, a double click opens its preview; the deleted
# photo's preview and print preview say it is gone; Reset in the print window; Return confirms
# Settings; the file field's browse dialog. tagloupe: the open dialog, a drag on the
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
    [ -n "${poller:-}" ] && kill "$poller" 2>/dev/null || true
    share_unmount_all
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/program" "$work/home/.config" "$work/home/Photos" "$work/server" "$out"
cp "$framella" "$work/program/framella"
photos="$work/home/Photos"
# Sorted by name: the unreadable file, the photo that goes, the photo that stays, the photo with a
# long name. Solid colours show where each is drawn.
printf 'this is no picture' >"$work/server/a-broken.jpg"
$magick -size 1600x1200 xc:'#00ffff' "$work/server/b-gone.jpg"
$magick -size 1600x1200 xc:'#ff00ff' "$work/server/c-photo.jpg"
long_name="d-harbour-at-dusk-with-the-fishing-boats-coming-home.jpg"
$magick -size 1600x1200 xc:'#ffff00' "$work/server/$long_name"
# The home folder: a photo of its own; "xmas" with a photo; "x-broken", passed on the way when
# "xm" is typed, with a file that cannot be read (loading it would raise the report).
mkdir -p "$work/home/x-broken" "$work/home/xmas"
$magick -size 800x600 xc:'#00ff00' "$work/home/home-photo.jpg"
printf 'this is no picture' >"$work/home/x-broken/x.jpg"
$magick -size 800x600 xc:'#0000ff' "$work/home/xmas/tree.jpg"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/cache"
if [ "$scale" != 1 ]; then
    export QT_SCALE_FACTOR=$scale XVFB_SCREEN=2600x1900x24
fi
start_xvfb
px() { echo $(($1 * scale)); } # a length of the 1x layout, in this screen's device pixels
# Photos is a share: a photo deleted on the server sends the program no notice, so its cell stays.
# Without FUSE the folder is local; the grid then drops the deleted photo at once, and the steps on
# it cannot run.
if share_available; then
    share_mount "$work/server" "$photos" --read-ms 1 --status-ms 0 || fail "the share did not mount"
    shared=1
else
    echo "NOTE ($scale x): Photos is a local folder; the steps on a photo deleted on a share are left out" >&2
    cp "$work/server"/* "$photos"/
    shared=0
fi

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

# count COLOUR SHOT [GEOMETRY]: how many pixels of that colour the shot has (in that crop).
count() {
    $magick "$2" ${3:+-crop "$3" +repage} -fuzz 20% -fill black +opaque "$1" -fill white -opaque "$1" \
        -format '%[fx:round(mean*w*h)]' info:
}
# ink_runs SHOT GEOMETRY: the widths of the runs of columns holding dark pixels in that crop, from
# its right edge leftwards, each as "width:columns-left-blank-after-it".
ink_runs() {
    $magick "$1" -crop "$2" +repage -colorspace gray -negate -threshold 50% -scale "${2%%x*}x1!" txt:- |
        awk -F'[,:() ]+' 'NR > 1 { ink[$1] = ($3 + 0 > 0) } END {
            w = 0; n = 0
            for (x = length(ink) - 1; x >= 0; x--) {
                if (ink[x]) { if (!w) after = gap; w++; gap = 0 }
                else { if (w) { printf "%d:%d\n", w, after; w = 0; n++ } gap++ }
            }
            if (w) printf "%d:%d\n", w, after
        }' | sed -n '1,4p'
}

# ---- framella
"$work/program/framella" >>"$work/framella.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "framella showed no window"
xdotool windowfocus "$wid" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$wid")"
# The tree opens on the home folder, highlighted, and the grid shows its photo.
wait_caption "$wid" "$HOME - Zarvo Framella 11 Professional" 30 || fail "the home folder was not loaded at start"
sleep 1.5
shot "$wid" start
[ "$(count '#00ff00' "$out/first_use_start_${scale}x.png" "$(($WIDTH - $(px 197)))x$HEIGHT+$(px 197)+0")" -gt 100 ] ||
    fail "the home folder's photo is not in the grid at start"

# Typing "xm" in the tree passes over x-broken: only xmas, where the keys rest, is loaded. Every
# caption the window shows meanwhile is noted.
sleep 1 # the folder tree reads the home folder's branches in the background
xdotool key Right
sleep 3
(while :; do xdotool getwindowname "$wid" 2>/dev/null || true; sleep 0.02; done) >"$work/captions.txt" &
poller=$!
xdotool type --delay 120 "xm"
wait_caption "$wid" "$HOME/xmas - Zarvo Framella 11 Professional" 30 || fail "typing xm did not load the xmas folder"
sleep 1.5 # room for a report or another load that would follow
kill "$poller"
poller=""
shot "$wid" typed
report=$(xdotool search --all --onlyvisible --pid "$app" --name 'Application error' 2>/dev/null | head -n 1 || true)
[ -z "$report" ] || fail "typing a folder name loaded a folder passed on the way (a report came up: $(xdotool getwindowname "$report"))"
! grep -q "x-broken" "$work/captions.txt" || fail "typing a folder name loaded x-broken on the way"
[ "$(sort -u "$work/captions.txt" | wc -l)" = 2 ] ||
    fail "the caption went elsewhere than from home to xmas: $(sort -u "$work/captions.txt" | tr '\n' '|')"
[ "$(xdotool getwindowname "$wid")" = "$HOME/xmas - Zarvo Framella 11 Professional" ] ||
    fail "the caption did not stay on the folder typed: $(xdotool getwindowname "$wid")"
[ "$(count '#0000ff' "$out/first_use_typed_${scale}x.png" "$(($WIDTH - $(px 197)))x$HEIGHT+$(px 197)+0")" -gt 100 ] ||
    fail "the xmas folder's photo is not in the grid"

# Up, Up passes over x-broken again, to Photos.
xdotool key Up Up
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

# The long name ends in an ellipsis at a whole letter: the text's last three runs of ink are dots,
# the last one clear of the name box's edge. Its name box (0xFFC0C0) is under its yellow picture.
read -r lx ly lw lh <<<"$(area "$out/first_use_browser_${scale}x.png" '#ffff00' "$(px 197)")" || true
[ -n "${lw:-}" ] || fail "the photo with the long name is not drawn"
band="$(($lw + $(px 20)))x$(px 40)+$(($lx - $(px 10)))+$(($ly + $lh))"
read -r nx ny nw nh <<<"$($magick "$out/first_use_browser_${scale}x.png" -crop "$band" +repage -fuzz 3% \
    -fill black +opaque '#c0c0ff' -fill white -opaque '#c0c0ff' -format '%@' info: |
    sed -n 's/^\([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p')" || true
[ -n "${nw:-}" ] || fail "no name box under the photo with the long name"
text="$(($nw - $(px 4)))x$(($nh - $(px 4)))+$(($lx - $(px 10) + nx + $(px 2)))+$(($ly + lh + ny + $(px 2)))"
mapfile -t runs < <(ink_runs "$out/first_use_browser_${scale}x.png" "$text")
[ "${#runs[@]}" -ge 4 ] || fail "the long name shows no text (${runs[*]})"
[ "${runs[0]#*:}" -ge 1 ] || fail "the long name runs into the edge of its box, cut (${runs[*]})"
for dot in 0 1 2; do
    [ "${runs[$dot]%%:*}" -le $((2 * scale)) ] || fail "the long name does not end in an ellipsis (${runs[*]})"
done
# Resting the pointer on it shows the whole name, wider than the cell.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool mousemove $((X + lx + lw / 2)) $((Y + ly + lh / 2))
tip=$(wait_popup 3) || fail "no tooltip on the photo with the long name"
# Its size is read at once: a tooltip hides itself after a while, and a screenshot can take long.
geometry=$(xdotool getwindowgeometry --shell --prefix TIP "$tip" 2>/dev/null) ||
    fail "the tooltip on the photo with the long name went away before it could be measured"
eval "$geometry"
import -window root -crop "${WIDTH}x${HEIGHT}+$X+$Y" "$out/first_use_long_name_${scale}x.png"
[ "$TIPWIDTH" -gt "$nw" ] || fail "the tooltip ($TIPWIDTH px) is not wider than the name box ($nw px)"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - $(px 8))) # onto the status bar
wait_window_gone "$tip" || fail "the tooltip stayed"

[ "$shared" = 1 ] && rm "$work/server/b-gone.jpg" # deleted on the server while the grid shows it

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

if [ "$shared" = 1 ]; then
# The deleted photo: a click opens no window; the mini preview (lower left) says the photo can no
# longer be shown where the photo clicked before it was, and the cell shows the broken mark.
mini="$(px 180)x$(($HEIGHT - $(px 330)))+$(px 4)+$(px 290)"
xdotool mousemove "$photo_x" "$photo_y" click 1
sleep 1
shot "$wid" mini_photo
[ "$(count '#ff00ff' "$out/first_use_mini_photo_${scale}x.png" "$mini")" -gt 1000 ] ||
    fail "a click on the photo did not show it in the mini preview"
xdotool mousemove "$gone_x" "$gone_y" click 1
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - $(px 8))) # off the cell, where no tooltip comes
sleep 1.5
others=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" || true)
[ -z "$others" ] || {
    import -window root "$out/first_use_deleted_click_${scale}x.png"
    fail "a click on the deleted photo opened a window: $(for w in $others; do xdotool getwindowname "$w"; done)"
}
shot "$wid" deleted_click
shot_file="$out/first_use_deleted_click_${scale}x.png"
[ "$(count '#ff00ff' "$shot_file" "$mini")" = 0 ] || fail "the mini preview still shows the photo clicked before"
[ "$(count '#00ffff' "$shot_file" "$mini")" = 0 ] || fail "the mini preview shows the deleted photo"
[ "$(count '#000000' "$shot_file" "$mini")" -gt $((40 * scale)) ] || fail "the mini preview writes no notice"
[ "$(count '#00ffff' "$shot_file" "$(($WIDTH - $(px 197)))x$HEIGHT+$(px 197)+0")" = 0 ] ||
    fail "the deleted photo's cell still shows its picture instead of the broken mark"
# A double click opens the preview window, which says the photo is gone.
xdotool mousemove "$gone_x" "$gone_y" click --repeat 2 --delay 80 1
preview=$(wait_named "Preview") || fail "a double click on the deleted photo opened no preview"
sleep 0.5
shot "$preview" preview_deleted_dblclick
[ "$(count '#00ffff' "$out/first_use_preview_deleted_dblclick_${scale}x.png")" = 0 ] ||
    fail "the preview of the deleted photo shows a picture"
close_window "$preview"
wait_window_gone "$preview" || fail "the Preview window did not close"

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
fi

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
share_unmount_all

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
wait_window_gone "$dialog" 30 || {
    import -window root "$out/first_use_tagloupe_open_stuck_${scale}x.png"
    fail "the Open dialog stayed open after the file name and Return were typed ($out/first_use_tagloupe_open_stuck_${scale}x.png)"
}
# The panes (below the file name, whose caret blinks) compared pixel for pixel.
panes() { $magick "$1" -crop "${TWIDTH}x$((THEIGHT - $(px 64)))+0+$(px 64)" +repage "$2"; }
# settled_shot NAME: captures the window once the photo is drawn in the picture pane (its top is
# blue, where the dialog just closed left white) and the panes look the same in two captures 0.3 s
# apart (a busy machine may still be drawing).
settled_shot() {
    local i blue previous="$work/settle_previous.png" current="$work/settle_current.png"
    eval "$(xdotool getwindowgeometry --shell --prefix T "$wid")"
    : >"$previous"
    for i in $(seq 1 100); do
        sleep 0.3
        shot "$wid" "$1"
        blue=$($magick "$out/first_use_$1_${scale}x.png" -crop "1x1+$(px 60)+$(px 150)" +repage \
            -format '%[fx:int(255*(b-r))]' info:)
        [ "$blue" -gt 30 ] || continue
        panes "$out/first_use_$1_${scale}x.png" "$current"
        [ -s "$previous" ] && [ "$(compare -metric AE "$previous" "$current" null: 2>&1 || true)" = 0 ] && return 0
        mv "$current" "$previous"
    done
    fail "the photo was not drawn in tagloupe's picture pane, or the window kept changing, for 30 s ($1)"
}
settled_shot tagloupe_opened

# Press on the picture and drag to the right: the divider (128 pixels from the left) stays.
eval "$(xdotool getwindowgeometry --shell --prefix T "$wid")"
xdotool mousemove $((TX + $(px 60))) $((TY + $(px 150))) mousedown 1
for step in 1 2 3 4 5; do
    xdotool mousemove $((TX + $(px 60) + step * $(px 40))) $((TY + $(px 150)))
    sleep 0.05
done
xdotool mouseup 1
settled_shot tagloupe_after_drag
# The panes are as they were, pixel for pixel.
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
