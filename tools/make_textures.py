#!/usr/bin/env python3
"""Writes the level's surface textures, assets/textures/grass.png and assets/textures/road.png.

Both are detail maps the renderer multiplies with the look's colour (a texel of 128 grey leaves
the colour as it is, see docs/scene-format.md): grass is a tile of 128 x 128 pixels with clumps,
blades and dry patches that repeats on the ground every few units; road is 64 x 128 pixels across
the path's whole width (u 0 on the left kerb, 1 on the right) and repeats along it, with packed
earth, wheel ruts, pebbles, kerb stones and a dashed centre line. Both tile without seams (the
noise wraps around), are palette PNGs of 16 colours so that they stay a few kilobytes, and come
from a fixed seed, so the files only change when this script does. Run it after changing a texture:
    python3 tools/make_textures.py
"""
import math
import os
import random
import struct
import zlib

OUT_DIR = os.path.join(os.path.dirname(__file__), "..", "assets", "textures")
COLOURS = 16


# ---------------------------------------------------------------- noise that wraps around


class TileNoise:
    """Value noise on a grid of `cells` x `cells` that repeats with the picture."""

    def __init__(self, seed, cells_x, cells_y):
        rng = random.Random(seed)
        self.cx, self.cy = cells_x, cells_y
        self.values = [[rng.random() for _ in range(cells_x)] for _ in range(cells_y)]

    def at(self, u, v):
        """u, v in 0..1 over the picture."""
        x, y = u * self.cx, v * self.cy
        x0, y0 = int(math.floor(x)), int(math.floor(y))
        fx, fy = x - x0, y - y0
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

        def g(i, j):
            return self.values[j % self.cy][i % self.cx]
        top = g(x0, y0) + (g(x0 + 1, y0) - g(x0, y0)) * fx
        bottom = g(x0, y0 + 1) + (g(x0 + 1, y0 + 1) - g(x0, y0 + 1)) * fx
        return top + (bottom - top) * fy


def fbm(layers, u, v):
    total, weight = 0.0, 0.0
    for k, layer in enumerate(layers):
        w = 0.5 ** k
        total += w * layer.at(u, v)
        weight += w
    return total / weight


def clamp(x, lo=0.0, hi=1.0):
    return max(lo, min(hi, x))


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# ---------------------------------------------------------------- the pictures (colours are
# detail factors: 0.5 is the look's own colour)


def grass():
    w = h = 128
    rng = random.Random(11)
    clumps = [TileNoise(100 + k, 4 << k, 4 << k) for k in range(4)]
    dry = [TileNoise(200 + k, 2 << k, 2 << k) for k in range(2)]
    pixels = [[None] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            u, v = x / w, y / h
            c = fbm(clumps, u, v)
            d = clamp((fbm(dry, u, v) - 0.55) * 4.0)
            base = mix((0.40, 0.46, 0.40), (0.58, 0.56, 0.44), c)
            pixels[y][x] = mix(base, (0.66, 0.58, 0.40), d * 0.7)
    # Short blades: light strokes leaning one way, darker at their roots.
    for _ in range(700):
        x0, y0 = rng.randrange(w), rng.randrange(h)
        length = rng.randint(2, 5)
        lean = rng.choice((-1, 0, 1))
        for k in range(length):
            x, y = (x0 + (lean * k) // 2) % w, (y0 - k) % h
            t = k / max(1, length - 1)
            pixels[y][x] = mix(pixels[y][x], mix((0.34, 0.40, 0.32), (0.66, 0.70, 0.50), t), 0.8)
    # A few flowers.
    for _ in range(28):
        x, y = rng.randrange(w), rng.randrange(h)
        colour = rng.choice(((0.95, 0.95, 0.85), (0.95, 0.85, 0.45), (0.9, 0.6, 0.8)))
        for dx, dy in ((0, 0), (1, 0), (0, 1), (-1, 0), (0, -1)):
            pixels[(y + dy) % h][(x + dx) % w] = colour if (dx, dy) != (0, 0) else (0.9, 0.75, 0.3)
    return pixels


def road():
    w, h = 64, 128
    rng = random.Random(23)
    earth = [TileNoise(300 + k, 4 << k, 8 << k) for k in range(4)]
    pixels = [[None] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            u, v = (x + 0.5) / w, y / h
            n = fbm(earth, u, v)
            colour = mix((0.42, 0.41, 0.40), (0.56, 0.54, 0.50), n)
            # Two worn ruts where wheels and feet go, a little darker and smoother.
            for centre in (0.3, 0.7):
                rut = clamp(1.0 - abs(u - centre) / 0.07)
                colour = mix(colour, (0.40, 0.39, 0.38), rut * 0.5)
            # The kerbs: stones at both edges, with joints every few pixels.
            edge = min(u, 1.0 - u)
            if edge < 0.09:
                joint = (y % 16) in (0, 1)
                stone = mix((0.50, 0.50, 0.50), (0.58, 0.58, 0.57), n)
                colour = (0.28, 0.28, 0.28) if joint or edge < 0.012 else stone
            elif edge < 0.11:
                colour = (0.32, 0.31, 0.30)
            # A dashed line down the middle, half of each repeat long.
            if abs(u - 0.5) < 0.025 and (y % 64) < 32:
                colour = mix(colour, (0.78, 0.76, 0.70), 0.85)
            pixels[y][x] = colour
    # Pebbles between the ruts.
    for _ in range(120):
        x, y = rng.randrange(8, w - 8), rng.randrange(h)
        light = rng.random() < 0.5
        pixels[y][x] = (0.62, 0.60, 0.56) if light else (0.34, 0.33, 0.32)
    return pixels


# ---------------------------------------------------------------- palette and PNG


def quantise(pixels, count):
    """A palette of `count` colours by median cut, and each pixel's index into it."""
    flat = [p for row in pixels for p in row]
    boxes = [sorted(set(flat))]
    while len(boxes) < count:
        boxes.sort(key=lambda b: max(max(c[i] for c in b) - min(c[i] for c in b) for i in range(3)))
        widest = boxes.pop()
        if len(widest) < 2:
            boxes.append(widest)
            break
        axis = max(range(3), key=lambda i: max(c[i] for c in widest) - min(c[i] for c in widest))
        widest.sort(key=lambda c: c[axis])
        half = len(widest) // 2
        boxes += [widest[:half], widest[half:]]
    palette = [tuple(sum(c[i] for c in b) / len(b) for i in range(3)) for b in boxes]

    def nearest(p):
        return min(range(len(palette)), key=lambda k: sum((p[i] - palette[k][i]) ** 2 for i in range(3)))
    cache = {}
    indices = []
    for row in pixels:
        out = []
        for p in row:
            if p not in cache:
                cache[p] = nearest(p)
            out.append(cache[p])
        indices.append(out)
    return palette, indices


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def write_palette_png(path, pixels):
    palette, indices = quantise(pixels, COLOURS)
    h, w = len(indices), len(indices[0])
    raw = bytearray()
    for row in indices:
        raw.append(0)
        for x in range(0, w, 2):
            raw.append((row[x] << 4) | (row[x + 1] if x + 1 < w else 0))
    plte = bytes(round(clamp(c) * 255) for colour in palette for c in colour)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 4, 3, 0, 0, 0))
           + chunk(b"PLTE", plte) + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)
    return len(png)


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    for name, make in (("grass", grass), ("road", road)):
        path = os.path.normpath(os.path.join(OUT_DIR, name + ".png"))
        size = write_palette_png(path, make())
        print(f"wrote {path}: {size} bytes")


if __name__ == "__main__":
    main()
