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

A "playback": {...} object makes the fake a recording DVR; it answers every
request the "on" table does not name:
  login (accepted unless "login_accepted": false; "keylock"; channel count
  "dvr_channels", else from the model), the range query (the recording's
  "start" and "end", [y,m,d,h,mi,s], packed as given even when invalid),
  play from a time (accepted inside [start, end], else refused with
  "refuse_word", 0), next frame (one CMD_PLAY_FRAME a request: a JPEG 2000
  frame record of the next of "channels" ([0,1,2,3]) at the play time, its
  frame time in words 0 and 1 and its play position in word 4; after the
  last channel the time moves by speed x "step_s" (1) forward or backward,
  stopping on the end or start; then "end_status" (3) or "start_status" (5)),
  stop ("stop_result", 1), live requests (a live picture "live_gap_ms" (40)
  later unless "live": false) and keep-alives (no answer). Pictures: "width",
  "height" (352 x 240), "model" (0x10004; 4 sends JPEG pictures), "flags"
  (bit 0: two channel colours side by side, bit 1: four in reading order),
  "mask", "standard"; one colour a channel, the channel code painted. Faults,
  counted in frames over the whole run so each fires once: "silent_after" k
  (no answer to anything on that connection), "close_after" k (closes, after
  CMD_DISCONNECTED with "close_with_notice"), "status_after" {"k": code} (a
  play status instead of frame k+1), "gap_ms" before each frame,
  "idle_close_ms" (closes a connection with no request for that long). A next
  frame without an accepted play gets status "idle_status" (2). Each play
  request, frame and status is logged before it is sent: {"sent": "frame", "time": [...],
  "channel": c, "position": p}, {"sent": "status", "code": n},
  {"sent": "play_from", "time": [...], "accepted": b}.
  With "events": [{"time": [y,m,d,h,mi,s], "channel": c, "code": n}, ...] an
  event-log request gets CMD_EVENTLOG_DATA with one 16-byte record each
  (logged {"sent": "eventlog", "records": n}); without it the request goes
  unanswered. With "log_ptz": true each CMD_PTZ_COMMAND is logged as
  {"ptz": {"address": a, "action": n, "name": "up"}} and each CMD_PTZ_BYTES as
  {"ptz": {"bytes": "<hex>", "baud_index": b}}; neither is answered, as the
  viewer waits for nothing.
How each connection ended is logged as a note: "eof" (the viewer shut its
side down in order) or "reset" (the connection was reset), then "closed".

--emit STEP OUT writes the bytes of one step's replies to a file and ends.
--demo needs no script: it is the playback mode over a recording of the last
hour before the fake started (local time), four channels at --size, one
colour each with the channel code painted, live pictures streaming to any
viewer that logs in, played frames about 100 ms apart (two and a half
recorded seconds a second), eight alarm, motion and video-loss events inside
the hour, and PTZ requests logged.
"""

import argparse
import calendar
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
CMD_PTZ_BYTES = 0x1037
CMD_PTZ_COMMAND = 0x5001
CMD_RANGE_REQUEST = 0x1061
CMD_RANGE_REPLY = 0x1062
CMD_DISCONNECTED = 0x1072
CMD_PLAY_FRAME = 0x1112
CMD_PLAY_FROM_REPLY = 0x1114
CMD_PLAY_STOP_REPLY = 0x1116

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


def make_ppm(width, height, color, code=None, model=0x10004, cells=None):
    """A picture of one colour, or with `cells` (columns, rows, colours in
    reading order) a grid of coloured cells, the channel code on top."""
    if cells is None:
        pix = [[tuple(color)] * width for _ in range(height)]
    else:
        cols, rows, colours = cells
        pix = [[tuple(colours[(y * rows // height) * cols + x * cols // width]) for x in range(width)]
               for y in range(height)]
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
        src = os.path.join(CACHE, "%s.%d.ppm" % (key, os.getpid()))  # one input per writer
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


def j2k_codestream(width, height, color, code=None, model=0x10004, cells=None):
    return cached([], make_ppm(width, height, color, code, model, cells), ".j2k")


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


def event_record(t, channel, code):
    """One 16-byte event-log record: year - 1996, month, day, hour, minute,
    second, channel, unused, event code, 7 unused."""
    return struct.pack("<9B7x", (t[0] - 1996) & 0xFF, t[1], t[2], t[3], t[4], t[5], channel & 0xFF, 0, code & 0xFF)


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
            # year - 1996, month, day, hour, minute, second, channel, unused,
            # event code (0x80-0x85), 7 unused
            data = b"".join(event_record([2024, 5, 6, 7, 8, i % 60], i % 16, 0x80 + i % 6)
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


# --- playback -----------------------------------------------------------------

CMD_PLAY_NEXT = 0x1111
CMD_PLAY_FROM = 0x1113
CMD_PLAY_STOP = 0x1115
CMD_KEEPALIVE = 0xFFFF0000

# One colour a channel, far enough apart to tell tiles by their centre pixel.
CHANNEL_COLOURS = [(200, 40, 40), (40, 180, 40), (40, 60, 200), (200, 180, 30),
                   (180, 40, 180), (30, 180, 180), (240, 130, 30), (120, 120, 120),
                   (120, 20, 20), (20, 100, 20), (20, 30, 110), (110, 100, 10),
                   (250, 160, 200), (160, 250, 160), (160, 180, 250), (240, 240, 240)]


def number(v):
    """A script number, given as a JSON number or as text such as "0x10016"."""
    return int(str(v), 0)


def to_seconds(t):
    """[y, m, d, h, mi, s] on a plain calendar, None when there is no such time."""
    y, mo, d, h, mi, sec = t
    if not (1 <= y <= 9999 and 1 <= mo <= 12 and 1 <= d <= calendar.monthrange(y, mo)[1]
            and 0 <= h < 24 and 0 <= mi < 60 and 0 <= sec < 60):
        return None
    return calendar.timegm((y, mo, d, h, mi, sec, 0, 0, 0))


def from_seconds(x):
    g = time.gmtime(x)
    return [g.tm_year, g.tm_mon, g.tm_mday, g.tm_hour, g.tm_min, g.tm_sec]


def unpack_date_time(date, tw):
    return [date >> 16, (date >> 8) & 0xFF, date & 0xFF, tw >> 24, (tw >> 16) & 0xFF, (tw >> 8) & 0xFF]


def frame_time_words(t):
    """The two words of a played frame's time."""
    return [((t[0] - 1996) << 8) | t[1], (t[2] << 24) | (t[3] << 16) | (t[4] << 8) | t[5]]


class Recording:
    """What the fake DVR has recorded, and the faults it plays, shared by every
    connection of one run: frames of each recorded channel every `step_s`
    seconds from start to end inclusive."""

    def __init__(self, cfg):
        self.cfg = cfg
        self.start = cfg.get("start", [2024, 1, 2, 3, 4, 5])
        self.end = cfg.get("end", [2024, 1, 2, 3, 6, 5])
        self.s0, self.s1 = to_seconds(self.start), to_seconds(self.end)
        self.channels = cfg.get("channels") or [0, 1, 2, 3]
        self.step = max(1, cfg.get("step_s", 1))
        self.model = number(cfg.get("model", 0x10004))
        self.flags = number(cfg.get("flags", 0))
        self.frames_sent = 0  # over all connections, so a fault fires once
        self.statuses_sent = set()
        self.pictures = {}

    def dvr_channels(self):
        if "dvr_channels" in self.cfg:
            return self.cfg["dvr_channels"]
        return {0x08: 8, 0x16: 16}.get(self.model & 0xFF, 4)

    def position(self, x):
        """Play position: a percentage for the JPEG model, else ten-thousandths of one."""
        span = self.s1 - self.s0
        scale = 100 if self.model == 4 else 1000000
        return (x - self.s0) * scale // span if span > 0 else 0

    def picture(self, channel):
        """The payload of one played picture of a channel (or of a CIF pair or
        quad group led by it), built once."""
        if channel in self.pictures:
            return self.pictures[channel]
        cfg = self.cfg
        w, h = cfg.get("width", 352), cfg.get("height", 240)
        colour = CHANNEL_COLOURS[channel % 16]
        if self.model == 4:
            data = jpeg_picture(w, h, colour, channel)
        else:
            cells = None
            if self.flags & 1:
                cells = (2, 1, [CHANNEL_COLOURS[(channel + i) % 16] for i in range(2)])
            elif self.flags & 2:
                cells = (2, 2, [CHANNEL_COLOURS[(channel + i) % 16] for i in range(4)])
            cs = j2k_codestream(w, h, colour, channel, self.model, cells)
            data = frame_record(cs, channel, self.model, self.flags, mask=number(cfg.get("mask", 0)),
                                standard=number(cfg.get("standard", 0xFFFF0000)))
        self.pictures[channel] = data
        return data

    def stamped(self, channel, t):
        """The channel's picture with its record header dated t."""
        data = self.picture(channel)
        if self.model == 4:
            return data
        out = bytearray(data)
        struct.pack_into("<6I", out, 96, t[0] - 1996, *t[1:])
        return bytes(out)


PTZ_ACTIONS = {0: "up", 1: "up-right", 2: "right", 3: "down-right", 4: "down", 5: "down-left", 6: "left",
               7: "up-left", 10: "focus far", 11: "focus near", 12: "zoom in", 13: "zoom out", 22: "stop"}


def ptz_note(command, words, data):
    """What a PTZ request asked for, for the log: the camera address and the
    action, or the raw camera-protocol bytes."""
    if command == CMD_PTZ_COMMAND:
        return {"address": words[0], "action": words[1], "name": PTZ_ACTIONS.get(words[1], "unknown")}
    n = min(words[1], max(0, len(data) - HEADER - BODY))
    return {"bytes": data[HEADER + BODY:HEADER + BODY + n].hex(), "baud_index": words[2]}


class PlaybackSession:
    """One connection's play state over a Recording. handle() answers one
    request; it returns False when the connection is to be closed."""

    def __init__(self, rec, conn, log, banner):
        self.rec, self.conn, self.log, self.banner = rec, conn, log, banner
        self.playing = False
        self.ended = False
        self.silent = False
        self.t = None
        self.index = 0
        self.backward = False
        self.speed = 1
        self.live_index = 0
        idle = rec.cfg.get("idle_close_ms")
        if idle:
            conn.settimeout(idle / 1000.0)

    def send(self, command, words, payload=b""):
        with SEND_LOCK:
            self.conn.sendall(packet(command, words, payload, banner=self.banner))

    def handle(self, command, data):
        if self.silent:
            return True
        rec, cfg = self.rec, self.rec.cfg
        words = struct.unpack_from("<8I", data, 28) if len(data) >= 60 else (0,) * 8
        if command == CMD_LOGIN:
            w0 = (1 if cfg.get("login_accepted", True) else 0) | (0x80000000 if cfg.get("keylock") else 0)
            self.send(CMD_LOGIN_REPLY, [w0, rec.dvr_channels()])
        elif command == CMD_RANGE_REQUEST:
            s, e = rec.start, rec.end
            self.send(CMD_RANGE_REPLY, [0, 0, pack_date(s), pack_time(s), pack_date(e), pack_time(e)])
        elif command == CMD_PLAY_FROM:
            self.play_from(words[1], words[2], words[3])
        elif command == CMD_PLAY_NEXT:
            return self.next_frame()
        elif command == CMD_PLAY_STOP:
            self.playing = False
            self.send(CMD_PLAY_STOP_REPLY, [cfg.get("stop_result", 1)])
        elif command == CMD_LIVE_REQUEST and cfg.get("live", True):
            time.sleep(cfg.get("live_gap_ms", 40) / 1000.0)
            ch = rec.channels[self.live_index % len(rec.channels)]
            self.live_index += 1
            self.send(CMD_LIVE_FRAME, [0, 0, 0, ch + 1, 0, 0xFFFF0000], rec.picture(ch))
        elif command == CMD_EVENTLOG_REQUEST and "events" in cfg:
            data = b"".join(event_record(e["time"], e.get("channel", 0), number(e.get("code", 0x80)))
                            for e in cfg["events"])
            self.log.write({"sent": "eventlog", "records": len(cfg["events"])})
            self.send(CMD_EVENTLOG_DATA, [], data)
        elif command in (CMD_PTZ_COMMAND, CMD_PTZ_BYTES) and cfg.get("log_ptz"):
            self.log.write({"ptz": ptz_note(command, words, data)})
        # A keep-alive, like any request, only keeps the connection from idling out.
        return True

    def play_from(self, date, tw, mode):
        rec = self.rec
        t = unpack_date_time(date, tw)
        x = to_seconds(t)
        ok = x is not None and rec.s0 is not None and rec.s1 is not None and rec.s0 <= x <= rec.s1
        self.playing, self.ended = ok, False
        if ok:
            self.t, self.index = x, 0
            self.backward = (mode >> 24) != 0
            self.speed = (mode >> 16) & 0xFF
        self.log.write({"sent": "play_from", "time": t, "accepted": ok})
        self.send(CMD_PLAY_FROM_REPLY, [1 if ok else rec.cfg.get("refuse_word", 0)])

    def status(self, code):
        # Word 3 = 1 announces a frame, so status 1 travels in the low byte of 0x101.
        self.log.write({"sent": "status", "code": code})
        self.send(CMD_PLAY_FRAME, [0, 0, 0, 0x101 if code == 1 else code, 0])

    def next_frame(self):
        rec, cfg = self.rec, self.rec.cfg
        if not self.playing:
            self.status(cfg.get("idle_status", 2))
            return True
        after = str(rec.frames_sent)
        if after in cfg.get("status_after", {}) and after not in rec.statuses_sent:
            rec.statuses_sent.add(after)
            self.playing = False
            self.status(cfg["status_after"][after])
            return True
        if self.ended:
            self.status(cfg.get("start_status", 5) if self.backward else cfg.get("end_status", 3))
            return True
        if cfg.get("gap_ms"):
            time.sleep(cfg["gap_ms"] / 1000.0)
        ch = rec.channels[self.index]
        t = from_seconds(self.t)
        pos = rec.position(self.t)
        w0, w1 = frame_time_words(t)
        # Logged before it goes out, so a test that has the frame finds it in the log.
        self.log.write({"sent": "frame", "time": t, "channel": ch, "position": pos})
        self.send(CMD_PLAY_FRAME, [w0, w1, 0, 1, pos], rec.stamped(ch, t))
        rec.frames_sent += 1
        self.advance()
        n = rec.frames_sent
        if n == cfg.get("silent_after"):
            self.log.note("silent")
            self.silent = True
        if n == cfg.get("close_after"):
            if cfg.get("close_with_notice"):
                self.send(CMD_DISCONNECTED, [])
            self.log.note("closing")
            return False
        return True

    def advance(self):
        """The next picture: the next channel at the same time, and after the
        last channel the time moved by speed x step towards the end (or the
        start), stopping on it, so the last frame carries its exact time."""
        rec = self.rec
        self.index += 1
        if self.index < len(rec.channels):
            return
        self.index = 0
        d = self.speed * rec.step
        if d == 0:
            return  # paused: the same moment again
        if self.backward:
            if self.t <= rec.s0:
                self.ended = True
            self.t = max(rec.s0, self.t - d)
        else:
            if self.t >= rec.s1:
                self.ended = True
            self.t = min(rec.s1, self.t + d)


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

    def write(self, obj):
        self.f.write(json.dumps(obj) + "\n")
        self.f.flush()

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
    """Every request until the viewer hangs up, each one logged."""
    while True:
        try:
            data = recv_packet(conn)
        except ConnectionResetError:
            log.note("reset")
            return
        except socket.timeout:
            log.note("idle")
            return
        if data is None:
            log.note("eof")
            return
        log.packet(data)
        yield data


def command_of(data):
    return struct.unpack_from("<I", data, 24)[0]


def serve_script(conn, script, log, recording=None):
    banner = script.get("banner", "KPXM PACKET1.42")
    counts = {}
    on = {int(k, 0): v for k, v in script.get("on", {}).items()}
    streams = []
    session = PlaybackSession(recording, conn, log, banner) if recording else None
    try:
        if "on_connect" in script and send_step(conn, script["on_connect"], banner, streams):
            return
        for data in requests(conn, log):
            command = command_of(data)
            steps = on.get(command)
            if not steps:
                if session and not session.handle(command, data):
                    return
                continue
            k = counts.get(command, 0)
            counts[command] = k + 1
            if send_step(conn, steps[min(k, len(steps) - 1)], banner, streams):
                return
    finally:
        for s in streams:
            s.end()


def demo_recording(width, height, now=None):
    """The demo's recording: the hour up to `now` (local time, to the second)
    of four channels, played at about two and a half recorded seconds a real
    second, with a few events inside it and PTZ requests logged."""
    end = list(time.localtime(now)[:6])
    x = to_seconds(end)
    start = from_seconds(x - 3600)
    # (seconds before the end, channel, event code)
    events = [(3000, 0, 0x80), (2990, 0, 0x81), (2400, 1, 0x84), (2380, 1, 0x85),
              (1500, 2, 0x82), (1440, 2, 0x83), (600, 3, 0x84), (590, 3, 0x85)]
    return {"start": start, "end": end, "channels": [0, 1, 2, 3], "width": width, "height": height,
            "gap_ms": 100, "live_gap_ms": 40, "log_ptz": True,
            "events": [{"time": from_seconds(x - back), "channel": c, "code": code} for back, c, code in events]}


def serve_demo(conn, log, recording):
    serve_script(conn, {"playback": recording.cfg}, log, recording)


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
    if a.demo:
        recording = Recording(demo_recording(width, height))
    else:
        recording = Recording(script["playback"]) if "playback" in script else None
    while True:
        conn, _ = srv.accept()
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        log.note("connected")
        try:
            if a.demo:
                serve_demo(conn, log, recording)
            else:
                serve_script(conn, script, log, recording)
        except (ConnectionError, OSError):
            pass
        finally:
            conn.close()
            log.note("closed")
        if a.once:
            return


if __name__ == "__main__":
    main()
