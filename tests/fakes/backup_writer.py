#!/usr/bin/env python3
"""Writes frame-stream backup files for the player's tests.

Written from the DVR's byte tables (frame record header, picture sub-header,
word-reversed data, audio block, part files), independently of the player.

    backup_writer.py DESCRIPTION.json FOLDER [--manifest OUT.json] [--lines OUT.txt]

writes the part files into FOLDER and the manifest: as JSON to --manifest,
as lines to --lines (one "part ..." or "record ..." line per item, of
key=value pairs, lists joined by "," and lists of lists by "/", a part's
path last), else as JSON on stdout.
From Python: write_backup(folder, description) -> manifest.

Description (every key optional):
  name "backup"             base name of the part files
  model 0x10004             DvrModelCode (number or "0x..." text)
  standard "ntsc"|"pal"     video standard word 0xFFFF0000 / 0xFFFF0001
  interval 2                frame interval in fields (+12)
  group 1                   group size (+72)
  quality 3                 picture quality (PictureFlags bits 24-31)
  mask 0                    ChannelMask (+132)
  start [2024,1,2,3,4,5]    time of the first record
  seconds_per_record 1      time step from one record to the next
  sector_base 4096          own sector number = sector_base + offset / 512
  min_sectors 7             picture records padded to this many sectors
  cs_mod4 null              codestream length modulo 4 (null: made even)
  texture false             striped pictures instead of flat colours
  rate null                 opj_compress compression ratio (-r); null: lossless
  write_order [..]          order in which the part files are created
  parts [part, ...]
A part: ext (".rqz" for the first, then ".RQ0", ".RQ1", ...), name, missing
(true: not written, its extension is still used up), model, head_hex (bytes
at offset 0), head_size 65536 (where the records start), size (file size
after writing: a larger size leaves a sparse tail, a smaller one cuts),
cut (cut the file short at this offset), patches [{at, hex}] (bytes written
over the file at the end, at < 0 from the size), part_audio (+220 of the first
record; default 1 when the model is of generation 3 and a record carries
audio), records [record, ...].
A record: kind "plain" | "pair" | "quad" | "field" (a picture record),
"frame" (two field records, first then second), "audio" (an audio-only
record: header and AudioBlock, 3 sectors) or "empty" (a header sector
alone, no picture; extra_sectors adds zero sectors to it);
channel, repeat (n copies, times going on), field "first"|"second"|"other"
(sub-header byte F0 / F1 / 00), time [y,m,d,h,mi,s] (later records go on
from it), advance (seconds added
before this record), at (file offset; negative: from the part's size),
gap_sectors (empty sectors before it), color [r,g,b] / colors (one per
channel of a pair or quad), code (channel code painted, default channel),
width 720, height (default the field lines; "frame": twice that), texture, rate, cs_mod4,
codestream_hex (these bytes as the picture instead of a made one), corrupt
(codestream bytes spoilt but for the first marker and the end pair), no_eoc
(the end pair FF D9 zeroed),
audio {lanes: [hex | length | null] x4, count, seq, mask} (an AudioBlock at
the end of a picture record), extra_sectors (padding inside the record),
min_sectors,
and raw overrides of the header words: marker, model, interval,
length_sectors, picture_length, group, flags, mask, mask2, word140, word144,
standard_word, descriptor, seq, lane_mask, own_sector, prev_sector, and
time_high (a value for bits 16-31 of the six date and time words).

Audio lanes may also be {"tone": hz, "level": 0.5} (µ-law samples of a sine at
8 kHz, the phase going on from block to block of the same lane; a sample
that would be 0x80 is written 0x81).

A group-format backup ("format": "group") is one file of 512-byte group
headers ("ZQLT", the four channels' payload sizes in sectors at +40, the date
at +92 (year - 1996, month, day), the time at +96 (hour, minute, second), the
frame sequence at +100), each followed by its channels' JPEG pictures made
with cjpeg (byte 10 holding the channel), each padded with "fill" bytes to
whole sectors. Keys: name, start, seconds_per_group 1, head_blocks 0 (zero
sectors before the first header), tail (zero bytes after the last group;
default 1,400,832, enough for the trailing header to be found), fill 255,
width 352, height 240, quality 75, grey false, odd true (pictures of odd
length, so that a picture's end D9 FF lies at an even offset), sequence 1,
sequence_step 2, groups [group, ...]. A group: channels [0, 1, 2, 3], repeat,
time, advance, seq, color / colors, width, height, grey, sizes (raw sizes at
+40), magic_hex, channel_bytes (byte 10 of each picture, in order),
picture_hex (bytes of each picture instead of a made one, in order), cut (the
file cut short at this offset from the group's header). The manifest has a
"part" line for the file and a "group" line per group.

Pictures are 720 wide (pairs: two channels of 360; quads: channel + k at
quarter k, 0 top left, 1 top right, 2 bottom left, 3 bottom right, rows
counted from the top), painted in the channel's colour with the channel code
(4-cell for generations 1 and 3, 27-group otherwise) and compressed with
opj_compress (cached). Everything from offset 512 of a record is stored with
each 4-byte group reversed.
"""

import array
import datetime
import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile

CACHE = os.path.join(tempfile.gettempdir(), "corvane_backup_writer_cache")

SECTOR = 512
HEAD = 0x10000
NTSC, PAL = 0xFFFF0000, 0xFFFF0001
MARKER = 0xFFFFFFFA
FLAG_PAIR, FLAG_QUAD, FLAG_FULL = 1, 2, 4
AUDIO_IN_RECORD, AUDIO_ONLY = 0x8000, 0xC000
AUDIO_BLOCK = 1024
# The player shows no picture from a record of 6 sectors or fewer (and takes
# one of 3 for audio only), so picture records are padded to 7 at least, as
# a camera's pictures are larger anyway.
MIN_PICTURE_SECTORS = 7
FIELD_BYTE = {"first": 0xF0, "second": 0xF1, "other": 0x00}

PALETTE = [(200, 40, 40), (40, 180, 40), (40, 60, 200), (200, 180, 30),
           (180, 40, 180), (30, 180, 180), (120, 120, 120), (230, 120, 30),
           (90, 30, 30), (30, 90, 30), (30, 30, 90), (90, 90, 30),
           (90, 30, 90), (30, 90, 90), (160, 200, 100), (100, 160, 220)]
WHITE, BLACK = (255, 255, 255), (0, 0, 0)

TOP_KEYS = {"format", "name", "model", "standard", "interval", "group", "quality", "mask", "start", "seconds_per_record",
            "sector_base", "min_sectors", "cs_mod4", "texture", "rate", "write_order", "parts"}
PART_KEYS = {"ext", "name", "missing", "model", "head_hex", "head_size", "size", "cut", "patches", "part_audio",
             "records"}
RECORD_KEYS = {"kind", "channel", "repeat", "field", "time", "advance", "at", "gap_sectors", "color", "colors", "code",
               "width", "height", "texture", "rate", "cs_mod4", "codestream_hex", "corrupt", "no_eoc", "audio", "extra_sectors",
               "min_sectors", "quality", "marker", "model", "interval", "length_sectors", "picture_length", "group",
               "flags", "mask", "mask2", "word140", "word144", "standard_word", "descriptor", "seq", "lane_mask",
               "own_sector", "prev_sector", "time_high"}
AUDIO_KEYS = {"lanes", "count", "seq", "mask"}
GROUP_TOP_KEYS = {"format", "name", "start", "seconds_per_group", "head_blocks", "tail", "fill", "width", "height",
                  "quality", "grey", "odd", "sequence", "sequence_step", "groups"}
GROUP_KEYS = {"channels", "repeat", "time", "advance", "seq", "color", "colors", "width", "height", "grey", "sizes",
              "magic_hex", "channel_bytes", "picture_hex", "cut"}
KINDS = {"plain", "pair", "quad", "field", "frame", "audio", "empty"}


class DescriptionError(Exception):
    pass


def check_description(desc):
    """Refuses keys and values the writer does not know, so that a typing
    mistake in a test's description cannot pass as a different file."""
    def keys(obj, allowed, where):
        if not isinstance(obj, dict):
            raise DescriptionError("%s is not an object" % where)
        unknown = sorted(set(obj) - allowed)
        if unknown:
            raise DescriptionError("%s: unknown key %s" % (where, ", ".join(unknown)))

    if desc.get("format") == "group":
        keys(desc, GROUP_TOP_KEYS, "description")
        for j, g in enumerate(desc.get("groups", [])):
            keys(g, GROUP_KEYS, "group %d" % j)
        return
    if desc.get("format", "frame") != "frame":
        raise DescriptionError("format must be frame or group")
    keys(desc, TOP_KEYS, "description")
    if desc.get("standard", "ntsc") not in ("ntsc", "pal"):
        raise DescriptionError("standard must be ntsc or pal")
    parts = desc.get("parts", [{}])
    if sorted(desc.get("write_order", range(len(parts)))) != list(range(len(parts))):
        raise DescriptionError("write_order must name every part once")
    for i, p in enumerate(parts):
        keys(p, PART_KEYS, "part %d" % i)
        for j, r in enumerate(p.get("records", [])):
            where = "part %d record %d" % (i, j)
            keys(r, RECORD_KEYS, where)
            if r.get("kind", "plain") not in KINDS:
                raise DescriptionError("%s: unknown kind %s" % (where, r["kind"]))
            if r.get("field", "first") not in FIELD_BYTE:
                raise DescriptionError("%s: field must be first, second or other" % where)
            if "audio" in r:
                keys(r["audio"], AUDIO_KEYS, where + " audio")
            if "at" in r and number(r["at"]) < 0 and "size" not in p:
                raise DescriptionError("%s: a negative at needs the part's size" % where)


def word_reverse(data):
    """The bytes of each 4-byte group in reverse order (a short last group
    completed with zeros first)."""
    a = array.array("I", data + bytes(-len(data) % 4))
    assert a.itemsize == 4
    a.byteswap()
    return a.tobytes()


def number(v):
    return int(v, 0) if isinstance(v, str) else int(v)


# --- pictures ---------------------------------------------------------------

class Picture:
    """An RGB picture as rows of bytes."""

    def __init__(self, width, height, color):
        self.width, self.height = width, height
        self.pix = bytearray(bytes(color) * (width * height))

    def fill(self, x, y, w, h, color, texture=False):
        """A rectangle of one colour, or with `texture` of 8-pixel stripes
        of it and a lighter shade, shifted from row to row (detail that
        makes the codestream and its decoding cost like a camera's)."""
        if not texture:
            row = bytes(color) * w
            for r in range(y, y + h):
                o = (r * self.width + x) * 3
                self.pix[o:o + 3 * w] = row
            return
        light = bytes(min(255, v + 48) for v in color)
        long_row = (bytes(color) * 8 + light * 8) * (w // 16 + 2)
        for r in range(y, y + h):
            o = (r * self.width + x) * 3
            shift = (r * 3) % 16 * 3
            self.pix[o:o + 3 * w] = long_row[shift:shift + 3 * w]

    def paint_pixels(self, first, count, color):
        """Pixels `first` onward in reading order (the code readers work on
        byte offsets of a 4-byte-a-pixel picture)."""
        for p in range(first, first + count):
            self.pix[p * 3:p * 3 + 3] = bytes(color)

    def ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + bytes(self.pix)


def code27_value(channel, sixteen):
    """Code byte whose low five bits the 27-group table maps to `channel`."""
    if sixteen:
        return channel if channel < 8 else 16 + (channel - 8)
    return channel if channel < 4 else 16 + (channel - 4)


def paint_channel_code(pic, channel, model):
    generation, sixteen = (model >> 16) & 0xFF, (model & 0xFF) == 0x16
    if generation in (1, 3):
        # Four cells of 8 pixels at byte offsets 3952, 4080, 4208, 4336.
        for n, offset in enumerate((3952, 4080, 4208, 4336)):
            on = (channel >> (3 - n)) & 1
            pic.paint_pixels(offset // 4, 8, WHITE if on else BLACK)
    else:
        # Pixels 8-15 of even group g (16 pixels a group) carry bit 7 - g/2.
        code = code27_value(channel, sixteen)
        for g in range(0, 16, 2):
            on = (code >> (7 - g // 2)) & 1
            pic.paint_pixels(g * 16 + 8, 8, WHITE if on else BLACK)


def picture_areas(kind, width, height):
    """(x, y, w, h) of each channel's area, rows from the top."""
    if kind == "pair":
        half = width // 2
        return [(0, 0, half, height), (half, 0, width - half, height)]
    if kind == "quad":
        hw, hh = width // 2, height // 2
        return [(0, 0, hw, hh), (hw, 0, width - hw, hh), (0, hh, hw, height - hh), (hw, hh, width - hw, height - hh)]
    return [(0, 0, width, height)]


def add_comment(cs, n):
    """The codestream with a COM segment of n text bytes after SIZ (changes
    only its length)."""
    if n <= 0 or len(cs) < 6 or cs[2:4] != b"\xff\x51":
        return cs
    at = 4 + struct.unpack_from(">H", cs, 4)[0]
    seg = b"\xff\x64" + struct.pack(">HH", 4 + n, 1) + b"w" * n
    return cs[:at] + seg + cs[at:]


def compress(ppm, args):
    """opj_compress's codestream for a picture, kept in a cache folder. Each
    process writes its own input and output files and moves the result in
    whole, so that writers running at once never read a half-written file."""
    key = hashlib.sha1(ppm + " ".join(args).encode()).hexdigest()
    out = os.path.join(CACHE, key + ".j2k")
    if not os.path.exists(out):
        os.makedirs(CACHE, exist_ok=True)
        src = os.path.join(CACHE, "%s.%d.ppm" % (key, os.getpid()))
        tmp = os.path.join(CACHE, "%s.%d.tmp.j2k" % (key, os.getpid()))
        with open(src, "wb") as f:
            f.write(ppm)
        try:
            subprocess.run(["opj_compress", "-i", src, "-o", tmp] + args, check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            os.replace(tmp, out)
        finally:
            os.remove(src)
            if os.path.exists(tmp):
                os.remove(tmp)
    with open(out, "rb") as f:
        return f.read()


def codestream(pic, mod4, rate=None):
    cs = compress(pic.ppm(), [] if rate is None else ["-r", str(rate)])
    want = (len(cs) + (len(cs) & 1)) % 4 if mod4 is None else mod4 % 4
    n = (want - (len(cs) + 6)) % 4 or 4   # a COM segment is 6 + n bytes
    return cs if len(cs) % 4 == want else add_comment(cs, n)


# --- audio ------------------------------------------------------------------

def lane_samples(k, n):
    out = bytearray(((k + 1) * 37 + j * 5) & 0xFF for j in range(n))
    return bytes(0x81 if b == 0x80 else b for b in out)


def mulaw(sample):
    """G.711 µ-law byte of a 16-bit sample."""
    sign = 0x80 if sample < 0 else 0
    magnitude = min(abs(int(sample)), 32635) + 0x84
    exponent = 7
    while exponent > 0 and not magnitude & (0x4000 >> (7 - exponent)):
        exponent -= 1
    mantissa = (magnitude >> (exponent + 3)) & 0x0F
    return ~(sign | (exponent << 4) | mantissa) & 0xFF


TONE_PHASE = {}


def tone_samples(k, n, tone):
    """n µ-law samples of a sine, going on from where lane k's last block
    ended."""
    import math
    hz, level = float(tone["tone"]), float(tone.get("level", 0.5))
    start = TONE_PHASE.get((k, hz), 0)
    TONE_PHASE[(k, hz)] = start + n
    out = bytes(mulaw(level * 32767 * math.sin(2 * math.pi * hz * (start + j) / 8000.0)) for j in range(n))
    return bytes(0x81 if b == 0x80 else b for b in out)


def audio_block(desc):
    """A 1024-byte block (before storing): lane k is byte k of each 4-byte
    group; a lane ends with two groups holding 0x80."""
    lanes = []
    for k, lane in enumerate((desc.get("lanes") or [200, 200, 200, 200]) + [None] * 4):
        if k == 4:
            break
        if lane is None:
            lanes.append(None)
        elif isinstance(lane, str):
            lanes.append(bytes.fromhex(lane)[:AUDIO_BLOCK // 4 - 2])
        elif isinstance(lane, dict):
            lanes.append(tone_samples(k, min(int(lane.get("length", AUDIO_BLOCK // 4 - 2)), AUDIO_BLOCK // 4 - 2),
                                      lane))
        else:
            lanes.append(lane_samples(k, min(int(lane), AUDIO_BLOCK // 4 - 2)))
    block = bytearray([0x80]) * AUDIO_BLOCK
    for k, lane in enumerate(lanes):
        for j, b in enumerate(lane or b""):
            block[4 * j + k] = b
    longest = max((len(x) for x in lanes if x is not None), default=0)
    count = number(desc.get("count", min(255, longest + 2)))
    mask = number(desc.get("mask", sum(1 << k for k, x in enumerate(lanes) if x is not None)))
    info = {"count": count, "mask": mask, "lanes": [None if x is None else x.hex() for x in lanes]}
    return bytes(block), info


# --- records ----------------------------------------------------------------

def add_seconds(t, seconds):
    d = datetime.datetime(*t) + datetime.timedelta(seconds=seconds)
    return [d.year, d.month, d.day, d.hour, d.minute, d.second]


class Writer:
    def __init__(self, desc):
        self.desc = desc
        self.model = number(desc.get("model", 0x10004))
        self.pal = desc.get("standard", "ntsc") == "pal"
        self.lines = 288 if self.pal else 240
        self.start = list(desc.get("start", [2024, 1, 2, 3, 4, 5]))
        self.step = float(desc.get("seconds_per_record", 1))
        self.elapsed = 0.0
        self.first_time = True
        self.seq = 0
        self.sector_base = number(desc.get("sector_base", 4096))
        self.pictures = {}   # codestreams made in this run, by what they show

    def next_time(self, r):
        self.elapsed += float(r.get("advance", 0))
        if not self.first_time:
            self.elapsed += self.step
        self.first_time = False
        if "time" in r:
            self.start, self.elapsed = list(r["time"]), 0.0
        return add_seconds(self.start, int(self.elapsed))

    def picture(self, r, kind, model, channel):
        width = number(r.get("width", 720))
        height = r.get("height", self.lines)
        height = 2 * self.lines if height == "frame" else number(height)
        areas = picture_areas(kind, width, height)
        colors = [tuple(c) for c in r["colors"]] if "colors" in r else \
            [tuple(r["color"])] if "color" in r else \
            [PALETTE[(channel + k) % 16] for k in range(len(areas))]
        if kind == "field" and r.get("field", "first") == "second" and "color" not in r and "colors" not in r:
            colors = [tuple(c * 3 // 4 for c in colors[0])]
        code = number(r.get("code", channel))
        texture = bool(r.get("texture", self.desc.get("texture", False)))
        rate = r.get("rate", self.desc.get("rate"))
        info = {"width": width, "height": height, "code": code,
                "colors": [list(c) for c in colors[:len(areas)]],
                "areas": [list(a) for a in areas]}
        mod4 = r.get("cs_mod4", self.desc.get("cs_mod4"))
        key = json.dumps([info, texture, rate, (model >> 16) & 0xFF, model & 0xFF, mod4])
        if key not in self.pictures:
            pic = Picture(width, height, colors[0])
            for (x, y, w, h), c in zip(areas, colors + colors[-1:] * 4):
                pic.fill(x, y, w, h, c, texture)
            paint_channel_code(pic, code, model)
            self.pictures[key] = codestream(pic, mod4, rate)
        return self.pictures[key], info

    def record(self, r, part_model, t):
        """The stored bytes of one record and its manifest entry (offsets
        filled in by the caller)."""
        kind = r.get("kind", "plain")
        model = number(r.get("model", part_model))
        channel = number(r.get("channel", 0))
        flags_layout = {"plain": 0, "pair": FLAG_PAIR, "quad": FLAG_QUAD, "field": FLAG_FULL}.get(kind, 0)
        flags = number(r.get("flags", (number(r.get("quality", self.desc.get("quality", 3))) << 24) | flags_layout))
        h = bytearray(SECTOR)
        entry = {"kind": kind, "channel": channel, "time": t, "flags": flags, "model": model}
        descriptor = 0
        audio = None
        if kind == "audio":
            audio, ainfo = audio_block(r.get("audio", {}))
            descriptor = AUDIO_ONLY | (ainfo["count"] & 0xFF)
            stored = word_reverse(audio)
            entry["field"] = None
            picture_length = 0
        elif kind == "empty":
            stored = b""
            entry["field"] = None
            picture_length = 0
        else:
            if "codestream_hex" in r:
                cs, pinfo = bytes.fromhex(r["codestream_hex"]), {}
            else:
                cs, pinfo = self.picture(r, kind, model, channel)
            if r.get("corrupt"):
                # Keeps the first marker and the end pair, spoils the rest.
                cs = cs[:2] + bytes(b ^ 0x5A for b in cs[2:-2]) + cs[-2:]
            if r.get("no_eoc") and cs.endswith(b"\xff\xd9"):
                cs = cs[:-2] + b"\0\0"
            entry.update(pinfo)
            field = r.get("field", "first")
            entry["field"] = field
            sub = bytes([0xFF, 0xFF, 0xFF, FIELD_BYTE[field]]) + bytes(12)  # stored F0 FF FF FF
            picture_length = len(cs)
            entry["codestream_length"] = len(cs)
            if cs.endswith(b"\xff\xd9"):
                eoc = len(cs) - 1
                entry["eoc_offset"] = SECTOR + 16 + 4 * (eoc // 4) + 3 - eoc % 4
            if "audio" in r:
                audio, ainfo = audio_block(r["audio"])
                descriptor = AUDIO_IN_RECORD | (ainfo["count"] & 0xFF)
                picture_length += 4 * (ainfo["count"] & 0xFF)
            stored = word_reverse(sub + cs)
        if audio is not None:
            self.seq += 1
            ainfo["seq"] = number(r.get("audio", {}).get("seq", r.get("seq", self.seq)))
            ainfo["descriptor"] = number(r.get("descriptor", descriptor))
            entry["audio"] = ainfo
        size = SECTOR + len(stored) + (AUDIO_BLOCK if audio is not None and kind != "audio" else 0)
        sectors = (size + SECTOR - 1) // SECTOR
        if kind not in ("audio", "empty"):
            sectors = max(sectors, number(r.get("min_sectors", self.desc.get("min_sectors", MIN_PICTURE_SECTORS))))
        sectors += number(r.get("extra_sectors", 0))
        data = bytearray(sectors * SECTOR)
        data[SECTOR:SECTOR + len(stored)] = stored
        if audio is not None and kind != "audio":
            data[len(data) - AUDIO_BLOCK:] = word_reverse(audio)
        length = number(r.get("length_sectors", sectors))
        picture_length = number(r.get("picture_length", picture_length))
        group = number(r.get("group", self.desc.get("group", 1)))
        standard = number(r.get("standard_word", PAL if self.pal else NTSC))
        interval = number(r.get("interval", self.desc.get("interval", 2)))
        words = {0: number(r.get("marker", MARKER)), 4: model, 12: interval,
                 60: picture_length, 64: length, 72: group, 92: channel,
                 96: t[0] - 1996, 100: t[1], 104: t[2], 108: t[3], 112: t[4], 116: t[5],
                 128: flags, 132: number(r.get("mask", self.desc.get("mask", 0))),
                 136: number(r.get("mask2", 0)), 140: number(r.get("word140", 0)), 144: number(r.get("word144", 0)),
                 188: standard, 208: number(r.get("descriptor", descriptor))}
        if audio is not None:
            words[212] = entry["audio"]["seq"]
            words[216] = number(r.get("lane_mask", entry["audio"]["mask"]))
        # Only the low 16 bits of the date and time words count.
        high = number(r.get("time_high", 0)) << 16
        for off in range(96, 120, 4):
            words[off] = (words[off] & 0xFFFF) | high
        for off, v in words.items():
            struct.pack_into("<I", h, off, v & 0xFFFFFFFF)
        data[:SECTOR] = h
        entry.update({"sectors": length, "occupied": sectors, "picture_length": picture_length,
                      "group": group, "marker": words[0], "standard": standard})
        return data, entry

    def lay_out_part(self, part, index):
        """The records of a part with their file offsets and manifest
        entries: [(offset, bytes, entry)]."""
        model = number(part.get("model", self.model))
        size = None if part.get("size") is None else number(part["size"])
        items = []
        for r in part.get("records", []):
            for _ in range(int(r.get("repeat", 1))):
                if r.get("kind") == "frame":
                    items += [dict(r, kind="field", field="first"), dict(r, kind="field", field="second")]
                else:
                    items.append(r)
        pos = number(part.get("head_size", HEAD))
        prev = 0
        laid = []
        for r in items:
            data, e = self.record(r, model, self.next_time(r))
            if "at" in r:
                at = number(r["at"])
                pos = at + size if at < 0 else at
            pos += SECTOR * number(r.get("gap_sectors", 0))
            own = number(r.get("own_sector", self.sector_base + pos // SECTOR))
            prev_s = number(r.get("prev_sector", prev))
            struct.pack_into("<IIII", data, 44, prev_s >> 32, prev_s & 0xFFFFFFFF, own >> 32, own & 0xFFFFFFFF)
            if not laid:
                audio = any("audio" in x or x.get("kind") == "audio" for x in items)
                flag = number(part.get("part_audio", 1 if audio and (model >> 16) & 0xFF == 3 else 0))
                struct.pack_into("<I", data, 220, flag)
                e["part_audio"] = flag
            e.update({"part": index, "offset": pos, "own_sector": own, "prev_sector": prev_s})
            if "eoc_offset" in e:
                e["eoc_offset"] += pos
            laid.append((pos, data, e))
            prev = own
            pos += len(data)
        return laid

    @staticmethod
    def write_part(path, part, laid):
        """Writes a laid-out part; returns the file's size."""
        size = None if part.get("size") is None else number(part["size"])
        with open(path, "wb") as f:
            head = bytes.fromhex(part.get("head_hex", ""))
            f.write(head + bytes(max(0, number(part.get("head_size", HEAD)) - len(head))))
            for pos, data, _ in laid:
                f.seek(pos)
                f.write(data)
            for patch in part.get("patches", []):
                at = number(patch["at"])
                f.seek(at + size if at < 0 else at)
                f.write(bytes.fromhex(patch["hex"]))
            end = f.seek(0, 2)
            if size is not None:
                f.truncate(size)
                end = size
            if "cut" in part:
                end = min(end, number(part["cut"]))
                f.truncate(end)
        for pos, _, e in laid:
            e["complete"] = pos + e["occupied"] * SECTOR <= end
        return end

    def write(self, folder):
        os.makedirs(folder, exist_ok=True)
        parts = self.desc.get("parts", [{}])
        name = self.desc.get("name", "backup")
        manifest = {"parts": [], "records": []}
        laid = []
        # Times run on in part order, whatever order the files are made in.
        for i, p in enumerate(parts):
            ext = p.get("ext", ".rqz" if i == 0 else ".RQ%d" % (i - 1))
            path = os.path.abspath(os.path.join(folder, p.get("name", name) + ext))
            written = not p.get("missing", False)
            manifest["parts"].append({"index": i, "path": path, "ext": ext, "written": written})
            laid.append(self.lay_out_part(p, i) if written else [])
        for i in self.desc.get("write_order", range(len(parts))):
            info = manifest["parts"][i]
            if not info["written"]:
                continue
            entries = [e for _, _, e in laid[i]]
            info["size"] = self.write_part(info["path"], parts[i], laid[i])
            info["records"] = len(entries)
            if entries:
                info.update({"first_offset": entries[0]["offset"], "last_offset": entries[-1]["offset"],
                             "start": entries[0]["time"], "end": entries[-1]["time"]})
        for part in laid:
            manifest["records"].extend(e for _, _, e in part)
        return manifest


# --- group format -----------------------------------------------------------

GROUP_MAGIC = b"ZQLT"
GROUP_TAIL = 2736 * SECTOR


def jpeg_with_comment(jpeg, n):
    """The JPEG with a COM segment of n text bytes after its first segment."""
    at = 4 + struct.unpack_from(">H", jpeg, 4)[0]
    return jpeg[:at] + b"\xff\xfe" + struct.pack(">H", 2 + n) + b"w" * n + jpeg[at:]


def cjpeg(ppm, quality, grey):
    """cjpeg's JPEG for a picture, kept in the cache folder."""
    args = ["-quality", str(quality)] + (["-grayscale"] if grey else [])
    key = hashlib.sha1(ppm + b"cjpeg" + " ".join(args).encode()).hexdigest()
    out = os.path.join(CACHE, key + ".jpg")
    if not os.path.exists(out):
        os.makedirs(CACHE, exist_ok=True)
        tmp = os.path.join(CACHE, "%s.%d.tmp.jpg" % (key, os.getpid()))
        with open(tmp, "wb") as f:
            subprocess.run(["cjpeg"] + args, input=ppm, stdout=f, check=True, stderr=subprocess.DEVNULL)
        os.replace(tmp, out)
    with open(out, "rb") as f:
        return f.read()


def group_picture(desc, g, channel, n):
    width = number(g.get("width", desc.get("width", 352)))
    height = number(g.get("height", desc.get("height", 240)))
    color = tuple(g["colors"][n]) if "colors" in g else tuple(g["color"]) if "color" in g else PALETTE[channel % 16]
    pic = Picture(width, height, color)
    # A white bar whose place tells the channel, so a picture shows whose it is.
    pic.fill(min(width - 1, 8 + 16 * channel), 0, min(8, width), height, WHITE)
    grey = bool(g.get("grey", desc.get("grey", False)))
    jpeg = cjpeg(pic.ppm(), number(desc.get("quality", 75)), grey)
    if desc.get("odd", True) and len(jpeg) % 2 == 0:
        jpeg = jpeg_with_comment(jpeg, 1)
    return jpeg, {"width": width, "height": height, "color": list(color), "grey": grey}


def write_group_backup(folder, desc):
    os.makedirs(folder, exist_ok=True)
    path = os.path.abspath(os.path.join(folder, desc.get("name", "group") + ".rqz"))
    start = list(desc.get("start", [2024, 1, 2, 3, 4, 5]))
    step = float(desc.get("seconds_per_group", 1))
    fill = bytes([number(desc.get("fill", 255))])
    seq = number(desc.get("sequence", 1))
    seq_step = number(desc.get("sequence_step", 2))
    groups = []
    for g in desc.get("groups", [{}]):
        groups += [g] * int(g.get("repeat", 1))
    out = bytearray(SECTOR * number(desc.get("head_blocks", 0)))
    entries = []
    elapsed, first = 0.0, True
    cut = None
    for index, g in enumerate(groups):
        elapsed += float(g.get("advance", 0))
        if not first:
            elapsed += step
        first = False
        if "time" in g:
            start, elapsed = list(g["time"]), 0.0
        t = add_seconds(start, int(elapsed))
        if "seq" in g:
            seq = number(g["seq"])
        channels = list(g.get("channels", [0, 1, 2, 3]))
        sizes = [0, 0, 0, 0]
        payload = bytearray()
        pictures = []
        for n, ch in enumerate(channels):
            if "picture_hex" in g:
                jpeg, info = bytes.fromhex(g["picture_hex"][n]), {}
            else:
                jpeg, info = group_picture(desc, g, ch, n)
            jpeg = bytearray(jpeg)
            if len(jpeg) > 10:
                jpeg[10] = number(g["channel_bytes"][n]) if "channel_bytes" in g else ch
            sectors = (len(jpeg) + SECTOR - 1) // SECTOR
            sizes[ch & 3] = sectors
            pictures.append(dict(info, channel=ch, offset=len(payload), jpeg_length=len(jpeg)))
            payload += jpeg + fill * (sectors * SECTOR - len(jpeg))
        sizes = [number(v) for v in g.get("sizes", sizes)]
        h = bytearray(SECTOR)
        h[0:4] = bytes.fromhex(g["magic_hex"]) if "magic_hex" in g else GROUP_MAGIC
        struct.pack_into("<IIII", h, 40, *[v & 0xFFFFFFFF for v in sizes])
        h[92:95] = bytes([(t[0] - 1996) & 0xFF, t[1], t[2]])
        h[96:99] = bytes([t[3], t[4], t[5]])
        struct.pack_into("<I", h, 100, seq & 0xFFFFFFFF)
        offset = len(out)
        if "cut" in g:
            cut = offset + number(g["cut"])
        out += h + payload
        for p in pictures:
            p["offset"] += offset + SECTOR
        entries.append({"index": index, "offset": offset, "sizes": sizes, "seq": seq, "time": t,
                        "channels": channels, "pictures": pictures})
        seq += seq_step
    end = len(out) + number(desc.get("tail", GROUP_TAIL))
    with open(path, "wb") as f:
        f.write(out)
        f.truncate(end if cut is None else min(cut, end))
    size = os.path.getsize(path)
    part = {"index": 0, "path": path, "ext": ".rqz", "written": True, "size": size, "records": len(entries)}
    if entries:
        part.update({"first_offset": entries[0]["offset"], "last_offset": entries[-1]["offset"],
                     "start": entries[0]["time"], "end": entries[-1]["time"]})
    return {"parts": [part], "records": [], "groups": entries}


def write_backup(folder, description):
    """Writes the backup that `description` (a dict) describes into `folder`
    and returns its manifest."""
    check_description(description)
    if description.get("format") == "group":
        return write_group_backup(folder, description)
    return Writer(description).write(folder)


def as_lines(manifest):
    def fmt(v):
        if v is None:
            return ""
        if isinstance(v, list) and v and isinstance(v[0], list):
            return "/".join(fmt(x) for x in v)
        if isinstance(v, list):
            return ",".join(fmt(x) for x in v)
        if isinstance(v, dict):
            return ";".join("%s:%s" % (k, fmt(x)) for k, x in v.items())
        if isinstance(v, bool):
            return "1" if v else "0"
        return str(v)

    out = []
    for p in manifest["parts"]:
        keys = [k for k in p if k != "path"]
        out.append("part " + " ".join("%s=%s" % (k, fmt(p[k])) for k in keys) + " path=" + p["path"])
    for r in manifest["records"]:
        flat = {k: v for k, v in r.items() if k != "audio"}
        for k, v in r.get("audio", {}).items():
            if k == "lanes":
                flat.update(("audio_lane%d" % n, x or "") for n, x in enumerate(v))
            else:
                flat["audio_" + k] = v
        out.append("record " + " ".join("%s=%s" % (k, fmt(v)) for k, v in flat.items()))
    for g in manifest.get("groups", []):
        flat = {k: v for k, v in g.items() if k != "pictures"}
        for key in ("channel", "offset", "jpeg_length", "width", "height"):
            flat["picture_" + key + "s"] = [p.get(key, 0) for p in g["pictures"]]
        flat["picture_colors"] = [p.get("color", [0, 0, 0]) for p in g["pictures"]]
        out.append("group " + " ".join("%s=%s" % (k, fmt(v)) for k, v in flat.items()))
    return "\n".join(out) + "\n"


def main():
    args = sys.argv[1:]
    outputs = {}
    for opt in ("--manifest", "--lines"):
        if opt in args[:-1]:
            i = args.index(opt)
            outputs[opt] = args[i + 1]
            del args[i:i + 2]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    try:
        with open(args[0]) as f:
            desc = json.load(f)
    except (OSError, ValueError) as e:
        sys.stderr.write("backup_writer: %s: %s\n" % (args[0], e))
        return 2
    try:
        manifest = write_backup(args[1], desc)
    except DescriptionError as e:
        sys.stderr.write("backup_writer: %s\n" % e)
        return 2
    if "--manifest" in outputs:
        with open(outputs["--manifest"], "w") as f:
            json.dump(manifest, f, indent=1)
    if "--lines" in outputs:
        with open(outputs["--lines"], "w") as f:
            f.write(as_lines(manifest))
    if not outputs:
        sys.stdout.write(json.dumps(manifest, indent=1) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
