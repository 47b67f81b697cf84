#!/usr/bin/env python3
"""Rewrites 8-bit RGB PNG files smaller, losslessly: each row gets the filter that suits it best
and the pixels are deflated at the highest level. The pictures in docs/ are passed through it:
    python3 tools/shrink_png.py docs/images/levels/*.png
"""
import struct
import sys
import zlib


def chunks(data):
    i = 8
    while i < len(data):
        (n,) = struct.unpack(">I", data[i:i + 4])
        yield data[i + 4:i + 8], data[i + 8:i + 8 + n]
        i += 12 + n


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else (b if pb <= pc else c)


def unfilter(raw, width, height, bpp):
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            c = prev[x - bpp] if x >= bpp else 0
            line[x] = (line[x] + (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xFF
        rows.append(line)
        prev = line
    return rows


def refilter(rows, bpp):
    out, prev = bytearray(), bytearray(len(rows[0]))
    for line in rows:
        best = None
        for kind in range(5):
            f = bytearray(len(line))
            for x in range(len(line)):
                a = line[x - bpp] if x >= bpp else 0
                b = prev[x]
                c = prev[x - bpp] if x >= bpp else 0
                f[x] = (line[x] - (0, a, b, (a + b) // 2, paeth(a, b, c))[kind]) & 0xFF
            score = sum(v if v < 128 else 256 - v for v in f)
            if best is None or score < best[0]:
                best = (score, kind, f)
        out.append(best[1])
        out += best[2]
        prev = line
    return bytes(out)


def shrink(path):
    data = open(path, "rb").read()
    head, idat, tail = [], b"", []
    for kind, body in chunks(data):
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour != 2:
                print(f"{path}: not 8-bit RGB, left as it is")
                return
        if kind == b"IDAT":
            idat += body
        elif kind == b"IEND" or idat:
            tail.append(chunk(kind, body))
        else:
            head.append(chunk(kind, body))
    rows = unfilter(zlib.decompress(idat), width, height, 3)
    packed = zlib.compress(refilter(rows, 3), 9)
    out = data[:8] + b"".join(head) + chunk(b"IDAT", packed) + b"".join(tail)
    if len(out) < len(data):
        open(path, "wb").write(out)
    print(f"{path}: {len(data)} -> {min(len(out), len(data))} bytes")


if __name__ == "__main__":
    for p in sys.argv[1:]:
        shrink(p)
