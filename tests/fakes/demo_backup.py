#!/usr/bin/env python3
"""The sample backup that `scripts/run.sh demo-player` plays, as a description
for backup_writer.py; its test writes the same description.

    demo_backup.py OUT.json

Three parts of a generation-3 four-channel recorder, NTSC: each part two
minutes of records of the four channels in turn, 60 records a second (15
pictures a second of each channel), one colour a channel with the channel
code painted, 7 sectors a record, far inside the player's 101. Every record
ends with an audio block whose lane 0 (audio channel 1) carries a tone,
8000 / 60 samples a record, so that audio mode plays at the recorded pace;
each part has its own pitch.

At its first delay step the player does not sleep between pictures: it
shows them as fast as it decodes them and skips ahead only when it falls
behind one record a field. A part's playing time is therefore its record
count over the decoding rate (some 250 records a second on a desktop), so
the parts are long enough in records to play for half a minute or so.
"""

import json
import sys

CHANNELS = 4
RECORDS_PER_SECOND = 60
SECONDS_PER_PART = 120
SAMPLES_PER_RECORD = 8000 // RECORDS_PER_SECOND + 1
PARTS = [(".RQZ", 440), (".RQ0", 550), (".RQ1", 660)]


def part(index, ext, hz):
    records = []
    for i in range(SECONDS_PER_PART * RECORDS_PER_SECOND):
        r = {"kind": "plain", "channel": i % CHANNELS,
             "audio": {"lanes": [{"tone": hz, "level": 0.4, "length": SAMPLES_PER_RECORD}, None, None, None]}}
        # Times go on a second every 60 records, from part to part too; the
        # writer's own step is 0.
        if (index or i) and i % RECORDS_PER_SECOND == 0:
            r["advance"] = 1
        records.append(r)
    return {"ext": ext, "records": records}


def description():
    return {"name": "sample", "model": "0x30004", "standard": "ntsc", "quality": 4, "group": CHANNELS,
            "start": [2026, 3, 14, 9, 0, 0], "seconds_per_record": 0,
            "parts": [part(i, ext, hz) for i, (ext, hz) in enumerate(PARTS)]}


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    with open(sys.argv[1], "w") as f:
        json.dump(description(), f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
