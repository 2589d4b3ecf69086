#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# run_with_cups.sh COMMAND...: runs COMMAND against a private CUPS server with three PDF queues,
# "FramellaPDF", "FramellaPDF2" (rejects jobs) and "FramellaGrey" (a printer without colour), then
# stops the server.
set -uo pipefail
source "$(dirname "$0")/cups_server.sh"
cups_start FramellaPDF FramellaPDF2 || exit 1
trap cups_stop EXIT
cupsreject -r "closed for the test" FramellaPDF2 || exit 1
sed 's/^\*ColorDevice:.*True/*ColorDevice: False/' /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >"$CUPS_DIR/grey.ppd"
lpadmin -p FramellaGrey -v cups-pdf:/ -P "$CUPS_DIR/grey.ppd" -E 2>/dev/null || exit 1
"$@"
