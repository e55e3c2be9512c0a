#include <minizip/zip.h>

#include <utility>

#include "damage.h"

namespace formatstest {
namespace {

using XlsxTest = Workspace;

DataRequest Sheet(const char* sheet = "") {
    DataRequest q;
    q.format = "XLSX";
    q.organization = 0;
    q.sheet = sheet;
    return q;
}

DataRequest Span(DataRequest q, Entry start, Entry end) {
    q.start = start;
    q.end = end;
    return q;
}

std::string XlsxFixture(const char* name) {
    return Fixture((std::string("xlsx/") + name).c_str());
}

TEST_F(XlsxTest, DatedColumnsLandOnTheirDates) {
    // The workspace starts two months before the file: values must follow the file's dates.
    SetCalendar(kCalPeriodsPerYear, 12, 1989, 11);
    Data(XlsxFixture("book.xlsx"), Span(Sheet(), 1, 6));
    ExpectValues(Values("GDP", 1, 6), {NA, NA, 100.5, 101, 102.25, 103});
    ExpectValues(Values("RATE", 1, 6), {NA, NA, 1.25, NA, 1.5, 1.75});
}

TEST_F(XlsxTest, SheetsAreChosenByNameWhateverTheCase) {
    const struct {
        const char* file;
        const char* sheet;
        int frequency, year, month, day;
        const char* series;
        std::vector<double> want;  // entries 1..7
    } cases[] = {
        // Day dates from format 14; the time of day is dropped.
        {"book.xlsx", "daily", 1, 2000, 1, 1, "X", {NA, NA, 1, 2, 3, NA, NA}},
        // A date format in capitals, and a text of digits read as a number.
        {"book.xlsx", "CAPITALS", 1, 2001, 2, 1, "Y", {NA, NA, NA, NA, 12.5, 12.5, 12.5}},
        // Month dates from a custom format in the 1904 system (serial 0 is 1904-01-01),
        // a sheet whose part is found through the relationships, an inline-string label and
        // a label made of rich-text runs.
        {"rels1904.xlsx", "Data", 12, 1904, 1, 1, "INL", {7, 8, NA, NA, NA, NA, NA}},
        {"rels1904.xlsx", "Data", 12, 1904, 1, 1, "RICH", {9, 10, NA, NA, NA, NA, NA}},
        {"rels1904.xlsx", "other", 12, 1904, 1, 1, "Z", {-1, NA, NA, NA, NA, NA, NA}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.sheet + " " + c.series);
        ResetSeriesTable();
        if (c.frequency == 1)
            SetCalendar(kCalEveryNDays, 1, c.year, c.month, c.day);
        else
            SetCalendar(kCalPeriodsPerYear, c.frequency, c.year, c.month);
        Data(XlsxFixture(c.file), Span(Sheet(c.sheet), 1, 7));
        ExpectValues(Values(c.series, 1, 7), c.want);
    }
}

// A worksheet's rows are read one by one from its text: the markup around them reads as a
// whole document would read it (a comment, an instruction, character data, an element that
// is no row, a sheetData tag in a comment before the rows, an attribute holding ">").
TEST_F(XlsxTest, MarkupAroundRowsIsPassedOver) {
    SetCalendar(kCalPeriodsPerYear, 1, 2000, 1);
    for (const char* sheet : {"Between", "Quoted", "Commented"}) {
        SCOPED_TRACE(sheet);
        ResetSeriesTable();
        Data(XlsxFixture("markup.xlsx"), Span(Sheet(sheet), 1, 4));
        ExpectValues(Values("A", 1, 4), {1, 2, 3, NA});
        ExpectValues(Values("B", 1, 4), {4, 5, 6, NA});
    }
    ResetSeriesTable();
    Data(XlsxFixture("markup.xlsx"), Span(Sheet("Empty"), 1, 4));
    EXPECT_EQ(Series("A"), nullptr);
    // A row that is not well-formed, after good ones, damages the sheet: nothing is read.
    ResetSeriesTable();
    EXPECT_EQ(Raised([&] { Data(XlsxFixture("markup.xlsx"), Span(Sheet("Broken"), 1, 4)); }), 1820);
    EXPECT_EQ(Series("A"), nullptr);
}

TEST_F(XlsxTest, BrokenWorkbooksAreNumberedErrors) {
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    const std::string text = TempPath("not_a_zip.xlsx");
    WriteFile(text, "DATE,X\n1990:01,1\n");
    EXPECT_EQ(Raised([&] { Data(text, Span(Sheet(), 1, 2)); }), 1819);
    EXPECT_EQ(Raised([&] { Data(XlsxFixture("badindex.xlsx"), Span(Sheet(), 1, 2)); }), 1820);
    EXPECT_EQ(Raised([&] { Data(XlsxFixture("book.xlsx"), Span(Sheet("Nowhere"), 1, 2)); }), 1814);
    std::remove(text.c_str());
}

// A package of the given parts, each written whole (a damaged package fails its checksum
// before any XML is read; this damages the XML itself).
void WritePackage(const std::string& path, const std::vector<std::pair<const char*, std::string>>& parts) {
    zipFile z = zipOpen(path.c_str(), 0);
    ASSERT_NE(z, nullptr);
    for (const auto& [name, text] : parts) {
        ASSERT_EQ(zipOpenNewFileInZip(z, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION), ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(z, text.data(), static_cast<unsigned>(text.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(z), ZIP_OK);
    }
    ASSERT_EQ(zipClose(z, nullptr), ZIP_OK);
}

const char* const kOneSheetBook =
    "<?xml version=\"1.0\"?><workbook><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// A package of one sheet whose worksheet part is the given text.
void WriteOneSheetPackage(const std::string& path, const std::string& sheet, const std::string& sharedStrings = "") {
    std::vector<std::pair<const char*, std::string>> parts{{"xl/workbook.xml", kOneSheetBook}, {"xl/worksheets/sheet1.xml", sheet}};
    if (!sharedStrings.empty()) parts.emplace_back("xl/sharedStrings.xml", sharedStrings);
    WritePackage(path, parts);
}

// Elements that never close, 100,000 of them in a part of a few kilobytes packed: the part
// is refused as damaged in time linear in its size, wherever it stands.
TEST_F(XlsxTest, PartsNestedBeyondBoundsAreDamaged) {
    SetCalendar(kCalPeriodsPerYear, 1, 2000, 1);
    std::string unclosed;
    for (int i = 0; i < 100000; ++i) unclosed += "<a>";
    const std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c></row>"
                             "<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>";
    const struct {
        const char* where;
        std::string sheet, shared;
    } cases[] = {
        {"the rows", "<worksheet><sheetData>" + rows + "<row r=\"3\">" + unclosed + "</sheetData></worksheet>", ""},
        {"the sheet around the rows", "<worksheet><sheetViews>" + unclosed + "<sheetData>" + rows + "</sheetData></worksheet>", ""},
        {"the shared strings", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>", "<sst>" + unclosed + "</sst>"},
    };
    const std::string path = TempPath("nested.xlsx");
    for (const auto& c : cases) {
        WriteOneSheetPackage(path, c.sheet, c.shared);
        ResetSeriesTable();
        EXPECT_EQ(Raised([&] { Data(path, Span(Sheet(), 1, 2)); }), 1820) << c.where;
    }
    std::remove(path.c_str());
}

// Two million empty elements pack into a few kilobytes, and as a document would take half a
// gigabyte; twenty thousand attributes of one element are checked against each other in
// time of their square. Every part the reader takes is refused, before any tree is built,
// and what stays below the bounds reads as before.
TEST_F(XlsxTest, PartsThatOutgrowTheirPackageAreDamaged) {
    SetCalendar(kCalPeriodsPerYear, 1, 2000, 1);
    std::string empties, attributes;
    for (int i = 0; i < (1 << 21); ++i) empties += "<x/>";
    for (int i = 0; i < 20000; ++i) attributes += " a" + std::to_string(i) + "=\"\"";
    const std::string rows = "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"2\"><c r=\"A2\"><v>1</v></c></row>";
    const std::string sheet = "<worksheet><sheetData>" + rows + "</sheetData></worksheet>";
    const std::string strings = "<sst><si><t>A</t></si></sst>";
    auto book = [](const std::string& inside) {
        return "<workbook>" + inside + "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    };
    const struct {
        const char* where;
        std::string workbook, styles, sheet, strings;
        int code;
    } cases[] = {
        {"nothing out of bounds", book("<x/><x/>"), "<styleSheet><x/></styleSheet>", sheet, strings, 0},
        {"the workbook", book(empties), "", sheet, strings, 1820},
        {"the workbook's comments", book([&] {
             std::string c;
             for (int i = 0; i < (1 << 20); ++i) c += "<!---->";
             return c;
         }()), "", sheet, strings, 1820},
        {"the styles", book(""), "<styleSheet>" + empties + "</styleSheet>", sheet, strings, 1820},
        {"the sheet around the rows", book(""), "", "<worksheet><sheetViews>" + empties + "</sheetViews><sheetData>" + rows + "</sheetData></worksheet>", strings, 1820},
        {"the shared strings", book(""), "", sheet, "<sst><si><t>A</t></si>" + empties + "</sst>", 0},
        {"an element's attributes", book("<x" + attributes + "/>"), "", sheet, strings, 1820},
        {"a cell's attributes", book(""), "", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"" + attributes + "><v>0</v></c></row></sheetData></worksheet>", strings, 1820},
    };
    const std::string path = TempPath("outgrown.xlsx");
    for (const auto& c : cases) {
        std::vector<std::pair<const char*, std::string>> parts{{"xl/workbook.xml", c.workbook}, {"xl/worksheets/sheet1.xml", c.sheet},
                                                               {"xl/sharedStrings.xml", c.strings}};
        if (!c.styles.empty()) parts.emplace_back("xl/styles.xml", c.styles);
        WritePackage(path, parts);
        ResetSeriesTable();
        EXPECT_EQ(Raised([&] { Data(path, Span(Sheet(), 1, 1)); }), c.code) << c.where;
        if (c.code == 0) ExpectValues(Values("A", 1, 1), {1});
    }
    std::remove(path.c_str());
}

TEST_F(XlsxTest, DamagedSheetTextNeverCrashes) {
    SetCalendar(kCalPeriodsPerYear, 1, 2000, 1);
    const std::string good =
        "<?xml version=\"1.0\"?><worksheet><sheetData x=\"a>b\">"
        "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>B</t></is></c></row>\n"
        "<!-- <row r=\"9\"/> --><row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\" s=\"0\"><v>4</v></c></row><?pi?>"
        "<![CDATA[<row>]]><row r=\"3\"><c r=\"A3\"><v>2</v></c><c><v>5</v></c></row><row><c><v>3</v></c></row>"
        "</sheetData><pageMargins left=\"0.7\"/></worksheet>";
    const std::string path = TempPath("sheet_text.xlsx");
    WriteOneSheetPackage(path, good);
    Data(path, Span(Sheet(), 1, 3));
    ExpectValues(Values("A", 1, 3), {1, 2, 3});
    ExpectValues(Values("B", 1, 3), {4, 5, NA});
    std::uint32_t seed = 2026u;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    const char markup[] = "<>/!?-[]\"'=";
    for (int i = 0; i < 400; ++i) {
        std::string bad = good;
        if (i % 4 == 0) {
            bad.resize(next() % good.size());
        } else {
            // Markup characters put where they break tags, comments and quotes.
            for (int k = 0; k < 1 + i % 3; ++k) bad[next() % bad.size()] = markup[next() % (sizeof markup - 1)];
        }
        WriteOneSheetPackage(path, bad);
        ResetSeriesTable();
        const int code = Raised([&] { Data(path, Span(Sheet(), 1, 3)); });
        EXPECT_TRUE(code == 0 || code == 1809 || code == 1819 || code == 1820 || code == 1855) << i << " raised " << code << ": " << bad;
    }
    std::remove(path.c_str());
}

TEST_F(XlsxTest, DamagedPackagesNeverCrash) {
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    ExpectDamageHandled({XlsxFixture("book.xlsx"), XlsxFixture("rels1904.xlsx"), XlsxFixture("markup.xlsx")},
                        TempPath("fuzz.xlsx"), 300, 12345u,
                        [](const std::string& path) { Data(path, Span(Sheet(), 1, 6)); });
}

}  // namespace
}  // namespace formatstest
