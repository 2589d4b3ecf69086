#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# ./run.sh [--screenshot] [framella|tagloupe]: installs what is missing, builds, starts the program.
# Without a display it runs under Xvfb and saves a screenshot to build/screenshots/<program>.png.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/lib.sh

screenshot_only=0
program=framella
for arg in "$@"; do
    case $arg in
    --screenshot) screenshot_only=1 ;;
    framella | tagloupe) program=$arg ;;
    *)
        echo "usage: $0 [--screenshot] [framella|tagloupe]" >&2
        exit 2
        ;;
    esac
done

ensure_packages
configure_and_build default
binary="build/$program/$program"

if [ -n "${DISPLAY:-}" ] && [ $screenshot_only = 0 ]; then
    exec "$binary"
fi

own_xvfb=0
if [ -z "${DISPLAY:-}" ]; then
    start_xvfb
    own_xvfb=1
fi
"$binary" &
app=$!
cleanup() {
    kill "$app" 2>/dev/null || true
    [ $own_xvfb = 1 ] && stop_xvfb || true
}
trap cleanup EXIT INT TERM

wid=$(wait_window "$app" 30) || { echo "$program did not show a window" >&2; exit 1; }
sleep 1 # let the first paint finish
mkdir -p build/screenshots
shot="build/screenshots/$program.png"
import -window "$wid" "$shot"
echo "$PWD/$shot"

if [ $screenshot_only = 1 ]; then
    close_window "$wid"
    for _ in $(seq 1 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
    exit 0
fi
echo "Running $program on $DISPLAY; press Ctrl+C to stop."
wait "$app"
