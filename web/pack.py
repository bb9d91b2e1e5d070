#!/usr/bin/env python3
"""Packs files for the page to fetch after the start and write into the game's file system
(page.js, mountPackage): "LABPACK1", the index's length (4 bytes, little-endian), the index
(JSON: [[path, size], ...]) and the files' bytes in that order.
    pack.py OUTPUT SOURCE@PATH...   SOURCE a file or a folder (packed with what is under it)"""
import json
import os
import struct
import sys

MAGIC = b"LABPACK1"


def entries(source, target):
    if os.path.isfile(source):
        yield source, target
        return
    if not os.path.isdir(source):
        sys.exit(f"pack.py: {source}: no such file or folder")
    for folder, dirs, files in os.walk(source):
        dirs.sort()
        for name in sorted(files):
            full = os.path.join(folder, name)
            yield full, target.rstrip("/") + "/" + os.path.relpath(full, source).replace(os.sep, "/")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out = sys.argv[1]
    files = []
    for arg in sys.argv[2:]:
        source, at, target = arg.rpartition("@")
        if not at or not target.startswith("/"):
            sys.exit(f"pack.py: {arg}: expected SOURCE@/PATH")
        files.extend(entries(source, target))
    index = [[target, os.path.getsize(source)] for source, target in files]
    head = json.dumps(index, separators=(",", ":")).encode()
    with open(out + ".part", "wb") as f:
        f.write(MAGIC + struct.pack("<I", len(head)) + head)
        for source, _ in files:
            with open(source, "rb") as s:
                f.write(s.read())
    os.replace(out + ".part", out)


if __name__ == "__main__":
    main()
