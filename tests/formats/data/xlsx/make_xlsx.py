#!/usr/bin/python3
"""Writes the workbook fixtures of the spreadsheet tests (run once; the tests need only the
files). book.xlsx comes from openpyxl; the others are packages assembled part by part, to
hold what openpyxl does not write: rich-text and inline strings, relationship ids that do
not follow the part numbers, the 1904 date system and damaged references."""
import datetime
import zipfile

import openpyxl

# book.xlsx: a month-dated sheet (format 17), a day-dated sheet (format 14), a custom
# format in capitals, and a second sheet of shared strings.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Monthly"
ws.append(["DATE", "GDP", "RATE"])
for i, (g, r) in enumerate([(100.5, 1.25), (101.0, None), (102.25, 1.5), (103.0, 1.75)]):
    ws.append([datetime.datetime(1990, i + 1, 1), g, r])
    ws.cell(row=i + 2, column=1).number_format = "mmm-yy"
ws2 = wb.create_sheet("Daily")
ws2.append(["DATE", "X"])
for i in range(3):
    ws2.append([datetime.datetime(2000, 1, 3 + i, 12, 0), float(i + 1)])
    ws2.cell(row=i + 2, column=1).number_format = "mm-dd-yy"
ws3 = wb.create_sheet("Capitals")
ws3.append(["DATE", "Y"])
for i in range(3):
    ws3.append([datetime.datetime(2001, 2, 5 + i), "12.5"])
    ws3.cell(row=i + 2, column=1).number_format = "DD/MM/YYYY"
wb.save("book.xlsx")


def package(name, sheets, shared=None, styles=None, date1904=False, rels=None):
    """sheets: list of (sheet name, r:id, sheetId, part name, sheet xml)."""
    z = zipfile.ZipFile(name, "w", zipfile.ZIP_DEFLATED)
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" ' \
         'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    pr = '<workbookPr date1904="%s"/>' % ("1" if date1904 else "0")
    items = "".join('<sheet name="%s" sheetId="%s" r:id="%s"/>' % (n, sid, rid) for n, rid, sid, _, _ in sheets)
    z.writestr("xl/workbook.xml", '<?xml version="1.0"?><workbook %s>%s<sheets>%s</sheets></workbook>' % (ns, pr, items))
    if rels is not None:
        body = "".join('<Relationship Id="%s" Target="%s"/>' % r for r in rels)
        z.writestr("xl/_rels/workbook.xml.rels", '<?xml version="1.0"?><Relationships>%s</Relationships>' % body)
    for _, _, _, part, xml in sheets:
        if not xml.startswith("<?xml"):
            xml = '<?xml version="1.0"?><worksheet %s><sheetData>%s</sheetData></worksheet>' % (ns, xml)
        z.writestr(part, xml)
    if shared is not None:
        z.writestr("xl/sharedStrings.xml", '<?xml version="1.0"?><sst %s>%s</sst>' % (ns, shared))
    if styles is not None:
        z.writestr("xl/styles.xml", '<?xml version="1.0"?><styleSheet %s>%s</styleSheet>' % (ns, styles))
    z.close()


STYLES = ('<numFmts><numFmt numFmtId="164" formatCode="[$-409]mmm\\-yy;@"/></numFmts>'
          '<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/></cellXfs>')

# Relationship ids that do not follow the part numbers (styles first): the sheet named
# "Data" has r:id rId2 but lives in sheet1.xml; a rich-text label, an inline-string label,
# and month dates of the 1904 system from a custom format with a locale prefix.
package("rels1904.xlsx",
        [("Data", "rId2", "5", "xl/worksheets/sheet1.xml",
          '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>INL</t></is></c>'
          '<c r="C1" t="s"><v>1</v></c></row>'
          '<row r="2"><c r="A2" s="2"><v>0</v></c><c r="B2"><v>7</v></c><c r="C2"><v>9</v></c></row>'
          '<row r="3"><c r="A3" s="2"><v>31.5</v></c><c r="B3"><v>8</v></c><c r="C3"><v>10</v></c></row>'),
         ("Other", "rId1", "6", "xl/worksheets/sheet2.xml",
          '<row r="1"><c r="A1" t="inlineStr"><is><t>Z</t></is></c></row><row r="2"><c r="A2"><v>-1</v></c></row>')],
        shared='<si><t>DATE</t></si><si><r><t>RI</t></r><r><rPr/><t>CH</t></r><rPh><t>x</t></rPh></si>',
        styles=STYLES, date1904=True,
        rels=[("rId1", "worksheets/sheet2.xml"), ("rId2", "/xl/worksheets/sheet1.xml"), ("rId3", "styles.xml")])

# A shared-string index past the table.
package("badindex.xlsx",
        [("S", "rId1", "1", "xl/worksheets/sheet1.xml", '<row r="1"><c r="A1" t="s"><v>5</v></c></row>')],
        shared='<si><t>A</t></si>')

# Markup between and around the rows of a sheet, which the reader must pass over as a whole
# document would: a comment, a processing instruction, character data, an element that is no
# row, line breaks; a start tag whose attribute holds a ">"; a comment before the rows that
# holds a sheetData tag of its own; a sheet without rows; a row that is not well-formed after
# good ones.
ROWS = ('<row r="1"><c r="A1" t="inlineStr"><is><t>A</t></is></c><c r="B1" t="inlineStr"><is><t>B</t></is></c></row>'
        '\n<!-- <row r="9"><c r="A9"><v>99</v></c></row> -->\n'
        '<row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>4</v></c></row><?note <row>?>'
        '<![CDATA[<row r="8"><c r="A8"><v>98</v></c></row>]]>text<x><row r="7"><c r="A7"><v>97</v></c></row></x>'
        '<row r="3"><!-- a cell --><c r="A3"><v>2</v></c><c r="B3"><v>5</v></c></row>'
        '<row><c><v>3</v></c><c><v>6</v></c></row>')
NS = ('xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"')
package("markup.xlsx",
        [("Between", "rId1", "1", "xl/worksheets/sheet1.xml", ROWS),
         ("Quoted", "rId2", "2", "xl/worksheets/sheet2.xml",
          '<?xml version="1.0"?><worksheet %s><dimension ref="A1:B4"/>\n<sheetData x="a>b" y=\'/>\'>%s</sheetData>'
          '<pageMargins left="0.7"/></worksheet>' % (NS, ROWS)),
         ("Commented", "rId3", "3", "xl/worksheets/sheet3.xml",
          '<?xml version="1.0"?><worksheet %s><!-- <sheetData> --><sheetData>%s</sheetData></worksheet>' % (NS, ROWS)),
         ("Empty", "rId4", "4", "xl/worksheets/sheet4.xml",
          '<?xml version="1.0"?><worksheet %s><sheetData/></worksheet>' % NS),
         ("Broken", "rId5", "5", "xl/worksheets/sheet5.xml",
          ROWS.replace('<c r="A3"><v>2</v></c>', '<c r="A3"><v>2</c>'))])
