#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# bench/print_spool/run.sh [BINARY] [RUNS]: makes a 4000 x 3000 photo-like JPEG once, starts a
# private CUPS server with a PDF queue, runs print_spool_bench against it and stops the server.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
binary=${1:-$here/../../build/bench/print_spool/print_spool_bench}
runs=${2:-5}
photo=${PHOTO:-/tmp/framella-bench-print-4000x3000.jpg}
if [ ! -f "$photo" ]; then
    /usr/bin/convert -size 4000x3000 -seed 7 plasma:fractal -attenuate 0.4 +noise Gaussian -quality 90 "$photo"
fi
source "$here/../../tests/printing/cups_server.sh"
cups_start FramellaPDF
trap cups_stop EXIT
QT_QPA_PLATFORM=offscreen "$binary" "$photo" "$runs"
