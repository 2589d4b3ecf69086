#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# slowfs.sh: the slow network share of the benchmarks and tests (bench/share/slowfs.py) as its users
# meet it through scripts/lib.sh: it serves the folder's files unchanged and read-only, makes each
# request wait its delay, also on a second reading, serves many requests at once, lets reads of
# chosen files hang until the reader is killed or the share unmounted, says in a listing what each
# entry is (unless told not to), leaves nothing mounted, and says why where it cannot mount.
# Skipped (exit 77) with the reason where FUSE mounts cannot be made.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../scripts/lib.sh"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

if ! share_available 2>"${TMPDIR:-/tmp}/slowfs-why.$$"; then
    echo "SKIP: $(cat "${TMPDIR:-/tmp}/slowfs-why.$$")"
    rm -f "${TMPDIR:-/tmp}/slowfs-why.$$"
    exit 77
fi
rm -f "${TMPDIR:-/tmp}/slowfs-why.$$"

work=$(realpath "$(mktemp -d)")
readers=()
owner=""
orphan=""
cleanup() {
    local pid
    for pid in "${readers[@]}" "$owner" "$orphan"; do
        [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
    done
    share_unmount_all
    # The share of the shell that the test kills, if slowfs failed to unmount it.
    ! findmnt --mountpoint "$work/mnt2" >/dev/null 2>&1 || umount -l "$work/mnt2" || true
    rm -rf "$work"
}
trap cleanup EXIT

src="$work/photos"
mnt="$work/share"
mkdir -p "$src/2024 trip" "$mnt" "$work/mnt2"
/usr/bin/convert -size 640x480 gradient:'#2060c0-#f0d080' "$src/beach.jpg"
head -c 700000 /dev/urandom >"$src/2024 trip/big.bin" # several read requests
echo hidden >"$src/.hidden"
echo "stays" >"$src/notes.txt"
for i in $(seq 1 600); do
    printf -v name 'IMG_%04d.JPG' "$i"
    : >"$src/2024 trip/$name"
done
ln -s beach.jpg "$src/link.jpg"
echo waits >"$src/hang-1.jpg"

# millis: the clock in milliseconds.
millis() { date +%s%3N; }

# ended PID SECONDS: waits until the process has ended (gone, or a zombie not yet reaped).
ended() {
    local i
    for i in $(seq 1 $(($2 * 10))); do
        [ "$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null || echo gone)" != Z ] && kill -0 "$1" 2>/dev/null ||
            return 0
        sleep 0.1
    done
    return 1
}

echo "== the share serves the folder unchanged (at ${SECONDS} s)"
share_mount "$src" "$mnt" --read-ms 0 --status-ms 0
[ "$(cd "$src" && find . -printf '%p %s %y\n' | sort)" = "$(cd "$mnt" && find . -printf '%p %s %y\n' | sort)" ] ||
    fail "the share lists other names, sizes or types than the folder"
for f in beach.jpg "2024 trip/big.bin" .hidden link.jpg; do
    cmp -s "$src/$f" "$mnt/$f" || fail "$f reads differently through the share"
done
[ "$(/usr/bin/identify -format '%wx%h' "$mnt/beach.jpg")" = 640x480 ] || fail "ImageMagick cannot read the picture on the share"

echo "== the share is read-only (at ${SECONDS} s)"
for action in "echo x >'$mnt/notes.txt'" "echo x >'$mnt/new.txt'" "rm '$mnt/notes.txt'" \
    "mv '$mnt/notes.txt' '$mnt/moved.txt'" "mkdir '$mnt/dir'" "touch '$mnt/notes.txt'"; do
    if err=$(bash -c "$action" 2>&1); then fail "allowed: $action"; fi
    grep -qi 'read-only' <<<"$err" || fail "'$action' failed for another reason than a read-only share: $err"
done
[ "$(cat "$src/notes.txt")" = stays ] && [ ! -e "$src/new.txt" ] && [ ! -e "$src/dir" ] ||
    fail "the folder behind the share changed"
share_unmount "$mnt" || fail "the share did not unmount"

echo "== every request waits its delay, also on a second reading (at ${SECONDS} s)"
log="$work/requests.log"
share_mount "$src" "$mnt" --read-ms 300 --status-ms 100 --readdir-ms 100 --log "$log"
start=$(millis)
dd if="$mnt/notes.txt" of=/dev/null bs=64k count=1 status=none
[ $(($(millis) - start)) -ge 400 ] || fail "a read and a status took $(($(millis) - start)) ms, less than their delays"
dd if="$mnt/notes.txt" of=/dev/null bs=64k count=1 status=none
[ "$(awk -F '\t' '$3 == "read" && $4 == "/notes.txt"' "$log" | wc -l)" = 2 ] ||
    fail "the second reading did not reach the share (page cache?): $(cat "$log")"
awk -F '\t' '$3 == "read" && $2 < 0.3 || $3 == "getattr" && $2 < 0.1 { bad = 1 } END { exit bad }' "$log" ||
    fail "a request was answered before its delay: $(cat "$log")"
ls "$mnt/2024 trip" >/dev/null
parts=$(awk -F '\t' '$3 == "readdir_from" && $4 == "/2024 trip"' "$log" | wc -l)
[ "$parts" -ge 2 ] || fail "600 names came in $parts listing request(s), not in a request of their own each part"
share_unmount "$mnt"

echo "== listings say what each entry is, as SMB and NFS listings do, unless told not to (at ${SECONDS} s)"
# find -type f takes the type from the listing when it is there, and asks each entry's status when not.
for types in given left-out; do
    : >"$log"
    option=()
    [ "$types" = left-out ] && option=(--no-types)
    share_mount "$src" "$mnt" --read-ms 0 --status-ms 0 --log "$log" "${option[@]}"
    files=$(find "$mnt/2024 trip" -maxdepth 1 -type f | wc -l)
    [ "$files" = 601 ] || fail "find saw $files files in the share's folder of 601 (types $types)"
    statuses=$(awk -F '\t' '$3 == "getattr" && $4 ~ /IMG_/' "$log" | wc -l)
    case $types in
    given) [ "$statuses" = 0 ] || fail "a listing with types still cost $statuses statuses" ;;
    left-out) [ "$statuses" -ge 600 ] || fail "a listing without types cost only $statuses statuses of 600 files" ;;
    esac
    share_unmount "$mnt"
done

echo "== requests are served at once, not one after another (at ${SECONDS} s)"
: >"$log"
share_mount "$src" "$mnt" --read-ms 1500 --status-ms 0 --log "$log"
for i in 1 2 3 4 5 6; do
    dd if="$mnt/2024 trip/big.bin" of=/dev/null bs=64k skip="$i" count=1 status=none &
    readers+=($!)
done
wait "${readers[@]}"
readers=()
overlaps=$(awk -F '\t' '$3 == "read" { print $1, 1; print $1 + $2, -1 }' "$log" | sort -g -k1,1 -k2,2n |
    awk '{ c += $2; if (c > m) m = c } END { print m + 0 }')
[ "$overlaps" -ge 2 ] || fail "six readers were served one at a time: $(cat "$log")"
echo "   at most $overlaps of 6 reads in flight"
share_unmount "$mnt"

echo "== a read that hangs ends when its reader is killed, or when the share is unmounted (at ${SECONDS} s)"
share_mount "$src" "$mnt" --read-ms 0 --status-ms 0 --hang 'hang-*'
cat "$mnt/hang-1.jpg" >/dev/null 2>"$work/killed.err" &
readers+=($!)
cat "$mnt/hang-1.jpg" >/dev/null 2>"$work/unmounted.err" &
readers+=($!)
sleep 1.5
for pid in "${readers[@]}"; do
    kill -0 "$pid" 2>/dev/null || fail "a read of a hanging file returned"
done
[ "$(cat "$mnt/notes.txt")" = stays ] || fail "other files are not served while a read hangs"
kill -KILL "${readers[0]}"
ended "${readers[0]}" 5 || fail "a reader killed in a hanging read did not end within 5 s"
start=$(millis)
share_unmount "$mnt" || fail "the share with a hanging read stayed mounted"
echo "   unmounted in $(($(millis) - start)) ms with a read hanging"
if wait "${readers[1]}"; then fail "the hanging read succeeded after the unmount"; fi
readers=()
grep -q 'Input/output error' "$work/unmounted.err" || fail "the hanging read did not fail with EIO: $(cat "$work/unmounted.err")"

echo "== a share whose test was killed unmounts itself (at ${SECONDS} s)"
# A shell of its own mounts a share and is killed, so its EXIT trap never runs.
bash -c 'source "$1"; share_mount "$2" "$3" --read-ms 0 --status-ms 0 && echo "$SHARE_PID" >"$4" && exec sleep 600' \
    owner "$here/../../scripts/lib.sh" "$src" "$work/mnt2" "$work/orphan.pid" &
owner=$!
for i in $(seq 1 100); do
    [ -s "$work/orphan.pid" ] && break
    sleep 0.1
done
[ -s "$work/orphan.pid" ] || fail "the other shell could not mount its share"
orphan=$(cat "$work/orphan.pid")
kill -KILL "$owner"
ended "$orphan" 10 || fail "slowfs went on running after its shell was killed"
! findmnt --mountpoint "$work/mnt2" >/dev/null || fail "the share of a killed shell stayed mounted"

echo "== where FUSE cannot mount, share_available says why (at ${SECONDS} s)"
# In a mount namespace of its own: without /dev/fuse, and with a device that is not FUSE's.
if unshare -m true 2>/dev/null; then
    for case in "mount -t tmpfs none /dev:there is no /dev/fuse" \
        "mount --bind /dev/null /dev/fuse:FUSE mounts fail here: .*mount failed"; do
        why=$(unshare -m bash -c "${case%%:*} && source \"\$1\" && share_available" _ "$here/../../scripts/lib.sh" 2>&1) &&
            fail "share_available succeeded after: ${case%%:*}"
        grep -q "${case#*:}" <<<"$why" || fail "after ${case%%:*}, share_available said: $why"
    done
else
    echo "   (no mount namespaces here: not checked)"
fi

echo "PASS"
