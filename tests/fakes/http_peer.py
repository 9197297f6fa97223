#!/usr/bin/env python3
"""A dynamic-DNS service stand-in on 127.0.0.1 for the tests.

Listens on a free port and prints it on the first line of standard output;
with --cert and --key it speaks https with that certificate.
Each request's line and headers are appended to the --log file as

    > GET /address?id=x HTTP/1.0
    Host: 127.0.0.1:PORT
    ...
    (a blank line)

The answer is chosen by the path (the query is ignored):

    /address      200, "203.0.113.7:50000" and a line end
    /errorpage    200, an HTML page whose text holds "http://" but no address
    /notfound     404, a body with "http://" in it (a colon, yet an error)
    /status500    500, "<html><body>Internal error</body></html>"
    /redirect     302 to /address
    /huge         200, many megabytes of "A" without a colon
    /slow         200, the address after --slow seconds
    /hang         reads the request and never answers
    /close        reads the request and closes the connection
    /auth         200, the Authorization header it got (or "none")
    /echo         200, the request body it got (POST)
    anything else 404
"""
import argparse
import http.server
import socketserver
import ssl
import sys
import threading
import time

ADDRESS = b"203.0.113.7:50000\r\n"
ERROR_PAGE = (b"<html><head><title>DDNS</title></head><body>Member not registered. "
              b"See http://ddns.invalid/help</body></html>")
NOT_FOUND = b"<html><body>No such page: http://ddns.invalid/x</body></html>"
SERVER_ERROR = b"<html><body>Internal error</body></html>"
HUGE_BYTES = 64 * 1024 * 1024


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "ddns-peer"
    sys_version = ""

    def log_message(self, fmt, *args):  # quiet on stderr
        pass

    def record(self, body=b""):
        with self.server.log_lock:
            with open(self.server.log_path, "ab") as f:
                f.write(b"> " + self.requestline.encode("latin-1") + b"\n")
                for name, value in self.headers.items():
                    f.write(name.encode("latin-1") + b": " + value.encode("latin-1") + b"\n")
                if body:
                    f.write(b"BODY " + body.hex().encode("ascii") + b"\n")
                f.write(b"\n")

    def answer(self, status, body, extra=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self.serve(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        self.serve(self.rfile.read(min(length, 1 << 20)))

    def serve(self, body):
        self.record(body)
        path = self.path.split("?", 1)[0]
        try:
            if path == "/address":
                self.answer(200, ADDRESS)
            elif path == "/errorpage":
                self.answer(200, ERROR_PAGE)
            elif path == "/notfound":
                self.answer(404, NOT_FOUND)
            elif path == "/status500":
                self.answer(500, SERVER_ERROR)
            elif path == "/redirect":
                self.answer(302, b"", [("Location", "/address")])
            elif path == "/huge":
                self.send_response(200)
                self.send_header("Content-Length", str(HUGE_BYTES))
                self.end_headers()
                block = b"A" * 65536
                for _ in range(HUGE_BYTES // len(block)):
                    self.wfile.write(block)
            elif path == "/slow":
                time.sleep(self.server.slow_s)
                self.answer(200, ADDRESS)
            elif path == "/hang":
                time.sleep(60)
            elif path == "/close":
                self.close_connection = True
                self.connection.shutdown(2)
            elif path == "/auth":
                self.answer(200, self.headers.get("Authorization", "none").encode("latin-1"))
            elif path == "/echo":
                self.answer(200, body)
            else:
                self.answer(404, b"<html><body>Not found</body></html>")
        except (BrokenPipeError, ConnectionResetError, OSError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--slow", type=float, default=1.0)
    parser.add_argument("--cert", help="answer https with this certificate (PEM)")
    parser.add_argument("--key", help="the certificate's private key (PEM)")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.log_path = args.log
    server.log_lock = threading.Lock()
    server.slow_s = args.slow
    open(args.log, "wb").close()
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
