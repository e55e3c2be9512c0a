#include <bit>
#include <cstdint>

#include "fixture.h"
#include "formats/tableread.h"
#include "formats/cells.h"

namespace formatstest {
namespace {

TEST(Classify, KindsOfCellTexts) {
    const struct {
        const char* text;
        int kind;
    } cases[] = {
        {"1990", kCellInteger},       {"-12", kCellInteger},        {"1990.5", kCellReal},
        {"1.5D3", kCellReal},         {"-.5e-3", kCellReal},        {"12345678901234", kCellReal},
        {"'1990'", kCellQuotedInteger}, {"\"1990\"", kCellQuotedInteger}, {"1990:3", kCellDate2},
        {"1990/03", kCellDate2},      {"1990-03-31", kCellDate3},   {"1990/03/31", kCellDate3},
        {"\"1990-03-31\"", kCellDate3}, {"1990-03/31", kCellText},  {"1990Q1", kCellText},
        {"NA", kCellMissing},         {"#N/A", kCellMissing},       {"N/A", kCellMissing},
        {".", kCellMissing},          {".x", kCellMissing},         {"'NA'", kCellMissing},
        {"\"NA\"", kCellMissing},     {"'.'", kCellMissing},        {"abc", kCellText},
        {"nan", kCellText},           {"inf", kCellText},           {"   ", kCellNone},
        {"", kCellNone},              {"\"\"", kCellBlank},         {"' '", kCellBlank},
        {"\"GDP\"", kCellText},       {"5 6", kCellDate2},
    };
    for (const auto& c : cases) EXPECT_EQ(ClassifyCellText(c.text), c.kind) << "[" << c.text << "]";
}

// The quick conversion of plain numbers must agree with the full classification and
// conversion wherever it answers, and leave everything else to them.
TEST(Classify, PlainNumbersAgreeWithTheFullPath) {
    const struct {
        const char* text;
        bool plain;
    } cases[] = {
        {"1990", true},        {"-12", true},         {"+7", true},          {"0", true},
        {"-0", true},          {"007", true},         {"1990.5", true},      {"-.5e-3", true},
        {"5.", true},          {".5", true},          {"1E+05", true},       {"2.5e300", true},
        {"2147483647", true},  {"-2147483648", true}, {"2147483648", true},  {"12345678901234", true},
        {"4.9e-324", true},    {"1.5D3", false},      {"1e400", false},      {"1e", false},
        {"1e+", false},        {"+-5", false},        {"--5", false},        {"-", false},
        {".", false},          {"", false},           {"nan", false},        {"inf", false},
        {"0x10", false},       {" 1", false},         {"1 ", false},         {"1990:3", false},
        {"1990-03-31", false}, {"'1990'", false},     {"\"2.5\"", false},   {"NA", false},
        {"1,5", false},        {"5 6", false},
    };
    for (const auto& c : cases) {
        double v = -1;
        const int kind = ParsePlainNumber(c.text, v);
        EXPECT_EQ(kind != 0, c.plain) << "[" << c.text << "]";
        if (!kind) continue;
        EXPECT_EQ(kind, ClassifyCellText(c.text)) << "[" << c.text << "]";
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(CellTextToReal(c.text))) << "[" << c.text << "]";
    }
}

TEST(Classify, DatesAndDateFormats) {
    CalendarDate d;
    DateFormat none;
    ASSERT_TRUE(ParseCellDate("1990-03-31", kCellDate3, none, d));
    EXPECT_EQ(d.year, 1990);
    EXPECT_EQ(d.period, 3);
    EXPECT_EQ(d.day, 31);
    ASSERT_TRUE(ParseCellDate("1950", kCellQuotedInteger, none, d));
    EXPECT_EQ(d.year, 1950);
    EXPECT_EQ(d.period, 1);
    ASSERT_TRUE(ParseCellDate("1990:4", kCellDate2, none, d));
    EXPECT_EQ(d.period, 4);
    EXPECT_EQ(d.day, 0);
    const DateFormat mdy = ParseDateFormatText("mm/dd/yyyy");
    EXPECT_EQ(mdy.flag, 1);
    EXPECT_EQ(mdy.yearAt, 3);
    EXPECT_EQ(mdy.periodAt, 1);
    EXPECT_EQ(mdy.dayAt, 2);
    ASSERT_TRUE(ParseCellDate("03/31/1990", kCellDate3, mdy, d));
    EXPECT_EQ(d.year, 1990);
    EXPECT_EQ(d.period, 3);
    EXPECT_EQ(d.day, 31);
    const DateFormat yq = ParseDateFormatText("YYYYQ");
    EXPECT_EQ(yq.yearAt, 1);
    EXPECT_EQ(yq.periodAt, 2);
    EXPECT_EQ(ParseDateFormatText("").flag, 0);
    EXPECT_FALSE(ParseCellDate("abc", kCellText, none, d));
}

TEST(Classify, StatisticsOfDatesAreKept) {
    DateStatistics st;
    st.collecting = true;
    ClassifyCellText("1990:1", &st);
    ClassifyCellText("1990:2", &st);
    ClassifyCellText("1991:4", &st);
    EXPECT_EQ(st.low[0], 1990);
    EXPECT_EQ(st.high[0], 1991);
    EXPECT_EQ(st.high[1], 4);
    EXPECT_EQ(st.changes[1], 2);
    EXPECT_EQ(st.separator, ':');
}

TEST(Grid, CellsAndRowShift) {
    CellGrid g;
    g.PutText(0, 0, "GDP");
    g.PutText(0, 1, "CPI");
    g.PutNumber(1, 2, 5.5);
    EXPECT_EQ(g.Rows(), 2);
    EXPECT_EQ(g.Columns(), 3);
    EXPECT_EQ(g.At(0, 2), nullptr);
    g.ShiftRowRight(0, 0, 2);
    ASSERT_NE(g.At(0, 2), nullptr);
    EXPECT_STREQ(g.TextOf(*g.At(0, 2)), "CPI");
    EXPECT_STREQ(g.TextOf(*g.At(0, 1)), "GDP");
    EXPECT_EQ(g.At(0, 0)->kind, kCellBlank);
    EXPECT_EQ(g.At(1, 2)->number, 5.5);
    EXPECT_EQ(g.At(-1, 0), nullptr);
}

}  // namespace
}  // namespace formatstest
