#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# A private Wayland session for the end-to-end tests (sourced after scripts/lib.sh).
#
# weston runs on its X11 back end inside a private Xvfb: the X server only lends weston a screen,
# a pointer and a keyboard, which xdotool drives; the programs are Wayland clients and never see
# it (they run without DISPLAY). weston's headless back end would do for pictures, but it has no
# input devices at all, and Debian's weston ships no test module to inject any. weston runs with
# --debug, which is what lets weston-screenshooter take screenshots and weston-debug list windows.

# start_weston: starts the session; exports WAYLAND_DISPLAY, WESTON_PID and QT_QPA_PLATFORM=wayland.
# The output is 1280 x 900 with weston's panel along the top; windows are placed by weston.
start_weston() {
    XVFB_SCREEN=1280x900x24 start_xvfb
    WAYLAND_DISPLAY="framella-wayland-$$"
    # No idle lock or blanking: a slow machine must not find a locked screen.
    weston --backend=x11-backend.so --use-pixman --width=1280 --height=900 --socket="$WAYLAND_DISPLAY" \
        --no-config --debug --idle-time=0 --log="${WESTON_LOG:-/dev/null}" >/dev/null 2>&1 &
    WESTON_PID=$!
    export WAYLAND_DISPLAY WESTON_PID QT_QPA_PLATFORM=wayland
    local i
    for i in $(seq 1 300); do
        if [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && wl_scene | grep -q '^Output 0'; then
            return 0
        fi
        kill -0 "$WESTON_PID" 2>/dev/null || break
        sleep 0.1
    done
    echo "could not start weston" >&2
    return 1
}

stop_weston() {
    [ -n "${WESTON_PID:-}" ] && kill "$WESTON_PID" 2>/dev/null || true
    [ -n "${WESTON_PID:-}" ] && wait "$WESTON_PID" 2>/dev/null || true
    WESTON_PID=""
    stop_xvfb
}

# wayland_run COMMAND...: runs a program as a Wayland client only (no X server to fall back on).
wayland_run() {
    env -u DISPLAY QT_QPA_PLATFORM=wayland "$@"
}

# wl_scene: weston's scene graph, as weston-debug prints it.
wl_scene() {
    env -u DISPLAY timeout -k 1 5 weston-debug scene-graph 2>/dev/null || true
}

# wl_windows: one line per top-level window: "x0 y0 x1 y1|title" (output coordinates, which are
# the Xvfb screen's).
wl_windows() {
    wl_scene | awk '
        /role xdg_toplevel/ {
            t = $0
            sub(/.*top-level window \047/, "", t)
            sub(/\047( of [^,]*)?, 0x[0-9a-f]*\):$/, "", t)
            want = 1
            next
        }
        want && /position:/ {
            gsub(/[(),>-]/, " ")
            print $2, $3, $4, $5 "|" t
            want = 0
        }'
}

# wl_wait_window TITLE [TIMEOUT_S]: prints "x0 y0 x1 y1" of the window with that caption once it
# is shown.
wl_wait_window() {
    local title=$1 timeout=${2:-15} i line
    for i in $(seq 1 $((timeout * 5))); do
        line=$(wl_windows | awk -F'|' -v t="$title" '$2 == t { print $1; exit }')
        [ -n "$line" ] && { echo "$line"; return 0; }
        sleep 0.2
    done
    echo "no window '$title'; windows: $(wl_windows | tr '\n' ';')" >&2
    return 1
}

# wl_wait_gone TITLE [TIMEOUT_S]: waits until no window has that caption.
wl_wait_gone() {
    local title=$1 timeout=${2:-10} i
    for i in $(seq 1 $((timeout * 5))); do
        wl_windows | awk -F'|' -v t="$title" '$2 == t { found = 1 } END { exit found }' && return 0
        sleep 0.2
    done
    return 1
}

# wl_screenshot FILE [X0 Y0 X1 Y1]: a screenshot taken by the compositor, cropped to a window.
wl_screenshot() {
    local file=$1 dir
    dir=$(mktemp -d)
    (cd "$dir" && env -u DISPLAY timeout -k 1 10 weston-screenshooter >/dev/null 2>&1) || true
    local shot
    shot=$(ls "$dir"/*.png 2>/dev/null | head -n 1)
    if [ -z "$shot" ]; then
        rm -rf "$dir"
        echo "weston-screenshooter took no screenshot" >&2
        return 1
    fi
    if [ $# -ge 5 ]; then
        /usr/bin/convert "$shot" -crop "$(($4 - $2))x$(($5 - $3))+$2+$3" +repage "$file"
    else
        mv "$shot" "$file"
    fi
    rm -rf "$dir"
}
