#!/usr/bin/env python3
"""Synthesises the game's sounds into assets/sounds/: the effects and the music loop.

Everything is made from sine waves, noise and envelopes with a fixed-seed generator, written as
16-bit mono WAV, then encoded to Ogg Vorbis with oggenc (vorbis-tools) under a fixed stream
serial, so a rerun gives the same bytes. A very short sound is kept as WAV when that is smaller
than its Ogg file (Vorbis headers alone are a few kilobytes).

    python3 tools/make_sounds.py            # writes assets/sounds/*.ogg|*.wav
    python3 tools/make_sounds.py --check    # fails when the committed files differ
"""

import argparse
import math
import os
import struct
import subprocess
import sys
import tempfile

RATE = 22050
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "assets", "sounds")


class Noise:
    """A small linear congruential generator: the same numbers on every machine."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF

    def next(self):
        self.state = (self.state * 1664525 + 1013904223) & 0xFFFFFFFF
        return self.state / 2147483648.0 - 1.0


def seconds(n):
    return int(n * RATE)


def envelope(i, count, attack, release):
    t = i / RATE
    total = count / RATE
    if t < attack:
        return t / attack
    if t > total - release:
        return max(0.0, (total - t) / release)
    return 1.0


def lowpass(samples, amount):
    out, y = [], 0.0
    for s in samples:
        y += amount * (s - y)
        out.append(y)
    return out


def tone(freq, length, shape="sine", volume=1.0, attack=0.005, release=0.05):
    count = seconds(length)
    out = []
    phase = 0.0
    for i in range(count):
        phase += freq / RATE
        p = phase - math.floor(phase)
        if shape == "sine":
            v = math.sin(2 * math.pi * p)
        elif shape == "square":
            v = 0.6 if p < 0.5 else -0.6
        elif shape == "triangle":
            v = 4 * abs(p - 0.5) - 1
        else:
            v = 2 * p - 1
        out.append(v * volume * envelope(i, count, attack, release))
    return out


def mix(into, samples, at):
    start = seconds(at)
    need = start + len(samples)
    if len(into) < need:
        into.extend([0.0] * (need - len(into)))
    for i, s in enumerate(samples):
        into[start + i] += s


def whoosh():
    noise = Noise(11)
    count = seconds(0.28)
    raw = [noise.next() for _ in range(count)]
    out, y = [], 0.0
    for i, s in enumerate(raw):
        t = i / count
        # The filter opens then closes: air rushing past.
        cut = 0.02 + 0.25 * math.sin(math.pi * t)
        y += cut * (s - y)
        out.append(y * 1.6 * math.sin(math.pi * t) ** 1.5)
    return out


def munch():
    noise = Noise(23)
    out = []
    for k, at in enumerate((0.0, 0.09, 0.17)):
        count = seconds(0.07)
        burst = []
        for i in range(count):
            decay = math.exp(-i / (RATE * 0.018))
            body = math.sin(2 * math.pi * (180 - 40 * k) * i / RATE)
            burst.append((0.7 * noise.next() + 0.5 * body) * decay)
        mix(out, lowpass(burst, 0.35), at)
    return out


def pop():
    count = seconds(0.16)
    out, phase = [], 0.0
    for i in range(count):
        t = i / RATE
        freq = 900 * math.exp(-t * 18) + 140
        phase += freq / RATE
        out.append(math.sin(2 * math.pi * phase) * math.exp(-t * 20))
    return out


def debris():
    noise = Noise(37)
    count = seconds(0.55)
    raw = [noise.next() * math.exp(-i / (RATE * 0.16)) for i in range(count)]
    rumble = tone(55, 0.55, "triangle", 0.5, 0.002, 0.3)
    return [a + b for a, b in zip(lowpass(raw, 0.12), rumble)]


def hostage():
    out = []
    for k, (freq, at) in enumerate(((660, 0.0), (520, 0.16), (390, 0.32))):
        mix(out, tone(freq, 0.2 + 0.1 * k, "square", 0.45, 0.01, 0.08), at)
    return lowpass(out, 0.3)


def charge():
    count = seconds(0.6)
    noise = Noise(41)
    out, phase = [], 0.0
    for i in range(count):
        t = i / RATE
        freq = 70 + 60 * t / 0.6
        phase += freq / RATE
        growl = 2 * (phase - math.floor(phase)) - 1
        out.append((0.6 * growl + 0.25 * noise.next()) * envelope(i, count, 0.08, 0.2))
    return lowpass(out, 0.18)


def fanfare():
    out = []
    notes = ((523.25, 0.0, 0.16), (659.25, 0.15, 0.16), (783.99, 0.3, 0.16),
             (1046.5, 0.45, 0.7))
    for freq, at, length in notes:
        mix(out, tone(freq, length, "square", 0.35, 0.005, 0.15), at)
        mix(out, tone(freq / 2, length, "triangle", 0.3, 0.005, 0.15), at)
    return lowpass(out, 0.4)


def sting():
    out = []
    notes = ((392.0, 0.0, 0.22), (369.99, 0.2, 0.22), (349.23, 0.4, 0.22), (293.66, 0.6, 0.6))
    for freq, at, length in notes:
        mix(out, tone(freq, length, "saw", 0.3, 0.01, 0.2), at)
    return lowpass(out, 0.2)


def tap():
    count = seconds(0.05)
    return [math.sin(2 * math.pi * 1400 * i / RATE) * math.exp(-i / (RATE * 0.008))
            for i in range(count)]


def music():
    """Eight seconds at 120 beats a minute: a bass line and a light arpeggio over it."""
    beat = 0.5
    out = [0.0] * seconds(16 * beat)
    roots = (130.81, 110.0, 87.31, 98.0)  # C, A, F, G
    for bar, root in enumerate(roots):
        for b in range(4):
            at = (bar * 4 + b) * beat
            mix(out, tone(root / 2, beat * 0.9, "triangle", 0.35, 0.005, 0.1), at)
            for k, step in enumerate((1.0, 1.25 if bar != 1 else 1.2, 1.5, 2.0)):
                mix(out, tone(root * 2 * step, beat / 4 * 0.9, "square", 0.08, 0.003, 0.04),
                    at + k * beat / 4)
    return lowpass(out[: seconds(16 * beat)], 0.35)


SOUNDS = {
    "whoosh": whoosh,
    "munch": munch,
    "pop": pop,
    "debris": debris,
    "hostage": hostage,
    "charge": charge,
    "fanfare": fanfare,
    "sting": sting,
    "tap": tap,
    "music": music,
}


def wav_bytes(samples):
    peak = max(1e-6, max(abs(s) for s in samples))
    scale = 0.85 * 32767 / peak
    frames = b"".join(struct.pack("<h", int(round(s * scale))) for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(frames))
    return header + frames


def ogg_bytes(wav, quality):
    with tempfile.TemporaryDirectory() as folder:
        source = os.path.join(folder, "in.wav")
        target = os.path.join(folder, "out.ogg")
        with open(source, "wb") as f:
            f.write(wav)
        subprocess.run(["oggenc", "-Q", "-q", str(quality), "-s", "1", "--discard-comments",
                        "-o", target, source], check=True)
        with open(target, "rb") as f:
            return f.read()


def build():
    files = {}
    for name, make in SOUNDS.items():
        wav = wav_bytes(make())
        ogg = ogg_bytes(wav, -1 if name == "music" else 0)
        if len(wav) < len(ogg):
            files[name + ".wav"] = wav
        else:
            files[name + ".ogg"] = ogg
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="compare with the committed files")
    args = parser.parse_args()
    files = build()
    if args.check:
        stale = [n for n, data in files.items()
                 if not os.path.exists(os.path.join(OUT, n))
                 or open(os.path.join(OUT, n), "rb").read() != data]
        if stale:
            print("make_sounds: out of date: " + ", ".join(stale), file=sys.stderr)
            return 1
        return 0
    os.makedirs(OUT, exist_ok=True)
    for old in os.listdir(OUT):
        if old.endswith((".ogg", ".wav")) and old not in files:
            os.remove(os.path.join(OUT, old))
    for name, data in files.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
        print(f"{name}: {len(data)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
