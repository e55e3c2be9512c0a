/*
 * Checks the path from frame coordinates to device pixels, then axis maps, symbol outlines, font
 * direction and style tables, against values worked out by hand. The code under test keeps its
 * state in globals such as GraphXf, SymbolOutline and GraphFont. Tests that depend on the page
 * therefore build a Device first to set it, and some put the fit or the view back at the end.
 */
#include "graphics/transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/missing.h"
#include "graphics/player.h"
#include "graphics/styles.h"

namespace {
// A player whose device extent and y direction are set before each check.
struct Device : GraphPlayer {
    // The extent is stored in GraphXf and not in the object, so two Devices alive together would
    // share the values of the later one. Setting the fit to identity drops one left by an earlier
    // test.
    Device(int w, int h, bool down) {
        GraphXf.deviceWidth = w;
        GraphXf.deviceHeight = h;
        GraphXf.nominalWidth = 720;
        GraphXf.nominalHeight = 576;
        GraphXf.downwardY = down ? 1 : 0;
        GraphXf.fit = kGraphIdentity;
        GraphTransformReset();
    }
};
// Entries 0 and 4 are the x and y scales, 2 and 5 the x and y offsets. The text in what tells
// which check failed.
void ExpectAffine(const GraphAffine& a, const GraphAffine& b, const char* what) {
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(a[i], b[i], 1e-12) << what << " [" << i << "]";
}
}  // namespace

TEST(GraphTransform, FramePointsMapToDevicePixels) {
    Device d(640, 480, true);
    struct Case {
        double x, y;
        int dx, dy;
    };
    // The far edges land on the last pixel, 639 or 479, not on the extent itself. As y runs
    // downward, the frame's bottom is row 479. The centre goes to the upper of the two middle
    // pixels, 320 and not 319.
    const Case cases[] = {{0, 0, 0, 479}, {0, 1, 0, 0}, {1, 0, 639, 479}, {0.5, 0.5, 320, 240}};
    for (const Case& c : cases) {
        const DevicePoint p = d.MapPoint({c.x, c.y});
        EXPECT_EQ(p.x, c.dx) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.dy) << c.x << "," << c.y;
    }
    // The line scale is the frame's device width and height over 1200.
    d.UpdateLineScale();
    // With fit and placement both identity the frame fills the device, giving 1120 / 1200, about
    // 0.933.
    EXPECT_DOUBLE_EQ(d.LineScale(), (640.0 + 480.0) / 1200);
}

TEST(GraphTransform, RotationTurnsThePage) {
    Device d(640, 480, true);
    const DevicePoint unrotated = d.MapPoint({1, 0});
    // On the turned page the frame's origin must land where the lower right corner was before,
    // pixel (639, 479).
    GraphSetView(1);
    const DevicePoint rotated = d.MapPoint({0, 0});
    EXPECT_EQ(rotated.x, unrotated.x);
    EXPECT_EQ(rotated.y, unrotated.y);
    EXPECT_EQ(GraphXf.rotated, 1);
    GraphSetView(0);
    EXPECT_EQ(GraphXf.rotated, 0);
}

TEST(GraphTransform, PageFitKeepsTheAspectRatio) {
    Device d(640, 480, false);
    GraphFitAspect(true, 6, 4, 1, 1);
    // The ratio is 2560 / 2880, about 0.889. Being below 1 it shrinks the height, and the
    // remaining 0.111 is split evenly above and below.
    ExpectAffine(GraphXf.fit, {1, 0, 0, 0, 640.0 * 4 / (480.0 * 6), (1 - 640.0 * 4 / (480.0 * 6)) / 2}, "wide graph");
    EXPECT_NEAR(GraphXf.fit[4], 0.888888888889, 1e-11);
    EXPECT_NEAR(GraphXf.fit[5], 0.055555555556, 1e-11);
    GraphFitAspect(true, 1, 4, 1, 1);
    // Here the ratio is about 5.33, above 1, so the width shrinks instead: scale 0.1875 and left
    // offset 0.40625.
    const double e = 640.0 * 4 / 480.0;
    ExpectAffine(GraphXf.fit, {1 / e, 0, (1 - 1 / e) / 2, 0, 1, 0}, "tall graph");
    // A copy is needed because GraphXf.fit is live; a call with false as its first argument must
    // leave it unchanged.
    const GraphAffine before = GraphXf.fit;
    GraphFitAspect(false, 0, 5, 1, 1);
    ExpectAffine(GraphXf.fit, before, "no size");
    GraphXf.fit = kGraphIdentity;
}

TEST(GraphTransform, PlacementsWindowsAndTheFrameStack) {
    Device d(640, 480, false);
    GraphSetWindow(1, 0, 0, 1);
    ExpectAffine(GraphXf.placement, kGraphIdentity, "whole window");
    GraphPushTransform();
    // The arguments are top, left, bottom, right. The scales are 0.6 - 0.1 = 0.5 and 0.9 - 0.2 =
    // 0.7, and the offsets are left and bottom.
    GraphSetWindow(0.9, 0.1, 0.2, 0.6);
    ExpectAffine(GraphXf.placement, {0.5, 0, 0.1, 0, 0.7, 0.2}, "narrowed");
    // The new placement applies inside the current one: x offset 0.5 * 0.5 + 0.1 = 0.35. The
    // opposite order would give 0.55.
    GraphApplyPlacement({0.5, 0, 0.5, 0, 1, 0});
    EXPECT_NEAR(GraphXf.placement[2], 0.35, 1e-15);
    EXPECT_TRUE(GraphPopTransform());
    ExpectAffine(GraphXf.placement, kGraphIdentity, "popped");
    // A pop with nothing pushed keeps the placement.
    GraphSetWindow(0.5, 0, 0, 1);
    EXPECT_FALSE(GraphPopTransform());
    EXPECT_DOUBLE_EQ(GraphXf.placement[4], 0.5);
}

TEST(AxisMap, LinearAndLogarithmicMapsClampToTheDeviceRange) {
    AxisMap lin, lg;
    // The coordinates of the two ends come first, then the values at those ends, then the
    // logarithmic flag.
    AxisMapInit(lin, 0.1, 0.9, 0, 100, 0);
    AxisMapInit(lg, 0, 1, 1, 1000, 1);
    struct Case {
        const AxisMap* map;
        double value, coordinate;
        int valid;
    };
    // Values beyond an end are clamped to it and reported invalid, while the end values themselves
    // are valid. A missing value takes the low end, 0.1, so only AxisMapValid tells it from a real
    // 0. On the logarithmic map 10 is one of three decades, hence 1/3.
    const Case cases[] = {
        {&lin, 50, 0.5, 1}, {&lin, 100, 0.9, 1}, {&lin, 150, 0.9, 0}, {&lin, -5, 0.1, 0},
        {&lg, 10, 1.0 / 3, 1}, {&lg, 1000, 1, 1}, {&lg, 1, 0, 1}, {&lin, MissingValue, 0.1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(AxisMapValue(c.value, *c.map), c.coordinate, 1e-12) << c.value;
        EXPECT_EQ(AxisMapValid(c.value, *c.map), c.valid) << c.value;
    }
}

TEST(GraphDrawingState, SymbolScaleFromThePointCount) {
    Device d(640, 480, false);
    struct Case {
        int points;
        double size;
    };
    // Zero and negative counts get the same size as 100 points, about 0.0117; 10000 points bring
    // it down to 0.0025.
    const Case cases[] = {{0, 3.0 / 256}, {100, 3.0 / 256}, {10000, 1.0 / 400}, {-7, 3.0 / 256}};
    for (const Case& c : cases) {
        d.SelectSymbolScale(c.points);
        EXPECT_DOUBLE_EQ(SymbolOutline.size, c.size) << c.points;
    }
}

TEST(GraphDrawingState, SymbolOutlines) {
    Device d(640, 480, false);
    // No shape selected after a reset, or a size that vanishes: one pixel.
    for (int shape : {-1, 1, 99}) {
        SymbolOutline.shape = shape;
        // Only shape 1 gets a zero size, so the other two reach the single pixel through their
        // shape number alone.
        SymbolOutline.size = shape == 1 ? 0 : 0.05;
        SymbolOutline.built = 0;
        BuildSymbolOutline();
        ASSERT_EQ(SymbolOutline.count, 1) << shape;
        EXPECT_EQ(SymbolOutline.codes[0], kSymPixel) << shape;
    }
    // The square: a move and four lines, offsets equal in both directions.
    SymbolOutline.shape = 1;
    SymbolOutline.size = 0.05;
    SymbolOutline.built = 0;
    BuildSymbolOutline();
    ASSERT_EQ(SymbolOutline.count, 5);
    EXPECT_EQ(SymbolOutline.codes[0], kSymMove);
    EXPECT_EQ(SymbolOutline.codes[4], kSymLine);
    // Equal pixel offsets keep the square square although the device is 640 by 480. The last point
    // repeating the first closes it.
    EXPECT_EQ(std::abs(SymbolOutline.dx[0]), std::abs(SymbolOutline.dy[0]));
    EXPECT_EQ(SymbolOutline.dx[0], SymbolOutline.dx[4]);
    // The asterisk starts with an unfilled move; the circle is a corner and an ellipse.
    for (auto [shape, first, count] : {std::tuple{7, kSymUnfilledMove, 8}, std::tuple{0, kSymCorner, 2}}) {
        SymbolOutline.shape = shape;
        SymbolOutline.built = 0;
        BuildSymbolOutline();
        EXPECT_EQ(SymbolOutline.codes[0], first) << shape;
        EXPECT_EQ(SymbolOutline.count, count) << shape;
    }
}

TEST(GraphDrawingState, FontDirectionFollowsThePageRotation) {
    Device d(640, 480, false);
    struct Case {
        int rotated, code, escapement;
    };
    // Angles are in tenths of a degree. A rotated page adds 900, and the sum wraps at 3600: code
    // 13 gives 2700, then 2700 + 900 becomes 0.
    const Case cases[] = {{0, 0, 0}, {1, 0, 900}, {0, 12, 900}, {1, 12, 1800}, {0, 13, 2700}, {1, 13, 0}};
    for (const Case& c : cases) {
        GraphSetView(c.rotated);
        // Set beforehand so that the check below can see the call clear it.
        GraphFontValid = 1;
        SetFontDirection(c.code);
        EXPECT_EQ(GraphFont.escapement, c.escapement) << c.rotated << " " << c.code;
        EXPECT_EQ(GraphFont.orientation, c.escapement);
        EXPECT_EQ(GraphFontValid, 0);
    }
    // The last case left orientation at 0, so 1800 can only be copied from the escapement written
    // here. The page is still rotated, yet code 5 adds no 900.
    GraphFont.escapement = 1800;
    SetFontDirection(5);
    EXPECT_EQ(GraphFont.orientation, 1800);
    GraphSetView(0);
}

TEST(GraphDrawingState, StyleTablesAndColours) {
    // Row -1 is a proper row with its own dash and zero widths, unlike 99, which falls back to the
    // end row.
    const GraphLineStyle& grid = LineStyleRow(-1);
    EXPECT_EQ(grid.colourDash, 7);
    EXPECT_EQ(grid.monoDash, 7);
    EXPECT_EQ(grid.colourWidth, 0);
    EXPECT_EQ(grid.monoWidth, 0);
    EXPECT_EQ(grid.colour, 0);
    EXPECT_EQ(LineStyleRow(30).colour, 0x804000);
    EXPECT_EQ(LineStyleRow(99).colour, 0x804000);  // out of range: the end row
    EXPECT_EQ(FillStyleRow(29).grey, 1);
    EXPECT_EQ(SymbolStyleRow(28).colourShape, 2);
    EXPECT_EQ(SymbolStyleRow(28).colourFill, 1);
    EXPECT_EQ(SymbolStyleRow(26).monoShape, 9);
    EXPECT_EQ(SymbolStyleRow(20).monoShape, 2);
    // Red and blue change places. In the grey below, 0.5 * 255 = 127.5 is cut to 127, which is
    // 0x7F.
    EXPECT_EQ(DeviceColour(0xFF8000), 0x0080FFu);
    EXPECT_EQ(GreyColour(0.5), 0x7F7F7F);
    EXPECT_EQ(DashPattern(3).count, 6);
}
