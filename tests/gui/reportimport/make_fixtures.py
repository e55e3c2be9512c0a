"""Makes the fixtures of the report import tests (run once; the tests need none of this).

ten_by_four.csv: 10 rows of 4 columns, a row of labels then 9 of numbers.
three_sheets.xlsx: three sheets of different sizes; the second, "Rates", is 6 rows by 3
columns, a row of labels then 5 of numbers.
Usage: python3 make_fixtures.py (needs openpyxl, Debian's python3-openpyxl).
"""
import openpyxl

with open("ten_by_four.csv", "w", newline="") as f:
    f.write("YEAR,GDP,CONS,INV\n")
    for i in range(9):
        f.write("%d,%d.5,%d,%d\n" % (1990 + i, 100 + i, 60 + i, 20 + i))

book = openpyxl.Workbook()
first = book.active
first.title = "Levels"
for r in range(1, 9):
    for c in range(1, 6):
        first.cell(row=r, column=c, value=r * 10 + c)
rates = book.create_sheet("Rates")
rates.append(["DATE", "SHORT", "LONG"])
for i in range(5):
    rates.append([2000 + i, 1.25 + i, 4.5 + i])
notes = book.create_sheet("Notes")
notes.append(["only", "text"])
book.save("three_sheets.xlsx")
