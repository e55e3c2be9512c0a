#!/usr/bin/env python3
"""Writes the Citibase fixture sets from the disk layout: citi.dir, and per set a key file
("NAME record" entries), an index file of 84-byte records (frequency code at 0, first and
last date (year-1900)*100+period as 16-bit little-endian at 2 and 4, the first value's
position in 4-byte units from 1 at 8, a 72-byte description at 12) and a data file of
little-endian 4-byte reals. Run once: python3 make_fixture.py (writes one/ and three/)."""
import os
import struct
import sys

here = os.path.dirname(os.path.abspath(__file__))


def write_set(folder, base, series):
    os.makedirs(folder, exist_ok=True)
    keys, index, data = [], b"", b""
    for record, (name, code, first, last, values, text) in enumerate(series, start=1):
        keys.append("%s %d" % (name, record))
        position = len(data) // 4 + 1
        rec = struct.pack("<BxhhxxI", code, first, last, position) + text.encode().ljust(72, b" ")
        assert len(rec) == 84
        index += rec
        data += b"".join(struct.pack("<f", v) for v in values)
    with open(os.path.join(folder, base + ".KEY"), "w") as f:
        f.write("  ".join(keys[:2]) + "\n" + "\n".join(keys[2:]) + "\n")
    with open(os.path.join(folder, base + ".IND"), "wb") as f:
        f.write(index)
    with open(os.path.join(folder, base + ".DB"), "wb") as f:
        f.write(data)


monthly = [0.5 * i for i in range(1, 121)]  # 1970:1 to 1979:12
write_set(os.path.join(here, "one"), "CITI", [
    ("GNP", 3, 7001, 7912, monthly, "Gross national product, monthly"),
    ("QTR", 4, 8502, 8601, [1.25, 2.5, 3.75, 5.0], "A quarterly series"),
    ("ANNUAL", 5, 7501, 7701, [10.0, 20.0, 30.0], "An annual series"),
    ("WEEKLY", 7, 7501, 7502, [1.0, 2.0], "A frequency code the disks do not have"),
    ("BROKEN", 3, 7001, 7912, [], "Values past the end of the data file"),
])
with open(os.path.join(here, "one", "citi.dir"), "w") as f:
    f.write("ZZZZZZ\n")

for i, (bound, name, value) in enumerate([("F", "AAA", 1.0), ("P", "GNP", 2.0), ("ZZZZZZ", "ZED", 3.0)], start=1):
    write_set(os.path.join(here, "three"), "CITI%d" % i, [(name, 4, 9001, 9002, [value, value + 0.5], "set %d" % i)])
with open(os.path.join(here, "three", "citi.dir"), "w") as f:
    f.write("F\nP\nZZZZZZ\n")
