#include <cstring>

#include "damage.h"
#include "formats/wks.h"

namespace formatstest {
namespace {

using SheetCopyTest = Workspace;

unsigned U16At(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// Written tables read back with their values, missing values, texts and dates, on a
// month calendar (dates as labels) and a day calendar (dates as date-formatted numbers).
TEST_F(SheetCopyTest, WrittenWorksheetsReadBack) {
    for (const char* format : {"XLS", "WKS"}) {
        for (int daily : {0, 1}) {
            SCOPED_TRACE(std::string(format) + (daily ? " daily" : " monthly"));
            ResetSeriesTable();
            if (daily)
                SetCalendar(kCalEveryNDays, 1, 2000, 1, 30);
            else
                SetCalendar(kCalPeriodsPerYear, 12, 1990, 11);
            SERIES* gdp = MakeSeries("GDP", 1, {100.5, NA, -3.25, 70000});
            SERIES* n = MakeSeries("N", 1, {1, 2, 3, 4});
            const std::string path = TempPath((std::string("copy.") + format).c_str());
            Copy(path, CopyOf(format, {gdp, n}));
            const std::string bytes = FileText(path);
            // The header written again at the end holds the true size: 5 rows, 3 columns.
            if (std::strcmp(format, "XLS") == 0) {
                ASSERT_GT(bytes.size(), 349u);
                EXPECT_EQ(U16At(bytes, 341), 5u);
                EXPECT_EQ(U16At(bytes, 345), 3u);
                // A worksheet BOF as other programs recognise it (its unused first word 0),
                // then CODEPAGE 1252 (xlrd reads the texts as ASCII without it).
                EXPECT_EQ(bytes.substr(0, 8), std::string("\x09\x02\x06\x00\x00\x00\x10\x00", 8));
                EXPECT_EQ(U16At(bytes, 10), 0x0042u);
                EXPECT_EQ(U16At(bytes, 12), 2u);
                EXPECT_EQ(U16At(bytes, 14), 1252u);
            } else {
                EXPECT_EQ(U16At(bytes, 14), 2u);
                EXPECT_EQ(U16At(bytes, 16), 4u);
            }
            ResetSeriesTable();
            // Read back one entry earlier: the values must keep their dates.
            if (daily)
                SetCalendar(kCalEveryNDays, 1, 2000, 1, 29);
            else
                SetCalendar(kCalPeriodsPerYear, 12, 1990, 10);
            Data(path, ColumnsOf(format, 1, 5));
            ExpectValues(Values("GDP", 1, 5), {NA, 100.5, NA, -3.25, 70000});
            ExpectValues(Values("N", 1, 5), {NA, 1, 2, 3, 4});
            // The written file, damaged, is read without harm.
            ExpectDamageHandled({path}, TempPath((std::string("damaged.") + format).c_str()), 150, 99u,
                                [&](const std::string& p) { Data(p, ColumnsOf(format, 1, 5)); });
            std::remove(path.c_str());
        }
    }
}

TEST_F(SheetCopyTest, LotusNumbers) {
    const struct {
        std::uint16_t packed;
        double value;
    } small[] = {{0x0064, 50}, {0x0015, 0.05}, {0xFFFE, -1}, {0x0011, 5000}};
    for (const auto& c : small) EXPECT_DOUBLE_EQ(LotusSmallNumber(c.packed), c.value) << c.packed;
    const unsigned char one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    const unsigned char minusTwo[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0xC0};
    const unsigned char missing[10] = {0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    EXPECT_EQ(LotusExtendedReal(one), 1.0);
    EXPECT_EQ(LotusExtendedReal(minusTwo), -2.0);
    EXPECT_FALSE(IsValidValue(LotusExtendedReal(missing)));
}

// A small WK3 file: labels, a 10-byte real and a packed number on the first sheet, and a
// cell of a second sheet, which ends the read with a warning.
TEST_F(SheetCopyTest, Wk3FirstSheetOnly) {
    std::string f;
    auto u16 = [&](unsigned v) { f += static_cast<char>(v & 0xFF), f += static_cast<char>(v >> 8); };
    auto record = [&](unsigned type, const std::string& body) { u16(type), u16(static_cast<unsigned>(body.size())), f += body; };
    auto cell = [&](unsigned row, unsigned sheet, unsigned column) {
        std::string b;
        b += static_cast<char>(row & 0xFF), b += static_cast<char>(row >> 8), b += static_cast<char>(sheet), b += static_cast<char>(column);
        return b;
    };
    record(0, std::string("\x00\x10", 2) + std::string(24, '\0'));
    record(22, cell(0, 0, 0) + "'A" + std::string(1, '\0'));
    record(22, cell(0, 0, 1) + "'B" + std::string(1, '\0'));
    record(23, cell(1, 0, 0) + std::string("\0\0\0\0\0\0\0\x80\xFF\x3F", 10));
    record(24, cell(1, 0, 1) + std::string("\x15\x00", 2));
    record(24, cell(2, 0, 1) + std::string("\x64\x00", 2));
    record(24, cell(2, 1, 0) + std::string("\x64\x00", 2));
    record(1, "");
    const std::string path = TempPath("small.wk3");
    WriteFile(path, f);
    SetCalendar(kCalPeriodsPerYear, 1, 2000, 1);
    captured.clear();
    Data(path, ColumnsOf("WK3", 1, 2));
    ExpectValues(Values("A", 1, 2), {1, NA});
    ExpectValues(Values("B", 1, 2), {0.05, 50});
    EXPECT_NE(captured.find("1821"), std::string::npos) << captured;
    // Not a worksheet file; a record that runs past the end.
    WriteFile(path, "DATE,X\n");
    EXPECT_EQ(Raised([&] { Data(path, ColumnsOf("WKS", 1, 2)); }), 1819);
    WriteFile(path, f.substr(0, 40));
    EXPECT_EQ(Raised([&] { Data(path, ColumnsOf("WK3", 1, 2)); }), 1820);
    std::remove(path.c_str());
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A WKS sheet with a cell far to the right (its last column) and empty columns between:
// the empty columns are no series and pass without a warning; the cell itself, a value
// under no name, gets one.
TEST_F(SheetCopyTest, EmptyColumnsBeforeAFarCellPassQuietly) {
    std::string f;
    auto u16 = [&](unsigned v) { f += static_cast<char>(v & 0xFF), f += static_cast<char>(v >> 8); };
    auto cell = [&](unsigned type, unsigned row, unsigned column, const std::string& body) {
        u16(type), u16(static_cast<unsigned>(body.size() + 5)), f += '\x02';
        u16(column), u16(row), f += body;
    };
    auto integer = [&](unsigned row, unsigned column, unsigned v) { cell(13, row, column, std::string{static_cast<char>(v), 0}); };
    u16(0), u16(2), u16(0x0404);
    cell(15, 0, 0, std::string("'A", 2) + std::string(1, '\0'));
    cell(15, 0, 3, std::string("'B", 2) + std::string(1, '\0'));
    integer(1, 0, 1), integer(1, 3, 2), integer(2, 0, 3), integer(2, 3, 4);
    // A blank label over an empty column is still no series.
    cell(15, 0, 5, std::string("'", 1) + std::string(1, '\0'));
    integer(2, 65535, 9);
    u16(1), u16(0);
    const std::string path = TempPath("far.wks");
    WriteFile(path, f);
    SetCalendar(kCalPeriodsPerYear, 1, 2000, 1);
    captured.clear();
    Data(path, ColumnsOf("WKS", 1, 2));
    ExpectValues(Values("A", 1, 2), {1, 3});
    ExpectValues(Values("B", 1, 2), {2, 4});
    EXPECT_EQ(Count(captured, "1859"), 1u) << captured.substr(0, 2000);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace formatstest
