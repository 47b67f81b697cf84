#!/usr/bin/env python3
"""Packs the web page's assets (a folder) into one file that web/asset_loader.js fetches.

The layout: the bytes "IRPK", the length of the index (4 bytes, little-endian), the index (JSON:
a list of {"name", "offset", "size"}, names relative to the folder with "/" between parts,
offsets counted from the end of the index), then every file's bytes. Files go in name order, so
the same folder gives the same bytes.

    tools/pack_assets.py FOLDER OUT
"""
import json
import os
import struct
import sys


def pack(folder):
    names = []
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for f in sorted(files):
            path = os.path.join(root, f)
            names.append(os.path.relpath(path, folder).replace(os.sep, "/"))
    names.sort()
    index, blobs, offset = [], [], 0
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        index.append({"name": name, "offset": offset, "size": len(data)})
        blobs.append(data)
        offset += len(data)
    head = json.dumps(index, separators=(",", ":")).encode("utf-8")
    return b"IRPK" + struct.pack("<I", len(head)) + head + b"".join(blobs)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: pack_assets.py FOLDER OUT")
    folder, out = sys.argv[1], sys.argv[2]
    if not os.path.isdir(folder):
        sys.exit(f"pack_assets.py: {folder} is no folder")
    data = pack(folder)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
