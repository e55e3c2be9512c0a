// The record handlers against the tracing device with fixed text measures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "core/calendar.h"
#include "core/dates.h"
#include "tests/common/golden.h"
#include "tests/graphics/trace_fixture.h"

namespace {
// The player reads these fields by position, so their order and widths are fixed: 4 + 2 + 4 + 2 +
// 4 + 2 + 2 + 2 + 2 = 24 bytes. Changing one width shifts everything that follows.
void EmitCalendar(GraphRecorder& r, const CalendarInfo& c) {
    r.EmitInt(c.base);
    r.EmitShort(c.panelKind);
    r.EmitInt(c.entriesPerIndividual);
    r.EmitShort(c.type);
    r.EmitInt(c.frequency);
    r.EmitShort(c.labelWidth);
    r.EmitShort(c.startYear);
    r.EmitShort(c.startPeriod);
    r.EmitShort(c.startDay);
}
CalendarInfo Monthly(int year) {
    CalendarInfo c;
    c.type = kCalPeriodsPerYear;
    c.frequency = 12;
    c.startYear = static_cast<std::int16_t>(year);
    c.startPeriod = 1;
    return c;
}
CalendarInfo Quarterly(int year) {
    CalendarInfo c = Monthly(year);
    c.frequency = 4;
    return c;
}
// For daily data startPeriod carries the month, and base carries the day number of the first
// entry, which has to agree with year, month and day.
CalendarInfo Daily(int y, int m, int d) {
    CalendarInfo c;
    c.type = kCalDaysPerWeek;
    c.frequency = 7;
    c.base = static_cast<std::int32_t>(DayNumber(y, m, d));
    c.startYear = static_cast<std::int16_t>(y);
    c.startPeriod = static_cast<std::int16_t>(m);
    c.startDay = static_cast<std::int16_t>(d);
    return c;
}
// The entries run from first to last, both included. Kind 1 labels them, while kind 0 draws no
// labels and still lays out the slots that a following record uses.
void EmitDateAxis(GraphRecorder& r, int kind, int first, int last, const CalendarInfo& c) {
    r.EmitByte(kOpDateAxis);
    EmitAxisFont(r);
    r.EmitShort(kind);
    r.EmitInt(first);
    r.EmitInt(last);
    EmitCalendar(r, c);
}
// A move after a record shows that the record consumed exactly its operands.
void EmitProbe(GraphRecorder& r) {
    r.EmitByte(kOpMoveTo);
    r.EmitPoint(0.125, 0.875);
}
// The point is stored as 8191 / 65535 and 57343 / 65535, which the trace's four decimals round
// back to 0.1250 and 0.8750. A record that read too few or too many bytes would leave the player
// at a wrong opcode position and normally lose this line.
bool HasProbe(const std::string& log) { return log.find("MoveTo (0.1250,0.8750)") != std::string::npos; }

// Keeps the words that strtod consumes to their end. In a DrawText line the quoted label drops
// out, so indexes 0 to 2 are the three codes, 3 is x and 4 is y; a bare number inside a label with
// blanks would shift them.
std::vector<double> Numbers(const std::string& line) {
    std::vector<double> out;
    std::string s = line;
    for (char& c : s)
        if (c == '(' || c == ')' || c == ',') c = ' ';
    std::istringstream in(s);
    std::string word;
    while (in >> word) {
        char* end = nullptr;
        const double v = std::strtod(word.c_str(), &end);
        if (end && *end == 0) out.push_back(v);
    }
    return out;
}
// The texts of the DrawText lines.
std::vector<std::string> Texts(const std::string& log) {
    std::vector<std::string> out;
    for (const std::string& line : LinesOf(log, "DrawText")) {
        const auto a = line.find('"'), b = line.rfind('"');
        out.push_back(line.substr(a + 1, b - a - 1));
    }
    return out;
}

// n counts steps, so n + 1 labels follow the two end labels; the second end label is fixed as L4,
// which suits n = 4. A zeroFlag of -1 has no position after it, while 0 has one that is read but
// not drawn.
void EmitVerticalAxis(GraphRecorder& r, int n, int kind, int tickStyle, int zeroFlag) {
    r.EmitByte(kOpVerticalAxis);
    EmitAxisFont(r);
    r.EmitShort(n);
    r.EmitShort(kind);
    r.EmitShort(tickStyle);
    r.EmitText("L0");
    r.EmitText("L4");
    for (int i = 0; i <= n; ++i) r.EmitText(("L" + std::to_string(i)).c_str());
    r.EmitShort(zeroFlag);
    if (zeroFlag != -1) r.EmitCoord(0.5);
}
}  // namespace

TEST(AxisRecords, EndLabelsReserveRoomOnTheirSides) {
    struct Case {
        int side, tickStyle, wide;
        const char *low, *high;
        double left, right;
    };
    // Each case follows the one before it, so unchanged edges show.
    const Case cases[] = {
        {3, 1, 0, "0", "100", 0.05, 0.95},      // e = 0.03, d = two character widths
        {201, 0, 0, "1", "12345", 0.05, 0.94},  // right only
        {202, 0, 1, "1", "2", 0.09, 0.94},      // left only, at least "-10000.0"
        {5, 0, 0, "1", "2", 0, 1},
    };
    auto r = NewPicture();
    FixedTrace d;
    for (const Case& c : cases) {
        r->EmitByte(kOpEndLabels);
        EmitAxisFont(*r);
        r->EmitShort(c.side);
        r->EmitShort(c.tickStyle);
        r->EmitShort(c.wide);
        r->EmitText(c.low);
        r->EmitText(c.high);
        // The stream is not cleared between cases, so each play repeats the earlier records. In
        // the second case the left edge is still 0.05 from the first, and side 5 finally puts both
        // edges back to 0 and 1.
        FixedTrace one;
        PlayOn(one, *r);
        // With characters 0.01 wide, "100" takes 0.03 and two widths of spacing make 0.05. "12345"
        // with one width makes 0.06, hence 0.94 on the right, and the eight characters of
        // "-10000.0" with one width give 0.09.
        EXPECT_NEAR(one.CurrentWindow().left, c.left, 1e-12) << c.side;
        EXPECT_NEAR(one.CurrentWindow().right, c.right, 1e-12) << c.side;
    }
}

TEST(AxisRecords, VerticalTickAxisLabelsTicksAndZeroLine) {
    struct Case {
        const char* name;
        int kind, tickStyle, zeroFlag;
        double textHeight;
        std::vector<std::string> labels;
        int moves, gridSelections;
    };
    // Five labels stand 0.25 apart, which a text height of 0.25 fills, so only every second one
    // stays; the five tick marks do not depend on that. Inward ticks and grid lines leave out the
    // two ends, 5 - 2 = 3.
    const Case cases[] = {
        {"crowded labels: every second", 1, 1, -1, 0.25, {"L0", "L2", "L4"}, 5, 0},
        {"room for all", 1, 1, -1, 0.05, {"L0", "L1", "L2", "L3", "L4"}, 5, 0},
        {"inward ticks skip the ends", 1, 2, -1, 0.05, {"L0", "L1", "L2", "L3", "L4"}, 3, 0},
        {"grid lines skip the ends", 1, 3, -1, 0.05, {"L0", "L1", "L2", "L3", "L4"}, 3, 3},
        {"zero-line flag 0 reads its position only", 1, 1, 0, 0.05, {"L0", "L1", "L2", "L3", "L4"}, 5, 0},
        {"zero line drawn", 1, 1, 1, 0.05, {"L0", "L1", "L2", "L3", "L4"}, 6, 0},
        {"both sides", 3, 1, -1, 0.05, {"L0", "L0", "L1", "L1", "L2", "L2", "L3", "L3", "L4", "L4"}, 10, 0},
        {"no labels", 4, 1, -1, 0.05, {}, 0, 0},
    };
    for (const Case& c : cases) {
        auto r = NewPicture();
        EmitVerticalAxis(*r, 4, c.kind, c.tickStyle, c.zeroFlag);
        EmitProbe(*r);
        FixedTrace d(0.01, c.textHeight);
        const std::string log = PlayOn(d, *r);
        EXPECT_EQ(Texts(log), c.labels) << c.name;
        EXPECT_EQ(static_cast<int>(LinesOf(log, "MoveTo").size()), c.moves + 1) << c.name;
        // Style -1 is selected once for each grid line, so counting the selections counts the grid
        // lines.
        EXPECT_EQ(static_cast<int>(LinesOf(log, "SelectLineStyle -1 0 0").size()), c.gridSelections) << c.name;
        EXPECT_TRUE(HasProbe(log)) << c.name;
    }
}

TEST(AxisRecords, HorizontalAxesReserveALabelBand) {
    // Side 4: all labels read, nothing drawn.
    auto r = NewPicture();
    r->EmitByte(kOpHorizontalAxis);
    EmitAxisFont(*r);
    // The shorts are placement, number of steps, side and tick style; three steps mean four labels
    // after the two end labels. The closing -1 says there is no zero line.
    r->EmitShort(0);
    r->EmitShort(3);
    r->EmitShort(4);
    r->EmitShort(1);
    r->EmitText("a");
    r->EmitText("d");
    for (const char* t : {"a", "b", "c", "d"}) r->EmitText(t);
    r->EmitShort(-1);
    EmitProbe(*r);
    FixedTrace d;
    const std::string log = PlayOn(d, *r);
    EXPECT_TRUE(Texts(log).empty());
    EXPECT_EQ(LinesOf(log, "MoveTo").size(), 1u);
    EXPECT_TRUE(HasProbe(log));

    // Labels below with outward ticks; placement 2 insets the ticks by 5% at each end.
    auto below = NewPicture();
    below->EmitByte(kOpHorizontalAxis);
    EmitAxisFont(*below);
    below->EmitShort(2);
    below->EmitShort(2);
    below->EmitShort(1);
    below->EmitShort(1);
    below->EmitText("a");
    below->EmitText("c");
    for (const char* t : {"a", "b", "c"}) below->EmitText(t);
    below->EmitShort(-1);
    FixedTrace e;
    const std::string log2 = PlayOn(e, *below);
    ASSERT_EQ(Texts(log2), (std::vector<std::string>{"a", "b", "c"}));
    const auto texts = LinesOf(log2, "DrawText");
    // Index 3 is x: the inset turns the range 0 to 1 into 0.05 to 0.95, where the first and last
    // labels stand.
    EXPECT_NEAR(Numbers(texts[0])[3], 0.05, 1e-4);
    EXPECT_NEAR(Numbers(texts[2])[3], 0.95, 1e-4);
    // Band: half of the (not yet measured) character height plus the label height.
    EXPECT_NEAR(e.CurrentWindow().bottom, 0.05, 1e-12);
    EXPECT_EQ(e.CurrentWindow().top, 1);
}

TEST(AxisRecords, AxesWithLabelsAtGivenPositions) {
    auto r = NewPicture();
    r->EmitByte(kOpVerticalAxisAt);
    EmitAxisFont(*r);
    r->EmitShort(3);
    r->EmitShort(1);
    // Each label is led by a 1, then its position and text. A 0 ends this list and a 7 ends the
    // horizontal one below, so a marker need not be 0 to stop the reading.
    for (double p : {0.25, 0.75}) {
        r->EmitShort(1);
        r->EmitCoord(p);
        r->EmitText(p < 0.5 ? "low" : "high");
    }
    r->EmitShort(0);
    r->EmitByte(kOpHorizontalAxisAt);
    EmitAxisFont(*r);
    r->EmitShort(0);
    r->EmitShort(2);
    r->EmitShort(3);
    r->EmitShort(1);
    r->EmitCoord(0.5);
    r->EmitText("mid");
    r->EmitShort(7);
    EmitProbe(*r);
    FixedTrace d;
    const std::string log = PlayOn(d, *r);
    // Kind 3 draws each label on both sides: ending left of the axis, starting right of it.
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"low", "low", "high", "high", "mid"}));
    const auto texts = LinesOf(log, "DrawText");
    // The first code is the alignment: 2 makes the text end at its point and 3 makes it start
    // there.
    EXPECT_NE(texts[0].find("\" 2 1 2"), std::string::npos);
    EXPECT_NE(texts[1].find("\" 3 1 2"), std::string::npos);
    EXPECT_NE(texts[4].find("\" 1 2 2 (0.5000,1.0000)"), std::string::npos);  // above, top at 1
    EXPECT_EQ(LinesOf(log, "SelectLineStyle -1 0 0").size(), 1u);               // the grid line of "mid"
    EXPECT_TRUE(HasProbe(log));
}

TEST(AxisRecords, CategoryLabelsStaggerIntoRowsWhenTheyOverlap) {
    struct Case {
        const char* name;
        std::vector<std::string> labels;
        int rows;
    };
    const std::string wide(60, 'W');
    // Three labels have two steps of 0.5 between them. Sixty characters take 0.6, so neighbours
    // collide and the second moves to another row, while the first and third are 1.0 apart and can
    // share one.
    const Case cases[] = {
        {"apart", {"A", "B", "C"}, 1},
        {"neighbours overlap", {wide, wide, wide}, 2},
    };
    for (const Case& c : cases) {
        auto r = NewPicture();
        r->EmitByte(kOpCategoryAxis);
        EmitAxisFont(*r);
        r->EmitShort(0);  // placement
        r->EmitShort(1);  // labels below
        r->EmitShort(1);  // outward ticks
        r->EmitShort(0);  // labels at m - 1 equal steps
        r->EmitShort(2);
        r->EmitShort(static_cast<int>(c.labels.size()));
        for (const std::string& l : c.labels) r->EmitText(l.c_str());
        EmitProbe(*r);
        FixedTrace d;
        const std::string log = PlayOn(d, *r);
        const auto texts = LinesOf(log, "DrawText");
        ASSERT_EQ(texts.size(), 3u) << c.name;
        const double y0 = Numbers(texts[0])[4], y1 = Numbers(texts[1])[4], y2 = Numbers(texts[2])[4];
        EXPECT_EQ(y0 == y1, c.rows == 1) << c.name;
        EXPECT_DOUBLE_EQ(y0, y2) << c.name;
        EXPECT_NEAR(d.CurrentWindow().bottom, c.rows * 0.05, 1e-12) << c.name;
        EXPECT_TRUE(HasProbe(log)) << c.name;
    }
}

TEST(DateAxisRecords, MonthNamesYearsAndTicksByRoom) {
    struct Case {
        const char* name;
        double charWidth;
        std::vector<std::string> firstTexts;
    };
    // Monthly data over two years: the name table follows the room a month has.
    const Case cases[] = {
        {"wide: full names", 0.002, {"January", "February"}},
        {"narrower: abbreviations", 0.005, {"Jan", "Feb"}},
        {"narrow: initials", 0.01, {"J", "F"}},
        {"too narrow: no month row", 0.02, {"1990"}},
    };
    for (const Case& c : cases) {
        auto r = NewPicture();
        EmitDateAxis(*r, 1, 1, 24, Monthly(1990));
        EmitProbe(*r);
        // Twenty-four months over 90% of the width get 0.0375 each. At 0.002 even September takes
        // only 0.018; at 0.005 it needs 0.045, so three letters are used. At 0.01 those would take
        // 0.03, yet initials are chosen, so a name needs some room to spare.
        FixedTrace d(c.charWidth, 0.05);
        const std::string log = PlayOn(d, *r);
        const auto texts = Texts(log);
        ASSERT_GE(texts.size(), c.firstTexts.size()) << c.name;
        EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + c.firstTexts.size()), c.firstTexts) << c.name;
        EXPECT_TRUE(HasProbe(log)) << c.name;
    }
    // The wide case in full: 24 month names, both years, a major tick at each January.
    auto r = NewPicture();
    r->EmitByte(kOpEndLabels);  // sets the tick length: half the height of "0"
    EmitAxisFont(*r);
    for (int v : {1, 0, 0}) r->EmitShort(v);
    r->EmitText("0");
    r->EmitText("1");
    EmitDateAxis(*r, 1, 1, 24, Monthly(1990));
    // The tick length is 0.05 / 2 = 0.025, and with the month and year rows of 0.05 each the
    // bottom margin asserted at the end is 0.125.
    FixedTrace d(0.002, 0.05);
    const std::string log = PlayOn(d, *r);
    const auto texts = Texts(log);
    // The month row comes first as texts 0 to 23, then the years at 24 and 25; text 12 is the
    // second January.
    ASSERT_EQ(texts.size(), 26u);
    EXPECT_EQ(texts[12], "January");
    EXPECT_EQ(texts[24], "1990");
    EXPECT_EQ(texts[25], "1991");
    const auto lines = LinesOf(log, "LineTo");
    ASSERT_EQ(lines.size(), 24u);
    int major = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Index 1 of a LineTo is its y, so depth is how far the tick hangs below the axis. Entries
        // 0 and 12, the two Januaries, have the longer ticks.
        const double depth = d.CurrentWindow().bottom - Numbers(lines[i])[1];
        if (depth > 0.02) {
            ++major;
            EXPECT_TRUE(i == 0 || i == 12) << i;
        }
    }
    EXPECT_EQ(major, 2);
    // Room: the tick room and the two rows.
    EXPECT_NEAR(d.CurrentWindow().bottom, 0.125, 1e-12);
}

TEST(DateAxisRecords, LongQuarterlyRangesLabelEveryTenYears) {
    auto r = NewPicture();
    // 160 quarters are the forty years 1961 to 2000, and each year gets 0.9 / 40 = 0.0225 of the
    // width. A four-character label takes 0.12, more than five years (0.1125) but less than ten
    // (0.225); the first year divisible by ten is 1970.
    EmitDateAxis(*r, 1, 1, 160, Quarterly(1961));
    FixedTrace d(0.03, 0.05);
    const auto texts = Texts(PlayOn(d, *r));
    ASSERT_FALSE(texts.empty());
    for (const std::string& t : texts) EXPECT_EQ(std::atoi(t.c_str()) % 10, 0) << t;
    EXPECT_EQ(texts.front(), "1970");
}

TEST(DateAxisRecords, DailyDataGetDayNumbersFromTheFirstMonday) {
    // Three weeks from Wednesday 3 January 2024.
    struct Case {
        double charWidth;
        std::vector<std::string> days;
    };
    // Each of the 21 entries gets 0.9 / 21, about 0.043. Three characters at 0.02 take 0.06 and do
    // not fit, while at 0.005 they take 0.015. The 3rd is a Wednesday, so the first Monday is the
    // 8th, and the 15th and 22nd follow.
    const Case cases[] = {
        {0.02, {"8", "15", "22"}},  // "_11" wider than an entry: every 7th entry from Monday 8th
        {0.005, {"3", "4", "5"}},   // room for every entry
    };
    for (const Case& c : cases) {
        auto r = NewPicture();
        EmitDateAxis(*r, 1, 1, 21, Daily(2024, 1, 3));
        FixedTrace d(c.charWidth, 0.05);
        const auto texts = Texts(PlayOn(d, *r));
        ASSERT_GE(texts.size(), 4u);
        EXPECT_EQ(texts[0], "January");
        EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.begin() + 4), c.days) << c.charWidth;
    }
}

TEST(DateAxisRecords, UndatedAxesLabelEntryNumbers) {
    auto r = NewPicture();
    // A default CalendarInfo gives no dates, so plain entry numbers are drawn. The test fixes no
    // step size; it asks that the step be positive and constant and that no label pass the last
    // entry.
    CalendarInfo undated;
    EmitDateAxis(*r, 1, 1, 100, undated);
    FixedTrace d;
    const auto texts = Texts(PlayOn(d, *r));
    ASSERT_GE(texts.size(), 3u);
    const int step = std::atoi(texts[1].c_str()) - std::atoi(texts[0].c_str());
    EXPECT_GT(step, 0);
    for (std::size_t i = 1; i < texts.size(); ++i) {
        EXPECT_EQ(std::atoi(texts[i].c_str()) - std::atoi(texts[i - 1].c_str()), step);
        EXPECT_LE(std::atoi(texts[i].c_str()), 100);
    }
}

TEST(DateAxisRecords, SlotsOnlyThenShadingAndGridLines) {
    auto r = NewPicture();
    EmitDateAxis(*r, 0, 1, 10, Monthly(2000));
    r->EmitByte(kOpShading);
    // The first list holds ranges as a start and an exclusive end, the second single positions,
    // each closed by -1. A slot is 0.09 wide, so 3 and 5 give the edges 0.05 + 0.27 = 0.32 and
    // 0.05 + 0.45 = 0.50. Position 0 gives the middle of the first slot, 0.05 + 0.045 = 0.095.
    r->EmitInt(3);
    r->EmitInt(5);
    r->EmitInt(-1);
    r->EmitInt(0);
    r->EmitInt(-1);
    EmitProbe(*r);
    FixedTrace d;
    const std::string log = PlayOn(d, *r);
    EXPECT_TRUE(Texts(log).empty());
    const auto rects = LinesOf(log, "DrawRectangle");
    ASSERT_EQ(rects.size(), 1u);
    // Entries 3 and 4 of ten slots over 90% of the width.
    EXPECT_EQ(rects[0], "DrawRectangle (0.3200,1.0000) (0.5000,0.0000) 0");
    EXPECT_NE(log.find("MoveTo (0.0950,1.0000)\nLineTo (0.0950,0.0000)\nStrokePath"), std::string::npos);
    EXPECT_TRUE(HasProbe(log));
}

namespace {
// Serves both block layouts: after it come either EmitSeries runs, or k styles and then the values
// entry by entry. The style argument picks the drawing, such as 3 for bars side by side, 4 for
// stacked ones and 10 for fans; base is the height the bars start from.
void EmitSeriesHeader(GraphRecorder& r, int op, int k, int first, int last, int style, int option, double base) {
    r.EmitByte(op);
    r.EmitShort(k);
    r.EmitInt(first);
    r.EmitInt(last);
    r.EmitShort(style);
    r.EmitShort(1);
    r.EmitShort(option);
    r.EmitScaled(base);
}
// One series of a record 37: its style, the entries with their values, the end mark.
void EmitSeries(GraphRecorder& r, int style, const std::vector<std::pair<int, double>>& points) {
    r.EmitShort(style);
    // An entry number of -1 cannot be used here, since it ends the series.
    for (const auto& [e, y] : points) {
        r.EmitInt(e);
        r.EmitCoord(y);
    }
    r.EmitInt(-1);
}
}  // namespace

TEST(SeriesRecords, SlotsHalveAboveThirtyThousandEntries) {
    auto r = NewPicture();
    EmitSeriesHeader(*r, kOpSeriesBlock, 1, 1, 40000, 11, 0, -1);
    EmitSeries(*r, 1, {{3, 0.5}});
    TraceDevice d;
    const auto symbols = LinesOf(PlayOn(d, *r), "DrawSymbol");
    ASSERT_EQ(symbols.size(), 1u);
    // Entry 3 sits two and a half entry widths in. One width is 0.45 / 20000 = 0.0000225, so x is
    // 0.05005625.
    EXPECT_NEAR(Numbers(symbols[0])[0], 0.05 + 2.5 * 0.45 / 20000, 1e-4);
}

TEST(SeriesRecords, GapsInLinesAreBridgedInLineKindTwo) {
    auto r = NewPicture();
    EmitSeriesHeader(*r, kOpSeriesBlock, 1, 1, 9, 1, 0, -1);
    EmitSeries(*r, 4, {{1, 0.1}, {2, 0.2}, {5, 0.5}});
    TraceDevice d;
    const std::string log = PlayOn(d, *r);
    // The comparison runs from the first line style to the end of the document. Slots are 0.1
    // wide, which puts entry e at e / 10. The path is stroked before each style change: entries 2
    // and 5 are joined in line kind 2, then line kind 0 starts a new path at 5.
    const std::string body = log.substr(log.find("SelectLineStyle"));
    EXPECT_EQ(body,
              "SelectLineStyle 4 1 0\nMoveTo (0.1000,0.1000)\nLineTo (0.2000,0.2000)\n"
              "StrokePath\nSelectLineStyle 4 1 2\nMoveTo (0.2000,0.2000)\nLineTo (0.5000,0.5000)\nStrokePath\n"
              "SelectLineStyle 4 1 0\nMoveTo (0.5000,0.5000)\nStrokePath\nEndPage\nEndDocument\n");
}

TEST(SeriesRecords, BarsOfTwoSeriesShareTheSlot) {
    auto r = NewPicture();
    EmitSeriesHeader(*r, kOpSeriesBlock, 2, 1, 10, 3, 0, 0.1);
    for (int s = 0; s < 2; ++s) EmitSeries(*r, s + 2, {{1, 0.5}});
    TraceDevice d;
    const auto rects = LinesOf(PlayOn(d, *r), "DrawRectangle");
    ASSERT_EQ(rects.size(), 2u);
    // Ten entries over 0.9 make a slot of 0.09. The two bars share its middle 80%: the first runs
    // from 0.059 to 0.095, and the second begins there.
    const double s = 0.09;
    const auto a = Numbers(rects[0]), b = Numbers(rects[1]);
    EXPECT_NEAR(a[0], 0.05 + 0.1 * s, 1e-4);
    EXPECT_NEAR(a[2] - a[0], 0.4 * s, 1e-4);
    EXPECT_NEAR(b[0], 0.05 + 0.5 * s, 1e-4);
    EXPECT_NEAR(a[1], 0.1, 1e-4);
}

TEST(SeriesRecords, StackedBarsHighLowAndEmptyRanges) {
    auto r = NewPicture();
    EmitSeriesHeader(*r, kOpEntryBlock, 2, 1, 1, 4, 0, 0.1);
    r->EmitShort(5);
    r->EmitShort(6);
    // Each pair is a series index and a value, and -1 ends the entry. The values are cumulative
    // tops, not heights: series 0 fills 0.1 to 0.3 and series 1 goes on from 0.3 to 0.5.
    r->EmitShort(0);
    r->EmitCoord(0.3);
    r->EmitShort(1);
    r->EmitCoord(0.5);
    r->EmitShort(-1);
    // A block whose last entry comes before its first: header and styles only.
    EmitSeriesHeader(*r, kOpEntryBlock, 2, 5, 4, 4, 0, 0.1);
    r->EmitShort(5);
    r->EmitShort(6);
    // No -1 comes before the probe, because a block without entries has no end mark to read.
    EmitProbe(*r);
    TraceDevice d;
    const std::string log = PlayOn(d, *r);
    const auto rects = LinesOf(log, "DrawRectangle");
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(Numbers(rects[0])[1], 0.1, 1e-4);
    EXPECT_NEAR(Numbers(rects[0])[3], 0.3, 1e-4);
    EXPECT_NEAR(Numbers(rects[1])[1], 0.3, 1e-4);
    EXPECT_NEAR(Numbers(rects[1])[3], 0.5, 1e-4);
    EXPECT_EQ(LinesOf(log, "SelectFillStyle").size(), 2u);
    EXPECT_TRUE(HasProbe(log));

    // High-low with three values: marks for the second and third, a joining line, a symbol.
    auto hl = NewPicture();
    EmitSeriesHeader(*hl, kOpEntryBlock, 3, 1, 1, 6, 0, 0);
    for (int s = 0; s < 3; ++s) hl->EmitShort(1);
    for (int s = 0; s < 3; ++s) {
        hl->EmitShort(s);
        hl->EmitCoord(0.2 + 0.2 * s);
    }
    hl->EmitShort(-1);
    TraceDevice h;
    const std::string hlog = PlayOn(h, *hl);
    EXPECT_EQ(LinesOf(hlog, "MoveTo").size(), 3u);
    EXPECT_EQ(LinesOf(hlog, "DrawSymbol").size(), 1u);
}

TEST(SeriesRecords, FansFillTheBandsBetweenNeighbouringSeries) {
    auto r = NewPicture();
    EmitSeriesHeader(*r, kOpEntryBlock, 3, 1, 2, 10, 0, 0);
    for (int s = 0; s < 3; ++s) r->EmitShort(7);
    for (int e = 0; e < 2; ++e) {
        for (int s = 0; s < 3; ++s) {
            r->EmitShort(s);
            r->EmitCoord(0.2 * (s + 1));
        }
        r->EmitShort(-1);
    }
    TraceDevice d;
    const std::string log = PlayOn(d, *r);
    // Three series have two bands between them, each filled as one polygon.
    EXPECT_EQ(LinesOf(log, "FillPolygon").size(), 2u);
    EXPECT_EQ(LinesOf(log, "SelectAreaStyle")[0], "SelectAreaStyle 7 1 0 1");
}

TEST(SeriesRecords, ScatterLinesIgnoreSkippedObservations) {
    auto r = NewPicture();
    r->EmitByte(kOpXYBlock);
    r->EmitShort(3);
    r->EmitShort(0);
    r->EmitInt(2);
    r->EmitShort(1);
    r->EmitShort(2);
    // A marker of 1 brings a point, -1 a skipped observation without one, and 0 ends the list. The
    // line therefore runs straight from (0.25, 0.25) to (0.75, 0.5).
    r->EmitShort(1);
    r->EmitPoint(0.25, 0.25);
    r->EmitShort(-1);
    r->EmitShort(1);
    r->EmitPoint(0.75, 0.5);
    r->EmitShort(0);
    EmitProbe(*r);
    TraceDevice d;
    const std::string log = PlayOn(d, *r);
    EXPECT_NE(log.find("SelectLineStyle 2 0 0\nMoveTo (0.2500,0.2500)\nLineTo (0.7500,0.5000)\nStrokePath\n"),
              std::string::npos);
    EXPECT_TRUE(HasProbe(log));
}

namespace {
// Position 1 draws no key, 3 leaves the graph's placement alone, and 6 to 9 put the key above,
// below, left and right of the graph. An entry of kind 4 has a label without a sample.
void EmitKey(GraphRecorder& r, int points, int position, double H, double W,
             const std::vector<std::pair<int, std::string>>& entries) {
    r.EmitByte(kOpKey);
    EmitAxisFont(r, points);
    r.EmitShort(static_cast<int>(entries.size()));
    r.EmitShort(position);
    r.EmitShort(1);
    r.EmitShort(1);
    r.EmitScaled(H);
    r.EmitScaled(W);
    for (const auto& [kind, label] : entries) {
        r.EmitShort(3);
        r.EmitShort(kind);
        r.EmitText(label.c_str());
    }
}
}  // namespace

TEST(KeyRecord, NoneConsumesTheEntriesAndDrawsNothing) {
    auto r = NewPicture();
    // The entries must be read even when nothing is drawn, or their bytes would be taken for
    // opcodes.
    EmitKey(*r, 10, 1, 0, 0, {{2, "GDP"}, {2, "Consumption"}});
    EmitProbe(*r);
    FixedTrace d;
    const std::string log = PlayOn(d, *r);
    EXPECT_TRUE(Texts(log).empty());
    EXPECT_TRUE(LinesOf(log, "DrawBox").empty());
    EXPECT_TRUE(HasProbe(log));
}

TEST(KeyRecord, LabelsWithoutSamplesStartOneMarginIn) {
    auto r = NewPicture();
    EmitKey(*r, 10, 2, 0, 0, {{4, "One"}, {4, "Two"}});
    FixedTrace d;
    const std::string log = PlayOn(d, *r);
    const auto texts = LinesOf(log, "DrawText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(Numbers(texts[0])[3], 0.02, 1e-4);  // the width of "MM"
    EXPECT_TRUE(LinesOf(log, "DrawSymbol").empty());
}

TEST(KeyRecord, TheLeastOverflowingLayoutWinsAndShrinksTheFont) {
    // Two entries of 30 characters in a room 0.1 high and 0.5 wide, key font 60 points:
    // one column overflows 1.625 times (height), two columns 1.32 times (width).
    auto r = NewPicture();
    const std::string label(30, 'x');
    EmitKey(*r, 60, 3, 0.1, 0.5, {{4, label}, {4, label}});
    FixedTrace d;
    const std::string log = PlayOn(d, *r);
    const auto sizes = LinesOf(log, "SetFontSize");
    // Each label is 0.3 wide, so two columns with three margins of 0.02 need 0.66 in a room of
    // 0.5, which is 1.32 times as much. That is the smaller overflow, and 60 / 1.32 = 45.45 gives
    // the size 45.
    EXPECT_EQ(sizes.back(), "SetFontSize 45");
    const auto texts = LinesOf(log, "DrawText");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(Numbers(texts[0])[4], Numbers(texts[1])[4]);  // side by side
    EXPECT_LT(Numbers(texts[0])[3], Numbers(texts[1])[3]);
}

TEST(KeyRecord, OutsideKeysNarrowTheGraph) {
    struct Case {
        int position;
        GraphAffine placement;
    };
    // One entry: kh = 0.75 + 1 + 0.25 line heights = 0.1; kw = 0.02 + 0.02 + 0.03 = 0.07.
    const Case cases[] = {
        {7, {1, 0, 0, 0, 0.88375, 0.11625}},
        {6, {1, 0, 0, 0, 0.88375, 0}},
        {8, {0.91375, 0, 0.08625, 0, 1, 0}},
        {9, {0.91375, 0, 0, 0, 1, 0}},
        {3, kGraphIdentity},
    };
    for (const Case& c : cases) {
        auto r = NewPicture();
        EmitKey(*r, 10, c.position, 0, 0, {{4, "abc"}});
        FixedTrace d;
        PlayOn(d, *r);
        // GraphXf is global and is read after the play, so it has to be checked before the next
        // one changes it. The key's size plus 0.01625 is taken from the graph: 0.1 + 0.01625 =
        // 0.11625 leaves 0.88375 of the height, and 0.07 + 0.01625 = 0.08625 leaves 0.91375 of the
        // width.
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(GraphXf.placement[i], c.placement[i], 1e-9) << c.position << " " << i;
    }
}

TEST(TextRecords, HeadersFootersAndAxisLabelsSetTheWindow) {
    struct Case {
        int opcode;
        const char* text;
        double top, bottom;
        const char* firstDraw;
    };
    // Each line takes 1.25 text heights, 0.0625, from the window: two header lines leave 1 - 0.125
    // = 0.875. Two backslashes in the text separate lines; in the last case the empty line stops
    // the header after A, so only one line is taken.
    const Case cases[] = {
        {kOpHeader, "One\\\\Two", 0.875, 0, "DrawText \"One\" 1 2 2 (0.5000,1.0000)"},
        {kOpSubheader, "Sub", 0.9375, 0, "DrawText \"Sub\" 1 2 2 (0.5000,1.0000)"},
        {kOpHorizontalLabel, "Years", 1, 0.0625, "DrawText \"Years\" 1 2 2 (0.5000,0.0500)"},
        {kOpFooter, "Source\\\\Note", 1, 0.125, "DrawText \"Source\" 3 2 2 (0.0000,0.1000)"},
        {kOpHeader, "A\\\\\\\\B", 0.9375, 0, "DrawText \"A\" 1 2 2 (0.5000,1.0000)"},  // an empty line ends it
    };
    for (const Case& c : cases) {
        auto r = NewPicture();
        r->EmitByte(c.opcode);
        EmitAxisFont(*r);
        r->EmitText(c.text);
        FixedTrace d;
        const std::string log = PlayOn(d, *r);
        EXPECT_NEAR(d.CurrentWindow().top, c.top, 1e-12) << c.text;
        EXPECT_NEAR(d.CurrentWindow().bottom, c.bottom, 1e-12) << c.text;
        EXPECT_EQ(LinesOf(log, "DrawText")[0], c.firstDraw) << c.text;
    }
}

TEST(TextRecords, VerticalLabelsAndFrames) {
    auto r = NewPicture();
    r->EmitByte(kOpVerticalLabels);
    EmitAxisFont(*r);
    r->EmitShort(2);
    r->EmitText("Percent");
    r->EmitText("");
    FixedTrace d;
    const std::string log = PlayOn(d, *r);
    EXPECT_NE(log.find("SetTextDirection 13\nDrawText \"Percent\" 1 2 2 (1.0000,0.5000)"), std::string::npos);
    // The seven letters of "Percent" at 0.01 make 0.07, widened by a quarter to 0.0875.
    EXPECT_NEAR(d.CurrentWindow().left, 1.25 * 0.07, 1e-12);

    struct Case {
        int style;
        const char* path;
    };
    // Style 1 closes the rectangle, 3 draws the bottom and left sides, 4 the bottom alone, and 2
    // none, for which no line style is selected either.
    const Case frames[] = {
        {1, "MoveTo (1.0000,0.0000)\nLineTo (0.0000,0.0000)\nLineTo (0.0000,1.0000)\nLineTo (1.0000,1.0000)\n"
            "LineTo (1.0000,0.0000)\nStrokePath\n"},
        {3, "MoveTo (1.0000,0.0000)\nLineTo (0.0000,0.0000)\nLineTo (0.0000,1.0000)\nStrokePath\n"},
        {4, "MoveTo (1.0000,0.0000)\nLineTo (0.0000,0.0000)\nStrokePath\n"},
        {2, ""},
    };
    for (const Case& c : frames) {
        auto f = NewPicture();
        f->EmitByte(kOpFrame);
        f->EmitShort(c.style);
        TraceDevice t;
        const std::string flog = PlayOn(t, *f);
        const std::string body = flog.substr(flog.find("BeginPage 1\n") + 12);
        EXPECT_EQ(body, std::string(c.style == 2 ? "" : "SelectLineStyle 0 0 0\n") + c.path + "EndPage\nEndDocument\n")
            << c.style;
    }
}

TEST(TextRecords, FreeTextPlacementBoxesAndBands) {
    struct Case {
        int code;
        double x, y;
        const char* draw;
        bool box;
        double left;
    };
    // Read the code by digits from the right: units align the text (1 centred, 2 ending, 3
    // starting at the point), tens place it in height, a hundreds digit of 1 draws the box and a
    // thousands digit of 1 takes a band from the graph. The traced y is the text's top, so
    // centring adds half of 0.05 and standing adds all of it. The band is the text width 0.04 plus
    // 0.01625.
    const Case cases[] = {
        {11, 0.5, 0.5, "DrawText \"Note\" 1 2 0 (0.5000,0.5250)", false, 0},
        {23, 0.5, 0.5, "DrawText \"Note\" 3 2 0 (0.5000,0.5000)", false, 0},  // hanging below the point
        {32, 0.5, 0.5, "DrawText \"Note\" 2 2 0 (0.5000,0.5500)", false, 0},  // standing on it
        {115, 0.5, 0.5, "DrawText \"Note\" 3 2 0 (0.4600,0.5250)", true, 0},
        {1011, 0.2, 0.5, "DrawText \"Note\" 1 2 0 (0.2000,0.5250)", false, 0.05625},
    };
    for (const Case& c : cases) {
        auto r = NewPicture();
        r->EmitByte(kOpPush);
        r->EmitByte(kOpFreeText);
        EmitAxisFont(*r);
        r->EmitShort(c.code);
        r->EmitPoint(c.x, c.y);
        r->EmitText("Note");
        FixedTrace d;
        const std::string log = PlayOn(d, *r);
        EXPECT_EQ(LinesOf(log, "DrawText")[0], c.draw) << c.code;
        EXPECT_EQ(LinesOf(log, "DrawBox").size(), c.box ? 1u : 0u) << c.code;
        EXPECT_NEAR(GraphXf.placement[2], c.left, 1e-4) << c.code;
    }
}

TEST(TextRecords, PaneLabelsSitOnTheirRowsAndColumns) {
    auto r = NewPicture();
    r->EmitByte(kOpPaneLabels);
    EmitAxisFont(*r);
    r->EmitShort(2);
    r->EmitShort(2);
    r->EmitShort(1);
    r->EmitShort(2);
    r->EmitShort(2);
    r->EmitShort(1);
    for (const char* t : {"R1", "R2", "C1", "C2"}) r->EmitText(t);
    EmitProbe(*r);
    FixedTrace d;
    const std::string log = PlayOn(d, *r);
    const auto texts = LinesOf(log, "DrawText");
    ASSERT_EQ(texts.size(), 4u);
    // Window: left 0.02 (widest row label), bottom 0.05 (tallest column label).
    EXPECT_EQ(texts[0], "DrawText \"R1\" 2 2 2 (0.0200,0.7875)");
    // A row label's top is half a text height above the middle of its row. Over the window from
    // 0.05 to 1 the lower row's middle is 0.05 + 0.95 / 4 = 0.2875, giving 0.3125.
    EXPECT_EQ(texts[1], "DrawText \"R2\" 2 2 2 (0.0200,0.3125)");
    // Columns are centred over the window from 0.02 to 1: 0.02 + 0.98 / 4 = 0.265 and 0.02 + 0.98
    // * 3 / 4 = 0.755.
    EXPECT_EQ(texts[2], "DrawText \"C1\" 1 2 2 (0.2650,0.0500)");
    EXPECT_EQ(texts[3], "DrawText \"C2\" 1 2 2 (0.7550,0.0500)");
    EXPECT_NEAR(GraphXf.placement[2], 0.02, 1e-12);
    EXPECT_TRUE(HasProbe(log));
}

// Whole traces of one picture per handler group, compared with the goldens kept beside
// the tests (VOSK_UPDATE_GOLDEN=1 rewrites them after a change that was looked at).
namespace {
// The records run in one play, so the golden also pins what one record leaves for the next, such
// as the edges set by the end labels.
void AxesPicture(GraphRecorder& r) {
    r.EmitByte(kOpEndLabels);
    EmitAxisFont(r);
    for (int v : {3, 1, 0}) r.EmitShort(v);
    r.EmitText("0");
    r.EmitText("100");
    r.EmitByte(kOpApplyWindowScaled);
    EmitVerticalAxis(r, 4, 3, 1, 1);
    r.EmitByte(kOpHorizontalAxis);
    EmitAxisFont(r);
    for (int v : {2, 2, 1, 3}) r.EmitShort(v);
    r.EmitText("0");
    r.EmitText("10");
    for (const char* t : {"0", "5", "10"}) r.EmitText(t);
    r.EmitShort(1);
    r.EmitCoord(0.5);
    r.EmitByte(kOpCategoryAxis);
    EmitAxisFont(r);
    for (int v : {3, 3, 2, 1, 3, 3}) r.EmitShort(v);
    for (const char* t : {"North", "South\\\\East", "West"}) r.EmitText(t);
}
void DatePicture(GraphRecorder& r) {
    r.EmitByte(kOpEndLabels);
    EmitAxisFont(r);
    for (int v : {1, 1, 0}) r.EmitShort(v);
    r.EmitText("0");
    r.EmitText("1");
    EmitDateAxis(r, 1, 1, 12, Quarterly(1999));
    r.EmitByte(kOpShading);
    // Twelve quarters cover 1999 to 2001. Counted from 0, the band over 4 and 5 is the first half
    // of 2000 and the line at 8 is the first quarter of 2001.
    for (int v : {4, 6, -1, 8, -1}) r.EmitInt(v);
}
void SeriesPicture(GraphRecorder& r) {
    EmitSeriesHeader(r, kOpSeriesBlock, 1, 1, 6, 7, 0, -1);
    EmitSeries(r, 2, {{1, 0.1}, {2, 0.2}, {4, 0.4}, {5, 0.5}});
    EmitSeriesHeader(r, kOpSeriesBlock, 1, 1, 3, 8, 0, -1);
    EmitSeries(r, 3, {{1, 0.2}, {2, 0.4}, {3, 0.6}});
    r.EmitByte(kOpXYBlock);
    for (int v : {4, 1}) r.EmitShort(v);
    r.EmitInt(3);
    r.EmitShort(1);
    // A scaled value stands before the style here, which the scatter record of kind 3 above does
    // not have; the operands must match the kind and options given before them.
    r.EmitScaled(0.1);
    r.EmitShort(5);
    for (double x : {0.2, 0.4, 0.8}) {
        r.EmitShort(1);
        r.EmitPoint(x, x);
    }
    r.EmitShort(0);
}
void KeyPicture(GraphRecorder& r) {
    EmitKey(r, 12, 3, 0, 0, {{2, "Output"}, {1, "Prices"}, {3, "Rates\\\\(percent)"}});
    EmitKey(r, 12, 7, 0, 0, {{2, "Below"}});
}
void TextPicture(GraphRecorder& r) {
    r.EmitByte(kOpHeader);
    EmitAxisFont(r, 14);
    r.EmitText("Header\\\\second line");
    r.EmitByte(kOpApplyWindowScaled);
    r.EmitByte(kOpFooter);
    EmitAxisFont(r, 8);
    r.EmitText("Footer");
    r.EmitByte(kOpApplyWindowScaled);
    // The header and footer come before this mark because the play flags that suppress them stop
    // working after it.
    r.EmitByte(kOpHeaderBlockEnd);
    r.EmitByte(kOpVerticalLabels);
    EmitAxisFont(r);
    r.EmitShort(3);
    r.EmitText("Left");
    r.EmitText("Right");
    r.EmitByte(kOpApplyWindowScaled);
    r.EmitByte(kOpFrame);
    r.EmitShort(1);
    r.EmitByte(kOpPush);
    r.EmitByte(kOpFreeText);
    EmitAxisFont(r);
    // By digits this is centred both ways, boxed and without a band; the leading 1 is a fifth
    // digit that the placement test above does not use.
    r.EmitShort(10111);
    r.EmitPoint(0.5, 0.9);
    r.EmitText("Boxed\\\\note");
}
}  // namespace

TEST(RecordTraces, MatchTheGoldens) {
    struct Case {
        const char* name;
        void (*compose)(GraphRecorder&);
    };
    const Case cases[] = {
        {"axes", AxesPicture}, {"dates", DatePicture}, {"series", SeriesPicture}, {"key", KeyPicture}, {"text", TextPicture},
    };
    // The case name is also the golden's file name, so renaming a case means renaming its file.
    for (const Case& c : cases) {
        auto r = NewPicture(6, 4);
        c.compose(*r);
        r->EmitGraphEnd();
        FixedTrace d;
        testsupport::ExpectGoldenFile(std::string(VOSK_GRAPHICS_GOLDEN "/") + c.name + ".trace", PlayOn(d, *r));
    }
}
