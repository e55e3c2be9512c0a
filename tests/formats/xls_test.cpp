#include <cstring>

#include "damage.h"
#include "formats/cdf.h"

namespace formatstest {
namespace {

using XlsTest = Workspace;

DataRequest Book(const char* format, const char* sheet = "") {
    DataRequest q;
    q.format = format;
    q.organization = 0;
    q.sheet = sheet;
    q.start = 1;
    q.end = 6;
    return q;
}

std::string XlsFixture(const char* name) {
    return Fixture((std::string("xls/") + name).c_str());
}

TEST_F(XlsTest, WorkbooksReadAsTheirCsv) {
    // The workspace starts two months before the data, so that the dates must be read.
    SetCalendar(kCalPeriodsPerYear, 12, 1989, 11);
    Data(XlsFixture("monthly.csv"), Book("CDF"));
    const std::vector<double> gdp = Values("GDP", 1, 6), rate = Values("RATE", 1, 6);
    ExpectValues(gdp, {NA, NA, 100.5, 101, 102.25, 103});
    ExpectValues(rate, {NA, NA, 1.25, NA, 1.5, -7});
    // The first sheet is hidden: the first visible one is read; both date systems; the
    // CSV converted by LibreOffice (a workbook, and a package) and by Gnumeric to an
    // Excel 95 workbook.
    for (const char* file : {"book.xls", "book1904.xls", "lo_excel97.xls", "gn_excel95.xls", "../xlsx/lo_monthly.xlsx"}) {
        SCOPED_TRACE(file);
        ResetSeriesTable();
        Data(XlsFixture(file), Book(std::strstr(file, ".xlsx") ? "XLSX" : "XLS"));
        ExpectValues(Values("GDP", 1, 6), gdp);
        ExpectValues(Values("RATE", 1, 6), rate);
        EXPECT_EQ(Series("JUNK"), nullptr);
    }
}

TEST_F(XlsTest, SheetsByNameAndPackedNumbers) {
    SetCalendar(kCalPeriodsPerYear, 1, 2000, 1);
    Data(XlsFixture("book.xls"), Book("XLS", "OTHER"));
    ExpectValues(Values("Z", 1, 3), {0.02, 123456, NA});
    // A hidden sheet is not offered, and a name that matches none is an error.
    EXPECT_EQ(Raised([&] { Data(XlsFixture("book.xls"), Book("XLS", "Hidden")); }), 1814);
    const std::string text = TempPath("not_biff.xls");
    WriteFile(text, "DATE,X\n1990:01,1\n");
    EXPECT_EQ(Raised([&] { Data(text, Book("XLS")); }), 1819);
    std::remove(text.c_str());
}

// A bare version-2 worksheet (the kind of file that holds one sheet and no sheet names):
// read without SHEET, and a SHEET it cannot have is the error a workbook gives.
TEST_F(XlsTest, BareWorksheetsHaveNoSheetOfAName) {
    SetCalendar(kCalPeriodsPerYear, 1, 2000, 1);
    std::string bytes("\x09\x00\x04\x00\x00\x00\x10\x00", 8);
    bytes += std::string("\x04\x00\x09\x00\x00\x00\x00\x00\x00\x00\x00\x01X", 13);
    const double value = 2.5;
    bytes += std::string("\x03\x00\x0f\x00\x01\x00\x00\x00\x00\x00\x00", 11);
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    bytes += std::string("\x0a\x00\x00\x00", 4);
    const std::string path = TempPath("bare.xls");
    WriteFile(path, bytes);
    Data(path, Book("XLS"));
    ExpectValues(Values("X", 1, 1), {2.5});
    ResetSeriesTable();
    EXPECT_EQ(Raised([&] { Data(path, Book("XLS", "NoSuchSheet")); }), 1814);
    EXPECT_EQ(Series("X"), nullptr);
    std::remove(path.c_str());
}

TEST_F(XlsTest, CompoundStreamsReadAcrossSectors) {
    std::FILE* f = std::fopen(XlsFixture("book.xls").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    CompoundFile cf;
    ASSERT_TRUE(cf.Open(f));
    CompoundEntry e;
    bool found = false;
    while (!found && cf.NextEntry(e)) found = e.name == "Workbook";
    ASSERT_TRUE(found);
    ASSERT_TRUE(e.bigBlocks);
    std::vector<unsigned char> whole(e.size);
    ASSERT_EQ(cf.Read(whole.data(), 1, e.size, e), e.size);
    EXPECT_TRUE(cf.AtEnd(e));
    // 100 bytes from 500: 12 from the first sector, 88 from the next.
    ASSERT_EQ(cf.Seek(e, 500, 0), 0);
    unsigned char part[100];
    ASSERT_EQ(cf.Read(part, 1, sizeof part, e), sizeof part);
    EXPECT_EQ(std::memcmp(part, &whole[500], sizeof part), 0);
    EXPECT_EQ(cf.Tell(e), 600u);
    EXPECT_EQ(cf.Seek(e, 0, 7), -1);
    std::fclose(f);
    // Too short, or not the signature: not a compound document.
    for (const std::string& bytes : {std::string(100, '\0'), std::string(1024, 'x')}) {
        const std::string path = TempPath("notcdf.bin");
        WriteFile(path, bytes);
        std::FILE* g = std::fopen(path.c_str(), "rb");
        EXPECT_FALSE(cf.Open(g));
        std::fclose(g);
        std::remove(path.c_str());
    }
}

TEST_F(XlsTest, DamagedWorkbooksNeverCrash) {
    SetCalendar(kCalPeriodsPerYear, 12, 1990, 1);
    ExpectDamageHandled({XlsFixture("book.xls"), XlsFixture("book1904.xls")}, TempPath("fuzz.xls"), 400, 4321u,
                        [](const std::string& path) { Data(path, Book("XLS")); });
}

}  // namespace
}  // namespace formatstest
