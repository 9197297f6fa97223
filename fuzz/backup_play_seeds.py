#!/usr/bin/env python3
"""Writes the seeds of the backup_play target from backups made by the test
backup writer: four control bytes (see backup_play_fuzz.cpp), then the
record area of the written part. Given a second folder, the same record
areas go there as seeds of the frame_stream target, after its two control
bytes (the first alike, the second the speed, the slider position and how
many sectors before the end the last record lies).

    backup_play_seeds.py OUT_FOLDER [FRAME_STREAM_FOLDER]

Pictures are 720 x 8, coded with three resolution levels: as wide as the
picture store is laid out for, tall enough for the channel code and the
code lines, and cheap to decode, so that the targets run fast.
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fakes"))
import backup_writer  # noqa: E402

HEAD = 0x10000
H = 8

# Three resolution levels: the writer's default of six needs 32 lines at least.
_compress = backup_writer.compress
backup_writer.compress = lambda ppm, args: _compress(ppm, list(args) + ["-n", "3"])
LANES = {"lanes": [{"tone": 440, "level": 0.4, "length": 120}, None, None, None]}


def plain(ch, **kw):
    return dict({"kind": "plain", "channel": ch, "height": H}, **kw)


def control(state, layout=4, audio=False, speed=2, seek=0, parts=0, short=False, yes=False, page=0,
            export=False, preload=False, edge=8):
    """The four control bytes for these choices."""
    b0 = next(b for b in range(256) if b % 10 == state and 1 + (b >> 4) % 4 == layout and bool(b & 0x80) == audio)
    b1 = next(b for b in range(256) if b % 7 == speed and b * 3 >= seek)
    b2 = parts | (4 if short else 0) | (8 if yes else 0) | (page // 4) << 4 | (0x40 if export else 0) | \
        (0x80 if preload else 0)
    b3 = edge | (3 if export else 0)
    return (b0, b1, b2, b3)


FORWARD, BACKWARD, FAST_FORWARD, FAST_BACKWARD, TO_START, TO_END, STEP, STEP_BACK, SEEK = range(1, 10)
PAUSE = 0

SEEDS = {
    # name: (control bytes, description)
    "plain_gen3_audio": (control(FORWARD, audio=True, parts=1, preload=True, edge=6), {
        "model": "0x30004", "records": [plain(ch % 4, audio=LANES) for ch in range(6)]}),
    "plain_gen3_forward": (control(FORWARD, parts=1, edge=4), {
        "model": "0x30004", "records": [plain(ch % 4) for ch in range(6)]}),
    "pair_quad_gen1_16": (control(FORWARD, edge=10), {
        "model": "0x10016", "records": [dict(plain(0), kind="pair"), dict(plain(4), kind="quad"),
                                         dict(plain(2), kind="pair"), dict(plain(8), kind="quad"), plain(5)]}),
    "pair_quad_one_tile": (control(FORWARD, layout=1, page=4, edge=10), {
        "model": "0x10016", "records": [dict(plain(4), kind="pair"), dict(plain(4), kind="quad"),
                                         dict(plain(6), kind="pair"), dict(plain(5), kind="quad"), plain(4)]}),
    "quad_gen2_16_export": (control(FORWARD, layout=2, page=4, export=True, edge=10), {
        "model": "0x20016", "records": [dict(plain(4), kind="quad", field="second"),
                                         dict(plain(0), kind="quad", field="first"), plain(5), plain(4)]}),
    "frame_gen2_pal": (control(FORWARD, yes=True, edge=3), {
        "model": "0x20008", "standard": "pal", "records": [
            {"kind": "frame", "channel": c, "height": H} for c in (0, 1, 2)]}),
    "frame_one_tile_export": (control(FORWARD, layout=1, export=True, edge=20), {
        "model": "0x20004", "records": [{"kind": "frame", "channel": 0, "height": H},
                                         dict(plain(0), kind="field", field="second"),
                                         {"kind": "frame", "channel": 0, "height": H}]}),
    "standards_change": (control(FORWARD, edge=6), {
        "model": "0x30004", "records": [plain(0, standard_word=0xFFFF0001), plain(1, standard_word=0xFFFF0000),
                                         plain(2, standard_word=0xFFFF0001), plain(3)]}),
    "audio_only_gen3": (control(FORWARD, audio=True, edge=2), {
        "model": "0x30004", "records": [{"kind": "audio", "audio": LANES}, plain(1, audio=LANES),
                                         {"kind": "audio", "audio": LANES}, plain(2, audio=LANES)]}),
    "backward_three_parts": (control(BACKWARD, parts=2, yes=True, edge=8), {
        "model": "0x30004", "records": [plain(ch % 4) for ch in range(5)]}),
    "fast_backward": (control(FAST_BACKWARD, speed=5, edge=8), {
        "model": "0x30004", "records": [plain(ch % 4) for ch in range(6)]}),
    "fast_forward_groups": (control(FAST_FORWARD, speed=6, edge=12), {
        "model": "0x30016", "group": 4, "records": [plain(ch % 4) for ch in range(8)]}),
    "step_back_short_part": (control(STEP_BACK, short=True, edge=0), {
        "model": "0x30016", "records": [plain(ch) for ch in range(4)]}),
    "step_forward": (control(STEP, edge=8), {
        "model": "0x10008", "group": 2, "records": [plain(ch % 2) for ch in range(4)]}),
    "seek_export": (control(SEEK, seek=300, export=True, edge=5), {
        "model": "0x30004", "records": [plain(ch % 4) for ch in range(5)]}),
    "go_to_end_decoys": (control(TO_END, parts=3, edge=7), {
        "model": "0x20016", "records": [plain(ch) for ch in range(4)]}),
    "go_to_start": (control(TO_START, edge=7), {
        "model": "0x20016", "records": [plain(ch) for ch in range(4)]}),
}


def main():
    if len(sys.argv) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    stream = sys.argv[2] if len(sys.argv) == 3 else None
    for folder in filter(None, (out, stream)):
        os.makedirs(folder, exist_ok=True)
    for name, (control, part) in SEEDS.items():
        desc = {k: v for k, v in part.items() if k != "records"}
        desc.update({"name": "s", "parts": [{"records": part["records"]}]})
        with tempfile.TemporaryDirectory() as folder:
            manifest = backup_writer.write_backup(folder, desc)
            with open(manifest["parts"][0]["path"], "rb") as f:
                body = f.read()[HEAD:]
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes(control) + body)
        if stream:
            # The last record some sectors before the end, the speed kept.
            b1 = next(b for b in range(256) if b % 7 == control[1] % 7 and (b & 0x7F) >= 7)
            with open(os.path.join(stream, "part_" + name), "wb") as f:
                f.write(bytes((control[0], b1)) + body)
    return 0


if __name__ == "__main__":
    sys.exit(main())
