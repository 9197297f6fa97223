#!/usr/bin/env python3
"""A fake DVR on 127.0.0.1 for the viewer's link tests and for demos.

Written from the DVR's byte tables (packet header, body words, frame record,
channel code), independently of the viewer's own packet code.

Starts on a free port and prints "PORT <n>" on stdout. Every packet received
is logged as one JSON line (to --log, else stdout):
  {"seq": k, "command": c, "class": k, "length": n, "banner": "...",
   "words": [...], "hex": "<whole packet>"}

Answers come from a script (--script FILE, JSON):
  {"on": {"<command, e.g. 0x1001>": [step, step, ...]},
   "on_connect": step}
The k-th request of a command gets step k (the last one repeats). A step is a
list of replies written together in one write, or an object
  {"replies": [...], "split": n, "gap_ms": t, "delay_ms": t}
that writes the bytes in pieces of n bytes t ms apart after delay_ms; with
"stream": true the step's bytes are written again and again (gap_ms apart)
from then on, beside the answers, until the viewer ends the connection.
Replies (objects with "kind"):
  login      accepted (true), keylock, channels (4), banner ("KPXM PACKET1.42")
  range      start [y,m,d,h,mi,s], end [...]
  live_j2k   width, height, color [r,g,b], channel, model (0x10004),
             flags, marker (0xFFFFFFFA), word3 (channel+1), mask, corrupt
             (bad codestream bytes), picture_length (override)
  live_jpeg  width, height, color, channel (painted in byte 10 of the JPEG)
  eventlog   records (count) or hex
  play_from  accepted; play_stop result; play_frame word3, frame (j2k object)
  packet     command, class (1), length (header length field), words, payload_hex,
             truncate (true: only the bytes the length names, at least 28)
  raw        hex
  close      closes the connection
Banner of every reply: the script's "banner" (default "KPXM PACKET1.42").
How each connection ended is logged as a note: "eof" (the viewer shut its
side down in order) or "reset" (the connection was reset), then "closed".

--emit STEP OUT writes the bytes of one step's replies to a file and ends.
--demo streams live pictures of four channels (a colour each, channel code
painted) to any viewer that logs in, without a script.
"""

import argparse
import hashlib
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

HEADER = 28
BODY = 32
CMD_LOGIN = 0x1001
CMD_LOGIN_REPLY = 0x1002
CMD_LIVE_REQUEST = 0x1011
CMD_LIVE_FRAME = 0x1012
CMD_EVENTLOG_REQUEST = 0x1041
CMD_EVENTLOG_DATA = 0x1042
CMD_RANGE_REQUEST = 0x1061
CMD_RANGE_REPLY = 0x1062
CMD_DISCONNECTED = 0x1072
CMD_PLAY_FRAME = 0x1112
CMD_PLAY_FROM_REPLY = 0x1114
CMD_PLAY_STOP_REPLY = 0x1116

DEMO_COLOURS = [(200, 40, 40), (40, 180, 40), (40, 60, 200), (200, 180, 30)]

CACHE = os.path.join(tempfile.gettempdir(), "corvane_fake_dvr_cache")


def banner_bytes(text):
    b = text.encode("latin-1")[:15]
    return b + b"\0" * (16 - len(b))


def packet(command, words=(), payload=b"", banner="KPXM PACKET1.42", klass=1, length=None):
    w = list(words) + [0] * (8 - len(words))
    if length is None:
        length = HEADER + BODY + len(payload)
    return (banner_bytes(banner) + struct.pack("<III", length & 0xFFFFFFFF, klass, command)
            + struct.pack("<8I", *[x & 0xFFFFFFFF for x in w[:8]]) + payload)


# --- pictures ---------------------------------------------------------------

def paint_code4(pix, width, channel):
    """The 4-cell code: cells of 8 pixels at byte offsets 3952, 4080, 4208,
    4336 of a 4-byte-a-pixel picture, most significant first."""
    for n, off in enumerate((3952, 4080, 4208, 4336)):
        bit = (channel >> (3 - n)) & 1
        start = off // 4
        for p in range(start, start + 8):
            y, x = divmod(p, width)
            pix[y][x] = (255, 255, 255) if bit else (0, 0, 0)


def code27_byte(channel, sixteen):
    if sixteen:
        return channel if channel < 8 else (16 + channel - 8 if channel < 12 else 20 + channel - 12)
    return channel if channel < 4 else 16 + channel - 4


def paint_code27(pix, width, channel, sixteen=False):
    """The 27-group code: groups of 16 pixels from the start; bit 7 - g/2 of
    the code byte is bright pixels 8 to 15 of even group g."""
    code = code27_byte(channel, sixteen)
    for g in range(0, 16, 2):
        bit = (code >> (7 - g // 2)) & 1
        for p in range(g * 16 + 8, g * 16 + 16):
            y, x = divmod(p, width)
            pix[y][x] = (255, 255, 255) if bit else (0, 0, 0)


def make_ppm(width, height, color, code=None, model=0x10004):
    pix = [[tuple(color)] * width for _ in range(height)]
    pix = [list(r) for r in pix]
    if code is not None:
        if ((model >> 16) & 0xFF) == 2:
            paint_code27(pix, width, code, (model & 0xFF) == 0x16)
        else:
            paint_code4(pix, width, code)
    body = bytearray()
    for r in pix:
        for p in r:
            body += bytes(p)
    return b"P6\n%d %d\n255\n" % (width, height) + bytes(body)


def cached(tool_args, ppm, ext):
    key = hashlib.sha1(ppm + " ".join(tool_args).encode()).hexdigest()
    os.makedirs(CACHE, exist_ok=True)
    out = os.path.join(CACHE, key + ext)
    if not os.path.exists(out):
        src = os.path.join(CACHE, key + ".ppm")
        with open(src, "wb") as f:
            f.write(ppm)
        tmp = out + ".%d.tmp%s" % (os.getpid(), ext)
        if ext == ".j2k":
            cmd = ["opj_compress", "-i", src, "-o", tmp] + tool_args
            subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        else:
            with open(tmp, "wb") as f:
                subprocess.run(["cjpeg"] + tool_args + [src], check=True, stdout=f, stderr=subprocess.DEVNULL)
        os.replace(tmp, out)
        os.remove(src)
    with open(out, "rb") as f:
        return f.read()


def j2k_codestream(width, height, color, code=None, model=0x10004):
    return cached([], make_ppm(width, height, color, code, model), ".j2k")


def jpeg_picture(width, height, color, channel=0):
    data = bytearray(cached(["-quality", "90"], make_ppm(width, height, color), ".jpg"))
    data[10] = (data[10] & ~3) | (channel & 3)
    return bytes(data)


def word_reverse(data):
    data = data + b"\0" * (-len(data) % 4)
    out = bytearray(len(data))
    for i in range(0, len(data), 4):
        out[i:i + 4] = data[i:i + 4][::-1]
    return bytes(out)


def frame_record(codestream, channel=0, model=0x10004, flags=0, marker=0xFFFFFFFA,
                 picture_length=None, mask=0, standard=0xFFFF0000):
    h = bytearray(512)
    struct.pack_into("<I", h, 0, marker)
    struct.pack_into("<I", h, 4, model)
    struct.pack_into("<I", h, 12, 2)
    struct.pack_into("<I", h, 60, len(codestream) if picture_length is None else picture_length)
    struct.pack_into("<I", h, 64, (528 + len(codestream) + 511) // 512)
    struct.pack_into("<I", h, 72, 1)
    struct.pack_into("<I", h, 92, channel)
    struct.pack_into("<I", h, 128, flags)
    struct.pack_into("<I", h, 132, mask)
    struct.pack_into("<I", h, 188, standard)
    sub = word_reverse(bytes([0xFF, 0xFF, 0xFF, 0xF0]) + b"\0" * 12)  # stored F0 FF FF FF
    return bytes(h) + sub + word_reverse(codestream)


# --- replies ----------------------------------------------------------------

def pack_date(d):
    return (d[0] << 16) | (d[1] << 8) | d[2]


def pack_time(d):
    return (d[3] << 24) | (d[4] << 16) | (d[5] << 8)


def j2k_payload(r):
    ch = r.get("channel", 0)
    model = r.get("model", 0x10004)
    cs = j2k_codestream(r.get("width", 352), r.get("height", 240), r.get("color", [200, 40, 40]),
                        r.get("code", ch), model)
    if r.get("corrupt"):
        # Keep the main header's first marker and the end marker, spoil the rest.
        cs = cs[:2] + bytes((b ^ 0x5A) for b in cs[2:-2]) + cs[-2:]
    return frame_record(cs, ch, model, r.get("flags", 0), r.get("marker", 0xFFFFFFFA),
                        r.get("picture_length"), r.get("mask", 0))


def build_reply(r, banner):
    k = r["kind"]
    if k == "login":
        w0 = (1 if r.get("accepted", True) else 0) | (0x80000000 if r.get("keylock") else 0)
        return packet(CMD_LOGIN_REPLY, [w0, r.get("channels", 4)], banner=r.get("banner", banner))
    if k == "range":
        s, e = r.get("start", [2024, 1, 2, 3, 4, 5]), r.get("end", [2024, 1, 3, 4, 5, 6])
        return packet(CMD_RANGE_REPLY, [0, 0, pack_date(s), pack_time(s), pack_date(e), pack_time(e)], banner=banner)
    if k == "live_j2k":
        ch = r.get("channel", 0)
        return packet(CMD_LIVE_FRAME, [r.get("play_pos", 0), 0, 0, r.get("word3", ch + 1), r.get("record_pos", 0),
                                       r.get("blocked", 0xFFFF0000)], j2k_payload(r), banner=banner)
    if k == "live_jpeg":
        ch = r.get("channel", 0)
        pic = jpeg_picture(r.get("width", 352), r.get("height", 240), r.get("color", [40, 180, 40]), ch)
        return packet(CMD_LIVE_FRAME, [0, 0, 0, r.get("word3", ch + 1), 0, r.get("blocked", 0xFFFF0000)], pic,
                      banner=banner)
    if k == "eventlog":
        if "hex" in r:
            data = bytes.fromhex(r["hex"])
        else:
            data = b"".join(struct.pack("<6B2xII", 28, 5, 6, 7, 8, i % 60, i % 16, 1 + i % 6)
                            for i in range(r.get("records", 10)))
        return packet(CMD_EVENTLOG_DATA, [], data, banner=banner)
    if k == "play_from":
        return packet(CMD_PLAY_FROM_REPLY, [1 if r.get("accepted", True) else 0], banner=banner)
    if k == "play_stop":
        return packet(CMD_PLAY_STOP_REPLY, [r.get("result", 1)], banner=banner)
    if k == "play_frame":
        payload = j2k_payload(r["frame"]) if "frame" in r else b""
        return packet(CMD_PLAY_FRAME, r.get("words", [0x1C0105, 0x06070809, 0, 1, 50]), payload, banner=banner)
    if k == "disconnected":
        return packet(CMD_DISCONNECTED, [], banner=banner)
    if k == "packet":
        data = packet(int(str(r["command"]), 0), r.get("words", []), bytes.fromhex(r.get("payload_hex", "")),
                      banner=r.get("banner", banner), klass=r.get("class", 1), length=r.get("length"))
        if r.get("truncate"):
            data = data[:max(r.get("length", len(data)), HEADER)]
        return data
    if k == "raw":
        return bytes.fromhex(r["hex"])
    raise ValueError("unknown reply kind " + k)


# --- server -----------------------------------------------------------------

class Log:
    def __init__(self, path):
        self.f = open(path, "a", buffering=1) if path else sys.stdout
        self.seq = 0

    def packet(self, data):
        banner = data[:16].split(b"\0", 1)[0].decode("latin-1")
        length, klass, command = struct.unpack_from("<III", data, 16)
        words = list(struct.unpack_from("<8I", data, 28)) if len(data) >= 60 else []
        self.f.write(json.dumps({"seq": self.seq, "command": command, "class": klass, "length": length,
                                 "banner": banner, "words": words, "hex": data.hex()}) + "\n")
        self.f.flush()
        self.seq += 1

    def note(self, text):
        self.f.write(json.dumps({"note": text}) + "\n")
        self.f.flush()


def recv_exact(conn, n):
    buf = b""
    while len(buf) < n:
        part = conn.recv(n - len(buf))
        if not part:
            return None
        buf += part
    return buf


# Writes of a step and of a stream never interleave inside a packet.
SEND_LOCK = threading.Lock()


class Streamer:
    """Writes the same bytes again and again until stopped or the connection fails."""

    def __init__(self, conn, data, gap_ms):
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, args=(conn, data, gap_ms / 1000.0), daemon=True)
        self.thread.start()

    def run(self, conn, data, gap):
        try:
            while not self.stop.is_set():
                with SEND_LOCK:
                    conn.sendall(data)
                time.sleep(gap)
        except OSError:
            pass

    def end(self):
        self.stop.set()
        self.thread.join(5)


def send_step(conn, step, banner, streams=None):
    if isinstance(step, list):
        step = {"replies": step}
    if step.get("delay_ms"):
        time.sleep(step["delay_ms"] / 1000.0)
    replies = step.get("replies", [])
    data = b"".join(build_reply(r, banner) for r in replies if r.get("kind") not in ("close", "silence"))
    if step.get("stream") and streams is not None:
        streams.append(Streamer(conn, data, step.get("gap_ms", 2)))
        return False
    split = step.get("split", 0)
    if split and split > 0:
        for i in range(0, len(data), split):
            with SEND_LOCK:
                conn.sendall(data[i:i + split])
            time.sleep(step.get("gap_ms", 2) / 1000.0)
    elif data:
        with SEND_LOCK:
            conn.sendall(data)
    return any(r.get("kind") == "close" for r in replies)


def recv_packet(conn):
    """One whole request: the header, then as many bytes as its length says."""
    head = recv_exact(conn, HEADER)
    if head is None:
        return None
    length = struct.unpack_from("<I", head, 16)[0]
    rest = recv_exact(conn, max(length, HEADER + BODY) - HEADER)
    return None if rest is None else head + rest


def requests(conn, log):
    """The command of every request until the viewer hangs up, each one logged."""
    while True:
        try:
            data = recv_packet(conn)
        except ConnectionResetError:
            log.note("reset")
            return
        if data is None:
            log.note("eof")
            return
        log.packet(data)
        yield struct.unpack_from("<I", data, 24)[0]


def serve_script(conn, script, log):
    banner = script.get("banner", "KPXM PACKET1.42")
    counts = {}
    on = {int(k, 0): v for k, v in script.get("on", {}).items()}
    streams = []
    try:
        if "on_connect" in script and send_step(conn, script["on_connect"], banner, streams):
            return
        for command in requests(conn, log):
            steps = on.get(command)
            if not steps:
                continue
            k = counts.get(command, 0)
            counts[command] = k + 1
            if send_step(conn, steps[min(k, len(steps) - 1)], banner, streams):
                return
    finally:
        for s in streams:
            s.end()


def serve_demo(conn, log, width, height):
    frames = [build_reply({"kind": "live_j2k", "width": width, "height": height, "color": list(DEMO_COLOURS[c]),
                           "channel": c}, "KPXM PACKET1.42") for c in range(4)]
    n = 0
    for command in requests(conn, log):
        if command == CMD_LOGIN:
            conn.sendall(build_reply({"kind": "login"}, "KPXM PACKET1.42"))
        elif command == CMD_RANGE_REQUEST:
            conn.sendall(build_reply({"kind": "range"}, "KPXM PACKET1.42"))
        elif command == CMD_LIVE_REQUEST:
            time.sleep(0.04)
            conn.sendall(frames[n % 4])
            n += 1


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--script")
    ap.add_argument("--log")
    ap.add_argument("--demo", action="store_true")
    ap.add_argument("--size", default="720x480")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--once", action="store_true", help="serve one connection, then end")
    ap.add_argument("--emit", nargs=2, metavar=("STEP_JSON", "OUT"),
                    help="write the bytes of one step (a JSON list of replies) to OUT and end")
    a = ap.parse_args()
    if a.emit:
        with open(a.emit[0]) as f:
            replies = json.load(f)
        with open(a.emit[1], "wb") as f:
            f.write(b"".join(build_reply(r, "KPXM PACKET1.42") for r in replies))
        return
    for tool in ("opj_compress", "cjpeg"):
        if shutil.which(tool) is None:
            print("MISSING " + tool, flush=True)
    script = {}
    if a.script:
        with open(a.script) as f:
            script = json.load(f)
    width, height = (int(x) for x in a.size.split("x"))
    srv = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    srv.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    srv.bind(("127.0.0.1", a.port))
    srv.listen(4)
    print("PORT %d" % srv.getsockname()[1], flush=True)
    log = Log(a.log)
    while True:
        conn, _ = srv.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        log.note("connected")
        try:
            if a.demo:
                serve_demo(conn, log, width, height)
            else:
                serve_script(conn, script, log)
        except (ConnectionError, OSError):
            pass
        finally:
            conn.close()
            log.note("closed")
        if a.once:
            return


if __name__ == "__main__":
    main()
