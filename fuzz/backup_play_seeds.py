#!/usr/bin/env python3
"""Writes the seeds of the backup_play target from backups made by the test
backup writer: four control bytes (see backup_play_fuzz.cpp), then the
record area of the written part.

    backup_play_seeds.py OUT_FOLDER

Pictures are 720 x 32: small enough to decode on one thread, as wide as
the picture store is laid out for.
"""

import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "fakes"))
import backup_writer  # noqa: E402

HEAD = 0x10000
H = 32
LANES = {"lanes": [{"tone": 440, "level": 0.4, "length": 120}, None, None, None]}


def plain(ch, **kw):
    return dict({"kind": "plain", "channel": ch, "height": H}, **kw)


SEEDS = {
    # name: (control bytes, description)
    "plain_gen3_audio": ((0x81, 0x02, 0x80 | 0x01, 6), {
        "model": "0x30004", "records": [plain(ch % 4, audio=LANES) for ch in range(6)]}),
    "plain_gen3_forward": ((0x01, 0x02, 0x01, 4), {
        "model": "0x30004", "records": [plain(ch % 4) for ch in range(6)]}),
    "pair_quad_gen1_16": ((0x31, 0x02, 0x00, 10), {
        "model": "0x10016", "records": [dict(plain(0), kind="pair"), dict(plain(4), kind="quad"),
                                         dict(plain(2), kind="pair"), dict(plain(8), kind="quad"), plain(5)]}),
    "frame_gen2_pal": ((0x31, 0x02, 0x08, 3), {
        "model": "0x20008", "standard": "pal", "records": [
            {"kind": "frame", "channel": c, "height": H} for c in (0, 1, 2)]}),
    "audio_only_gen3": ((0x81, 0x02, 0x00, 2), {
        "model": "0x30004", "records": [{"kind": "audio", "audio": LANES}, plain(1, audio=LANES),
                                         {"kind": "audio", "audio": LANES}, plain(2, audio=LANES)]}),
    "backward_three_parts": ((0x02, 0x05, 0x0A, 8), {
        "model": "0x30004", "records": [plain(ch % 4) for ch in range(5)]}),
    "fast_forward_one_channel": ((0x03, 0x06, 0x00, 12), {
        "model": "0x30004", "group": 4, "records": [plain(ch % 4) for ch in range(8)]}),
    "step_back_short_part": ((0x08, 0x02, 0x04, 0), {
        "model": "0x30016", "records": [plain(ch) for ch in range(4)]}),
    "seek_export": ((0x09, 0x80, 0x40, 5), {
        "model": "0x30004", "records": [plain(ch % 4) for ch in range(5)]}),
    "go_to_end_decoys": ((0x06, 0x02, 0x03, 7), {
        "model": "0x20016", "records": [plain(ch) for ch in range(4)]}),
}


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, (control, part) in SEEDS.items():
        desc = {k: v for k, v in part.items() if k != "records"}
        desc.update({"name": "s", "parts": [{"records": part["records"]}]})
        with tempfile.TemporaryDirectory() as folder:
            manifest = backup_writer.write_backup(folder, desc)
            with open(manifest["parts"][0]["path"], "rb") as f:
                body = f.read()[HEAD:]
        with open(os.path.join(out, name), "wb") as f:
            f.write(bytes(control) + body)
    return 0


if __name__ == "__main__":
    sys.exit(main())
