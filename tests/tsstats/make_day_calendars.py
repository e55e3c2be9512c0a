#!/usr/bin/env python3
"""Writes day_calendars.txt: the dates of the first entries of day-based calendars,
computed with Python's datetime (proleptic Gregorian, independent of the program's own
day arithmetic).

Each block starts with a line "calendar <options> <year> <month> <day> <ordinal>" (the
CALENDAR instruction's text and the start's day number, date.toordinal(), which counts
1 January of year 1 as day 1), followed by lines "<entry> <yyyy:mm:dd>".
Run: python3 make_day_calendars.py > day_calendars.txt
"""
import datetime as dt

def days_a_week(start, per_week, count):
    """Entries on the first per_week days of each week, the week starting on the start's
    weekday position counted from Monday."""
    out = []
    d = start
    while len(out) < count:
        if d.weekday() < per_week:
            out.append(d)
        d += dt.timedelta(days=1)
    return out

def every_n_days(start, n, count):
    return [start + dt.timedelta(days=n * k) for k in range(count)]

cases = [
    ("(D)", dt.date(1990, 1, 1), lambda s: days_a_week(s, 5, 40)),
    ("(D)", dt.date(2024, 2, 26), lambda s: days_a_week(s, 5, 30)),
    ("(PPW=6)", dt.date(1999, 12, 27), lambda s: days_a_week(s, 6, 30)),
    ("(7)", dt.date(1999, 12, 25), lambda s: every_n_days(s, 1, 80)),
    ("(7)", dt.date(2100, 2, 20), lambda s: every_n_days(s, 1, 20)),
    ("(W)", dt.date(1990, 1, 1), lambda s: every_n_days(s, 7, 60)),
    ("(B)", dt.date(1996, 1, 5), lambda s: every_n_days(s, 14, 60)),
    ("(DPP=3)", dt.date(1900, 2, 25), lambda s: every_n_days(s, 3, 20)),
]

for options, start, make in cases:
    print(f"calendar {options} {start.year} {start.month} {start.day} {start.toordinal()}")
    for entry, d in enumerate(make(start), 1):
        print(f"{entry} {d.year:04d}:{d.month:02d}:{d.day:02d}")
