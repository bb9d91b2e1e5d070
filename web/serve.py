#!/usr/bin/env python3
"""Serves the web build: the page, lab.js, lab.wasm and lab.data, gzipped for browsers that
take it (every browser does), with the WebAssembly type that streaming compilation needs.
A file asked for by its content's name (NAME?v=HASH, see stamp.py) never changes, so browsers
may keep it for good; one asked for by another content's name is not here (404). The rest is
checked at every visit by its ETag.
    serve.py FOLDER HOST PORT"""
import gzip
import hashlib
import http.server
import os
import socket
import sys
import threading

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
         ".wasm": "application/wasm", ".data": "application/octet-stream", ".txt": "text/plain",
         ".png": "image/png", ".webmanifest": "application/manifest+json"}
IMMUTABLE = "public, max-age=31536000, immutable"
_cache = {}
_cache_lock = threading.Lock()


def prepared(path):
    """(gzipped body, ETag, content name) of a file, kept until the file changes. The content
    name is the one stamp.py gives it (NAME?v=HASH)."""
    stamp = os.stat(path).st_mtime_ns
    with _cache_lock:
        hit = _cache.get(path)
        if hit and hit[0] == stamp:
            return hit[1:]
    with open(path, "rb") as f:
        raw = f.read()
    body = gzip.compress(raw, compresslevel=6)
    digest = hashlib.sha256(raw).hexdigest()
    etag = '"' + digest[:20] + '"'
    with _cache_lock:
        _cache[path] = (stamp, body, etag, digest[:16])
    return body, etag, digest[:16]


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        ext = os.path.splitext(path)[1]
        if not os.path.isfile(path) or ext not in TYPES:
            return super().do_GET()
        zipped = "gzip" in self.headers.get("Accept-Encoding", "")
        body, etag, name = prepared(path)
        asked = [v for k, _, v in (p.partition("=") for p in self.path.partition("?")[2].split("&")) if k == "v"]
        if asked and asked[0] != name:
            # Another build's file: answering with this build's bytes under that name would mix
            # the two in a page (and in every cache that keeps it).
            self.send_response(404)
            self.send_header("Cache-Control", "no-store")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if zipped:
            etag = etag[:-1] + '-gz"'  # one tag per representation
        else:
            with open(path, "rb") as f:
                body = f.read()
        hashed = bool(asked)
        if not hashed and etag in [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Cache-Control", "no-cache")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES[ext])
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", IMMUTABLE if hashed else "no-cache")
        self.send_header("ETag", etag)
        self.send_header("Vary", "Accept-Encoding")
        if zipped:
            self.send_header("Content-Encoding", "gzip")
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, fmt, *args):
        pass


def main():
    folder, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])
    os.chdir(folder)
    family = socket.AF_INET6 if ":" in host else socket.AF_INET
    http.server.ThreadingHTTPServer.address_family = family
    server = http.server.ThreadingHTTPServer((host, port), Handler)
    shown = f"[{host}]" if ":" in host else host
    print(f"Lab is served at http://{shown}:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
