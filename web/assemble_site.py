#!/usr/bin/env python3
"""Assembles the static site from the page's sources and the emscripten build.

The big files get content-hashed names (page.<hash>.js, insect-web.<hash>.wasm, ...), so a
server may let browsers keep them for a year; index.html, sw.js, the manifest and the icons keep
their names. index.html learns the hashed names (its script tags, and the list page.js reads),
sw.js learns the build's version and the files it keeps for offline play, and every file worth
it gets a .gz (and a .br where Debian's brotli is installed) beside it for servers that send
precompressed files. The same inputs give the same site, byte for byte.
    web/assemble_site.py WEB_DIR BUILD_DIR SITE_DIR
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

HASHED = ["backing_scale.js", "page.js", "insect-web.js", "insect-web.wasm", "insect-web.data"]
KEPT_NAMES = ["manifest.webmanifest", "icons/icon-192.png", "icons/icon-512.png",
              "icons/apple-touch-icon.png", "favicon.ico"]
COMPRESSED = (".html", ".js", ".wasm", ".data", ".webmanifest")
SITE_FILES_MARK = '<script id="site-files" type="application/json">{}</script>'
BUILD_MARK = 'const BUILD = { version: "unbuilt", files: [] };'


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def hashed_name(name, data):
    stem, dot, ext = name.rpartition(".")
    return f"{stem}.{digest(data)}.{ext}"


def replace_once(text, old, new, what):
    if text.count(old) != 1:
        sys.exit(f"assemble_site.py: {what}: expected exactly one {old!r}")
    return text.replace(old, new)


def compress(site, brotli):
    for folder, _, names in os.walk(site):
        for name in sorted(names):
            if not name.endswith(COMPRESSED):
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            packed = gzip.compress(data, compresslevel=9, mtime=0)
            if len(packed) < len(data):
                with open(path + ".gz", "wb") as f:
                    f.write(packed)
            if brotli:
                subprocess.run([brotli, "--best", "--force", "--keep", "--output=" + path + ".br",
                                path], check=True)
                if os.path.getsize(path + ".br") >= len(data):
                    os.remove(path + ".br")


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: web/assemble_site.py WEB_DIR BUILD_DIR SITE_DIR")
    web, build, site = sys.argv[1:]
    sources = {"backing_scale.js": web, "page.js": web}
    if os.path.exists(site):
        shutil.rmtree(site)
    os.makedirs(os.path.join(site, "icons"))

    files = {}
    for name in HASHED:
        with open(os.path.join(sources.get(name, build), name), "rb") as f:
            data = f.read()
        files[name] = {"url": hashed_name(name, data), "bytes": len(data)}
        with open(os.path.join(site, files[name]["url"]), "wb") as f:
            f.write(data)
    for name in KEPT_NAMES:
        source = os.path.join(web, "icons" if name == "favicon.ico" else "", name)
        shutil.copyfile(source, os.path.join(site, name))

    with open(os.path.join(web, "index.html"), encoding="utf-8") as f:
        page = f.read()
    for name in ("backing_scale.js", "page.js"):
        page = replace_once(page, f'src="{name}"', f'src="{files[name]["url"]}"', "index.html")
    listed = json.dumps(files, sort_keys=True, separators=(",", ":"))
    page = replace_once(page, SITE_FILES_MARK, SITE_FILES_MARK.replace("{}", listed), "index.html")
    with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as f:
        f.write(page)

    # The version changes whenever anything the site serves does, page included.
    offline = ["./"] + [files[name]["url"] for name in HASHED] + KEPT_NAMES
    version = digest((page + listed + "".join(KEPT_NAMES)).encode() + b"".join(
        open(os.path.join(site, name), "rb").read() for name in KEPT_NAMES))
    with open(os.path.join(web, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    build_line = "const BUILD = " + json.dumps({"version": version, "files": offline}) + ";"
    worker = replace_once(worker, BUILD_MARK, build_line, "sw.js")
    with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as f:
        f.write(worker)

    compress(site, shutil.which("brotli"))
    print(f"site version {version}: " + ", ".join(files[name]["url"] for name in HASHED))


if __name__ == "__main__":
    main()
