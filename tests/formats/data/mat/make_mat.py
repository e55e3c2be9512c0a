"""Writes the MAT-file fixtures with scipy. Run once from this folder with /usr/bin/python3;
the results are committed and the tests do not need scipy.

plain.mat        Level 5, uncompressed: a (10x1), b (10x3), row (1x10), counts (uint16),
                 small (int8, stored in the small element form), text (a char array).
compressed.mat   Level 5, compressed: gdp_quarterly (40x2) and b (10x3).
level4.mat       Level 4: x (5x2) and y (3x1).
bigendian.mat    plain.mat turned into the other byte order by swap() below, and checked
                 by scipy's own reader."""
import struct

import numpy as np
import scipy
import scipy.io as sio

a = np.arange(1, 11, dtype=np.float64).reshape(10, 1) / 4
b = np.arange(30, dtype=np.float64).reshape(10, 3) + 0.5
row = np.arange(10, dtype=np.float64).reshape(1, 10) + 100
counts = np.array([[40000], [1], [65535]], dtype=np.uint16)
small = np.array([[-5], [7]], dtype=np.int8)
gdp = np.column_stack([np.linspace(1000, 1390, 40), np.linspace(-2, 2, 40)])

sio.savemat("plain.mat", {"a": a, "b": b, "row": row, "counts": counts, "small": small, "text": "hello"})
sio.savemat("compressed.mat", {"gdp_quarterly": gdp, "b": b}, do_compression=True)
sio.savemat("level4.mat", {"x": np.arange(10, dtype=np.float64).reshape(5, 2) * 1.5, "y": np.array([[1.0], [-2.0], [3.0]])},
            format="4")


def swap(data):
    """The Level 5 file in the other byte order: tags, dimensions and values swapped."""
    out = bytearray(data[:128])
    out[124:126] = out[124:126][::-1]
    out[126:128] = b"MI"
    sizes = {1: 1, 2: 1, 3: 2, 4: 2, 5: 4, 6: 4, 7: 4, 9: 8, 12: 8, 13: 8, 16: 2}

    def element(at, end):
        res = bytearray()
        while at + 8 <= end:
            t, n = struct.unpack_from("<II", data, at)
            if t >> 16:
                small_type, count = t & 0xFFFF, t >> 16
                body = data[at + 4:at + 8]
                size = sizes[small_type]
                swapped = b"".join(body[i:i + size][::-1] for i in range(0, count, size)) + body[count:]
                res += struct.pack(">HH", count, small_type) + swapped
                at += 8
                continue
            body = data[at + 8:at + 8 + n]
            padded = (n + 7) // 8 * 8
            if t == 14:
                inner = element(at + 8, at + 8 + n)
                res += struct.pack(">II", t, len(inner)) + inner
            else:
                size = sizes[t]
                res += struct.pack(">II", t, n) + b"".join(body[i:i + size][::-1] for i in range(0, n, size))
                res += data[at + 8 + n:at + 8 + padded]
            at += 8 + padded
        return res

    return bytes(out + element(128, len(data)))


plain = open("plain.mat", "rb").read()
open("bigendian.mat", "wb").write(swap(plain))
back = sio.loadmat("bigendian.mat")
for name in ("a", "b", "row", "counts", "small"):
    assert np.array_equal(back[name], sio.loadmat("plain.mat")[name]), name
open("versions.txt", "w").write("scipy %s numpy %s\n" % (scipy.__version__, np.__version__))
