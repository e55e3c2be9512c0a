// The composition writers: value ranges, series blocks, value axes, texts, key and shading.
#include "graphics/compose.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/missing.h"
#include "core/series.h"
#include "graphics/grparm.h"
#include "graphics/picture_code.h"
#include "graphics/styles.h"
#include "tests/graphics/trace_fixture.h"

namespace {
// Owns the series a test builds. Make numbers entries from 1, so values[0] becomes entry 1. Blocks
// keep the raw pointers, so a test declares the fixture first: locals go in reverse order, and the
// series are then released last.
struct SeriesFixture {
    std::vector<SERIES*> made;
    SERIES* Make(const std::vector<double>& values) {
        SERIES* s = NewSeriesObject(kPoolPermanent);
        SetSeriesValues(s, values.data(), 1, static_cast<Entry>(values.size()));
        made.push_back(s);
        return s;
    }
    ~SeriesFixture() {
        for (SERIES* s : made) ReleaseSeriesObject(s);
    }
};

// Leaves the map unset: the caller runs AxisMapInit on it before a writer turns values into
// positions, while ValueRange is called without it.
GraphSeriesBlock Block(const std::vector<SERIES*>& series, int style, Entry first, Entry last) {
    GraphSeriesBlock b;
    b.count = static_cast<std::int64_t>(series.size());
    b.first = first;
    b.last = last;
    b.styleCode = style;
    for (SERIES* s : series) b.records.push_back({s, first, last});
    return b;
}

std::vector<int> Bytes(const GraphRecorder& r) { return std::vector<int>(r.Code(), r.Code() + r.Size()); }
// Copies the bytes out because an int in a record can start at any offset, such as 17, where a
// direct read would be misaligned.
std::int32_t IntAt(const GraphRecorder& r, std::int64_t at) {
    std::int32_t v;
    std::memcpy(&v, r.Code() + at, 4);
    return v;
}
std::vector<std::int32_t> Ints(const GraphRecorder& r) {
    std::vector<std::int32_t> out;
    for (std::int64_t i = 0; i + 4 <= r.Size(); i += 4) out.push_back(IntAt(r, i));
    return out;
}
// Low byte first; the cast restores the sign, so FF FF reads as -1 and a position above 32767
// comes out negative.
int ShortAt(const GraphRecorder& r, std::int64_t at) { return static_cast<std::int16_t>(r.Code()[at] | r.Code()[at + 1] << 8); }
}  // namespace

TEST(GraphCompose, ValueRanges) {
    SeriesFixture f;
    const double na = MissingValue;
    SERIES* a = f.Make({3, 1});
    SERIES* b = f.Make({-2, 1});
    SERIES* missing = f.Make({na, na});
    double low, high;
    // Entry 1 holds 3 and -2, which stay apart as a positive and a negative sum; netting them
    // would give only 1..2 over both entries.
    EXPECT_TRUE(Block({a, b}, 4, 1, 2).ValueRange(low, high));  // stacked: sums by sign
    EXPECT_EQ(low, -2);
    EXPECT_EQ(high, 3);
    EXPECT_TRUE(Block({a, b}, 1, 1, 2).ValueRange(low, high));
    EXPECT_EQ(low, -2);
    EXPECT_EQ(high, 3);
    EXPECT_FALSE(Block({missing}, 1, 1, 2).ValueRange(low, high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    // Without a usable value the range is 0..0 either way, but the stacked style still reports
    // true.
    EXPECT_TRUE(Block({missing}, 4, 1, 2).ValueRange(low, high));
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    // The mask leaves entries out.
    GraphSeriesBlock masked = Block({a}, 1, 1, 2);
    // Element 0 stands for entry 1, so the 3 drops out and the 1 of entry 2 is left.
    const std::vector<std::int32_t> mask = {0, 1};
    masked.mask = &mask;
    EXPECT_TRUE(masked.ValueRange(low, high));
    EXPECT_EQ(low, 1);
    EXPECT_EQ(high, 1);
}

TEST(GraphCompose, StackedBlocksRecordRunningSumsAndTheBaseLine) {
    SeriesFixture f;
    struct Case {
        std::vector<double> first, second;
        double low, high;
        std::vector<double> positions;
        std::int32_t base;
    };
    // Positions are fractions of low..high, summed within one sign: in -5..5, -1 gives 4/10 and 3
    // gives 8/10. The base is zero's position times 65535, so 0.5 becomes 32767 by truncation. In
    // 1..5 zero is outside, and the base is -1 scaled, -65535.
    const Case cases[] = {
        {{2}, {3}, 0, 10, {0.2, 0.5}, 0},
        {{-1}, {3}, -5, 5, {0.4, 0.8}, 32767},
        {{2}, {3}, 1, 5, {0.25, 1.0}, -65535},
    };
    for (const Case& c : cases) {
        GraphSeriesBlock b = Block({f.Make(c.first), f.Make(c.second)}, 4, 1, 1);
        AxisMapInit(b.map, 0, 1, c.low, c.high, 0);
        GraphRecorder r;
        EmitSeriesBlock38(r, b);
        // header: opcode, count, first, last, style, colour, option, base; two styles
        ASSERT_EQ(r.Size(), 1 + 2 + 4 + 4 + 2 + 2 + 2 + 4 + 4 + 4 + 4 + 2);
        EXPECT_EQ(IntAt(r, 17), c.base) << c.low;
        EXPECT_EQ(ShortAt(r, 25), 0);
        EXPECT_EQ(ShortAt(r, 27), static_cast<int>(c.positions[0] * 65535)) << c.low;
        EXPECT_EQ(ShortAt(r, 29), 1);
        // A sum at the top of the range is 65535, which ShortAt returns as -1, so both sides are
        // compared as unsigned 16-bit numbers.
        EXPECT_EQ(static_cast<std::uint16_t>(ShortAt(r, 31)), static_cast<std::uint16_t>(c.positions[1] * 65535)) << c.low;
        EXPECT_EQ(ShortAt(r, 33), -1);
    }
    // A series with no usable value: its style number and the end mark only.
    GraphSeriesBlock empty = Block({f.Make({MissingValue, MissingValue})}, 1, 1, 2);
    AxisMapInit(empty.map, 0, 1, 0, 1, 0);
    GraphRecorder r;
    EmitSeriesBlock(r, empty);
    EXPECT_EQ(r.Size(), 21 + 2 + 4);
    // The end mark is a 4-byte int here, a short in the stacked record.
    EXPECT_EQ(IntAt(r, 23), -1);
}

TEST(GraphCompose, AxisEndLabelsRoundTheRangeToTheScale) {
    GraphRecorder r;
    double low = 0.3, high = 9.2;
    AxisScale scale;
    // low and high go in by reference and come back moved outwards to round values.
    EmitAxisEndLabels(r, low, high, scale, 3, 9, false, 1, 1, 0, nullptr);
    EXPECT_LE(low, 0.3);
    EXPECT_GE(high, 9.2);
    EXPECT_EQ(r.Code()[0], kOpEndLabels);
    // A high end that comes out a rounding error away from zero is zero.
    double nlow = -3, nhigh = -1e-17;
    GraphRecorder q;
    // With this flag true nothing is recorded; the call only works out the range and the scale.
    EmitAxisEndLabels(q, nlow, nhigh, scale, 3, 9, true, 1, 1, 0, nullptr);
    EXPECT_EQ(nhigh, 0);
    EXPECT_EQ(q.Size(), 0);
}

TEST(GraphCompose, TickAxisRecordsTheZeroLineOnlyAcrossZero) {
    struct Case {
        double low, high;
        bool zero;
    };
    for (const Case& c : {Case{-5, 5, true}, Case{1, 9, false}}) {
        AxisScale scale;
        double low = c.low, high = c.high;
        GraphRecorder end;
        // Has to come first: it fills the scale EmitTickAxis reads and rounds the ends, and the
        // map must use the rounded ends to agree with the ticks.
        EmitAxisEndLabels(end, low, high, scale, 3, 9, true, 1, 1, 0, nullptr);
        AxisMap map;
        AxisMapInit(map, 0, 1, low, high, 0);
        GraphRecorder r;
        EmitTickAxis(r, scale, 1, 0, 1, 0, &map, nullptr);
        // The record ends with the zero-line flag and, across zero, the position of zero.
        if (c.zero) {
            EXPECT_EQ(ShortAt(r, r.Size() - 4), 0);
            EXPECT_EQ(ShortAt(r, r.Size() - 2), 32767);
        } else {
            EXPECT_EQ(ShortAt(r, r.Size() - 2), -1);
        }
    }
}

TEST(GraphCompose, HeaderTitlesAndKey) {
    GraphRecorder none;
    EmitHeaderTexts(none, nullptr, nullptr, nullptr);
    EXPECT_EQ(Bytes(none), std::vector<int>{kOpHeaderBlockEnd});

    GraphRecorder titles;
    EmitAxisTitles(titles, nullptr, nullptr, "  Right  ", 3);
    // opcode, font (style word, "Helvetica"), side, empty left title, the stripped right one
    ASSERT_EQ(titles.Code()[0], kOpVerticalLabels);
    // The 10 is "Helvetica" with its zero byte. The explicit length 7 keeps the leading zero byte
    // of the empty left title, where a plain literal would end.
    const std::string text(reinterpret_cast<const char*>(titles.Code()) + 1 + 2 + 10 + 2, 7);
    EXPECT_EQ(text, std::string("\0Right\0", 7));

    GraphRecorder key;
    // The blank second label is dropped together with its style 6. The positions 1.5 and -1 are
    // held to 0..1, which gives 65535 and 0 below.
    EmitKey(key, {"GDP", "  ", "Prices"}, {5, 6, 7}, 1, 3, 0, 2, 2, 1.5, -1, 1);
    const std::int64_t at = 1 + 2 + 10;  // after the opcode and the font
    EXPECT_EQ(ShortAt(key, at), 2);      // the blank label is not counted
    EXPECT_EQ(IntAt(key, at + 8), 65535);
    EXPECT_EQ(IntAt(key, at + 12), 0);
    EXPECT_EQ(ShortAt(key, at + 16), 5);
    EXPECT_EQ(ShortAt(key, at + 16 + 4 + 4), 7);  // "Prices" keeps its own style number
}

TEST(GraphCompose, ShadeRunsAndGridEntries) {
    struct Case {
        std::vector<double> values;
        std::vector<std::int32_t> shade, grid;
    };
    const double na = MissingValue;
    // Indices count from 0. Shading gives pairs of start and one past the end, then -1: seven
    // zeros and three ones give 7, 10. Any nonzero value counts; a missing one doesn't and ends
    // the run, so the 5 before it gives 5, 6. The grid lists each nonzero index.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 1, 1, 1}, {7, 10, -1}, {7, 8, 9, -1}},
        {{1, 1, 1}, {0, 3, -1}, {0, 1, 2, -1}},
        {{0, 0, 2, 0, 0, 5, na}, {2, 3, 5, 6, -1}, {2, 5, -1}},
        {{na, na}, {-1}, {-1}},
    };
    for (const Case& c : cases) {
        GraphRecorder shade, grid;
        EmitShadeRuns(shade, &c.values);
        EmitGridEntries(grid, &c.values);
        EXPECT_EQ(Ints(shade), c.shade);
        EXPECT_EQ(Ints(grid), c.grid);
    }
    GraphRecorder none;
    EmitShadeRuns(none, nullptr);
    EXPECT_EQ(Ints(none), std::vector<std::int32_t>{-1});
}

TEST(GraphSettingsStyles, DefinitionsAreParsedIntoTheStyleTables) {
    struct Case {
        const char* text;
        int stored;
    };
    const Case cases[] = {
        {"LINE_COLOR=3,2,FF0000,1.5", 1}, {"FILL_BW=0,4,0.5", 1},      {"line_bw=0,1,0.5", 0},
        {"SYMBOL_COLOR=31,1,00FF00", 0},  {"SYMBOL_bw=2,9,0.25,1", 1}, {"LINE_COLOR=,1,000000", 0}, {"LINE_COLOR=3", 0},
        {"ARROW_COLOR=1,1,000000,1", 0},  {"LINE_GREY=1,1,0.5,1", 0},
    };
    // The incomplete LINE_COLOR=3 comes after a good definition of the same row, so the checks
    // below also show that a refused text leaves the row alone.
    for (const Case& c : cases) EXPECT_EQ(ParseGraphStyle(c.text), c.stored) << c.text;
    EXPECT_EQ(LineStyleRow(3).colourDash, 2);
    EXPECT_EQ(LineStyleRow(3).colour, 0xFF0000);
    EXPECT_EQ(LineStyleRow(3).colourWidth, 1.5);
    EXPECT_EQ(FillStyleRow(0).monoHatch, 4);
    EXPECT_EQ(FillStyleRow(0).grey, 0.5);
    EXPECT_EQ(SymbolStyleRow(2).monoShape, 9);
    EXPECT_EQ(SymbolStyleRow(2).monoFill, 1);
    // The tables outlive the test, so they are put back for later ones; a failed EXPECT doesn't
    // return early and skip this.
    ResetGraphStyleTables();
}

TEST(GraphCompose, ScatterRangesBlocksAndClippedLines) {
    SeriesFixture f;
    const double na = MissingValue;
    GraphSeriesBlock b;
    b.count = 1;
    b.first = 1;
    b.last = 5;
    b.styleCode = 3;
    b.records.push_back({f.Make({1, 2, na, 4, 5}), 1, 5});
    b.yRecords.push_back({f.Make({10, 20, 30, 40, 50}), 1, 5});
    double xl, xh, yl, yh;
    EXPECT_TRUE(ScatterValueRanges(b, xl, xh, yl, yh, false));
    EXPECT_EQ(xl, 1);
    EXPECT_EQ(xh, 5);
    EXPECT_EQ(yh, 50);
    // Bars widen the x range by half a step between observations at each end.
    EXPECT_TRUE(ScatterValueRanges(b, xl, xh, yl, yh, true));
    EXPECT_EQ(xl, 0.5);
    EXPECT_EQ(xh, 5.5);
    // The entry whose x value is missing records the short -1.
    AxisMapInit(b.xMap, 0, 1, 0, 10, 0);
    AxisMapInit(b.map, 0, 1, 0, 100, 0);
    GraphRecorder r;
    EmitScatterBlock(r, b);
    const std::int64_t items = 1 + 2 + 2 + 4 + 2 + 2;  // header, then the style number
    // Plotted entries take 6 bytes each, so entry 3 starts at 12. The 1 after its -1 says that
    // more entries follow; the record's closing 0 ends them.
    EXPECT_EQ(ShortAt(r, items + 2 * 6), -1);
    EXPECT_EQ(ShortAt(r, items + 2 * 6 + 2), 1);
    EXPECT_EQ(ShortAt(r, r.Size() - 2), 0);

    struct Case {
        double intercept, slope;
        bool drawn;
        std::vector<int> line;
    };
    // y = x - 5 enters the 0..10 square at (5, 0) and leaves at (10, 5), so it runs from 0.5, 0 to
    // 1, 0.5, and 0.5 is stored as 32767, bytes FF 7F. y = x + 20 stays above 10 and records
    // nothing, not even the opcode.
    const Case lines[] = {
        {0, 1, true, {kOpLine, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {20, 1, false, {}},
        {5, 0, true, {kOpLine, 0, 0, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}},
        {-5, 1, true, {kOpLine, 0xFF, 0x7F, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}},
    };
    AxisMap x, y;
    AxisMapInit(x, 0, 1, 0, 10, 0);
    AxisMapInit(y, 0, 1, 0, 10, 0);
    for (const Case& c : lines) {
        GraphRecorder q;
        EmitClippedLine(q, c.intercept, c.slope, x, y);
        EXPECT_EQ(Bytes(q), c.line) << c.intercept << " " << c.slope;
    }
}

TEST(GraphCompose, BoxPlotTailsStopAtTheFences) {
    AxisMap map;
    AxisMapInit(map, 0, 1, -50, 100, 0);
    // Played on the tracing device: the symbols drawn and the strokes (outline, median,
    // two caps, whiskers).
    auto play = [&](const std::vector<double>& values, int& symbols, int& strokes) {
        auto r = NewPicture();
        EmitBoxPlot(*r, values, 0.2, 0.4, map);
        TraceDevice d;
        const std::string log = PlayOn(d, *r);
        symbols = static_cast<int>(LinesOf(log, "DrawSymbol").size());
        strokes = static_cast<int>(LinesOf(log, "StrokePath").size());
    };
    struct Case {
        std::vector<double> values;
        int symbols, strokes;
    };
    // Quartiles are interpolated between sorted values: of ten, q1 is at 0.25 * 9 = 2.25 counted
    // from 0, a quarter of the way from 10 to 11. The fences lie 1.5 * (q3 - q1) outside: 1.5 *
    // 4.5 = 6.75 gives 3.5 and 21.5.
    const Case cases[] = {
        // q1 2, q3 4: the lower tail stops at 2, not below q1 (no whisker); 100 carries the
        // cap and is never a symbol; the upper tail stops at 4.
        {{1, 2, 3, 4, 100}, 0, 4},
        // q1 10.25, q3 14.75, fences 3.5 and 21.5: -20 and 50 are symbols, whiskers to 10 and 15.
        {{-30, -20, 10, 11, 12, 13, 14, 15, 50, 60}, 2, 6},
        // Two values: outline, median and two caps.
        {{5, 9}, 0, 4},
    };
    for (const Case& c : cases) {
        int symbols = 0, strokes = 0;
        play(c.values, symbols, strokes);
        EXPECT_EQ(symbols, c.symbols) << c.values.size();
        EXPECT_EQ(strokes, c.strokes) << c.values.size();
    }
}
