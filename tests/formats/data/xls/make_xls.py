#!/usr/bin/python3
"""Writes the binary workbook fixtures of the spreadsheet tests with xlwt (run once; the
tests need only the files): the same monthly table as monthly.csv, behind a hidden first
sheet, in the 1900 and the 1904 date systems.

lo_excel97.xls and ../xlsx/lo_monthly.xlsx are monthly.csv converted by LibreOffice:
    soffice --headless --convert-to 'xls:MS Excel 97' monthly.csv
    soffice --headless --convert-to xlsx monthly.csv
gn_excel95.xls is monthly.csv written as an Excel 95 (BIFF5) workbook by Gnumeric 1.12.55
(LibreOffice no longer writes that version):
    ssconvert --export-type=Gnumeric_Excel:excel_biff7 monthly.csv gn_excel95.xls

Files that COPY writes in the XLS and WKS formats were checked the same way, by
converting them back to CSV (soffice --headless --convert-to csv copy.xls): values,
missing values (#N/A in XLS, empty in WKS) and dates came back as written."""
import datetime

import xlwt

ROWS = [(datetime.date(1990, 1, 1), 100.5, 1.25), (datetime.date(1990, 2, 1), 101, None),
        (datetime.date(1990, 3, 1), 102.25, 1.5), (datetime.date(1990, 4, 1), 103, -7)]

with open("monthly.csv", "w") as f:
    f.write("DATE,GDP,RATE\n")
    for d, g, r in ROWS:
        f.write("%s,%s,%s\n" % (d.isoformat(), g, "" if r is None else r))

for name, d1904 in (("book.xls", False), ("book1904.xls", True)):
    wb = xlwt.Workbook()
    wb.dates_1904 = d1904
    hidden = wb.add_sheet("Hidden")
    hidden.visibility = 1
    hidden.write(0, 0, "JUNK")
    hidden.write(1, 0, 99)
    ws = wb.add_sheet("Monthly")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for c, label in enumerate(("DATE", "GDP", "RATE")):
        ws.write(0, c, label)
    for i, (d, g, r) in enumerate(ROWS):
        ws.write(i + 1, 0, d, date_style)
        ws.write(i + 1, 1, g)
        if r is not None:
            ws.write(i + 1, 2, r)
    other = wb.add_sheet("Other")
    other.write(0, 0, "Z")
    other.write(1, 0, 0.02)
    other.write(2, 0, 123456)
    wb.save(name)
