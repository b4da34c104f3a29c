#!/usr/bin/env python3
"""Writes the benchmark tree: FOLDERS folders of FILES files each, sizes 100 B to 70 KB.

Sizes are log-uniform (most files small, as on real volumes), so 100,000 files fit a 2 GiB volume.
With --delete the odd-numbered files are removed again after all are written, so nothing reuses their
records or clusters. --print-deleted writes nothing and prints those files' paths, one a line, for tools
that delete inside an image themselves.
"""
import argparse
import math
import os
import random

EXTENSIONS = [".txt", ".jpg", ".doc", ".pdf", ".dat", ".mp3", ".zip", ".xls", ".html", ".log"]
MIN_SIZE, MAX_SIZE = 100, 70 * 1024


def folder_name(f):
    return f"Benchmark folder {f:03d} with a long name"


def file_name(f, n):
    return f"Benchmark file {n:03d} of folder {f:03d} has a long name{EXTENSIONS[(f + n) % len(EXTENSIONS)]}"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("root")
    p.add_argument("--folders", type=int, default=200)
    p.add_argument("--files", type=int, default=500)
    p.add_argument("--delete", action="store_true", help="remove every other file once all are written")
    p.add_argument("--print-deleted", action="store_true")
    args = p.parse_args()

    deleted = [(f, n) for f in range(args.folders) for n in range(1, args.files, 2)]
    if args.print_deleted:
        for f, n in deleted:
            print(f"{folder_name(f)}/{file_name(f, n)}")
        return

    rng = random.Random(9)
    pool = random.Random(1).randbytes(2 * MAX_SIZE)
    lo, hi = math.log(MIN_SIZE), math.log(MAX_SIZE)
    for f in range(args.folders):
        d = os.path.join(args.root, folder_name(f))
        os.makedirs(d, exist_ok=True)
        for n in range(args.files):
            size = int(math.exp(rng.uniform(lo, hi)))
            start = rng.randrange(MAX_SIZE)
            header = f"{f:03d}/{n:03d}\n".encode()
            with open(os.path.join(d, file_name(f, n)), "wb") as out:
                out.write(header + pool[start:start + size - len(header)])
    if args.delete:
        for f, n in deleted:
            os.remove(os.path.join(args.root, folder_name(f), file_name(f, n)))


if __name__ == "__main__":
    main()
