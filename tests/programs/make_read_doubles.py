# Writes read_doubles.bin: five little-endian doubles for the READ(FORMAT=BINARY) test.
import struct

with open("read_doubles.bin", "wb") as f:
    f.write(struct.pack("<5d", 1.5, 2.5, -3.0, 4.25, 1e10))
