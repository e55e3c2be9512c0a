// Axes with given tick values, the axis of given labels, and contour lines on a grid.
#include "graphics/value_axis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/missing.h"
#include "graphics/contour.h"
#include "graphics/picture_code.h"
#include "tests/graphics/trace_fixture.h"

namespace {
int ShortAt(const GraphRecorder& r, std::int64_t at) { return static_cast<std::int16_t>(r.Code()[at] | r.Code()[at + 1] << 8); }

// The texts of a recorder's code from the given byte on (zero-terminated runs of printable bytes).
std::vector<std::string> TextsFrom(const GraphRecorder& r, std::int64_t at) {
    std::vector<std::string> out;
    std::string run;
    for (std::int64_t i = at; i < r.Size(); ++i) {
        const int c = r.Code()[i];
        if (c == 0 && run.size() > 0) out.push_back(run);
        run = c >= 32 && c < 127 ? run + static_cast<char>(c) : std::string();
    }
    return out;
}

struct Segment {
    double x1, y1, x2, y2;
};
// The segments DrawContourLines recorded: move, line and stroke, each point two shorts.
std::vector<Segment> Segments(const GraphRecorder& r) {
    std::vector<Segment> out;
    auto coord = [&](std::int64_t at) { return static_cast<std::uint16_t>(r.Code()[at] | r.Code()[at + 1] << 8) / kGraphUnit; };
    for (std::int64_t i = 0; i + 11 <= r.Size(); i += 11) {
        EXPECT_EQ(r.Code()[i], kOpMoveTo);
        EXPECT_EQ(r.Code()[i + 5], kOpLineTo);
        EXPECT_EQ(r.Code()[i + 10], kOpStroke);
        out.push_back({coord(i + 1), coord(i + 3), coord(i + 6), coord(i + 8)});
    }
    return out;
}
}  // namespace

TEST(ValueAxes, EndLabelsWidenTheRangeToTheGivenValuesWithoutRounding) {
    struct Case {
        std::vector<double> values;
        double low, high;
        const char* picture;
        std::vector<std::string> texts;
    };
    const double na = MissingValue;
    const Case cases[] = {
        {{0, 10}, 0, 10, nullptr, {"0", "10"}},          // data 2..8 widen to the ticks
        {{4, 6}, 2, 8, nullptr, {"2", "8"}},             // ticks inside the data cut nothing
        {{2.5, na, 7.25}, 2, 8, nullptr, {"2.00", "8.00"}},  // decimals from the values
        {{0, 10}, 0, 10, "%5.1lf", {"0.0", "10.0"}},
    };
    for (const Case& c : cases) {
        GraphRecorder r;
        double low = 2, high = 8;
        EmitValueEndLabels(r, low, high, c.values.data(), static_cast<std::int64_t>(c.values.size()), false, 1, 1, 0,
                           c.picture);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
        ASSERT_GT(r.Size(), 0);
        EXPECT_EQ(r.Code()[0], kOpEndLabels);
        const std::vector<std::string> texts = TextsFrom(r, 1);
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(texts.end() - 2, texts.end()), c.texts) << c.values[0];
    }
    // With the no-record flag only the range changes.
    GraphRecorder quiet;
    double low = 2, high = 8;
    const double values[] = {-1, 9};
    EmitValueEndLabels(quiet, low, high, values, 2, true, 1, 1, 0, nullptr);
    EXPECT_EQ(quiet.Size(), 0);
    EXPECT_EQ(low, -1);
    EXPECT_EQ(high, 9);
}

TEST(ValueAxes, TickAxisLabelsEachUsableGivenValue) {
    AxisMap map;
    AxisMapInit(map, 0, 1, 0, 10, 0);
    const double na = MissingValue;
    const double values[] = {0, na, 5, 20};
    GraphRecorder r;
    EmitValueTickAxis(r, values, 4, 1, 1, 3, map, nullptr);
    EXPECT_EQ(r.Code()[0], kOpHorizontalAxisAt);
    EXPECT_EQ(TextsFrom(r, 1).back(), "20.00");  // without a picture: two decimals
    // The player draws a label for each usable value, the one beyond the range at the end.
    auto played = NewPicture();
    EmitValueTickAxis(*played, values, 4, 1, 1, 1, map, "%4.1lf");
    FixedTrace device;
    const std::vector<std::string> texts = LinesOf(PlayOn(device, *played), "DrawText");
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_NE(texts[0].find("\"0.0\""), std::string::npos);
    EXPECT_NE(texts[1].find("\"5.0\""), std::string::npos);
    EXPECT_NE(texts[2].find("\"20.0\""), std::string::npos);

    // No usable value: the header and the end of the list only.
    GraphRecorder empty;
    const double none[] = {na};
    EmitValueTickAxis(empty, none, 1, 1, 0, 1, map, nullptr);
    EXPECT_EQ(empty.Code()[0], kOpVerticalAxisAt);
    EXPECT_EQ(ShortAt(empty, empty.Size() - 2), -1);
    EXPECT_EQ(ShortAt(empty, empty.Size() - 4), 1);  // the tick style just before it
}

TEST(ContourLines, SegmentsOfTheTrianglesOfEachCell) {
    AxisMap x, y;
    AxisMapInit(x, 0, 1, 1, 3, 0);
    AxisMapInit(y, 0, 1, 1, 3, 0);
    const double grid[] = {1, 2, 3};
    // f(x, y) = (x - 1) + 3 (y - 1): 0 to 8, column after column.
    const double f[] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    const double level = 4;
    GraphRecorder r;
    DrawContourLines(r, grid, grid, 3, 3, f, &level, 1, x, y);
    // The level runs straight from (1, 2 1/3) to (3, 1 2/3): every segment lies on it and
    // together they join its two ends.
    const std::vector<Segment> segments = Segments(r);
    ASSERT_FALSE(segments.empty());
    double left = 1, right = 0;
    for (const Segment& s : segments) {
        for (const auto& [px, py] : {std::pair{s.x1, s.y1}, std::pair{s.x2, s.y2}}) {
            EXPECT_NEAR(py, (2 - px) / 3, 2e-4) << px;  // the level in frame coordinates
            left = std::min(left, px);
            right = std::max(right, px);
        }
    }
    EXPECT_NEAR(left, 0, 1e-4);
    EXPECT_NEAR(right, 1, 1e-4);

    // Levels outside every cell, or too few grid points, record nothing.
    for (const auto& [n, z] : {std::pair<std::int64_t, double>{3, 9}, {3, -1}, {1, 4}}) {
        GraphRecorder none;
        DrawContourLines(none, grid, grid, n, n, f, &z, 1, x, y);
        EXPECT_EQ(none.Size(), 0) << n << " " << z;
    }
}

TEST(ContourLines, MissingCornersAndConstantValues) {
    AxisMap x, y;
    AxisMapInit(x, 0, 1, 1, 3, 0);
    AxisMapInit(y, 0, 1, 1, 2, 0);
    const double xs[] = {1, 2, 3}, ys[] = {1, 2};
    const double level = 4;
    // Two cells side by side: the left one has a missing corner and is skipped.
    const double f[] = {MissingValue, 3, 5, 3, 3, 5};
    GraphRecorder r;
    DrawContourLines(r, xs, ys, 3, 2, f, &level, 1, x, y);
    const std::vector<Segment> segments = Segments(r);
    ASSERT_FALSE(segments.empty());
    for (const Segment& s : segments) {
        EXPECT_NEAR(s.x1, 0.75, 1e-4);  // x = 2.5 where the values cross 4
        EXPECT_NEAR(s.x2, 0.75, 1e-4);
    }
    // A constant grid at the level: each triangle draws its outer side, the cell's outline.
    const double flat[] = {4, 4, 4, 4};
    GraphRecorder outline;
    DrawContourLines(outline, xs, ys, 2, 2, flat, &level, 1, x, y);
    const std::vector<Segment> sides = Segments(outline);
    ASSERT_EQ(sides.size(), 4u);
    // Second corner to first: (2,1)->(1,1), (2,2)->(2,1), (1,2)->(2,2), (1,1)->(1,2).
    const Segment expected[] = {{0.5, 0, 0, 0}, {0.5, 1, 0.5, 0}, {0, 1, 0.5, 1}, {0, 0, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(sides[i].x1, expected[i].x1, 1e-4) << i;
        EXPECT_NEAR(sides[i].y1, expected[i].y1, 1e-4) << i;
        EXPECT_NEAR(sides[i].x2, expected[i].x2, 1e-4) << i;
        EXPECT_NEAR(sides[i].y2, expected[i].y2, 1e-4) << i;
    }
}
