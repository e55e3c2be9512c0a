"""Writes the workfile fixtures from the byte layout the reader follows (no program that
writes such files is at hand): the signature at 0, the directory position - 24 at 80, the
number of directory entries at 114, frequency, start period and start year at 124, 126
and 128, the number of observations at 140; 70-byte directory entries (the data-header
position at 16, the name at 24, the object type at 64, 44 for a series); 22-byte series
headers (first row at 4, last row at 16) followed by the values. Run once from this
folder with python3; the results are committed.

quarterly.wf1  4 a year from 1990:2, 6 observations: an object that is no series (type
               43), GDP over rows 1-6 with a 1e-37 (missing) at row 3, CPI over rows 2-5.
undated.wf1    undated, 3 observations, its only series X the last of two entries.
shared.wf1     damaged: ten series entries over one block of 20 values."""
import struct

SIGNATURE = b"New MicroTSP Workfile\0"


def workfile(frequency, start_period, start_year, observations, objects):
    header = bytearray(168)
    header[0:22] = SIGNATURE
    body = bytearray()
    data_at = []
    for name, kind, first, last, values in objects:
        data_at.append(168 + len(body))
        block = struct.pack("<iiiiiH", 0, first, 0, 0, last, 0)
        assert len(block) == 22
        body += block + b"".join(struct.pack("<d", v) for v in values)
    directory = 168 + len(body)
    entries = bytearray()
    for (name, kind, first, last, values), at in zip(objects, data_at):
        e = bytearray(70)
        struct.pack_into("<iii", e, 8, 0, 0, at)
        e[24:24 + len(name)] = name.encode()
        struct.pack_into("<H", e, 64, kind)
        entries += e
    struct.pack_into("<I", header, 80, directory - 24)
    struct.pack_into("<I", header, 114, len(objects))
    struct.pack_into("<HH", header, 124, frequency, start_period)
    struct.pack_into("<I", header, 128, start_year)
    struct.pack_into("<I", header, 140, observations)
    return bytes(header + body + entries)


open("quarterly.wf1", "wb").write(workfile(4, 2, 1990, 6, [
    ("C", 43, 1, 2, [9.0, 9.0]),
    ("GDP", 44, 1, 6, [100.5, 101.0, 1e-37, 103.25, 104.0, 105.5]),
    ("CPI", 44, 2, 5, [50.0, 51.5, 52.0, 53.0]),
]))
open("undated.wf1", "wb").write(workfile(1, 0, 0, 3, [
    ("C", 43, 1, 1, [1.0]),
    ("X", 44, 1, 3, [-1.0, 0.0, 2.5]),
]))

shared = bytearray(workfile(1, 0, 0, 20, [("X", 44, 1, 20, [float(i) for i in range(20)])]))
# Nine more directory entries, copies of the first, all over the one block of values.
directory = struct.unpack_from("<I", shared, 80)[0] + 24
shared += shared[directory:directory + 70] * 9
struct.pack_into("<I", shared, 114, 10)
open("shared.wf1", "wb").write(bytes(shared))
