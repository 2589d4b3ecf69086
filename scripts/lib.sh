#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by run.sh, test.sh and the end-to-end tests: package installation and the X server.

# Every Debian package the programs, their build and their tests use.
FRAMELLA_PACKAGES=(
    cmake ninja-build g++ clang libclang-rt-14-dev clang-format pkg-config ccache
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-qpa-plugins libgl-dev libxkbcommon-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    libexiv2-dev exiv2 libemf-dev libimage-exiftool-perl libheif-dev libheif-examples colord-data python3-pil
    xvfb xauth xdotool x11-utils xclip imagemagick python3-xlib netpbm libvips-tools
    dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0
    cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils libcups2-dev
    fonts-liberation2 fonts-dejavu-core adwaita-icon-theme
    desktop-file-utils appstream dpkg-dev hicolor-icon-theme gtk-update-icon-cache
    weston qt6-wayland wl-clipboard
    fuse3 python3-fusepy python3-pyfuse3
)

as_root() {
    if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    local p
    for p in "${FRAMELLA_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -q \
        --no-install-recommends "${missing[@]}"
}

# configure_and_build PRESET: configures (once) and builds a CMake preset, through ccache when present.
configure_and_build() {
    local preset=$1
    local launcher=()
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        # Share cached objects between checkouts in different folders (CI clones elsewhere).
        export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
    fi
    cmake --preset "$preset" "${launcher[@]}" >/dev/null
    cmake --build --preset "$preset" -j "$(nproc)"
}

# start_xvfb: starts an X server on a free display and exports DISPLAY and XVFB_PID once a client
# can connect. The number is picked at random from a wide range, and the server itself claims it
# (its lock file is created atomically; a taken number makes it exit at once, and the next is tried),
# so runs starting together never share a display, and a number just given up by a server that is
# still shutting down is not taken again at once. XVFB_SCREEN sets its size (default 1280x900x24).
# The server keeps its state when its last client leaves (-noreset), so a program started right
# after the readiness check never meets a server in the middle of a reset.
start_xvfb() {
    if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
        XDG_RUNTIME_DIR=$(mktemp -d)
        chmod 700 "$XDG_RUNTIME_DIR"
        export XDG_RUNTIME_DIR
    fi
    local numberfile attempt i n
    numberfile=$(mktemp)
    for attempt in $(seq 1 50); do
        n=$((100 + RANDOM % 800))
        [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
        : >"$numberfile"
        Xvfb ":$n" -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x900x24}" -nolisten tcp -noreset \
            3>"$numberfile" >/dev/null 2>&1 &
        XVFB_PID=$!
        # The number arrives, followed by a line break, once the server accepts connections.
        for i in $(seq 1 300); do
            [ "$(wc -l <"$numberfile")" -ge 1 ] && break
            kill -0 "$XVFB_PID" 2>/dev/null || break
            sleep 0.1
        done
        if [ "$(wc -l <"$numberfile")" -ge 1 ] && xdpyinfo -display ":$n" >/dev/null 2>&1; then
            rm -f "$numberfile"
            # Programs started from here show real windows on this server, even when the caller
            # (ctest, test.sh) runs everything else offscreen.
            export DISPLAY=":$n" XVFB_PID QT_QPA_PLATFORM=xcb
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    done
    rm -f "$numberfile"
    echo "could not start Xvfb" >&2
    return 1
}

# stop_xvfb: ends the X server of start_xvfb and waits until it has gone. A server still shutting
# down can remove the socket of a new server that took its display number meanwhile, so nothing
# that starts after this may find the old server half gone.
stop_xvfb() {
    [ -n "${XVFB_PID:-}" ] || return 0
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
}

# start_a11y_bus: a private session bus with the accessibility bus on it, as a desktop session has
# for its screen reader; programs started from here export their accessibility tree there. Exports
# DBUS_SESSION_BUS_ADDRESS, DBUS_PID and A11Y_PID (both to be stopped by the caller).
start_a11y_bus() {
    local out
    out=$(dbus-daemon --session --fork --print-address=1 --print-pid=1)
    DBUS_SESSION_BUS_ADDRESS=$(sed -n 1p <<<"$out")
    DBUS_PID=$(sed -n 2p <<<"$out")
    export DBUS_SESSION_BUS_ADDRESS DBUS_PID
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    A11Y_PID=$!
    export A11Y_PID QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
}

# wait_window PID [TIMEOUT_S]: prints the id of the first visible window of the process.
wait_window() {
    local pid=$1 timeout=${2:-30} i wid
    for i in $(seq 1 $((timeout * 10))); do
        wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
        if [ -n "$wid" ]; then
            echo "$wid"
            return 0
        fi
        if ! kill -0 "$pid" 2>/dev/null; then
            x_server_state >&2
            return 1
        fi
        sleep 0.1
    done
    return 1
}

# x_server_state: one line on the X server of $DISPLAY, for the log of a program that ended early.
x_server_state() {
    local state=gone
    [ -n "${XVFB_PID:-}" ] && kill -0 "$XVFB_PID" 2>/dev/null && state="running (pid $XVFB_PID)"
    if xdpyinfo -display "${DISPLAY:-}" >/dev/null 2>&1; then state="$state, accepts clients"; else state="$state, refuses clients"; fi
    echo "X server ${DISPLAY:-?}: $state; sockets: $(ls /tmp/.X11-unix 2>/dev/null | tr '\n' ' ')"
}

# wait_caption WID TEXT [TIMEOUT_S]: waits until the window's caption reads TEXT; on a timeout it
# says what the caption is instead and fails.
wait_caption() {
    local wid=$1 text=$2 timeout=${3:-15} i
    for i in $(seq 1 $((timeout * 10))); do
        [ "$(xdotool getwindowname "$wid" 2>/dev/null)" = "$text" ] && return 0
        sleep 0.1
    done
    echo "the caption is '$(xdotool getwindowname "$wid" 2>/dev/null)', not '$text'" >&2
    return 1
}

# wait_named_window PID TEXT [TIMEOUT_S]: prints the id of a visible window of the process whose
# caption is TEXT.
wait_named_window() {
    local pid=$1 text=$2 timeout=${3:-10} i w
    for i in $(seq 1 $((timeout * 10))); do
        w=$(xdotool search --all --onlyvisible --pid "$pid" --name "^$(sed 's/[][$.*^\\]/\\&/g' <<<"$text")\$" \
            2>/dev/null | head -n 1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

# wait_window_gone WID [TIMEOUT_S]: waits until the window is no longer shown.
wait_window_gone() {
    local i
    for i in $(seq 1 $((${2:-10} * 10))); do
        xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
        xwininfo -id "$1" 2>/dev/null | grep -q 'IsViewable' || return 0
        sleep 0.1
    done
    return 1
}

# close_window WID: asks the window to close as a window manager would, so its close handling runs.
close_window() {
    /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/close_window.py" "$1"
}

# wait_exit PID WID [TIMEOUT_S]: waits for a program to end after its window WID was asked to close.
# The request is sent once: a close that the program did not act on is a fault, so it is reported
# and never hidden by asking again.
wait_exit() {
    local pid=$1 wid=$2 timeout=${3:-30} i
    for i in $(seq 1 $((timeout * 10))); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.1
    done
    echo "window $wid: the close request was not acted on within ${timeout} s" >&2
    return 1
}

# The helpers below look for windows of the program under test: its process id in $app and its
# main window in $wid.

# wait_named TEXT [TIMEOUT_S]: prints the id of a visible window of the program with that caption.
wait_named() {
    wait_named_window "$app" "$1" "${2:-15}"
}

# wait_popup [TIMEOUT_S]: prints the id of a visible window of the program other than the main
# window (the menu that just opened).
wait_popup() {
    local i w
    for i in $(seq 1 $((${1:-5} * 10))); do
        w=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$wid" | head -n 1 || true)
        [ -n "$w" ] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}
# A folder served as a slow network share: bench/share/slowfs.py (a FUSE file system) for tests and
# benchmarks. Callers set `trap share_unmount_all EXIT`; slowfs also unmounts by itself once the
# shell that mounted it has ended, however it ended. SHARE_SLOWFS may name another one
# (bench/share/slowfs3.py, on libfuse3, for benchmarks).
SHARE_SLOWFS=${SHARE_SLOWFS:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/bench/share/slowfs.py"}
declare -gA SHARE_PIDS=() SHARE_LOGS=()

# share_available: succeeds when a slowfs share can be mounted here, else says why on stderr.
share_available() {
    local dir why="" ok=0
    if [ ! -e /dev/fuse ]; then
        echo "FUSE is not available: there is no /dev/fuse (no fuse module, or a container without the device)" >&2
        return 1
    fi
    if ! why=$(/usr/bin/python3 -c 'import fusepy' 2>&1); then
        echo "FUSE is not available: python3-fusepy or libfuse2 is missing ($(tail -n 1 <<<"$why"))" >&2
        return 1
    fi
    if [ "$(id -u)" != 0 ] && ! command -v fusermount3 >/dev/null && ! command -v fusermount >/dev/null; then
        echo "FUSE is not available: fusermount (package fuse3) is missing, and only root mounts without it" >&2
        return 1
    fi
    dir=$(mktemp -d)
    mkdir "$dir/src" "$dir/mnt"
    echo probe >"$dir/src/probe"
    if share_mount "$dir/src" "$dir/mnt" --read-ms 0 --status-ms 0 2>"$dir/why"; then
        [ "$(cat "$dir/mnt/probe" 2>&1)" = probe ] && ok=1 || echo "a FUSE mount here does not serve its files" >"$dir/why"
        share_unmount "$dir/mnt"
    fi
    [ "$ok" = 1 ] || echo "FUSE mounts fail here: $(tr '\n' ' ' <"$dir/why")" >&2
    rm -rf "$dir"
    [ "$ok" = 1 ]
}

# share_mount SOURCE MOUNTPOINT [slowfs options]: serves SOURCE read-only at MOUNTPOINT with the
# delays the options give (slowfs.py --help), waits until it answers, and sets SHARE_PID and
# SHARE_LOG (the file of slowfs's messages, removed by share_unmount).
share_mount() {
    local source=$1 mountpoint i pid log
    mountpoint=$(realpath "$2") || return 1
    shift 2
    if findmnt --mountpoint "$mountpoint" >/dev/null 2>&1; then
        echo "slowfs cannot serve $source at $mountpoint: something is mounted there already" >&2
        return 1
    fi
    log=$(mktemp "${TMPDIR:-/tmp}/slowfs.XXXXXX")
    /usr/bin/python3 "$SHARE_SLOWFS" "$source" "$mountpoint" --exit-with $$ "$@" >"$log" 2>&1 &
    pid=$!
    for i in $(seq 1 100); do
        if [ "$(findmnt -n -o FSTYPE --mountpoint "$mountpoint" 2>/dev/null)" = fuse.slowfs ]; then
            SHARE_PIDS[$mountpoint]=$pid
            SHARE_LOGS[$mountpoint]=$log
            SHARE_PID=$pid
            SHARE_LOG=$log
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "slowfs could not serve $source at $mountpoint: $(tr '\n' ' ' <"$log")" >&2
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    rm -f "$log"
    return 1
}

# share_unmount MOUNTPOINT: unmounts a share of share_mount, also while a read hangs in it (that
# read fails), and waits until its slowfs has ended.
share_unmount() {
    local mountpoint pid i
    mountpoint=$(realpath -m "$1")
    pid=${SHARE_PIDS[$mountpoint]:-}
    if ! fusermount3 -u "$mountpoint" 2>/dev/null && ! umount "$mountpoint" 2>/dev/null; then
        # Busy: slowfs ends its waiting requests and detaches the mount itself as it ends.
        [ -z "$pid" ] || kill -TERM "$pid" 2>/dev/null || true
    fi
    for i in $(seq 1 50); do
        [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
        echo "slowfs at $mountpoint did not end within 5 s; killing it" >&2
        kill -KILL "$pid" 2>/dev/null || true
    fi
    if findmnt --mountpoint "$mountpoint" >/dev/null 2>&1; then
        umount -l "$mountpoint" 2>/dev/null || fusermount3 -u -z "$mountpoint" 2>/dev/null || true
    fi
    [ -z "$pid" ] || wait "$pid" 2>/dev/null || true
    rm -f "${SHARE_LOGS[$mountpoint]:-}"
    unset "SHARE_PIDS[$mountpoint]" "SHARE_LOGS[$mountpoint]"
    ! findmnt --mountpoint "$mountpoint" >/dev/null 2>&1
}

# share_unmount_all: unmounts every share of share_mount (for an EXIT trap).
share_unmount_all() {
    local mountpoint
    for mountpoint in "${!SHARE_PIDS[@]}"; do
        share_unmount "$mountpoint" || echo "$mountpoint is still mounted" >&2
    done
}

# e2e_begin: the frame every end-to-end script shares: a work folder in $work (removed at the end),
# $app for the program under test (killed if it still runs), a fail MESSAGE that prints the logs
# the script wrote to $work/*.log and exits 1 (a script may define its own after this call), and an
# EXIT trap that also ends the accessibility bus, FUSE shares and the X server the script started.
e2e_begin() {
    work=$(mktemp -d)
    app=""
    trap e2e_cleanup EXIT
}

fail() {
    local log
    echo "FAIL: $*" >&2
    for log in "${work:-/nonexistent}"/*.log; do
        [ -f "$log" ] && sed "s/^/$(basename "$log" .log): /" "$log" >&2
    done
    exit 1
}

e2e_cleanup() {
    [ -n "${app:-}" ] && kill "$app" 2>/dev/null || true
    [ -n "${A11Y_PID:-}" ] && kill "$A11Y_PID" 2>/dev/null || true
    [ -n "${DBUS_PID:-}" ] && kill "$DBUS_PID" 2>/dev/null || true
    share_unmount_all
    stop_xvfb
    rm -rf "$work"
}

# The end-to-end tests on a slow share (after e2e_begin, with the program under test in $binary).

# share_e2e_begin OUT: the start of an end-to-end test on the share: skipped (exit 77, with the
# reason) where FUSE mounts cannot be made; else e2e_begin, and OUT and $work/source made.
share_e2e_begin() {
    local why
    if ! why=$(share_available 2>&1 >/dev/null); then
        echo "SKIP: $why"
        exit 77
    fi
    e2e_begin
    mkdir -p "$1" "$work/source"
}

# share_e2e_open COUNT SLOWFS_OPTION...: makes COUNT small photos (beside any the caller put in
# $work/source), serves them through slowfs at $work/home/Share with the options given, starts Xvfb
# and a copy of the program (its INI beside it, in $ini), and chooses the share in the folder tree
# with the keyboard as a person would. Sets $share, $ini, $app and $wid.
share_e2e_open() {
    local count=$1 i
    shift
    mkdir -p "$work/program" "$work/home/.config" "$work/home/Share" "$work/source"
    cp "$binary" "$work/program/framella"
    ini="$work/program/framella.INI"
    for i in $(seq 1 "$count"); do # none: the caller put its own pictures in $work/source
        /usr/bin/convert -size 320x240 "xc:#$((i % 2))0a0$((i % 3))0" "$work/source/photo$i.jpg"
    done
    share="$work/home/Share"
    share_mount "$work/source" "$share" "$@" || fail "the share could not be mounted"
    export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
    start_xvfb
    "$work/program/framella" >>"$work/framella.log" 2>&1 &
    app=$!
    wid=$(wait_window "$app" 60) || fail "no window"
    xdotool windowfocus "$wid" 2>/dev/null || true
    # The tree starts on the home folder: open it and move to its only visible folder, the share.
    xdotool key Right
    sleep 3 # the branch is read in the background
    xdotool key Down
}

# threads_waiting_on_share: how many of $app's threads wait for an answer of a FUSE file system.
threads_waiting_on_share() {
    local n=0 task
    for task in /proc/"$app"/task/*; do
        [ "$(cat "$task/wchan" 2>/dev/null)" = request_wait_answer ] && n=$((n + 1))
    done
    echo "$n"
}

# share_e2e_wait_until_waiting SECONDS WHAT: waits until a thread of $app waits on the share; fails
# with "framella never WHAT" when none did within SECONDS, or when the program ended by itself.
share_e2e_wait_until_waiting() {
    local i
    for i in $(seq 1 $(($1 * 10))); do
        [ "$(threads_waiting_on_share)" -gt 0 ] && return 0
        kill -0 "$app" 2>/dev/null || fail "framella ended by itself"
        sleep 0.1
    done
    fail "framella never $2"
}

# share_e2e_close_within_a_second WHILE: closes $wid once, as a window manager does, and fails unless
# $app ends within a second of that request (timed from when it was sent), with status 0 and its
# splitter positions saved in $ini. WHILE says what the program was doing, for the messages.
share_e2e_close_within_a_second() {
    local asked started elapsed_ms status=0
    asked=$(date +%s%N)
    close_window "$wid"
    started=$(date +%s%N)
    while kill -0 "$app" 2>/dev/null; do
        [ $(($(date +%s%N) - started)) -gt 10000000000 ] &&
            fail "framella still runs 10 s after its window was closed $1 ($(threads_waiting_on_share) threads wait on the share)"
        sleep 0.01
    done
    elapsed_ms=$((($(date +%s%N) - started) / 1000000))
    wait "$app" || status=$?
    app=""
    echo "framella ended ${elapsed_ms} ms after the close request was sent ($((($(date +%s%N) - asked) / 1000000)) ms after close_window started), with status $status"
    [ "$elapsed_ms" -le 1000 ] || fail "framella took ${elapsed_ms} ms to end after its window was closed $1 (at most 1000)"
    [ "$status" = 0 ] || fail "framella exited with status $status"
    grep -q '^Left=192' "$ini" 2>/dev/null || fail "the splitters were not saved on the way out: $(cat "$ini" 2>&1)"
}
