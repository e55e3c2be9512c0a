#!/usr/bin/env python3
"""Reads copy_columns.csv (the expected output of COPY(FORMAT=CDF, ORG=COLS, DATES) in
copy_test.cpp) with Python's csv module and checks every cell against the series the test
writes: X = 1.5 2.5 NA 4.5 5.5 from 1990:01, Y = -1 -2 -3 -4 from 1990:03, monthly."""
import csv

with open("copy_columns.csv", newline="") as f:
    rows = list(csv.reader(f))
assert rows[0] == ["", "X", "Y"], rows[0]
x = {1: 1.5, 2: 2.5, 3: None, 4: 4.5, 5: 5.5}
y = {3: -1.0, 4: -2.0, 5: -3.0, 6: -4.0}
assert len(rows) == 7
for m, row in enumerate(rows[1:], start=1):
    assert row[0] == f"1990:{m:02d}", row
    for cell, series, name in ((row[1], x, "X"), (row[2], y, "Y")):
        if m in series and series[m] is not None:
            assert float(cell) == series[m], (name, m, cell)  # written exactly
        elif m in series:
            assert cell == "NA", (name, m, cell)
        else:
            assert cell == "", (name, m, cell)
print("copy_columns.csv: all cells as expected")
