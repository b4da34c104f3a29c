#!/usr/bin/env python3
"""Writes COUNT empty files, 1000 to a folder, into ROOT, then removes every other one.

For the scaling images: one MFT record per file, nothing else. Each file is made with mknod, one
request to the file system (no open, write or close), and no file is synced; the odd-numbered files
are removed only once all are written, so nothing reuses their records.
"""
import os
import stat
import sys

PER_FOLDER = 1000


def path(root, n):
    return os.path.join(root, f"folder {n // PER_FOLDER:04d}", f"file {n:07d}.dat")


def main():
    root, count = sys.argv[1], int(sys.argv[2])
    for n in range(count):
        if n % PER_FOLDER == 0:
            os.mkdir(os.path.dirname(path(root, n)))
        os.mknod(path(root, n), stat.S_IFREG | 0o644)
    for n in range(1, count, 2):
        os.remove(path(root, n))


if __name__ == "__main__":
    main()
