#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# run_with_cups.sh COMMAND...: runs COMMAND against a private CUPS server with two PDF queues,
# "FramellaPDF" and "FramellaPDF2" (the second one rejects jobs), then stops the server.
set -uo pipefail
source "$(dirname "$0")/cups_server.sh"
cups_start FramellaPDF FramellaPDF2 || exit 1
trap cups_stop EXIT
cupsreject -r "closed for the test" FramellaPDF2 || exit 1
"$@"
