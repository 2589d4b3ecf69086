#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""slowfs: serves a folder read-only through FUSE, as slowly as a network share answers.

    /usr/bin/python3 slowfs.py SOURCE MOUNTPOINT [--read-ms 30] [--status-ms 2] [--readdir-ms 0]
                              [--hang PATTERN]... [--page-cache] [--attr-timeout S] [--no-types]
                              [--exit-with PID] [--log FILE] [--allow-other]

Every request the kernel sends for a file's contents, for a file's status, or for a part of a
folder listing is answered after the given delay. Requests are served by many threads at once
(the delay is a sleep per request), so thirty reads in flight take about as long as one, as on a
share whose server has room for all of them.

- Reads bypass the kernel's page cache (direct_io): every read call of a program becomes read
  requests of at most 128 KiB here and pays the delay, on the first visit and on every revisit.
  `--page-cache` leaves the page cache on instead (the kernel reads ahead in larger requests and
  may have several in flight; what it read is dropped when the file is opened again).
- The kernel keeps a status for `--attr-timeout` seconds (default 1, as Linux's SMB client keeps
  them): the first lookup or status of a file, and any after that time, is a request that pays
  `--status-ms`. With 0 every path walk asks again for each folder on the way as well.
- `--readdir-ms` is paid per listing request; the kernel fetches a large folder in parts (on this
  project's machines about 700 short names per request: 14 requests for 10,000 names).
- A listing says what each entry is (file, folder, link), as SMB and NFS listings do, so a
  program that reads the entry type from the listing asks no status. `--no-types` leaves the
  types out, as some file systems do: a program must then ask each entry's status.
- `--hang PATTERN` (fnmatch on the file's name, may be given more than once): reads of a matching
  file never return, as from a share whose server stopped answering. A program killed meanwhile
  ends; a signal it handles interrupts the read (EINTR); unmounting or ending slowfs makes the read
  fail with EIO.
- `--exit-with PID`: unmount and end as soon as that process has gone, so a test that is killed
  leaves nothing mounted.

It runs in the foreground and ends when the mount point is unmounted (fusermount3 -u), on SIGTERM
or SIGINT. Needs Debian's python3-fusepy (libfuse2) and /dev/fuse; mounting as a user other than
root also needs fusermount (fuse3).
"""

import argparse
import ctypes
import errno
import fnmatch
import os
import signal
import stat
import sys
import threading
import time

try:
    import fusepy
except ImportError as e:  # python3-fusepy, or the libfuse2 it loads, is missing
    sys.exit("slowfs: cannot load the FUSE library (%s); install python3-fusepy" % e)

_lib = fusepy._libfuse
_lib.fuse_interrupted.restype = ctypes.c_int
_lib.fuse_interrupted.argtypes = []
_lib.fuse_exited.restype = ctypes.c_int
_lib.fuse_exited.argtypes = [ctypes.c_void_p]

# How often a long wait looks whether its request was interrupted or the file system is ending;
# waits up to _SHORT_S are slept in one go.
_POLL_S = 0.01
_SHORT_S = 0.1


_thread_state = threading.local()


def _keep_thread_state():
    """ctypes gives every call from a libfuse thread a Python thread state of its own and deletes
    it on return, which cost four times the rest of a request's processor time; keeping one per
    thread (one more hold on it that is never let go) makes the calls after the first cheap."""
    if not getattr(_thread_state, "kept", False):
        ctypes.pythonapi.PyGILState_Ensure()
        _thread_state.kept = True


def _session_ending():
    """Whether the FUSE session that runs the current request is ending (unmount, SIGTERM)."""
    return bool(_lib.fuse_exited(ctypes.c_void_p(_lib.fuse_get_context().contents.fuse)))


def _wait(seconds):
    """Sleeps for `seconds` (forever when None) inside a request. A long wait gives up with EINTR
    when the kernel interrupts the request (its caller got a signal) and with EIO when slowfs ends;
    a short one is simply slept, so that a busy machine does not stretch it in many small steps."""
    if seconds is not None and seconds <= _SHORT_S:
        if seconds > 0:
            time.sleep(seconds)
        return
    deadline = None if seconds is None else time.monotonic() + seconds
    while True:
        left = None if deadline is None else deadline - time.monotonic()
        if left is not None and left <= 0:
            return
        if _lib.fuse_interrupted():
            raise fusepy.FuseOSError(errno.EINTR)
        if _session_ending():
            raise fusepy.FuseOSError(errno.EIO)
        time.sleep(_POLL_S if left is None else min(left, _POLL_S))


class SlowShare(fusepy.Operations):
    """The file system's operations: each one is the source folder's answer, after its delay.
    Called on libfuse's worker threads, many at once."""

    use_ns = True
    # Left to libfuse, which answers ENOSYS, so that the kernel stops asking for extended attributes.
    getxattr = None
    listxattr = None

    def __init__(self, source, read_s, status_s, readdir_s, hang_patterns, log=None, types=True):
        self.source = os.path.realpath(source)
        self.read_s = read_s
        self.status_s = status_s
        self.readdir_s = readdir_s
        self.hang_patterns = hang_patterns
        self.types = types
        self._listings = {}
        self._next_listing = 1
        self._lock = threading.Lock()
        self._log = log
        self._started = time.monotonic()

    def __call__(self, op, *args):
        if self._log is None:
            return super().__call__(op, *args)
        start = time.monotonic()
        outcome = "ok"
        try:
            return super().__call__(op, *args)
        except OSError as e:
            outcome = errno.errorcode.get(e.errno, str(e.errno))
            raise
        finally:
            # Tab-separated: seconds since mounting, seconds taken, operation, path, for reads
            # size@offset, outcome.
            detail = ""
            if op == "read_into":
                op, detail = "read", "%d@%d" % (len(args[1]), args[2])
            line = "%.4f\t%.4f\t%s\t%s\t%s\t%s\n" % (start - self._started, time.monotonic() - start, op,
                                                   args[0] if args else "", detail, outcome)
            with self._lock:
                self._log.write(line)

    def _real(self, path):
        # The kernel hands over paths below the mount point, already resolved: no "..", no "//".
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        _wait(self.status_s)
        st = os.lstat(self._real(path))
        attrs = {key: getattr(st, key) for key in
                 ("st_mode", "st_nlink", "st_uid", "st_gid", "st_size", "st_ino", "st_blocks")}
        for key in ("st_atime", "st_mtime", "st_ctime"):
            attrs[key] = getattr(st, key + "_ns")
        return attrs

    def readlink(self, path):
        return os.readlink(self._real(path))

    def statfs(self, path):
        sv = os.statvfs(self._real(path))
        return {key: getattr(sv, key) for key in
                ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_files", "f_ffree",
                 "f_favail", "f_flag", "f_namemax")}

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR | os.O_TRUNC | os.O_APPEND):
            raise fusepy.FuseOSError(errno.EROFS)
        return os.open(self._real(path), os.O_RDONLY | os.O_NOFOLLOW)

    def read_into(self, path, buffer, offset, fh):
        """Reads into `buffer` (libfuse's own, handed over by ShareFuse); returns the byte count."""
        if self.hang_patterns:
            name = os.path.basename(path)
            if any(fnmatch.fnmatch(name, p) for p in self.hang_patterns):
                _wait(None)
        _wait(self.read_s)
        return os.preadv(fh, [buffer], offset)

    def release(self, path, fh):
        os.close(fh)

    def opendir(self, path):
        # The folder is listed once when it is opened; listing requests then hand it out in parts,
        # each name with its type (its mode's file-type bits; 0 when unknown or left out).
        entries = []
        with os.scandir(self._real(path)) as found:
            for e in found:
                mode = 0
                if self.types:
                    mode = stat.S_IFLNK if e.is_symlink() else stat.S_IFDIR if e.is_dir() else \
                        stat.S_IFREG if e.is_file() else 0
                entries.append((e.name, mode))
        names = [(".", stat.S_IFDIR if self.types else 0), ("..", stat.S_IFDIR if self.types else 0)] + sorted(entries)
        with self._lock:
            handle = self._next_listing
            self._next_listing += 1
            self._listings[handle] = names
        return handle

    def readdir_from(self, path, fh, offset):
        """The listing's names and types from position `offset` on (one listing request)."""
        _wait(self.readdir_s)
        with self._lock:
            names = self._listings.get(fh)
        if names is None:
            raise fusepy.FuseOSError(errno.EBADF)
        return names[offset:]

    def releasedir(self, path, fh):
        with self._lock:
            self._listings.pop(fh, None)


class ShareFuse(fusepy.FUSE):
    """fusepy's bridge, with two changes. Listings are handed out a kernel request at a time: the
    kernel asks again from the position after the last name that fitted, and each of those
    requests reaches SlowShare.readdir_from (and pays its delay), as a share's listing arrives in
    parts. Reads go straight into libfuse's buffer, without a buffer of their own per request (that
    cost more processor time than the rest of the request). Each libfuse thread keeps its Python
    thread state between calls."""

    @staticmethod
    def _wrapper(func, *args, **kwargs):
        _keep_thread_state()
        return fusepy.FUSE._wrapper(func, *args, **kwargs)

    def read(self, path, buf, size, offset, fip):
        buffer = (ctypes.c_char * size).from_address(ctypes.addressof(buf.contents))
        return self.operations("read_into", self._decode_optional_path(path), buffer, offset,
                               fip.contents.fh)

    def readdir(self, path, buf, filler, offset, fip):
        kinds = {}  # one status per type, handed out for every entry of that type
        for i, (name, mode) in enumerate(self.operations("readdir_from", self._decode_optional_path(path),
                                                         fip.contents.fh, offset)):
            st = None
            if mode:
                st = kinds.get(mode)
                if st is None:
                    st = kinds[mode] = fusepy.c_stat()
                    st.st_mode = mode
            if filler(buf, name.encode(self.encoding), st, offset + i + 1) != 0:
                break
        return 0


def _watch_process(pid):
    """Ends slowfs once process `pid` has gone (a killed test leaves nothing mounted)."""
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT, signal.SIGHUP})
    while True:
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            break
        except PermissionError:
            pass  # it exists, under another user
        time.sleep(0.2)
    # libfuse's handler ends the session; the main thread waits in it and must be the one woken.
    signal.pthread_kill(threading.main_thread().ident, signal.SIGTERM)


def _milliseconds(text):
    value = float(text)
    if not value >= 0:
        raise argparse.ArgumentTypeError("a delay is 0 or more milliseconds")
    return value / 1000.0


def main(argv):
    parser = argparse.ArgumentParser(prog="slowfs", description=__doc__.split("\n")[0])
    parser.add_argument("source", help="the folder to serve")
    parser.add_argument("mountpoint", help="an empty folder to serve it at")
    parser.add_argument("--read-ms", type=_milliseconds, default=0.030, metavar="MS",
                        help="delay of each read request (default 30)")
    parser.add_argument("--status-ms", type=_milliseconds, default=0.002, metavar="MS",
                        help="delay of each lookup or status request (default 2)")
    parser.add_argument("--readdir-ms", type=_milliseconds, default=0.0, metavar="MS",
                        help="delay of each listing request (default 0)")
    parser.add_argument("--hang", action="append", default=[], metavar="PATTERN",
                        help="reads of files whose name matches never return")
    parser.add_argument("--page-cache", action="store_true",
                        help="let reads go through the kernel's page cache (no direct_io)")
    parser.add_argument("--attr-timeout", type=float, default=1.0, metavar="S",
                        help="how long the kernel may keep a status (default 1)")
    parser.add_argument("--no-types", action="store_true",
                        help="listings say nothing of what each entry is")
    parser.add_argument("--exit-with", type=int, metavar="PID",
                        help="unmount once this process has ended")
    parser.add_argument("--log", metavar="FILE",
                        help="write a line per request: when, how long, what, outcome (tab-separated)")
    parser.add_argument("--allow-other", action="store_true",
                        help="let other users read it (the kernel checks the files' modes)")
    args = parser.parse_args(argv)

    if not os.path.isdir(args.source):
        parser.error("%s is not a folder" % args.source)
    if not os.path.isdir(args.mountpoint):
        parser.error("%s is not a folder" % args.mountpoint)
    if args.attr_timeout < 0:
        parser.error("--attr-timeout is 0 or more seconds")

    if args.exit_with is not None:
        threading.Thread(target=_watch_process, args=(args.exit_with,), daemon=True).start()

    log = open(args.log, "a", buffering=1) if args.log else None
    share = SlowShare(args.source, args.read_ms, args.status_ms, args.readdir_ms, args.hang, log,
                      types=not args.no_types)
    options = dict(foreground=True, ro=True, default_permissions=True, intr=True,
                   fsname="slowfs", subtype="slowfs",
                   attr_timeout=args.attr_timeout, entry_timeout=args.attr_timeout,
                   negative_timeout=args.attr_timeout)
    if not args.page_cache:
        options["direct_io"] = True
    if args.allow_other:
        options["allow_other"] = True
    try:
        ShareFuse(share, args.mountpoint, **options)
    except RuntimeError as e:
        sys.exit("slowfs: could not serve %s at %s (libfuse said %s; see its message above)"
                 % (args.source, args.mountpoint, e))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
