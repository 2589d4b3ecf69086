#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_settings.sh FRAMELLA OUTPUT_DIR: framella's INI file as users meet it, under a private Xvfb.
#  1. A framella.INI saved by a Windows editor (UTF-8 with a byte-order mark, CR LF) is read: the
#     splitter stands where the file says, and closing writes it back in kind, without a second copy
#     of any section.
#  2. Two framella windows share the file: one stores Settings while the other closes; both writes
#     are kept.
#  3. Where the file cannot be written (program folder and home read-only), Settings' Okay says why
#     and keeps the dialog open with what was typed, and closing the window says why the panes were
#     not saved. The messages and the fields are read as a screen reader reads them.
# Needs root for step 3 (read-only mounts in a private mount namespace). Screenshots go to OUTPUT_DIR.
set -euo pipefail
binary=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

work=$(mktemp -d)
apps=()
fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/framella.log" ] && sed 's/^/framella: /' "$work/framella.log" >&2
    exit 1
}
cleanup() {
    local p
    for p in "${apps[@]}"; do kill "$p" 2>/dev/null || true; done
    [ -n "${A11Y_PID:-}" ] && kill "$A11Y_PID" 2>/dev/null || true
    [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null || true
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/program" "$work/home/.config" "$out"
cp "$binary" "$work/program/framella"
ini="$work/program/framella.INI"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
start_xvfb
start_a11y_bus
probe="/usr/bin/python3 $here/atspi_probe.py"

# start [COMMAND...]: starts framella (or COMMAND, which execs it); sets $app and $wid.
start() {
    if [ $# -eq 0 ]; then set -- "$work/program/framella"; fi
    "$@" >>"$work/framella.log" 2>&1 &
    app=$!
    apps+=("$app")
    wid=$(wait_window "$app" 60) || fail "no window"
}

# stop PID WID: closes the window as the window manager would and checks that the program ends well.
stop() {
    close_window "$2"
    finish "$1" "$2"
}

# finish PID WID: waits for a program whose window was asked to close to end with status 0.
finish() {
    wait_exit "$1" "$2" 30 || fail "framella did not end after its window closed"
    wait "$1" || fail "framella exited with status $?"
}

# open_settings WID: Tools, Settings (the menu has no access key: the mouse opens it); prints the
# dialog's window id.
open_settings() {
    local pid=$1 wid=$2 X Y WIDTH HEIGHT SCREEN
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    eval "$(xdotool getwindowgeometry --shell "$wid")"
    xdotool mousemove $((X + 97)) $((Y + 8)) click 1
    sleep 0.5
    xdotool key Down Return
    wait_named_window "$pid" "Settings"
}

# press_okay SETTINGS_WID
press_okay() {
    local X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + 280)) $((Y + 140)) click 1
}

# message_text PID NAME: waits for the program's message box, saves a screenshot, prints its text as
# a screen reader reads it and closes the box with Return.
message_text() {
    local box
    box=$(wait_named_window "$1" "Zarvo Framella 11 Professional" 10) || fail "no message box"
    import -window "$box" "$out/framella_settings_message_$2.png"
    $probe "$1" labels "Zarvo Framella 11 Professional" || fail "the message box cannot be read"
    xdotool windowfocus --sync "$box" 2>/dev/null || true
    xdotool key Return
    wait_window_gone "$box" || fail "the message box did not close on Return"
}

# 1. A file saved by a Windows editor: byte-order mark on the first section's line, CR LF endings.
printf '\xEF\xBB\xBF[frmBrowser\\ sptExplorerBrowser]\r\nLeft=260\r\n\r\n[Setting]\r\n' >"$ini"
printf 'External application- Viewer="  /opt/viewer  " %%FILENAME%%\r\n' >>"$ini"
start
sleep 1
shot="$out/framella_settings_windows_file.png"
import -window "$wid" "$shot"
# The folder pane (its own light orange) ends where the file put the splitter.
edge=$(/usr/bin/convert "$shot" -crop 1x1+259+300 -format '%[hex:p{0,0}]' info:)
after=$(/usr/bin/convert "$shot" -crop 1x1+262+300 -format '%[hex:p{0,0}]' info:)
[ "$edge" != "$after" ] || fail "no splitter at 260 pixels: the file's first section was not read ($edge)"
stop "$app" "$wid"
head -c 3 "$ini" | cmp -s - <(printf '\xEF\xBB\xBF') || fail "the byte-order mark was lost: $(od -c "$ini" | head -3)"
[ "$(grep -c 'sptExplorerBrowser\]' "$ini")" = 1 ] || fail "a second copy of a section: $(cat -A "$ini")"
grep -q $'^Left=260\r$' "$ini" || fail "the splitter was not kept at 260: $(cat -A "$ini")"
grep -q $'^Top=200\r$' "$ini" || fail "the other splitter was not stored: $(cat -A "$ini")"
grep -qF 'External application- Viewer="  /opt/viewer  " %FILENAME%' "$ini" ||
    fail "the viewer line changed: $(cat -A "$ini")"
[ "$(grep -c $'\r$' "$ini")" = "$(wc -l <"$ini")" ] || fail "a line without CR LF: $(cat -A "$ini")"

# 2. Two windows on one file: one confirms Settings while the other closes.
start
first=$app wid1=$wid
start
second=$app wid2=$wid
# Side by side, as a user would place them (there is no window manager to do it).
xdotool windowmove --sync "$wid1" 0 0 windowmove --sync "$wid2" 480 380
sleep 1
settings=$(open_settings "$first" "$wid1") || fail "no Settings window from the Tools menu"
xdotool key ctrl+a
xdotool type --delay 5 "/usr/bin/eog %FILENAME%"
press_okay "$settings"
close_window "$wid2"
wait_window_gone "$settings" || fail "the Settings window did not close on Okay"
finish "$second" "$wid2"
stop "$first" "$wid1"
grep -qF 'External application- Viewer=/usr/bin/eog %FILENAME%' "$ini" ||
    fail "the Settings write was lost: $(cat -A "$ini")"
for section in 'Setting' 'frmBrowser\\ sptExplorerBrowser' 'frmBrowser\\ sptExplorerMiniPreview'; do
    [ "$(sed '1s/^\xEF\xBB\xBF//' "$ini" | grep -c "^\[$section\]")" = 1 ] ||
        fail "[$section] is not there once: $(cat -A "$ini")"
done
rm -f "$ini"

# 3. Nothing can be written: the program folder and the user's configuration folder are read-only.
if [ "$(id -u)" != 0 ] || ! unshare -m true 2>/dev/null; then
    echo "SKIP: the read-only part needs root and mount namespaces"
    echo "PASS"
    exit 0
fi
start unshare -m bash -c 'mount --bind -o ro "$1" "$1" && mount --bind -o ro "$2" "$2" && exec "$1/framella"' \
    _ "$work/program" "$work/home/.config"
sleep 1
settings=$(open_settings "$app" "$wid") || fail "no Settings window from the Tools menu"
xdotool key ctrl+a
xdotool type --delay 5 "/usr/bin/gimp %FILENAME%"
press_okay "$settings"
text=$(message_text "$app" okay)
grep -qF "The settings could not be saved." <<<"$text" || fail "Okay did not say that nothing was saved: $text"
grep -qF "$work/home/.config/framella/framella.INI could not be written: " <<<"$text" ||
    fail "the message does not name the file and the reason: $text"
xwininfo -id "$settings" 2>/dev/null | grep -q 'IsViewable' || fail "the Settings window closed although nothing was saved"
import -window "$settings" "$out/framella_settings_kept_open.png"
fields=$($probe "$app" texts Settings) || fail "the Settings fields cannot be read"
grep -qxF "/usr/bin/gimp %FILENAME%" <<<"$fields" || fail "what was typed is gone: $fields"
xdotool windowfocus --sync "$settings" 2>/dev/null || true
xdotool key Escape
wait_window_gone "$settings" || fail "Escape did not close the Settings window"

close_window "$wid"
text=$(message_text "$app" close)
grep -qF "The positions of the panes could not be saved." <<<"$text" || fail "closing did not say why: $text"
grep -qF "framella.INI could not be written: " <<<"$text" || fail "the message does not name the file: $text"
finish "$app" "$wid"
[ ! -e "$ini" ] && [ ! -e "$work/home/.config/framella" ] || fail "a file was written after all"
echo "PASS"
