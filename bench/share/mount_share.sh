#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Serves a folder as a slow network share while a command runs (or until Ctrl+C), then unmounts it.
#
#   bench/share/mount_share.sh SOURCE MOUNTPOINT [slowfs options] [-- COMMAND [ARG]...]
#
# slowfs options (see slowfs.py --help): --read-ms MS (default 30), --status-ms MS (default 2),
# --readdir-ms MS, --hang PATTERN, --page-cache, --attr-timeout S, --log FILE. Example:
#
#   bench/share/mount_share.sh ~/Pictures /tmp/share -- build/framella/framella
#
# Exits with the command's status; nothing stays mounted, whatever way the command ends.
set -euo pipefail
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../scripts/lib.sh"

if [ $# -lt 2 ]; then
    sed -n '3,11s/^# \{0,1\}//p' "${BASH_SOURCE[0]}" >&2
    exit 2
fi
source_dir=$1
mountpoint=$2
shift 2
options=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    options+=("$1")
    shift
done
[ $# -gt 0 ] && shift # the --

share_available || exit 1
trap share_unmount_all EXIT
share_mount "$source_dir" "$mountpoint" "${options[@]}"
if [ $# -gt 0 ]; then
    status=0
    "$@" || status=$?
    exit "$status"
fi
echo "$source_dir is served at $mountpoint (slowfs $SHARE_PID); Ctrl+C unmounts it." >&2
trap 'exit 0' INT TERM
while kill -0 "$SHARE_PID" 2>/dev/null; do
    sleep 1
done
echo "slowfs ended: $(tr '\n' ' ' <"$SHARE_LOG")" >&2
exit 1
