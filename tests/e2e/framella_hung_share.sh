#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# framella_hung_share.sh FRAMELLA OUTPUT_DIR: closing the window ends the program within a second,
# even while it loads a folder whose reads never return (a network share that stopped answering).
# slowfs serves the folder with every read of its pictures hanging; framella chooses it with the
# keyboard, and once its workers wait in those reads the window is closed as a window manager
# closes it. The program must be gone within a second of that request, with its splitters saved.
# Skipped (77) where FUSE mounts cannot be made here.
set -euo pipefail
binary=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

share_e2e_begin "$out"
share_e2e_open 8 --hang '*.jpg'

share_e2e_wait_until_waiting 30 "read a picture of the share"
import -window "$wid" "$out/framella_hung_share.png"

# The close request is sent once; the time runs from the moment it was sent (close_window returns
# right after sending it; its own start-up is not the program's time) to the end of the process.
share_e2e_close_within_a_second "while its reads hang"
echo "PASS"
