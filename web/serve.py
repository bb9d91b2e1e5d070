#!/usr/bin/env python3
"""Serves the web build: the page, lab.js, lab.wasm and lab.data, gzipped for browsers that
take it (every browser does), with the WebAssembly type that streaming compilation needs.
    serve.py FOLDER HOST PORT"""
import gzip
import http.server
import os
import socket
import sys
import threading

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".css": "text/css",
         ".wasm": "application/wasm", ".data": "application/octet-stream", ".txt": "text/plain"}
_cache = {}
_cache_lock = threading.Lock()


def gzipped(path):
    stamp = os.stat(path).st_mtime_ns
    with _cache_lock:
        hit = _cache.get(path)
        if hit and hit[0] == stamp:
            return hit[1]
    with open(path, "rb") as f:
        body = gzip.compress(f.read(), compresslevel=6)
    with _cache_lock:
        _cache[path] = (stamp, body)
    return body


class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        ext = os.path.splitext(path)[1]
        if not os.path.isfile(path) or ext not in TYPES:
            return super().do_GET()
        zipped = "gzip" in self.headers.get("Accept-Encoding", "")
        if zipped:
            body = gzipped(path)
        else:
            with open(path, "rb") as f:
                body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", TYPES[ext])
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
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
