#!/usr/bin/python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""slowfs3: slowfs on libfuse3, whose kernel interface looks up many names of one folder at once.

    /usr/bin/python3 slowfs3.py SOURCE MOUNTPOINT [--read-ms 30] [--status-ms 2] [--readdir-ms 0]
                               [--attr-timeout S] [--exit-with PID] [--log FILE]

Serves SOURCE read-only at MOUNTPOINT as slowfs.py does for the benchmarks (the same delays per read
request, per status or lookup and per listing request, reads past the page cache, statuses kept
by the kernel for --attr-timeout seconds, the same request log), but on libfuse3 (Debian's
python3-pyfuse3): libfuse2 cannot offer the kernel parallel directory operations, so there every
file's first lookup in a folder waits for the one before it, which no SMB or NFS share does. Each
request is a task of its own; a delay is a sleep, so requests in flight wait together.

Listings give each entry's type but no status to keep: every file's status is a lookup that pays
--status-ms, as with slowfs.py. Without slowfs.py's --hang and --page-cache (the tests use
slowfs.py). Ends when unmounted, on SIGTERM or SIGINT, or when the --exit-with process has gone.
"""

import argparse
import errno
import os
import signal
import stat
import sys
import time

try:
    import pyfuse3
    import trio
except ImportError as e:
    sys.exit("slowfs3: cannot load pyfuse3 (%s); install python3-pyfuse3" % e)


class SlowShare(pyfuse3.Operations):
    def __init__(self, source, read_s, status_s, readdir_s, attr_timeout, log):
        super().__init__()
        self.source = os.path.realpath(source)
        self.read_s = read_s
        self.status_s = status_s
        self.readdir_s = readdir_s
        self.attr_timeout = attr_timeout
        self.log = log
        self.started = time.monotonic()
        self.paths = {pyfuse3.ROOT_INODE: self.source}  # inode -> a path of it in the source
        self.inodes = {}  # source inode -> our inode
        self.next_inode = pyfuse3.ROOT_INODE + 1
        self.files = {}  # file handle -> open descriptor
        self.listings = {}  # directory handle -> [(name, inode, mode)]
        self.next_handle = 1

    def _note(self, start, op, path, detail="", outcome="ok"):
        if self.log:
            self.log.write("%.4f\t%.4f\t%s\t%s\t%s\t%s\n" % (start - self.started, time.monotonic() - start, op,
                                                           path, detail, outcome))

    def _inode(self, st, path):
        return self._inode_of((st.st_dev, st.st_ino), path)

    def _inode_of(self, key, path):
        inode = self.inodes.get(key)
        if inode is None:
            inode = self.next_inode
            self.next_inode += 1
            self.inodes[key] = inode
        self.paths[inode] = path
        return inode

    def _attributes(self, st, inode):
        a = pyfuse3.EntryAttributes()
        a.st_ino = inode
        a.generation = 0
        a.entry_timeout = self.attr_timeout
        a.attr_timeout = self.attr_timeout
        a.st_mode = st.st_mode & ~0o222  # read-only
        a.st_nlink = st.st_nlink
        a.st_uid = st.st_uid
        a.st_gid = st.st_gid
        a.st_rdev = st.st_rdev
        a.st_size = st.st_size
        a.st_blksize = 4096
        a.st_blocks = st.st_blocks
        a.st_atime_ns = st.st_atime_ns
        a.st_mtime_ns = st.st_mtime_ns
        a.st_ctime_ns = st.st_ctime_ns
        return a

    def _path(self, inode):
        try:
            return self.paths[inode]
        except KeyError:
            raise pyfuse3.FUSEError(errno.ENOENT)

    async def _status(self, op, path, inode=None):
        start = time.monotonic()
        await trio.sleep(self.status_s)
        try:
            st = os.lstat(path)
        except OSError as e:
            self._note(start, op, path, outcome=errno.errorcode.get(e.errno, str(e.errno)))
            raise pyfuse3.FUSEError(e.errno)
        self._note(start, op, path)
        return self._attributes(st, inode if inode is not None else self._inode(st, path))

    async def lookup(self, parent_inode, name, ctx=None):
        return await self._status("lookup", os.path.join(self._path(parent_inode), os.fsdecode(name)))

    async def getattr(self, inode, ctx=None):
        return await self._status("getattr", self._path(inode), inode)

    async def readlink(self, inode, ctx):
        return os.fsencode(os.readlink(self._path(inode)))

    async def opendir(self, inode, ctx):
        path = self._path(inode)
        entries = []
        try:
            device = os.stat(path).st_dev
            with os.scandir(path) as it:
                for e in it:
                    # A listing gives no status of its entries: their type only (and an inode number,
                    # without which a reader passes an entry over).
                    entries.append((os.fsencode(e.name), self._inode_of((device, e.inode()), e.path),
                                    e.stat(follow_symlinks=False).st_mode))
        except OSError as e:
            raise pyfuse3.FUSEError(e.errno)
        handle = self.next_handle
        self.next_handle += 1
        self.listings[handle] = entries
        return handle

    async def readdir(self, fh, start_id, token):
        start = time.monotonic()
        await trio.sleep(self.readdir_s)
        entries = self.listings.get(fh, [])
        sent = 0
        for i in range(start_id, len(entries)):
            name, inode, mode = entries[i]
            a = pyfuse3.EntryAttributes()
            # The entry's type only, kept for no time: its status is asked (and paid) with a lookup.
            a.st_ino = inode
            a.st_mode = stat.S_IFMT(mode)
            a.entry_timeout = 0
            a.attr_timeout = 0
            if not pyfuse3.readdir_reply(token, name, a, i + 1):
                break
            sent += 1
        self._note(start, "readdir", str(fh), "%d@%d" % (sent, start_id))

    async def releasedir(self, fh):
        self.listings.pop(fh, None)

    async def open(self, inode, flags, ctx):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise pyfuse3.FUSEError(errno.EROFS)
        try:
            fd = os.open(self._path(inode), os.O_RDONLY)
        except OSError as e:
            raise pyfuse3.FUSEError(e.errno)
        self.files[fd] = fd
        return pyfuse3.FileInfo(fh=fd, direct_io=True)

    async def read(self, fh, off, size):
        start = time.monotonic()
        await trio.sleep(self.read_s)
        data = os.pread(fh, size, off)
        self._note(start, "read", str(fh), "%d@%d" % (size, off))
        return data

    async def release(self, fh):
        self.files.pop(fh, None)
        os.close(fh)

    async def statfs(self, ctx):
        st = os.statvfs(self.source)
        s = pyfuse3.StatvfsData()
        for key in ("f_bsize", "f_frsize", "f_blocks", "f_bfree", "f_bavail", "f_files", "f_ffree", "f_favail",
                    "f_namemax"):
            setattr(s, key, getattr(st, key))
        return s


async def _watch(exit_with):
    """Ends the file system on SIGTERM or SIGINT, or once the process exit_with has gone."""
    async with trio.open_nursery() as nursery:
        async def signals():
            with trio.open_signal_receiver(signal.SIGTERM, signal.SIGINT) as received:
                async for _ in received:
                    pyfuse3.terminate()
                    return

        async def process():
            while True:
                await trio.sleep(0.5)
                try:
                    os.kill(exit_with, 0)
                except ProcessLookupError:
                    pyfuse3.terminate()
                    return

        nursery.start_soon(signals)
        if exit_with:
            nursery.start_soon(process)


async def _serve(exit_with):
    async with trio.open_nursery() as nursery:
        nursery.start_soon(_watch, exit_with)
        await pyfuse3.main(max_tasks=256)
        nursery.cancel_scope.cancel()


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("source")
    p.add_argument("mountpoint")
    p.add_argument("--read-ms", type=float, default=30)
    p.add_argument("--status-ms", type=float, default=2)
    p.add_argument("--readdir-ms", type=float, default=0)
    p.add_argument("--attr-timeout", type=float, default=1)
    p.add_argument("--exit-with", type=int, default=0)
    p.add_argument("--log")
    args = p.parse_args()
    if not os.path.isdir(args.source):
        sys.exit("slowfs3: %s is no folder" % args.source)
    log = open(args.log, "w", buffering=1) if args.log else None
    ops = SlowShare(args.source, args.read_ms / 1000, args.status_ms / 1000, args.readdir_ms / 1000,
                    args.attr_timeout, log)
    options = set(pyfuse3.default_options)
    options.discard("default_permissions")
    options |= {"fsname=slowfs", "subtype=slowfs", "ro", "default_permissions"}
    pyfuse3.init(ops, args.mountpoint, options)
    try:
        trio.run(_serve, args.exit_with)
    finally:
        pyfuse3.close(unmount=True)
        if log:
            log.close()


if __name__ == "__main__":
    main()
