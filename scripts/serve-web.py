#!/usr/bin/env python3
"""Serves the built page (build/web) on 127.0.0.1 only.

    scripts/serve-web.py [DIR] [PORT]      defaults: build/web 8000; PORT 0 picks a free port

Prints "serving http://127.0.0.1:PORT/" once it listens. The page is served cross-origin
isolated (COOP and COEP headers) so that its timer is precise enough for the speed figure.
"""
import functools
import http.server
import os
import sys


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".wasm": "application/wasm",
        ".wav": "audio/wav",
        ".webmanifest": "application/manifest+json",
    }

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, format, *args):  # quiet: a test reads only the first line
        pass


def main(argv):
    directory = argv[1] if len(argv) > 1 else "build/web"
    port = int(argv[2]) if len(argv) > 2 else 8000
    if not os.path.isfile(os.path.join(directory, "index.html")):
        print(f"serve-web: {directory} has no index.html (make web builds the page)", file=sys.stderr)
        return 1
    handler = functools.partial(PageHandler, directory=directory)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        print(f"serve-web: cannot listen on 127.0.0.1:{port}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"serving http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
