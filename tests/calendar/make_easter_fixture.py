#!/usr/bin/env python3
"""Writes easter_gregorian.txt: one line "year days-after-22-March" for 1583..4099,
computed with dateutil's Western (Gregorian) Easter, as an independent reference for
EasterDate. Run from this folder: python3 make_easter_fixture.py"""
import datetime
from dateutil.easter import easter, EASTER_WESTERN

with open("easter_gregorian.txt", "w") as out:
    for year in range(1583, 4100):
        e = easter(year, EASTER_WESTERN)
        days = (e - datetime.date(year, 3, 22)).days
        out.write(f"{year} {days}\n")
