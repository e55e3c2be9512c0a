# Writes two.xlsx, the spreadsheet the data-list import tests read: quarterly dates as
# text in the first column, the series GDP and CPI (CPI missing in 1990:03), and a column
# whose name is no identifier. Run with /usr/bin/python3 (python3-openpyxl).
import openpyxl

book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Data"
sheet.append(["", "GDP", "CPI", "1BAD"])
gdp = [1.5, 2.25, -3, 4e6, 5.125, 6]
cpi = [100, 101.5, None, 103, 104.75, 0.001]
dates = ["1990:01", "1990:02", "1990:03", "1990:04", "1991:01", "1991:02"]
for d, g, c in zip(dates, gdp, cpi):
    sheet.append([d, g, c, 7])
book.save("two.xlsx")

# Writes headed.xlsx, the workbook the import dialog tests read: on its first sheet two
# lines of title above the labels, monthly dates for 1995 as text and the series P and Q;
# a second sheet with three quarters of the series R.
book = openpyxl.Workbook()
sheet = book.active
sheet.title = "Monthly"
sheet.append(["Prices survey"])
sheet.append(["made for the tests"])
sheet.append(["", "P", "Q"])
for m in range(1, 13):
    sheet.append(["1995:%02d" % m, 10 + m * 0.5, 200 - m * m])
other = book.create_sheet("Quarters")
other.append(["", "R"])
for q, r in zip(["2001:1", "2001:2", "2001:3"], [7.25, 8.5, -1]):
    other.append([q, r])
book.save("headed.xlsx")
