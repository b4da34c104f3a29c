#!/usr/bin/python3
"""Serves an image file as MOUNTPOINT/disk.img, read-only; a read that touches one of the bad ranges
(OFFSET+LENGTH, in bytes) fails with EIO, as a failing disk's read does.

    failing_image_fuse.py IMAGE MOUNTPOINT [OFFSET+LENGTH ...]
"""
import errno
import os
import stat
import sys

from fusepy import FUSE, FuseOSError, Operations


class FailingImage(Operations):
    def __init__(self, image, bad):
        self.fd = os.open(image, os.O_RDONLY)
        self.size = os.fstat(self.fd).st_size
        self.bad = bad

    def getattr(self, path, fh=None):
        if path == "/":
            return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2)
        if path == "/disk.img":
            return dict(st_mode=stat.S_IFREG | 0o444, st_nlink=1, st_size=self.size)
        raise FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", "disk.img"]

    def open(self, path, flags):
        if path != "/disk.img":
            raise FuseOSError(errno.ENOENT)
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return 0

    def read(self, path, size, offset, fh):
        for start, length in self.bad:
            if offset < start + length and start < offset + size:
                raise FuseOSError(errno.EIO)
        return os.pread(self.fd, size, offset)


if __name__ == "__main__":
    image, mountpoint, *ranges = sys.argv[1:]
    bad = [tuple(int(x) for x in r.split("+")) for r in ranges]
    # direct_io: every read reaches us with its own offset and size, not the page cache's.
    FUSE(FailingImage(image, bad), mountpoint, foreground=True, ro=True, direct_io=True)
