#!/usr/bin/env python3
"""Writes the enemies' two faces, assets/textures/face_happy.png and face_angry.png.

Each face is 128 x 128 pixels of eyes, brows and a mouth on a clear background: the renderer
draws it over the enemy's round head, facing the camera. Shapes are described by signed
distance and drawn with 4 x 4 samples a pixel, and the PNG is written with zlib alone, so the
script needs nothing beyond Python. Run it after changing a face:
    python3 tools/make_faces.py
"""
import math
import os
import struct
import zlib

SIZE = 128
SAMPLES = 4

INK = (0.16, 0.09, 0.07)
WHITE = (1.0, 1.0, 1.0)
MOUTH = (0.55, 0.1, 0.12)
TONGUE = (0.95, 0.45, 0.5)
BLUSH = (0.95, 0.45, 0.45)
ANGER = (0.85, 0.1, 0.1)

# ---------------------------------------------------------------- shapes (signed distance in
# pixels: negative inside)


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ellipse(cx, cy, rx, ry):
    def d(x, y):
        k = math.hypot((x - cx) / rx, (y - cy) / ry)
        return (k - 1.0) * min(rx, ry)
    return d


def segment(ax, ay, bx, by, width):
    def d(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - width / 2
    return d


def arc(cx, cy, r, width, start, end):
    """A stroke along a circle from angle start to end (degrees, y down, 0 along +x)."""
    a0, a1 = math.radians(start), math.radians(end)
    ends = [(cx + r * math.cos(a), cy + r * math.sin(a)) for a in (a0, a1)]

    def d(x, y):
        a = math.atan2(y - cy, x - cx)
        if a < a0:
            a += 2 * math.pi
        if a0 <= a <= a1:
            return abs(math.hypot(x - cx, y - cy) - r) - width / 2
        return min(math.hypot(x - ex, y - ey) for ex, ey in ends) - width / 2
    return d


def grow(shape, by):
    return lambda x, y: shape(x, y) - by


def both(a, b):
    return lambda x, y: max(a(x, y), b(x, y))


def either(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


def below(y0):
    return lambda x, y: y0 - y


def outlined(shape, fill, ink=INK, width=3.0):
    return [(grow(shape, width), ink, 1.0), (shape, fill, 1.0)]


# ---------------------------------------------------------------- faces


def eye(cx, cy, rx, ry, look_x, look_y, pupil):
    white = ellipse(cx, cy, rx, ry)
    layers = outlined(white, WHITE)
    # The pupil stays inside the white.
    layers.append((both(circle(cx + look_x, cy + look_y, pupil), white), INK, 1.0))
    layers.append((circle(cx + look_x - pupil * 0.4, cy + look_y - pupil * 0.45, pupil * 0.35), WHITE, 1.0))
    return layers


def happy():
    layers = []
    layers += [(ellipse(30, 80, 11, 7), BLUSH, 0.55), (ellipse(98, 80, 11, 7), BLUSH, 0.55)]
    for cx in (42, 86):
        layers += eye(cx, 52, 13, 16, 2, 3, 7.5)
        layers.append((arc(cx, 46, 18, 5, 215, 325), INK, 1.0))
    mouth = both(circle(64, 74, 24), below(74))
    layers += outlined(mouth, MOUTH)
    layers.append((both(circle(64, 100, 12), mouth), TONGUE, 1.0))
    return layers


def angry():
    layers = []
    layers += [(ellipse(30, 82, 12, 7), ANGER, 0.35), (ellipse(98, 82, 12, 7), ANGER, 0.35)]
    for cx, brow in ((42, (22, 36, 56, 50)), (86, (106, 36, 72, 50))):
        layers += eye(cx, 60, 12, 11, 0, 2, 5.5)
        # The brow comes down over the top of the eye.
        layers.append((segment(*brow, 8), INK, 1.0))
    # Gritted teeth.
    teeth = both(both(below(84), lambda x, y: y - 100), both(lambda x, y: 42 - x, lambda x, y: x - 86))
    rounded = grow(lambda x, y: teeth(x, y) + 3, 3)
    layers += outlined(rounded, WHITE)
    for gx in (53, 64, 75):
        layers.append((both(segment(gx, 84, gx, 100, 2.2), rounded), INK, 1.0))
    layers.append((both(segment(42, 92, 86, 92, 2.2), rounded), INK, 1.0))
    # A cross-vein of anger above the right eye.
    # Four arcs round a centre, each bulging in towards it.
    for sx, sy in ((1, 1), (-1, 1), (-1, -1), (1, -1)):
        towards = math.degrees(math.atan2(-sy, -sx)) % 360
        layers.append((arc(104 + 10 * sx, 22 + 10 * sy, 7, 3.5, towards - 38, towards + 38), ANGER, 1.0))
    return layers


# ---------------------------------------------------------------- drawing and PNG


def render(layers):
    pixels = bytearray()
    step = 1.0 / SAMPLES
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter: none
        for px in range(SIZE):
            r = g = b = a = 0.0
            for shape, color, opacity in layers:
                inside = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        if shape(px + (sx + 0.5) * step, py + (sy + 0.5) * step) <= 0:
                            inside += 1
                cover = opacity * inside / (SAMPLES * SAMPLES)
                if cover == 0:
                    continue
                # Straight-alpha "over".
                out_a = cover + a * (1 - cover)
                r = (color[0] * cover + r * a * (1 - cover)) / out_a
                g = (color[1] * cover + g * a * (1 - cover)) / out_a
                b = (color[2] * cover + b * a * (1 - cover)) / out_a
                a = out_a
            if a == 0:
                # Clear pixels keep the ink's colour, so that filtering at the edges of the
                # drawing blends towards the outline rather than towards black or white.
                r, g, b = INK
            row += bytes(int(round(max(0.0, min(1.0, v)) * 255)) for v in (r, g, b, a))
        pixels += row
    return bytes(pixels)


def png(raw):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    out_dir = os.path.join(os.path.dirname(__file__), "..", "assets", "textures")
    os.makedirs(out_dir, exist_ok=True)
    for name, layers in (("face_happy", happy()), ("face_angry", angry())):
        path = os.path.join(out_dir, name + ".png")
        with open(path, "wb") as f:
            f.write(png(render(layers)))
        print(f"wrote {os.path.normpath(path)}")


if __name__ == "__main__":
    main()
