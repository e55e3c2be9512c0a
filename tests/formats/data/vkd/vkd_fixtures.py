#!/usr/bin/env python3
"""Native data files built and parsed with Python's struct module alone, from the record
layout (256-byte records, little-endian; record n at byte (n-1)*256).

    vkd_fixtures.py build DIR     writes v4.vkd and v3.vkd into DIR
    vkd_fixtures.py check DIR     parses the files the C++ writers made (copy_written.vkd)
                                  and sav_written.vkd) and checks them against what
                                  vkd_test.cpp wrote

v4.vkd holds, in directory order:
  GDP  quarterly from 1990:3, 33 values 1.5, 2.5, ... (k + 0.5), value 6 missing (a quiet
       NaN, 0x7FF8...), comments "Gross product" and "Second line"; its two data records
       are records 5 and 3 (out of order), and record 6 is on the free chain.
  U    undated, 3 values 10, 20, 30, no comments (header record 2, data record 4).
  M    monthly from 1995:11, 31 values -1 .. -31 (exactly one record, 7), one comment.
v3.vkd holds:
  ANNUAL    date kind 2, p 1, from 1985: 4 values 1..4, comment "Old file"
  LONGNAME  date kind 3, p 5, from 1990-01-03: 3 values 7, 8, 9
  PANEL     date kind 4, p 3: 6 values 0.5 .. 3.0
  PLAIN     date kind 1: 2 values 100, 200
"""
import math
import os
import struct
import sys

REC = 256


def blank_record():
    return bytearray(REC)


class V4:
    def __init__(self):
        self.records = {}

    def header(self, nseries, nrecords, first, free, last):
        r = blank_record()
        r[0:4] = b"VKD4"
        struct.pack_into("<i", r, 6, nseries)
        struct.pack_into("<i", r, 22, nrecords)
        struct.pack_into("<iii", r, 30, first, free, last)
        self.records[1] = r

    def series(self, n, prev, nxt, first_data, name, cal, count, comments):
        r = blank_record()
        struct.pack_into("<iiii", r, 0, prev, nxt, 0, first_data)
        r[16:32] = name.upper().ljust(16).encode()
        base, panel, per, ctype, freq, width, year, period, day = cal
        struct.pack_into("<ihihihhhh", r, 32, base, panel, per, ctype, freq, width, year, period, day)
        struct.pack_into("<i", r, 56, count)
        struct.pack_into("<h", r, 68, len(comments))
        for k, line in enumerate(comments):
            r[86 + 80 * k:166 + 80 * k] = line.ljust(80).encode()
        self.records[n] = r

    def data(self, n, prev, nxt, values):
        r = blank_record()
        struct.pack_into("<ii", r, 0, prev, nxt)
        for k, v in enumerate(values):
            r[8 + 8 * k:16 + 8 * k] = v if isinstance(v, bytes) else struct.pack("<d", v)
        self.records[n] = r

    def free(self, n, nxt):
        r = blank_record()
        struct.pack_into("<i", r, 4, nxt)
        self.records[n] = r

    def bytes(self):
        top = max(self.records)
        return b"".join(bytes(self.records.get(n, blank_record())) for n in range(1, top + 1))


QNAN = struct.pack("<Q", 0x7FF8000000000000)


def build_v4():
    f = V4()
    # Record 2 U, 4 U's data; 8 GDP, 5 and 3 GDP's data; 9 M, 7 M's data; 6 free.
    f.header(3, 9, 8, 6, 9)
    gdp = [k + 0.5 for k in range(1, 34)]
    gdp_bytes = [struct.pack("<d", v) for v in gdp]
    gdp_bytes[5] = QNAN
    quarterly = (0, 0, 0, 2, 4, 0, 1990, 3, 1)
    f.series(8, 0, 2, 5, "gdp", quarterly, 33, ["Gross product", "Second line"])
    f.data(5, 0, 3, gdp_bytes[:31])
    f.data(3, 5, 0, gdp_bytes[31:])
    undated = (1, 0, 0, 0, 1, 0, 1, 0, 0)
    f.series(2, 8, 9, 4, "U", undated, 3, [])
    f.data(4, 0, 0, [10.0, 20.0, 30.0])
    monthly = (0, 0, 0, 2, 12, 0, 1995, 11, 1)
    f.series(9, 2, 0, 7, "M", monthly, 31, ["Monthly"])
    f.data(7, 0, 0, [-float(k) for k in range(1, 32)])
    f.free(6, 0)
    return f.bytes()


def build_v3():
    recs = {}
    h = blank_record()
    h[0:4] = b"VKDS"
    # records, reserved, series; first, free, last
    struct.pack_into("<hhh", h, 6, 9, 0, 4)
    struct.pack_into("<hhh", h, 18, 2, 0, 8)
    recs[1] = h

    def series(n, prev, nxt, first, name, kind, p, ymd, count, comments):
        r = blank_record()
        struct.pack_into("<hh", r, 0, prev, nxt)
        struct.pack_into("<h", r, 8, first)
        r[10:10 + len(name)] = name.encode()
        struct.pack_into("<hhhhh", r, 20, kind, p, *ymd)
        struct.pack_into("<hH", r, 36, count, len(comments))
        for k, line in enumerate(comments):
            r[48 + 80 * k:48 + 80 * k + len(line)] = line.encode()
        recs[n] = r

    def data(n, values):
        r = blank_record()
        struct.pack_into("<hh", r, 0, 0, 0)
        for k, v in enumerate(values):
            struct.pack_into("<d", r, 8 + 8 * k, v)
        recs[n] = r

    series(2, 0, 4, 3, "ANNUAL", 2, 1, (1985, 1, 1), 4, ["Old file"])
    data(3, [1.0, 2.0, 3.0, 4.0])
    series(4, 2, 6, 5, "LONGNAME", 3, 5, (1990, 1, 3), 3, [])
    data(5, [7.0, 8.0, 9.0])
    series(6, 4, 8, 7, "PANEL", 4, 3, (0, 0, 0), 6, [])
    data(7, [0.5, 1.0, 1.5, 2.0, 2.5, 3.0])
    series(8, 6, 0, 9, "PLAIN", 1, 0, (0, 0, 0), 2, [])
    data(9, [100.0, 200.0])
    return b"".join(bytes(recs[n]) for n in range(1, 10))


def parse_v4(blob):
    """The series of a version-4 file in directory order, with every link checked."""
    assert len(blob) % REC == 0, "length is not a whole number of records"
    rec = lambda n: blob[(n - 1) * REC:n * REC]
    h = rec(1)
    assert h[0:4] == b"VKD4", h[0:4]
    nseries, = struct.unpack_from("<i", h, 6)
    nrecords, = struct.unpack_from("<i", h, 22)
    first, free, last = struct.unpack_from("<iii", h, 30)
    assert h[42:] == bytes(REC - 42)
    assert nrecords == len(blob) // REC, (nrecords, len(blob) // REC)
    out = []
    n, prev = first, 0
    while n:
        r = rec(n)
        p, nxt, _, data = struct.unpack_from("<iiii", r, 0)
        assert p == prev, ("directory back link", n, p, prev)
        name = r[16:32].decode().rstrip()
        cal = struct.unpack_from("<ihihihhhh", r, 32)
        count, = struct.unpack_from("<i", r, 56)
        ncom, = struct.unpack_from("<h", r, 68)
        comments = [r[86 + 80 * k:166 + 80 * k].split(b"\0")[0].decode().rstrip() for k in range(ncom)]
        values, d, dprev, nrec = [], data, 0, 0
        while len(values) < count:
            dr = rec(d)
            dp, dn = struct.unpack_from("<ii", dr, 0)
            assert dp == dprev, ("data back link", d)
            values += list(struct.unpack_from("<31d", dr, 8))
            dprev, d, nrec = d, dn, nrec + 1
        assert d == 0, "data chain longer than the count"
        assert nrec == max(1, math.ceil(count / 31))
        out.append(dict(name=name, calendar=cal, values=values[:count], comments=comments,
                        header_record=n, first_data=data))
        prev, n = n, nxt
    assert prev == last and len(out) == nseries, (prev, last, len(out), nseries)
    return out


def same(a, b):
    return (math.isnan(a) and math.isnan(b)) or abs(a - b) < 1e-12


def check(folder):
    """copy_written.vkd: COPY(FORMAT=VKD) of X (monthly from 1990:03, 1.5 2.5 NA 4.5) and Y
    (monthly, 32 values k*k from 1990:01)."""
    with open(os.path.join(folder, "copy_written.vkd"), "rb") as f:
        series = parse_v4(f.read())
    assert [s["name"] for s in series] == ["X", "Y"], series
    x, y = series
    assert x["calendar"][3:5] == (2, 12) and x["calendar"][6:8] == (1990, 3), x["calendar"]
    assert all(same(a, b) for a, b in zip(x["values"], [1.5, 2.5, float("nan"), 4.5])) and len(x["values"]) == 4
    assert x["comments"] == [] and y["comments"] == [], (x["comments"], y["comments"])
    assert y["calendar"][6:8] == (1990, 1)
    assert y["values"] == [float(k * k) for k in range(1, 33)]
    # A fresh file: header record 2, its data record 3; then Y's header 4 and records 5, 6.
    assert (x["header_record"], x["first_data"], y["header_record"], y["first_data"]) == (2, 3, 4, 5)
    print("copy_written.vkd: as written")

    # SAVE of v3.vkd converted to version 4, with NEW (monthly from 2000:02, 5 and 6) added.
    with open(os.path.join(folder, "sav_written.vkd"), "rb") as f:
        series = parse_v4(f.read())
    assert [s["name"] for s in series] == ["ANNUAL", "LONGNAME", "PANEL", "PLAIN", "NEW"], series
    annual, daily, panel, plain, new = series
    assert annual["values"] == [1.0, 2.0, 3.0, 4.0] and annual["comments"] == ["Old file"]
    assert annual["calendar"][3:5] == (2, 1) and annual["calendar"][6] == 1985, annual["calendar"]
    # Five days a week from Wednesday 3 January 1990; the base is that day's number.
    assert daily["calendar"][3:5] == (3, 5) and daily["calendar"][6:9] == (1990, 1, 3), daily["calendar"]
    assert daily["values"] == [7.0, 8.0, 9.0]
    assert panel["calendar"][1:3] == (1, 3) and panel["values"] == [0.5 * k for k in range(1, 7)]
    assert plain["calendar"][3] == 0 and plain["values"] == [100.0, 200.0]
    assert new["calendar"][3:5] == (2, 12) and new["calendar"][6:8] == (2000, 2) and new["values"] == [5.0, 6.0]
    print("sav_written.vkd: as saved")


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("build", "check"):
        sys.exit(__doc__)
    if sys.argv[1] == "build":
        for name, blob in (("v4.vkd", build_v4()), ("v3.vkd", build_v3())):
            with open(os.path.join(sys.argv[2], name), "wb") as f:
                f.write(blob)
        # The builder's own file must parse.
        parse_v4(build_v4())
    else:
        check(sys.argv[2])
