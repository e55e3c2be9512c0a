# Calendar reference values for the X-11 tests (x11_test.cpp), written to x11_calendar.txt.
# Run once with: /usr/bin/python3 x11_calendar.py
#
#   td YEAR MONTH mon tue wed thu fri sat sun days   weekday counts of a month (calendar)
#   easter YEAR N feb mar apr                         days of the N-day window ending the
#                                                     Saturday before Easter (dateutil)
#   labor YEAR N share      share in August of the N days before Labor Day (1st Monday of Sep)
#   thanks YEAR N share     share in November of the days from N days before Thanksgiving
#                           (4th Thursday of Nov) to 24 December
#   labormean N mean / thanksmean N mean   mean share over 2008-2035, to four decimals
import calendar
import datetime
from dateutil.easter import easter

lines = []
for year in range(1996, 2013):
    for month in range(1, 13):
        counts = [0] * 7
        for week in calendar.monthcalendar(year, month):
            for wd, day in enumerate(week):
                if day:
                    counts[wd] += 1
        lines.append("td %d %d %s %d" % (year, month, " ".join(map(str, counts)),
                                         calendar.monthrange(year, month)[1]))


def window_months(first, last):
    days = {2: 0, 3: 0, 4: 0}
    d = first
    while d <= last:
        if d.month in days:
            days[d.month] += 1
        d += datetime.timedelta(days=1)
    return days


for year in list(range(1900, 2100)) + [1818, 1886, 2160, 2285]:
    saturday = easter(year) - datetime.timedelta(days=1)
    for n in (1, 8, 21, 25):
        days = window_months(saturday - datetime.timedelta(days=n - 1), saturday)
        lines.append("easter %d %d %d %d %d" % (year, n, days[2], days[3], days[4]))


def nth_weekday(year, month, weekday, n):
    first = datetime.date(year, month, 1)
    offset = (weekday - first.weekday()) % 7
    return first + datetime.timedelta(days=offset + 7 * (n - 1))


def labor_share(year, n):
    holiday = nth_weekday(year, 9, 0, 1)
    days = [holiday - datetime.timedelta(days=k) for k in range(1, n + 1)]
    return sum(1 for d in days if d.month == 8) / n


def thanks_share(year, n):
    holiday = nth_weekday(year, 11, 3, 4)
    first = holiday - datetime.timedelta(days=n)
    last = datetime.date(year, 12, 24)
    total = (last - first).days + 1
    return sum(1 for k in range(total) if (first + datetime.timedelta(days=k)).month == 11) / total


for n in (1, 3, 8, 15):
    shares = [labor_share(y, n) for y in range(2008, 2036)]
    lines.append("labormean %d %.4f" % (n, sum(shares) / len(shares)))
    for year in (2009, 2015, 2020):
        lines.append("labor %d %d %.17g" % (year, n, labor_share(year, n)))
for n in (-1, 1, 3, 10):
    shares = [thanks_share(y, n) for y in range(2008, 2036)]
    lines.append("thanksmean %d %.4f" % (n, sum(shares) / len(shares)))
    for year in (2009, 2015, 2020):
        lines.append("thanks %d %d %.17g" % (year, n, thanks_share(year, n)))

with open("x11_calendar.txt", "w") as f:
    f.write("\n".join(lines) + "\n")
