#!/usr/bin/env python3
"""Writes fuzz/scene.dict, the libFuzzer dictionary of the scene format: every key and every
component type name used by the shipped and test scenes, and JSON's own tokens. Run it again
after the scene format grows: python3 fuzz/make_dict.py"""
import glob
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def walk(value, keys, types):
    if isinstance(value, dict):
        for k, v in value.items():
            keys.add(k)
            if k == "type" and isinstance(v, str):
                types.add(v)
            walk(v, keys, types)
    elif isinstance(value, list):
        for v in value:
            walk(v, keys, types)


def main():
    keys, types = set(), set()
    files = [os.path.join(ROOT, "assets", "game.json")]
    files += sorted(glob.glob(os.path.join(ROOT, "tests", "scenes", "*.json")))
    for path in files:
        with open(path, encoding="utf-8") as f:
            walk(json.load(f), keys, types)
    lines = ["# The scene format's keys and type names (written by fuzz/make_dict.py)."]
    lines += ['"\\"%s\\":"' % k for k in sorted(keys)]
    lines += ['"\\"%s\\""' % t for t in sorted(types)]
    lines += ['"{"', '"}"', '"["', '"]"', '"true"', '"false"', '"null"', '"-1"', '"1e9"', '"0.5"']
    with open(os.path.join(ROOT, "fuzz", "scene.dict"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
