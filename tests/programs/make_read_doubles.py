# Writes the binary fixtures of the program tests (little-endian doubles):
# read_doubles.bin for READ(FORMAT=BINARY), binary_two.bin for DATA(FORMAT=BINARY).
import struct

with open("read_doubles.bin", "wb") as f:
    f.write(struct.pack("<5d", 1.5, 2.5, -3.0, 4.25, 1e10))
with open("binary_two.bin", "wb") as f:
    f.write(struct.pack("<6d", 1, 10, 2, 20, 3, 30))
