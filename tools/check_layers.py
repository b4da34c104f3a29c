#!/usr/bin/env python3
"""Fails when a source file includes a header from a folder above its own.

The folders, bottom to top. A folder may include from its own rank or below; folders that share a
rank (the readers) may not include each other. tests/, bench/ and fuzz/ may include anything.
docs/ARCHITECTURE.md explains the order.
"""
import pathlib
import re
import sys

LAYERS = [
    ["base"],
    ["volume"],
    ["store"],
    ["fat", "ntfs", "exfat", "carve"],
    ["results"],
    ["actions"],
    ["engine"],
    ["app"],
    ["cli"],
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^/"]+)/', re.MULTILINE)


def main(root: pathlib.Path) -> int:
    problems = []
    for folder in RANK:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for target in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                if target not in RANK or target == folder:
                    continue
                if RANK[target] >= RANK[folder]:
                    problems.append(f"{path.relative_to(root)} includes from {target}/, which is not below {folder}/")
    for line in problems:
        print(line)
    print(f"{len(problems)} upward or sideways includes" if problems else "layers: every include points down")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()))
