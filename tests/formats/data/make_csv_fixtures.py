#!/usr/bin/env python3
"""Writes the CSV and TSV fixtures of the data-format tests with Python's csv module.

Run once from this folder (python3 make_csv_fixtures.py); the files are committed and the
tests do not need Python. Values are simple functions of the row so the tests can check
them without a table.
"""
import csv
import datetime as dt


def write(name, header, rows, **kw):
    with open(name, "w", newline="") as f:
        w = csv.writer(f, lineterminator="\n", **kw)
        if header:
            w.writerow(header)
        w.writerows(rows)


def value(i, k):
    return round(100 + 10 * k + 0.5 * i, 2)


# Quarterly with year:period labels.
write("q_colon.csv", ["DATE", "GDP", "CPI"],
      [[f"{1990 + i // 4}:{i % 4 + 1}", value(i, 0), value(i, 1)] for i in range(12)])

# Quarterly with ISO dates at the end of each quarter.
ends = [dt.date(1990, 3, 31), dt.date(1990, 6, 30), dt.date(1990, 9, 30), dt.date(1990, 12, 31)]
qdates = [d.replace(year=1990 + y) for y in range(3) for d in ends]
write("q_iso.csv", ["DATE", "GDP"], [[d.isoformat(), value(i, 0)] for i, d in enumerate(qdates)])


def month_end(y, m):
    nxt = dt.date(y + (m == 12), m % 12 + 1, 1)
    return nxt - dt.timedelta(days=1)


# Monthly with ISO month-end dates.
write("m_iso.csv", ["DATE", "X"],
      [[month_end(1990 + i // 12, i % 12 + 1).isoformat(), value(i, 0)] for i in range(18)])

# Weekly (every 7 days), weekdays only (Monday to Friday), and every day.
start = dt.date(1990, 1, 1)  # a Monday
write("weekly.csv", ["DATE", "W"], [[(start + dt.timedelta(days=7 * i)).isoformat(), value(i, 0)] for i in range(10)])
days = [start + dt.timedelta(days=i) for i in range(28)]
weekdays = [d for d in days if d.weekday() < 5]
write("weekdays.csv", ["DATE", "B"], [[d.isoformat(), value(i, 0)] for i, d in enumerate(weekdays)])
write("daily.csv", ["DATE", "D"], [[d.isoformat(), value(i, 0)] for i, d in enumerate(days[:14])])

# Years as quoted labels (strings are quoted, numbers not) and years as plain numbers.
write("years_quoted.csv", ["YEAR", "POP"], [[str(1950 + i), value(i, 0)] for i in range(6)],
      quoting=csv.QUOTE_NONNUMERIC)
write("years_bare.csv", ["YEAR", "POP"], [[1950 + i, value(i, 0)] for i in range(6)])

# Monthly data for the frequency conversions: 24 months from 1990:1, one missing month
# (1990:5) in series M, a zero month (1990:8) in series Z; P has none of these.
P = [round(1.0 + 0.25 * i + (i % 3) * 0.5 + (i % 5) * 0.1, 4) for i in range(24)]
M = list(P)
M[4] = "NA"
Z = list(P)
Z[7] = 0
write("monthly24.csv", ["DATE", "P", "M", "Z"],
      [[f"{1990 + i // 12}:{i % 12 + 1:02d}", P[i], M[i], Z[i]] for i in range(24)])

# Quarterly data to expand into a monthly workspace (five quarters, so that the periods
# wrap and the file is recognised as quarterly).
write("quarterly5.csv", ["DATE", "Q"], [[f"{1990 + i // 4}:{i % 4 + 1}", 10.0 * (i + 1)] for i in range(5)])

# Names: a pattern, a quoted name with a blank, an invalid name.
write("names.csv", ["GDP_A", "GDP_B", "CPI", "1BAD", "two words"],
      [[value(i, 0), value(i, 1), value(i, 2), value(i, 3), value(i, 4)] for i in range(5)],
      quoting=csv.QUOTE_MINIMAL)

# Series in rows (the default organisation): a name, then the values.
write("rows.csv", None, [["A", 1, 2, 3, 4], ["B", 5, 6, "NA", 8]])

# A ragged table: the second row lacks its last cell, the third has one cell too many.
write("ragged.csv", ["A", "B", "C"], [[1, 2, 3], [4, 5], [7, 8, 9, 99], [10, 11, 12]])

# A table with -999 as the missing-value code.
write("minus999.csv", ["X", "Y"], [[1, -999], [-999, 2], [3, 4]])

# Tab-separated with an empty cell in the middle (two tabs in a row).
write("gap.tsv", ["A", "B", "C"], [[1, 2, 3], [4, "", 6], [7, 8, 9]], delimiter="\t")
