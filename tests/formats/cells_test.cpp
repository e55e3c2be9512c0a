/*
 * Checks how the text of a table cell becomes a kind, a number or a date, and how the grid keeps
 * such cells. Numbers have three routes: ParseDecimalExactly answers only where its result is
 * exact to the last bit, ParsePlainNumber covers more texts, and ClassifyCellText with
 * CellTextToReal handles the rest. The tests hold the quicker routes to the results of the slower
 * one or of strtod, comparing bits. The grid tests then cover shifting a row and asking whether
 * part of a column holds text.
 */
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "fixture.h"
#include "formats/tableread.h"
#include "formats/cells.h"

namespace formatstest {
namespace {

// Some neighbours differ on purpose. "12345678901234" does not fit 32 bits and is real;
// "1990-03/31" mixes its separators and is text. Blanks without quotes are no cell, while quoted
// blanks are a blank cell. "nan" and "inf" stay text although strtod would read them.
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
        // Kind 0 means the quick route gives no answer, and the text is left to the full one.
        // "1.5D3" is such a text: a real to ClassifyCellText, but not plain.
        const int kind = ParsePlainNumber(c.text, v);
        EXPECT_EQ(kind != 0, c.plain) << "[" << c.text << "]";
        if (!kind) continue;
        EXPECT_EQ(kind, ClassifyCellText(c.text)) << "[" << c.text << "]";
        // Compared as bits, so "-0" must keep its sign; == would take it for 0.
        EXPECT_EQ(std::bit_cast<std::uint64_t>(v), std::bit_cast<std::uint64_t>(CellTextToReal(c.text))) << "[" << c.text << "]";
    }
}

// Makes doubles comparable bit for bit, so that 0.0 and -0.0 differ and a result one step off is
// noticed.
std::uint64_t Bits(double v) {
    return std::bit_cast<std::uint64_t>(v);
}

// The exact path answers only where one rounding gives the value, and then with strtod's
// double; elsewhere it steps aside and the full conversion answers, also with strtod's.
TEST(Classify, TheExactPathGivesStrtodsDoubleOrStepsAside) {
    // The digits are taken as one integer and scaled by a power of ten. "1.5e-21" is 15 / 10^22,
    // where both numbers are exact doubles and only the division rounds. "1.5e-22" needs 10^23,
    // which no double holds exactly. "1.000000000000000000" counts as 10^18, above 2^53, although
    // its value is 1.
    const struct {
        const char* text;
        bool exact;
    } cases[] = {
        {"0.1", true}, {"0.3", true}, {"-1201.815273", true}, {"-0.0", true}, {"0e400", true},
        {".5", true}, {"5.", true}, {"-.5e-3", true}, {"000000000000000000000000000012.5", true},
        // Digits up to 2^53 are exact; the next integer lies halfway between two doubles.
        {"9007199254740992", true}, {"9007199254740993", false}, {"900719925474099.3", false},
        {"1.00000000000000011102230246251565404236316680908203125", false},
        // 19 and 20 significant digits.
        {"0.000000000000000001", true}, {"1234567890123456789", false}, {"1.000000000000000000", false},
        {"12345678901234567890", false}, {"1234567890.1234567890", false},
        // Powers of ten within and beyond 10^22, either way.
        {"1e22", true}, {"1e23", false}, {"1e-22", true}, {"1e-23", false}, {"123e20", true},
        {"1.5e-21", true}, {"1.5e-22", false}, {"4.5e15", true},
        // Subnormals and the ends of the exponent range.
        {"4.9e-324", false}, {"2.2250738585072011e-308", false}, {"1e-310", false},
        {"1.7976931348623157e308", false}, {"2.5e300", false},
    };
    for (const auto& c : cases) {
        const std::string text = c.text;
        const double want = std::strtod(c.text, nullptr);
        double v = -1;
        const char* stop = nullptr;
        const int kind = ParseDecimalExactly(text.data(), text.data() + text.size(), v, stop);
        // Stopping before the end of the text counts as stepping aside, just like kind 0.
        EXPECT_EQ(kind != 0 && stop == text.data() + text.size(), c.exact) << c.text;
        if (kind) {
            EXPECT_EQ(Bits(v), Bits(want)) << c.text;
        }
        v = -1;
        // Must answer for every text in the table, also where the exact path did not, and with the
        // same bits as strtod.
        ASSERT_NE(ParsePlainNumber(c.text, v), 0) << c.text;
        EXPECT_EQ(Bits(v), Bits(want)) << c.text;
    }
    // Digits past the end of the field are never taken.
    const std::string buffer = "12345678912345,1.25999999999";
    double v = 0;
    const char* stop = nullptr;
    // The field is the first nine characters, but digits go on after it. Reading by digits alone,
    // without the end pointer, would run into them.
    ASSERT_NE(ParseDecimalExactly(buffer.data(), buffer.data() + 9, v, stop), 0);
    EXPECT_EQ(v, 123456789.0);
    // Characters 15 to 18 are "1.25", and the nines behind them must not count.
    ASSERT_NE(ParseDecimalExactly(buffer.data() + 15, buffer.data() + 19, v, stop), 0);
    EXPECT_EQ(v, 1.25);
    EXPECT_EQ(stop, buffer.data() + 19);
}

// Random decimal texts of every shape: wherever the exact path answers, strtod agrees.
TEST(Classify, RandomDecimalsAgreeWithStrtod) {
    // The fixed seed makes the same build draw the same texts on each run, so a failure can be
    // repeated.
    std::mt19937_64 draw(20260101);
    // Gives 0 to most digits. An empty run is possible, so texts such as "5.", ".5" or a lone "-"
    // turn up as well.
    auto digits = [&](int most) {
        std::string out;
        const int n = static_cast<int>(draw() % static_cast<unsigned>(most + 1));
        for (int i = 0; i < n; ++i) out += static_cast<char>('0' + draw() % 10);
        return out;
    };
    int exact = 0;
    const int kTexts = 200000;
    for (int i = 0; i < kTexts; ++i) {
        std::string text = draw() % 3 == 0 ? "-" : "";
        // Runs of up to 24 digits (eight at a time and the rest one by one), leading zeros
        // and zeros after the point that take no significant place.
        const int longest = draw() % 4 == 0 ? 24 : 12;
        if (draw() % 5 == 0) text += std::string(draw() % 12, '0');
        text += digits(longest);
        if (draw() % 2) text += "." + std::string(draw() % 3 == 0 ? draw() % 12 : 0, '0') + digits(longest);
        if (draw() % 4 == 0) text += (draw() % 2 ? "e" : "E") + std::string(draw() % 2 ? "-" : "") + std::to_string(draw() % 30);
        const double want = std::strtod(text.c_str(), nullptr);
        double v = 0;
        const char* stop = nullptr;
        const int kind = ParseDecimalExactly(text.data(), text.data() + text.size(), v, stop);
        // Texts that are not taken whole are skipped, not failed; only a full answer has to match
        // strtod.
        if (!kind || stop != text.data() + text.size()) continue;
        ++exact;
        ASSERT_EQ(Bits(v), Bits(want)) << text;
    }
    // Without this the test would pass even if the exact path never answered. More than 100,000 of
    // the 200,000 texts must take it.
    EXPECT_GT(exact, kTexts / 2) << "the usual texts take the exact path";
}

TEST(Classify, DatesAndDateFormats) {
    CalendarDate d;
    DateFormat none;
    ASSERT_TRUE(ParseCellDate("1990-03-31", kCellDate3, none, d));
    EXPECT_EQ(d.year, 1990);
    EXPECT_EQ(d.period, 3);
    EXPECT_EQ(d.day, 31);
    // A year alone, even in quotes, is a date with period 1.
    ASSERT_TRUE(ParseCellDate("1950", kCellQuotedInteger, none, d));
    EXPECT_EQ(d.year, 1950);
    EXPECT_EQ(d.period, 1);
    // Two parts give year and period; the day is 0, not left at the 31 from the first date.
    ASSERT_TRUE(ParseCellDate("1990:4", kCellDate2, none, d));
    EXPECT_EQ(d.period, 4);
    EXPECT_EQ(d.day, 0);
    // The positions count the parts from 1 in the order written: month first, day second, year
    // third. The date below is then read by these, not by the usual year-first order.
    const DateFormat mdy = ParseDateFormatText("mm/dd/yyyy");
    EXPECT_EQ(mdy.flag, 1);
    EXPECT_EQ(mdy.yearAt, 3);
    EXPECT_EQ(mdy.periodAt, 1);
    EXPECT_EQ(mdy.dayAt, 2);
    ASSERT_TRUE(ParseCellDate("03/31/1990", kCellDate3, mdy, d));
    EXPECT_EQ(d.year, 1990);
    EXPECT_EQ(d.period, 3);
    EXPECT_EQ(d.day, 31);
    // No separator is needed between the parts of a format: the year is part 1 and the quarter
    // part 2.
    const DateFormat yq = ParseDateFormatText("YYYYQ");
    EXPECT_EQ(yq.yearAt, 1);
    EXPECT_EQ(yq.periodAt, 2);
    EXPECT_EQ(ParseDateFormatText("").flag, 0);
    EXPECT_FALSE(ParseCellDate("abc", kCellText, none, d));
}

TEST(Classify, StatisticsOfDatesAreKept) {
    DateStatistics st;
    // Set before the first cell is classified, so that all three dates enter the statistics.
    st.collecting = true;
    ClassifyCellText("1990:1", &st);
    ClassifyCellText("1990:2", &st);
    ClassifyCellText("1991:4", &st);
    EXPECT_EQ(st.low[0], 1990);
    EXPECT_EQ(st.high[0], 1991);
    EXPECT_EQ(st.high[1], 4);
    // Index 0 is the year and index 1 the period. The periods run 1, 2, 4, so the value changes
    // twice.
    EXPECT_EQ(st.changes[1], 2);
    EXPECT_EQ(st.separator, ':');
}

TEST(Grid, CellsAndRowShift) {
    CellGrid g;
    g.PutText(0, 0, "GDP");
    g.PutText(0, 1, "CPI");
    g.PutNumber(1, 2, 5.5);
    EXPECT_EQ(g.Rows(), 2);
    // The number in column 2 of row 1 widens the whole grid to three columns. Row 0 has nothing
    // there, so At answers null for that place.
    EXPECT_EQ(g.Columns(), 3);
    EXPECT_EQ(g.At(0, 2), nullptr);
    // GDP moves from column 0 to 1 and CPI from 1 to 2. Column 0 is left with a blank cell, not a
    // null one, and row 1 is untouched.
    g.ShiftRowRight(0, 0, 2);
    ASSERT_NE(g.At(0, 2), nullptr);
    EXPECT_STREQ(g.TextOf(*g.At(0, 2)), "CPI");
    EXPECT_STREQ(g.TextOf(*g.At(0, 1)), "GDP");
    EXPECT_EQ(g.At(0, 0)->kind, kCellBlank);
    EXPECT_EQ(g.At(1, 2)->number, 5.5);
    EXPECT_EQ(g.At(-1, 0), nullptr);
}

// Whether rows of a column hold a text: labels above the rows asked about do not count; a
// text far down the column, or one a row shift moved into it, does.
TEST(Grid, TextBelowTheLabelsIsFound) {
    CellGrid g;
    for (int c = 0; c < 3; ++c) g.PutText(0, c, "name");
    for (int r = 1; r <= 500; ++r)
        for (int c = 0; c < 3; ++c) g.AppendNumber(r, c, r * 0.5);
    // Replaces a number that is already there, and the next text goes in further up, so texts do
    // not arrive in row order.
    g.PutText(400, 1, "n/a");
    g.PutText(300, 0, "x");
    EXPECT_TRUE(g.HoldsNoText(2, 1, 500));
    EXPECT_FALSE(g.HoldsNoText(1, 1, 500));
    // The rows asked about end just above the text in row 400; the next check starts just below
    // it. Both must answer true, so the row range has to be respected exactly.
    EXPECT_TRUE(g.HoldsNoText(1, 1, 399));
    EXPECT_TRUE(g.HoldsNoText(1, 401, 500));
    EXPECT_FALSE(g.HoldsNoText(0, 1, 500));
    EXPECT_TRUE(g.HoldsNoText(7, 1, 500)) << "a column the grid does not have";
    // Moves "n/a" in row 400 from column 1 to column 2. The answers for both columns must turn
    // round: column 2 had no text before, and column 1 had only this one.
    g.ShiftRowRight(400, 1, 2);
    EXPECT_FALSE(g.HoldsNoText(2, 1, 500)) << "the shift moved a text into column 2";
    EXPECT_TRUE(g.HoldsNoText(1, 1, 500)) << "column 1 keeps a blank there";
}

}  // namespace
}  // namespace formatstest
