"""Writes the recorded observation pages of the FRED test server (run once; the tests
need none of this): PAYEMS monthly from 1947-01 to 2013-09, 43000 + 10 i in month i
counted from 0, with 1947-02 missing (".") and one observation after the series' end;
GDPQ four quarters from 1947-04.
Usage: python3 make_observations.py
"""
rows = ['<?xml version="1.0" encoding="utf-8" ?>',
        '<observations realtime_start="2013-10-08" realtime_end="2013-10-08" observation_start="1776-07-04" '
        'observation_end="9999-12-31" units="lin" output_type="1" file_type="xml" order_by="observation_date" '
        'sort_order="asc" count="802" offset="0" limit="100000">']
for i in range(801):
    y, m = 1947 + i // 12, i % 12 + 1
    value = "." if (y, m) == (1947, 2) else "%d" % (43000 + 10 * i)
    rows.append('  <observation realtime_start="2013-10-08" realtime_end="2013-10-08" date="%04d-%02d-01" value="%s"/>'
                % (y, m, value))
rows.append('  <observation realtime_start="2013-10-08" realtime_end="2013-10-08" date="2013-10-01" value="999999"/>')
rows.append('</observations>')
open("observations_PAYEMS.xml", "w").write("\n".join(rows) + "\n")
q = ['<?xml version="1.0" encoding="utf-8" ?>', '<observations count="4">']
for d, v in [("1947-04-01", "245.968"), ("1947-07-01", "249.585"), ("1947-10-01", "259.745"), ("1948-01-01", "265.742")]:
    q.append('  <observation date="%s" value="%s"/>' % (d, v))
q.append('</observations>')
open("observations_GDPQ.xml", "w").write("\n".join(q) + "\n")
