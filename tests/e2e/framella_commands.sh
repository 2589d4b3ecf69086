#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_commands.sh FRAMELLA WRITE_TEST_EMF OUTPUT_DIR: drives framella under a private Xvfb as a
# user would: enters an external viewer in Tools, Settings, chooses a folder, clicks a thumbnail (the
# mini preview shows it), double-clicks it (a "Preview" window opens), opens its Properties, copies
# the picture, the thumbnail and a metafile (read back with xclip, as another program would), opens
# a file with an odd name in the external viewer (a script records the arguments it got), opens the
# print window from the toolbar (and prints to a PDF queue when run under tests/printing/run_with_cups.sh)
# and cancels it, opens About, and closes the program. Screenshots go to OUTPUT_DIR.
set -euo pipefail
binary=$1
write_emf=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/framella.log" ] && sed 's/^/framella: /' "$work/framella.log" >&2
    exit 1
}

e2e_begin

mkdir -p "$work/program" "$work/home/.config" "$work/home/Photos" "$out"
cp "$binary" "$work/program/framella"
photos="$work/home/Photos"
# Solid colours, so the screenshots show where each thumbnail is drawn; the metafile sorts last.
/usr/bin/convert -size 640x480 xc:'#ff00ff' "$photos/photo.jpg"
odd="$photos/it's a \$(touch pwned); -x.jpg"
/usr/bin/convert -size 300x200 xc:'#00ffff' "$odd"
"$write_emf" "$photos/zz-drawing.emf" 5000 3000

# The external viewer: a script that records every argument it receives, each ended by a NUL.
cat >"$work/viewer" <<'SCRIPT'
#!/bin/sh
for a in "$@"; do printf '%s\0' "$a"; done >"$(dirname "$0")/viewer.part"
mv "$(dirname "$0")/viewer.part" "$(dirname "$0")/viewer.args"
SCRIPT
chmod +x "$work/viewer"
template="$work/viewer %FILENAME% --file=%FILENAME%"

export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
start_xvfb
start_a11y_bus # the Properties window's boxes are read as a screen reader reads them

# area SHOT COLOUR [X0 X1]: prints "x y w h" of the box around the pixels of that colour whose
# x lies in [X0, X1), below the toolbar and the progress bar (which have colours of their own), or
# nothing.
area() {
    local shot=$1 colour=$2 x0=${3:-0} x1=${4:-100000} top=92
    local mask=(-fill black -draw "rectangle 0,0 100000,$top" -draw "rectangle $x1,0 100000,100000")
    [ "$x0" -gt 0 ] && mask+=(-draw "rectangle 0,0 $((x0 - 1)),100000")
    /usr/bin/convert "$shot" "${mask[@]}" -fuzz 20% -fill black +opaque "$colour" -fill white -opaque "$colour" \
        -format '%[fx:mean>0] %@' info: 2>/dev/null |
        sed -n 's/^1 \([0-9]*\)x\([0-9]*\)+\([0-9]*\)+\([0-9]*\)$/\3 \4 \1 \2/p'
}

# show_windows: names framella's open windows (a message box tells why a step failed) and saves a
# screenshot of each.
show_windows() {
    local w
    for w in $(xdotool search --onlyvisible --pid "$app" 2>/dev/null); do
        import -window "$w" "$out/framella_commands_window_$w.png" 2>/dev/null || true
        printf '\n  window "%s" (%s)' "$(xdotool getwindowname "$w")" "$out/framella_commands_window_$w.png"
    done
}

shoot() {
    import -window "$wid" "$out/$1.png"
    echo "$out/$1.png"
}

"$work/program/framella" >>"$work/framella.log" 2>&1 &
app=$!
wid=$(wait_window "$app" 60) || fail "no window"
xdotool windowfocus "$wid" 2>/dev/null || true
eval "$(xdotool getwindowgeometry --shell "$wid")"

# Tools, Settings (a menu without access key: the mouse opens it): type the viewer's command line
# into the first field and press Okay. It reaches the thumbnails of the next folder load.
xdotool mousemove $((X + 97)) $((Y + 8)) click 1
sleep 0.5
xdotool key Down Return
settings=$(wait_named "Settings") || fail "no Settings window from the Tools menu"
xdotool key ctrl+a
xdotool type --delay 5 "$template"
eval "$(xdotool getwindowgeometry --shell --prefix S "$settings")"
xdotool mousemove $((SX + 280)) $((SY + 140)) click 1
wait_window_gone "$settings" || fail "the Settings window did not close on Okay"
grep -qF "External application- Viewer=$template" "$work/program/framella.INI" ||
    fail "the viewer's command line was not stored: $(cat "$work/program/framella.INI")"
xdotool windowfocus --sync "$wid" 2>/dev/null || true

sleep 1 # the folder tree reads the home folder's branches in the background
xdotool key Right
sleep 3
xdotool key Down
caption="$photos - Zarvo Framella 11 Professional"
wait_caption "$wid" "$caption" || fail "the Photos folder was not chosen"
sleep 1

# Both thumbnails are drawn in the grid (right of the folder pane), nothing yet in the mini preview.
shot=$(shoot framella_commands_loaded)
read -r rx ry rw rh <<<"$(area "$shot" '#ff00ff' 197)" || true
read -r bx by bw bh <<<"$(area "$shot" '#00ffff' 197)" || true
[ -n "${rw:-}" ] && [ "$rw" -ge 40 ] || fail "no photo thumbnail drawn in the grid"
[ -n "${bw:-}" ] && [ "$bw" -ge 40 ] || fail "no thumbnail of the odd name drawn in the grid"
[ -z "$(area "$shot" '#ff00ff' 0 192)" ] || fail "the mini preview shows a picture before any click"
pic_x=$((X + rx + rw / 2)) pic_y=$((Y + ry + rh / 2))
odd_x=$((X + bx + bw / 2)) odd_y=$((Y + by + bh / 2))
# Cells are sorted by name: the odd name, the photo, then the metafile one cell further on.
emf_x=$((pic_x + pic_x - odd_x)) emf_y=$pic_y

# A click shows the picture in the mini preview.
xdotool mousemove "$pic_x" "$pic_y" click 1
sleep 0.5
shot=$(shoot framella_commands_clicked)
read -r mx my mw mh <<<"$(area "$shot" '#ff00ff' 0 192)" || true
[ -n "${mw:-}" ] && [ "$mw" -ge 100 ] || fail "the mini preview does not show the clicked picture"

# A double click opens a preview window.
xdotool mousemove "$pic_x" "$pic_y" click --repeat 2 --delay 80 1
preview=$(wait_named "Preview") || fail "no Preview window after a double click"
import -window "$preview" "$out/framella_commands_preview.png"
close_window "$preview"
wait_window_gone "$preview" || fail "the Preview window did not close"
kill -0 "$app" || fail "framella ended when the Preview window closed"

# choose ITEM X Y: right-clicks a thumbnail and chooses the ITEM-th entry of its menu.
choose() {
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool mousemove "$2" "$3" click 3
    local menu k
    menu=$(wait_popup 5) || fail "no menu after a right click on a thumbnail"
    for k in $(seq 1 "$1"); do xdotool key Down; done
    xdotool key Return
    wait_window_gone "$menu" || fail "the thumbnail menu stayed open"
    sleep 0.3 # the chosen command runs once the menu has closed
}

choose 5 "$pic_x" "$pic_y" # Properties
props=$(wait_named "Properties") || fail "no Properties window from the thumbnail menu"
import -window "$props" "$out/framella_commands_properties.png"
boxes=$(/usr/bin/python3 "$here/atspi_probe.py" "$app" texts Properties) || fail "the Properties window cannot be read"
for want in "$photos/" photo.jpg 640 480; do
    grep -qxF "$want" <<<"$boxes" || fail "the Properties window does not show $want: $(tr '\n' '|' <<<"$boxes")"
done
close_window "$props"
wait_window_gone "$props" || fail "the Properties window did not close"

choose 1 "$pic_x" "$pic_y" # Copy image to clipboard
targets=$(xclip -selection clipboard -t TARGETS -o) || fail "the clipboard cannot be read"
grep -qx 'image/png' <<<"$targets" || fail "no image/png on the clipboard: $targets"
xclip -selection clipboard -t image/png -o >"$work/copied.png"
[ "$(identify -format '%wx%h' "$work/copied.png")" = 640x480 ] ||
    fail "the copied picture is $(identify -format '%wx%h' "$work/copied.png"), not 640x480"

choose 2 "$pic_x" "$pic_y" # Copy thumbnail to clipboard
xclip -selection clipboard -t image/png -o >"$work/thumb.png"
[ "$(identify -format '%wx%h' "$work/thumb.png")" = 97x82 ] ||
    fail "the copied thumbnail is $(identify -format '%wx%h' "$work/thumb.png"), not 97x82"

choose 1 "$emf_x" "$emf_y" # Copy image to clipboard, a metafile this time
targets=$(xclip -selection clipboard -t TARGETS -o) || fail "the clipboard cannot be read"
for t in image/emf image/x-emf image/png; do
    grep -qx "$t" <<<"$targets" || fail "no $t on the clipboard for the metafile: $targets"
done
xclip -selection clipboard -t image/x-emf -o >"$work/copied.emf"
cmp -s "$work/copied.emf" "$photos/zz-drawing.emf" || fail "the clipboard's metafile differs from the file"
xclip -selection clipboard -t image/png -o >"$work/copied-emf.png"
[ "$(identify -format '%wx%h' "$work/copied-emf.png")" = 189x113 ] ||
    fail "the metafile's rendering is $(identify -format '%wx%h' "$work/copied-emf.png"), not 189x113"

# The keyboard way to a thumbnail's menu: select it, then Shift+F10.
xdotool mousemove "$odd_x" "$odd_y" click 1
sleep 0.3
xdotool key shift+F10
menu=$(wait_popup 5) || fail "no menu after Shift+F10 on a thumbnail"
for k in 1 2 3 4 5 6; do xdotool key Down; done # Open with external Viewer
xdotool key Return
for i in $(seq 1 100); do
    [ -f "$work/viewer.args" ] && break
    sleep 0.1
done
[ -f "$work/viewer.args" ] || fail "the external viewer was not started$(show_windows)"
expected=$(printf '%s\0--file=%s\0' "$odd" "$odd" | od -c)
[ "$(od -c <"$work/viewer.args")" = "$expected" ] ||
    fail "the viewer got $(tr '\0' '|' <"$work/viewer.args")"
[ -e "$photos/pwned" ] || [ -e "$work/pwned" ] || [ -e "$HOME/pwned" ] && fail "the file name ran a command"

# The toolbar's Print button opens the print window on the selected picture. Under the private CUPS server of
# tests/printing/run_with_cups.sh its Print button sends a job to the PDF queue; Cancel closes it.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool mousemove "$pic_x" "$pic_y" click 1
xdotool mousemove $((X + 92)) $((Y + 38)) click 1 # the toolbar's third button, Print
print=$(wait_named "Print") || fail "no Print window from the toolbar's Print button"
sleep 0.5
import -window "$print" "$out/framella_commands_print.png"
eval "$(xdotool getwindowgeometry --shell --prefix P "$print")"
if [ -n "${CUPS_SERVER:-}" ]; then
    # Whichever queue the window offers, a print without colour suits every one of them.
    xdotool mousemove $((PX + 22)) $((PY + 490)) click 1 # Print in color: off
    sleep 0.3
    xdotool mousemove $((PX + 688)) $((PY + 420)) click 1 # Print
    for i in $(seq 1 200); do
        ls "$CUPS_OUT"/*.pdf >/dev/null 2>&1 && break
        sleep 0.1
    done
    ls "$CUPS_OUT"/*.pdf >/dev/null 2>&1 || fail "no PDF from the print queue$(show_windows)"
    # The file appears while the queue still writes it: wait until CUPS reports the job done.
    for i in $(seq 1 200); do
        [ -z "$(lpstat -W not-completed -o 2>/dev/null)" ] && break
        sleep 0.1
    done
    [ -z "$(lpstat -W not-completed -o 2>/dev/null)" ] || fail "the print job did not complete"
    pdfinfo "$(ls "$CUPS_OUT"/*.pdf | head -n 1)" | grep '^Pages: *1$' >/dev/null || fail "the printed PDF has not one page"
fi
xdotool mousemove $((PX + 688)) $((PY + 484)) click 1 # Cancel
wait_window_gone "$print" || fail "Cancel did not close the Print window"

# Help, About.
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key alt+h Return
about=$(wait_named "About Zarvo Framella 11 Professional") || fail "no About window from the Help menu"
import -window "$about" "$out/framella_commands_about.png"

# Closing the main window closes the others and ends the program.
close_window "$wid"
wait_exit "$app" "$wid" 30 || fail "framella did not end after its window closed"
wait "$app" || fail "framella exited with status $?"
app=""
echo "PASS"
