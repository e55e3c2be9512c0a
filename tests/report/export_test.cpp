// Export of report tables through the HTML, TeX and XML spreadsheet writers and the
// delimited-text writer of the data formats.
#include <gtest/gtest.h>

#include <tuple>
#include <string>

#include "core/hooks.h"
#include "core/units.h"
#include "fixture.h"
#include "formats/dataexchange.h"
#include "formats/html.h"
#include "formats/reportwriters.h"
#include "formats/tex.h"
#include "formats/xmlss.h"
#include "sources/himemory/himemory.h"
#include "../common/golden.h"
#include "../common/raised.h"

namespace {

// Turns report tables and single cells into HTML, TeX, spreadsheet XML and delimited text, and
// compares the output with golden files or exact strings. There are two ways in: Exported sends a
// whole table through ExportReport by format code, while Written drives one writer class directly
// over a single row. Both write into the fixture's shared memory unit, which has to be cleared
// before a run and flushed before its data is read.
std::string Fixture(const char* name) {
    return std::string(VOSK_REPORT_FIXTURES) + "/" + name;
}

class Export : public testing::Test {
protected:
    void SetUp() override {
        ResetCoreHooks();
        RegisterDataFormats();
        MemResetTemp();
        unit = new MEMORYUNIT("EXPORT", kUnitWrite);
        unit->Open();
    }
    void TearDown() override {
        unit->CloseQuietly();
        delete unit;
    }
    std::string Exported(SPREADREPORT& t, int code) {
        unit->Clear();
        EXPECT_EQ(ExportReport(t, code, unit), 1);
        // Pushes out a last line that has no line end yet, so that it is part of the data
        // returned.
        unit->FlushLine();
        return unit->Data();
    }
    // Runs a writer by hand over one row of cells.
    template <class W, class F>
    std::string Written(std::int64_t columns, F&& cells) {
        unit->Clear();
        W w;
        w.SetOutput(unit);
        // Two rows are announced though only row 1 is written, which is why the XML header below
        // shows a row count of 2. EndTable is not called, so the expected strings have no closing
        // table markup.
        w.BeginTable(2, columns);
        w.BeginRow(1);
        cells(w);
        w.EndRow(1);
        w.Finish();
        unit->FlushLine();
        return unit->Data();
    }
    MEMORYUNIT* unit = nullptr;
};

// The feature table in each format against its golden file. VOSK_UPDATE_GOLDEN=1 rewrites
// them (after a reviewed change of the writers).
TEST_F(Export, FeatureTableGoldenFiles) {
    SPREADREPORT* t = NewSpreadReport(kPoolPermanent);
    reporttest::BuildFeatureTable(*t);
    // The numbers are the format codes that ExportReport takes, each paired with the golden file
    // for its output.
    struct Case {
        int code;
        const char* file;
    } cases[] = {{129, "features.html"}, {130, "features.tex"}, {131, "features.xml"}, {122, "features.csv"}};
    for (const Case& k : cases) {
        const std::string got = Exported(*t, k.code);
        testsupport::ExpectGoldenFile(Fixture(k.file), got);
    }
    EXPECT_EQ(ExportReport(*t, 999, unit), 0) << "a code without a table writer writes nothing";
    DeleteSpreadReport(t);
}

// A report exports through every format that writes tables: the report-table writers of
// the markup formats and the table writers of the data files; a format that writes whole
// series, or nothing, has no report export.
TEST_F(Export, EveryFormatThatWritesTablesExportsReports) {
    SPREADREPORT* t = NewSpreadReport(kPoolPermanent);
    reporttest::BuildFeatureTable(*t);
    const struct {
        DataFormatCode code;
        int written;
    } cases[] = {{kFormatHtml, 1}, {kFormatTex, 1}, {kFormatTsd, 1}, {kFormatFree, 1},
                 {kFormatVosk, 0}, {kFormatPortable, 0}, {kFormatXlsx, 0}, {kFormatOdbc, 0}};
    for (const auto& c : cases) {
        // Without this the output of the previous format would still be there and the size check
        // would say nothing about the present one.
        unit->Clear();
        EXPECT_EQ(ExportReport(*t, c.code, unit), c.written) << c.code;
        unit->FlushLine();
        EXPECT_EQ(unit->Size() == 0, c.written == 0) << c.code;
    }
    DeleteSpreadReport(t);
}

TEST_F(Export, HtmlCellsSpansAndEscaping) {
    EXPECT_EQ(Written<CopyHTML>(2, [](CopyHTML& w) {
                  w.WriteText(1, 0, "GDP");
                  // With no ready text the writer formats the number itself, giving six decimals.
                  w.WriteReal(1, 1, 1.5, nullptr, kAlignRight);
              }),
              "<TABLE BORDER=1>\n<TR><TD align=left>GDP<TD align=right>1.500000</TR>\n");
    EXPECT_EQ(Written<CopyHTML>(4, [](CopyHTML& w) {
                  w.WriteEmpty(1, 0);
                  // The span runs from column 1 to the last of 4 columns, so colspan is 4 - 1 = 3.
                  // The blanks and the tab at the end are dropped before escaping.
                  w.WriteLabel(1, 1, "A & \"B\" <c>  \t", kAlignCentre, kReportLast);
                  w.WriteInteger(1, 2, 5, kAlignRight);  // covered: not written
                  w.WriteText(1, 3, "x");                // covered
              }),
              "<TABLE BORDER=1>\n<TR><TD align=left><TD align=center colspan=3>A &amp; &quot;B&quot; &lt;c&gt;</TR>\n");
    // A lone 0xA0 or 0xFE at the end is trimmed like a blank, but 0xA0 may also be the second byte
    // of a UTF-8 character, and cutting it there would break the character.
    EXPECT_EQ(TrimCellText("ab \t\xA0\xFE"), "ab");
    EXPECT_EQ(TrimCellText("voil\xC3\xA0"), "voil\xC3\xA0") << "a UTF-8 character ending in 0xA0 stays";
}

TEST_F(Export, TexCellsSpansStarsAndEscaping) {
    EXPECT_EQ(EscapeTeX("50% & more"), "50\\% \\& more");
    // A pair of dollar signs encloses math, which passes through with its backslash; a single one
    // is plain text and is escaped.
    EXPECT_EQ(EscapeTeX("$\\alpha$"), "$\\alpha$");
    EXPECT_EQ(EscapeTeX("$"), "\\$");
    EXPECT_EQ(EscapeTeX("a\\b~c^d<e>f|g#h{i}j_k"),
              "a\\textbackslash b\\textasciitilde c\\textasciicircum d\\textless e\\textgreater f\\textbar g\\#h\\{i\\}j\\_k");
    EXPECT_EQ(Written<CopyTEX>(4, [](CopyTEX& w) {
                  w.WriteEmpty(1, 0);
                  // Columns 1 to 3 become one \multicolumn of 3. The two covered cells must not
                  // even write a separator, or the row would have too many columns.
                  w.WriteLabel(1, 1, "Heading", kAlignCentre, 3);
                  w.WriteText(1, 2, "hidden");
                  w.WriteText(1, 3, "hidden");
              }),
              "\\multicolumn{1}{c}{ } & \\multicolumn{3}{c}{Heading}\\\\\n");
    // In a point column the stars become a superscript of the number itself; elsewhere
    // the superscript gets its own math mode.
    unit->Clear();
    // Written is no use here because it neither declares column specs nor ends the table, and the
    // column spec decides how the stars are set.
    CopyTEX w;
    w.SetOutput(unit);
    w.BeginTable(2, 2);
    w.BeginColumnSpecs();
    CellDisplayInfo point, plain;
    // A decimal part of 4 comes out as D{.}{.}{3}, one less; the column left at its defaults
    // becomes a plain r.
    point.decimalPart = 4;
    w.ColumnSpec(0, point);
    w.ColumnSpec(1, plain);
    w.EndColumnSpecs();
    w.BeginRow(1);
    w.WriteReal(1, 0, 0.123, "0.123**", kAlignDecimal);
    // The blank after the stars must not end up in the output.
    w.WriteReal(1, 1, 0.123, "0.123** ", kAlignRight);
    w.EndRow(1);
    w.EndTable();
    w.Finish();
    EXPECT_EQ(std::string(unit->Data()),
              "\\begin{tabular}{D{.}{.}{3} r }\n0.123^{**} & \\multicolumn{1}{r}{0.123$^{**}$}\\\\\n\n\\end{tabular}\n");
}

TEST_F(Export, XmlNumbersMissingValuesAndEscaping) {
    EXPECT_EQ(Written<CopyXML>(4, [](CopyXML& w) {
                  w.WriteReal(1, 0, 0.1, nullptr, kAlignRight);
                  // A missing value gives an empty cell, and the text "NA" supplied with it is not
                  // used.
                  w.WriteReal(1, 1, MissingValue, "NA", kAlignRight);
                  // Brackets and stars can't be kept in a numeric cell, so the shown text is
                  // written as a string instead of the value.
                  w.WriteReal(1, 2, 0.5, "(0.50)**", kAlignRight);
                  w.WriteInteger(1, 3, -3, kAlignRight);
                  // The control character is dropped, and the single byte 0xE9 is turned into the
                  // UTF-8 pair C3 A9.
                  w.WriteText(1, 4, "a<b & \"c\"\x01\xE9");
              }),
              "<?xml version=\"1.0\"?>\n"
              "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
              "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\n"
              " <Worksheet ss:Name=\"Sheet1\">\n"
              "  <Table ss:ExpandedColumnCount=\"4\" ss:ExpandedRowCount=\"2\">\n"
              "   <Row>\n"
              "    <Cell><Data ss:Type=\"Number\">0.1</Data></Cell>\n"
              "    <Cell></Cell>\n"
              "    <Cell><Data ss:Type=\"String\">(0.50)**</Data></Cell>\n"
              "    <Cell><Data ss:Type=\"Number\">-3</Data></Cell>\n"
              "    <Cell><Data ss:Type=\"String\">a&lt;b &amp; &quot;c&quot;\xC3\xA9</Data></Cell>\n"
              "   </Row>\n");
    // A plain number goes to the spreadsheet whole, not rounded to the digits shown.
    for (const auto& [value, shown, written] : {std::tuple{0.000000015, "0.000000", "1.5e-08"},
                                                std::tuple{1.0 / 3, "0.333", "0.3333333333333333"}}) {
        const std::string xml = Written<CopyXML>(1, [&](CopyXML& w) { w.WriteReal(1, 0, value, shown, kAlignRight); });
        // The closing "<" makes the match cover the whole number, so extra digits after the
        // expected ones would fail.
        EXPECT_NE(xml.find(std::string("\"Number\">") + written + "<"), std::string::npos) << xml;
    }
}

}  // namespace
