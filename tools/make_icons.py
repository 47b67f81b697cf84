#!/usr/bin/env python3
"""Writes the web page's icons into web/icons/: icon-192.png and icon-512.png for the app
manifest (full-bleed, so a phone may cut them to a circle or a rounded square), apple-touch-icon.png
(180 px, opaque, as iPhones want it) and favicon.ico (one 32 px PNG in an ICO, rounded corners).

The picture is a beetle seen from above on the game's night blue, drawn from shapes given by
signed distance, each pixel's coverage taken from the distance (one sample a pixel, smooth edges).
Coordinates are in a 0..1 square, so every size is the same drawing. The PNGs are written with
zlib and struct alone: the script needs nothing beyond Python, and the same input gives the
same bytes. Run it after changing the drawing:
    python3 tools/make_icons.py
"""
import math
import os
import struct
import zlib

BACKGROUND = (0x1D, 0x2B, 0x3A)
SHELL = (0xFF, 0xC7, 0x26)
SHELL_DARK = (0xD8, 0x8E, 0x12)
HEAD = (0x2A, 0x1C, 0x14)
LEGS = (0x2A, 0x1C, 0x14)
SPOTS = (0x2A, 0x1C, 0x14)
EYES = (0xF3, 0xF0, 0xE6)

# ---------------------------------------------------------------- shapes: signed distance in
# units of the 0..1 square, negative inside, and the box outside which the shape is not drawn


def circle(cx, cy, r):
    return (lambda x, y: math.hypot(x - cx, y - cy) - r), (cx - r, cy - r, cx + r, cy + r)


def ellipse(cx, cy, rx, ry):
    def d(x, y):
        k = math.hypot((x - cx) / rx, (y - cy) / ry)
        return (k - 1.0) * min(rx, ry)
    return d, (cx - rx, cy - ry, cx + rx, cy + ry)


def segment(ax, ay, bx, by, width):
    r = width / 2

    def d(x, y):
        px, py, dx, dy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * dx + py * dy) / (dx * dx + dy * dy)))
        return math.hypot(px - dx * t, py - dy * t) - r
    return d, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r)


def halfplane_right(x0, shape):
    """The part of a shape right of x = x0 (the shell's shaded half)."""
    d, box = shape
    return (lambda x, y: max(d(x, y), x0 - x)), (max(box[0], x0), box[1], box[2], box[3])


def beetle():
    """(colour, shape) layers, bottom first."""
    layers = []
    # Three legs a side, and two feelers.
    for side in (-1, 1):
        for ax, ay, bx, by in ((0.40, 0.44, 0.22, 0.34), (0.39, 0.56, 0.19, 0.58),
                               (0.40, 0.68, 0.23, 0.82)):
            layers.append((LEGS, segment(0.5 + side * (ax - 0.5), ay, 0.5 + side * (bx - 0.5), by,
                                         0.045)))
        layers.append((LEGS, segment(0.5 + side * 0.04, 0.26, 0.5 + side * 0.14, 0.12, 0.03)))
    layers.append((HEAD, circle(0.5, 0.30, 0.11)))
    layers.append((EYES, circle(0.455, 0.27, 0.025)))
    layers.append((EYES, circle(0.545, 0.27, 0.025)))
    shell = ellipse(0.5, 0.58, 0.19, 0.24)
    layers.append((SHELL, shell))
    layers.append((SHELL_DARK, halfplane_right(0.5, shell)))
    layers.append((HEAD, segment(0.5, 0.36, 0.5, 0.81, 0.018)))
    for cx, cy, r in ((0.41, 0.50, 0.04), (0.59, 0.50, 0.04), (0.42, 0.66, 0.035),
                      (0.58, 0.66, 0.035)):
        layers.append((SPOTS, circle(cx, cy, r)))
    return layers


def rounded_square(radius):
    def d(x, y):
        qx = abs(x - 0.5) - (0.5 - radius)
        qy = abs(y - 0.5) - (0.5 - radius)
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius
    return d


def render(size, corner_radius=0.0):
    """RGBA rows of the icon at this size; corners cut round when corner_radius > 0."""
    layers = beetle()
    pixel = 1.0 / size
    outline = rounded_square(corner_radius) if corner_radius > 0 else None
    rows = []
    for j in range(size):
        y = (j + 0.5) * pixel
        row = bytearray()
        for i in range(size):
            x = (i + 0.5) * pixel
            r, g, b = BACKGROUND
            for colour, (d, box) in layers:
                if x < box[0] - pixel or x > box[2] + pixel or y < box[1] - pixel or y > box[3] + pixel:
                    continue
                cover = max(0.0, min(1.0, 0.5 - d(x, y) / pixel))
                if cover > 0.0:
                    r += (colour[0] - r) * cover
                    g += (colour[1] - g) * cover
                    b += (colour[2] - b) * cover
            alpha = 1.0 if outline is None else max(0.0, min(1.0, 0.5 - outline(x, y) / pixel))
            row += bytes((round(r), round(g), round(b), round(alpha * 255)))
        rows.append(bytes(row))
    return rows


def png(size, rows):
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b"".join(b"\x00" + row for row in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def ico(size, png_bytes):
    """An ICO holding one PNG image (every browser of the last decade reads these)."""
    header = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png_bytes), 6 + 16)
    return header + entry + png_bytes


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "web", "icons")
    os.makedirs(out, exist_ok=True)
    files = {
        "icon-192.png": png(192, render(192)),
        "icon-512.png": png(512, render(512)),
        "apple-touch-icon.png": png(180, render(180)),
        "favicon.ico": ico(32, png(32, render(32, corner_radius=0.2))),
    }
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
        print(f"web/icons/{name}: {len(data)} bytes")


if __name__ == "__main__":
    main()
