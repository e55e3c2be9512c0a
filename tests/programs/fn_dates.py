#!/usr/bin/env python3
"""Writes fn_dates.vkp and its expected output fn_dates.OUT.

The expected values come from Python's datetime: day numbers are date.toordinal()
(1 January of the year 1 is day 1), weekdays isoweekday() (1 Monday ... 7 Sunday), the
labels are built from the dates of the entries. Easter Sundays are copied from published
tables. Run it from this folder: python3 fn_dates.py
"""
import calendar
import datetime as dt

vkp, out = [], []


def echo(line):
    vkp.append(line)
    out.append(line)


def show(expr_values):
    """One DISPLAY line: the expressions and the values they must give."""
    echo("display " + " ".join(e for e, _ in expr_values))
    out.append(" ".join(str(v) for _, v in expr_values))


def ordinal(y, m, d):
    return dt.date(y, m, d).toordinal()


echo("* Dates: day numbers, weekdays, Easter, entry dates and labels on the calendars.")
echo("* Written by fn_dates.py from Python's datetime and published Easter tables.")

# A panel knows no individuals while the workspace length is unset.
echo("calendar(panel=4)")
show([("%panelobs()", 4), ("%panelsize()", 0)])
echo("calendar")

# Day numbers and weekdays of single days.
show([("%ymdjulian(1,1,1)", 1), ("%ymdjulian(100,3,1)", ordinal(100, 3, 1))])
# A two-digit year gives the weekday of the same date in the 1900s.
show([("%dow(24,3,31)", dt.date(1924, 3, 31).isoweekday()), ("%dow(99,12,31)", dt.date(1999, 12, 31).isoweekday())])
days = [(1582, 10, 15), (1900, 2, 28), (1900, 3, 1), (1999, 12, 31), (2000, 2, 29),
        (2024, 3, 31), (2038, 1, 19), (2100, 3, 1)]
for y, m, d in days:
    show([(f"%ymdjulian({y},{m},{d})", ordinal(y, m, d)),
          (f"%dow({y},{m},{d})", dt.date(y, m, d).isoweekday()),
          (f"%ymddow({y},{m},{d})", dt.date(y, m, d).isoweekday())])
show([(f"%ymdaycount({y},{m})", calendar.monthrange(y, m)[1]) for y, m in [(2024, 2), (2023, 2), (1900, 2), (2000, 2), (2023, 12)]])

# Easter Sunday in days after 22 March, from published tables of Easter dates.
easter = {1818: (3, 22), 1924: (4, 20), 1943: (4, 25), 2000: (4, 23), 2008: (3, 23), 2011: (4, 24),
          2019: (4, 21), 2024: (3, 31), 2025: (4, 20), 2026: (4, 5), 2027: (3, 28), 2038: (4, 25),
          2285: (3, 22)}
line = []
for y, (m, d) in easter.items():
    line.append((f"%easter({y})", (dt.date(y, m, d) - dt.date(y, 3, 22)).days))
show(line)
# A two-digit year is the year of the 1900s.
show([("%easter(24)", (dt.date(1924, 4, 20) - dt.date(1924, 3, 22)).days)])


def label_ppy(year, period):
    return f"{year}:{period:02d}"


def label_day(date):
    return f"{date.year}:{date.month:02d}:{date.day:02d}"


def ppy_entry(start_year, start_period, per_year, e):
    k = start_period - 1 + e - 1
    return start_year + k // per_year, k % per_year + 1


# Monthly from 1990:1.
echo("calendar(m) 1990:1")
for e in [1, 12, 13, 26, 122]:
    y, m = ppy_entry(1990, 1, 12, e)
    last = calendar.monthrange(y, m)[1]
    fridays = sum(1 for d in range(1, last + 1) if dt.date(y, m, d).isoweekday() == 5)
    show([(f"%datelabel({e})", label_ppy(y, m)), (f"%year({e})", y), (f"%month({e})", m), (f"%day({e})", 1),
          (f"%julian({e})", ordinal(y, m, last)), (f"%daycount({e})", last), (f"%tradeday({e},5)", fridays),
          (f"%weekday({e})", dt.date(y, m, 1).isoweekday())])
show([("%cal(1991,1)", 13), ("1991:1", 13), ("%period(26)", 2), ("%indiv(26)", 1), ("3//5", 5),
      ("%panelobs()", 0), ("%panelsize()", 0)])
# Weekday 0 counts as Sunday; weekdays beyond 0-7 count nothing.
y, m = 1990, 12
sundays = sum(1 for d in range(1, 32) if dt.date(y, m, d).isoweekday() == 7)
show([("%tradeday(12,0)", sundays), ("%tradeday(12,7)", sundays), ("%tradeday(12,8)", 0), ("%tradeday(12,-1)", 0)])

# The same functions in SET and in compiled loops.
# SET gives series values (REAL): each is compared with the month Python gives.
echo("set mo 1 14 = %year(t)*100 + %month(t)")
echo("display " + " ".join(f"mo({e})=={ppy_entry(1990, 1, 12, e)[0] * 100 + ppy_entry(1990, 1, 12, e)[1]}" for e in range(11, 15)))
out.append(" ".join(["            1"] * 4))  # REAL results, each in a field of 13
echo("do k = 11, 14")
echo("   display 'loop' k %datelabel(k) %julian(k)")
echo("end do")
for e in range(11, 15):
    y, m = ppy_entry(1990, 1, 12, e)
    out.append(f"loop {e} {label_ppy(y, m)} {ordinal(y, m, calendar.monthrange(y, m)[1])}")

# Quarterly from 1990:4: %MONTH is the quarter.
echo("calendar(q) 1990:4")
for e in [1, 2, 5, 40]:
    y, q = ppy_entry(1990, 4, 4, e)
    last_month = 3 * q
    last = calendar.monthrange(y, last_month)[1]
    first = dt.date(y, 3 * q - 2, 1)
    count = dt.date(y, last_month, last).toordinal() - first.toordinal() + 1
    show([(f"%datelabel({e})", label_ppy(y, q)), (f"%year({e})", y), (f"%month({e})", q),
          (f"%julian({e})", ordinal(y, last_month, last)), (f"%daycount({e})", count)])
show([("2000:1", (2000 - 1990) * 4 + 1 - 3)])

# Weekly, entries dated Monday 24 December 1990 onwards: an entry of every n days covers the
# n days that end on its date.
echo("calendar(w) 1990 12 24")
start = dt.date(1990, 12, 24)
for e in [1, 2, 3, 54]:
    last = start + dt.timedelta(weeks=e - 1)
    show([(f"%datelabel({e})", label_day(last)), (f"%year({e})", last.year), (f"%month({e})", last.month),
          (f"%day({e})", last.day), (f"%weekday({e})", last.isoweekday()), (f"%julian({e})", last.toordinal()),
          (f"%daycount({e})", 7), (f"%tradeday({e},3)", 1)])
# Wednesday 9 January 1991 lies in the week that ends on Monday the 14th, entry 4.
show([("1991:1:9", (dt.date(1991, 1, 14) - start).days // 7 + 1), ("1991:1:7", 3)])

# Five days a week from Friday 5 January 1990: weekends are skipped.
echo("calendar(d) 1990 1 5")
business = []
d = dt.date(1990, 1, 5)
while len(business) < 300:
    if d.isoweekday() <= 5:
        business.append(d)
    d += dt.timedelta(days=1)
for e in [1, 2, 3, 7, 300]:
    day = business[e - 1]
    show([(f"%datelabel({e})", label_day(day)), (f"%weekday({e})", day.isoweekday()),
          (f"%julian({e})", day.toordinal()), (f"%day({e})", day.day), (f"%daycount({e})", 1)])
show([("1990:1:8", 2), ("1990:1:12", 6)])

# Seven days a week: every day.
echo("calendar(7) 2000 2 28")
for e in [1, 2, 3, 367]:
    day = dt.date(2000, 2, 28) + dt.timedelta(days=e - 1)
    show([(f"%datelabel({e})", label_day(day)), (f"%julian({e})", day.toordinal()), (f"%weekday({e})", day.isoweekday())])

# A panel of 20 annual entries per individual from 1990.
echo("calendar(panel=20,a) 1990")
for e in [1, 19, 21, 45]:
    ind, pos = (e - 1) // 20 + 1, (e - 1) % 20 + 1
    year = 1990 + pos - 1
    show([(f"%datelabel({e})", f"{ind}//{year}:01"), (f"%indiv({e})", ind), (f"%period({e})", pos),
          (f"%year({e})", year), (f"%julian({e})", ordinal(year, 12, 31))])
# SET above made the workspace 14 entries long: one individual so far.
show([("3//5", 45), ("%panelobs()", 20), ("%panelsize()", 1)])
echo("allocate 100")
show([("%panelsize()", 5)])

# A quarterly panel of 8 entries per individual from 2000:1.
echo("calendar(panel=8,q) 2000:1")
for e in [1, 8, 9, 20]:
    ind, pos = (e - 1) // 8 + 1, (e - 1) % 8 + 1
    y, q = ppy_entry(2000, 1, 4, pos)
    show([(f"%datelabel({e})", f"{ind}//{label_ppy(y, q)}"), (f"%indiv({e})", ind), (f"%month({e})", q)])

# Undated: the entry numbers are the dates; month and day read as 1.
echo("calendar")
show([("%datelabel(7)", 7), ("%year(7)", 7), ("%month(7)", 1), ("%day(7)", 1), ("%period(7)", 7), ("%indiv(7)", 1),
      ("3//5", 5), ("%cal(4,1)", 4)])

# Holidays of single days.
show([("%floatingdate(2024,11,4,4)", 28), ("%floatingdate(2024,5,1,1)", 6), ("%floatingdate(2024,9,1,1)", 2)])
# 1 June 2024 is a Saturday (observed Monday the 3rd), 30 June 2024 a Sunday that ends the
# month (observed Friday the 28th); a Saturday inside the month gives the Friday, a Sunday the
# Monday, a weekday itself.
for y, m, d, want in [(2024, 6, 1, 3), (2024, 6, 30, 28), (2024, 7, 6, 5), (2024, 7, 7, 8), (2024, 7, 4, 4)]:
    show([(f"%closestweekday({y},{m},{d})", want), (f"%dow({y},{m},{want})", dt.date(y, m, want).isoweekday())])


def closest(y, m, d, w):
    best = None
    for day in range(1, calendar.monthrange(y, m)[1] + 1):
        if dt.date(y, m, day).isoweekday() == w and (best is None or abs(day - d) < abs(best - d)):
            best = day
    return best


show([(f"%closestdate(2024,{m},{d},{w})", closest(2024, m, d, w)) for m, d, w in [(3, 15, 1), (3, 1, 7), (3, 31, 1), (2, 29, 4), (12, 30, 3)]])
# Months outside 1-12 carry into the year: month 13 of 2024 is January 2025, month 0 December 2023.
show([("%closestdate(2024,13,15,1)", closest(2025, 1, 15, 1)), ("%closestdate(2024,0,31,7)", closest(2023, 12, 31, 7)),
      ("%closestweekday(2024,14,1)", 3), ("%ymdaycount(2024,13)", 31)])

# The local clock: today's entry lies on the calendar, and the stamp has its shape.
echo("calendar(7) 2000 1 1")
show([("%year(%today())>=2024", 1), ("%strmatch(%dateandtime(),'##/##/#### ##:##')", 1), ("%strlen(%dateandtime())", 16)])
# Seven days a week is a calendar of every day (type 4, one day a period) based on its first
# day; a calendar of periods a year keeps base 1.
show([("%calendar()", " ".join(str(v) for v in [52719, ordinal(2000, 1, 1), 0, 0, 4, 1, 2000, 1, 1]))])
echo("calendar(panel=20,m) 1990:3")
show([("%calendar()", " ".join(str(v) for v in [52719, 1, 1, 20, 2, 12, 1990, 3, 1]))])
# The saved calendar brings the calendar back through CALENDAR(RECALL=).
echo("declare vector[integer] kept(9)")
echo("procedure KEEP V")
echo("type vector[integer] V")
echo("do k = 1, 9")
echo("   compute kept(k) = V(k)")
echo("end do")
echo("end")
echo("@KEEP %calendar()")
echo("calendar(a) 2000")
show([("%datelabel(21)", "2020:01")])
echo("calendar(recall=kept)")
show([("%datelabel(21)", "2//1990:03"), ("%panelobs()", 20)])
echo("HALT")
out.append("Normal Completion")

with open("fn_dates.vkp", "w") as f:
    f.write("\n".join(vkp) + "\n")
with open("fn_dates.OUT", "w") as f:
    f.write("\n".join(out) + "\n")
