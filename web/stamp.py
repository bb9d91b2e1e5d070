#!/usr/bin/env python3
"""Names the build's files by their content: the page asks for NAME?v=HASH, which the server
may let browsers keep for good, and the service worker caches exactly this build's set.
    stamp.py SOURCE_DIR SITE_DIR   writes SITE_DIR/index.html and SITE_DIR/sw.js"""
import hashlib
import json
import os
import sys

HASHED = ["page.css", "page.js", "lab.js", "lab.wasm", "lab.data", "level.data", "music.data"]
GAME = ["lab.js", "lab.wasm", "lab.data", "level.data", "music.data"]  # what the page asks for by name
PLAIN = ["manifest.webmanifest", "app_icon_192.png", "app_icon_512.png", "app_icon_180.png", "app_icon_32.png"]


def digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()[:16]


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    source, build = sys.argv[1], sys.argv[2]
    hashes = {name: digest(os.path.join(build, name)) for name in HASHED}
    with open(os.path.join(source, "index.html"), encoding="utf-8") as f:
        page = f.read()
    present = [name for name in PLAIN if os.path.isfile(os.path.join(build, name))]
    # The build's name comes from every file it hosts and the page's source; the page carries it,
    # so that the service worker can tell its own build's page from another's.
    version = hashlib.sha256((page + "".join(hashes[n] for n in HASHED) +
                              "".join(digest(os.path.join(build, n)) for n in present)).encode()).hexdigest()[:16]
    for name in ("page.css", "page.js"):
        page = page.replace(f'"{name}"', f'"{name}?v={hashes[name]}"')
    files = {name: hashes[name] for name in GAME}
    page = page.replace("<script src=", f'<script>window.labBuild = "{version}"; window.labFiles = {json.dumps(files)};</script>\n<script src=', 1)
    # The game's files asked for while the page itself still loads: lab.js waits for lab.data
    # before it runs, but need not wait to download.
    preload = "".join([
        f'<link rel="preload" href="lab.data?v={hashes["lab.data"]}" as="fetch" crossorigin>\n',
        f'<link rel="preload" href="lab.js?v={hashes["lab.js"]}" as="script">\n',
        f'<link rel="preload" href="lab.wasm?v={hashes["lab.wasm"]}" as="fetch" type="application/wasm" crossorigin>\n'])
    page = page.replace('<link rel="stylesheet"', preload + '<link rel="stylesheet"', 1)
    write_if_changed(os.path.join(build, "index.html"), page)

    urls = ["./"] + [f"{name}?v={hashes[name]}" for name in HASHED] + present
    with open(os.path.join(source, "sw.js"), encoding="utf-8") as f:
        worker = f.read()
    stamped = json.dumps({"version": version, "files": urls})
    marker = "/* stamped by web/stamp.py */ { version: '', files: [] }"
    if marker not in worker:
        sys.exit("stamp.py: sw.js has no place for the build's files")
    write_if_changed(os.path.join(build, "sw.js"), worker.replace(marker, stamped))


if __name__ == "__main__":
    main()
