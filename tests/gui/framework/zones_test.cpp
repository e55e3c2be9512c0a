// Event zones: coordinate order, readiness, the focus box and the display's borrowing.
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <vector>

#include "framework/scroll.h"

namespace {

// A zone that records what it would repaint instead of reaching a window.
class RecordingZone : public EEventHandler {
public:
    // A null rectangle means the whole window, so it is stored as four -1 values. That keeps it
    // apart from any real box in the list and lets a test compare it with kWhole.
    void InvalidateWindow(const WinRect* rect) override { invalidated.push_back(rect ? *rect : WinRect{-1, -1, -1, -1}); }
    bool GetFocusBox(WinRect& r) override {
        if (!hasBox) return false;
        r = box;
        return true;
    }
    bool GetPreviousFocusBox(WinRect& r) override {
        r = previousBox;
        return true;
    }
    void UpdateMetrics() override { ++metrics; }
    std::vector<WinRect> invalidated;
    bool hasBox = true;
    WinRect box{10, 20, 50, 30};
    WinRect previousBox{10, 0, 50, 10};
    int metrics = 0;
};

const WinRect kWhole{-1, -1, -1, -1};

// The two numbers within a corner change places, but the corners keep their order: (1,2)-(3,4)
// becomes (2,1)-(4,3). Swapping twice restores the input, which the way back checks.
TEST(ZoneTest, ZoneRectanglesExchangeTheCoordinatesOfEachCorner) {
    RecordingZone z;
    const ZoneRect zone{1, 2, 3, 4};
    const WinRect window = z.ZoneToWindowRect(zone);
    EXPECT_EQ(window, (WinRect{2, 1, 4, 3}));
    EXPECT_EQ(z.WindowToZoneRect(window), zone);
}

TEST(ZoneTest, OnlyAReadyZoneIsInvalidatedAsAWhole) {
    RecordingZone z;
    z.Redraw();  // contents and metrics, not laid out: readiness 3
    EXPECT_EQ(z.readiness, 3);
    EXPECT_EQ(z.metrics, 1);
    EXPECT_TRUE(z.invalidated.empty());
    // The flag is added by hand because no layout pass runs here; or-ing keeps the two bits the
    // first Redraw set.
    z.readiness |= kReadyLaidOut;
    z.invalidated.clear();
    z.Redraw();
    // Stops the test before front() is called on an empty list. Only the first entry is compared,
    // so further rectangles may follow it.
    ASSERT_FALSE(z.invalidated.empty());
    EXPECT_EQ(z.invalidated.front(), kWhole);
    // Inside a layout pass the metrics are measured but nothing is invalidated.
    z.invalidated.clear();
    // The metrics counter is not cleared along with the list, so it reaches 3 below: one for each
    // Redraw, the held one included.
    z.holdCount = 1;
    z.Redraw();
    EXPECT_EQ(z.metrics, 3);
    EXPECT_TRUE(z.invalidated.empty());
}

TEST(ZoneTest, FocusBoxRefreshCases) {
    struct Case {
        const char* what;
        int shown, pending, force;
        WinRect box, previous;
        std::vector<WinRect> invalidated;
        int shownAfter;
    };
    // The box before differs from now in its top, 0 against 20, so it counts as moved. The box
    // inPlace shares the corner (10, 20) and differs only in its far corner, so the old box gets
    // no rectangle of its own.
    const WinRect now{10, 20, 50, 30}, before{10, 0, 50, 10}, inPlace{10, 20, 60, 34};
    const Case cases[] = {
        {"nothing pending, not forced", 1, 0, 0, now, before, {}, 1},
        {"forced repaints the box though nothing changed", 1, 0, 1, now, before, {now}, 1},
        {"moved: old box erased, new one painted", 1, 2, 0, now, before, {before, now}, 1},
        {"moved in place (same corner): only repainted", 1, 2, 0, now, inPlace, {now}, 1},
        {"hidden: the old box is erased, nothing shown", 1, -1, 0, now, before, {}, 0},
        {"shown afresh", 0, 1, 0, now, before, {now}, 1},
    };
    // A new zone for each case keeps shown, pending and the recorded rectangles from carrying
    // over.
    for (const Case& c : cases) {
        RecordingZone z;
        z.shown = c.shown;
        z.pending = c.pending;
        z.box = c.box;
        z.previousBox = c.previous;
        z.RefreshFocusBox(c.force);
        EXPECT_EQ(z.invalidated, c.invalidated) << c.what;
        EXPECT_EQ(z.shown, c.shownAfter) << c.what;
        EXPECT_EQ(z.pending, 0) << c.what;
    }
}

TEST(DisplayTest, NestedDrawingDuringAPaintUsesTheLentContextOnce) {
    RecordingZone z;
    QImage image(20, 20, QImage::Format_RGB32);
    QPainter painter(&image);
    // Lends the context as a paint would; the painter stays owned by the test. Two acquisitions
    // raise dcUseCount to 2, the first return leaves 1, and only the return that reaches 0 clears
    // lentDC.
    z.lentDC = &painter;
    EXPECT_EQ(z.AcquireDC(), &painter);
    EXPECT_EQ(z.AcquireDC(), &painter);  // inner routine
    z.ReturnDC();
    EXPECT_EQ(z.lentDC, &painter) << "the inner routine keeps the lent context";
    z.ReturnDC();
    EXPECT_EQ(z.lentDC, nullptr) << "the outermost one gives it back";
    EXPECT_EQ(z.dcUseCount, 0);
    // Outside a paint a context for measuring is made and released.
    QPainter* own = z.AcquireDC();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &painter);
    z.ReturnDC();
}

TEST(DisplayTest, TheFocusFrameIsOnePixelInverted) {
    RecordingZone z;  // focus box (10, 20) to (50, 30)
    QImage image(60, 40, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and an inverted frame shows only against a known
    // background.
    image.fill(Qt::white);
    {
        // The inner scope ends the painter, and with it the drawing, before the pixels are read.
        QPainter painter(&image);
        z.lentDC = &painter;
        z.DrawFocusRects();
    }
    EXPECT_NE(image.pixel(10, 20), qRgb(255, 255, 255)) << "the frame";
    // Right and bottom are exclusive: a box ending at (50, 30) has its last frame pixel at (49,
    // 29).
    EXPECT_NE(image.pixel(49, 29), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(11, 21), qRgb(255, 255, 255)) << "inside the frame";
    EXPECT_EQ(image.pixel(30, 25), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255)) << "outside";
}

TEST(DisplayTest, FontSelectionNestsAndMeasures) {
    RecordingZone z;
    z.AcquireDC();
    EXPECT_NE(z.SelectFont(), nullptr);
    // Null here is no failure: the nested selection still counts and needs its own release, hence
    // the two releases before the count is 0.
    EXPECT_EQ(z.SelectFont(), nullptr) << "nested: the outer font stays";
    z.ReleaseFont();
    z.ReleaseFont();
    EXPECT_EQ(z.fontSelectCount, 0);
    z.ReturnDC();
    const FontMeasure m = z.MeasureFont();
    EXPECT_GT(m.characterWidth, 0);
    EXPECT_GT(m.lineHeight, 0);
    EXPECT_EQ(z.TextWidth(0, 'x'), 0);
    EXPECT_EQ(z.TextWidth(-3, 'x'), 0);
    EXPECT_GT(z.TextWidth(3, 'W'), z.TextWidth(1, 'W'));
    EXPECT_EQ(z.TextWidth(400, 'a'), z.TextWidth(255, 'a')) << "at most 255 characters";
}

TEST(DisplayTest, CellTextPlacement) {
    const WinRect cell{100, 0, 200, 16};
    struct Case {
        const char* what;
        int alignment, decimals, textWidth, pointOffset, left;
    };
    // The cell is 100 wide. Centred text 31 wide leaves 69, halved and cut to 34, so it starts at
    // 134. With two decimals of width 7 the point stands at 200 - 14 = 186, and text whose point
    // lies 25 in starts at 161. An offset of -1 means no point, so the text ends at the right
    // edge: 200 - 40 = 160.
    const Case cases[] = {
        {"left", 0, 0, 30, -1, 100},
        {"right", 1, 0, 30, -1, 170},
        {"centred", 2, 0, 31, -1, 134},
        {"on the point, two decimals of width 7", 5, 2, 40, 25, 200 - 14 - 25},
        {"on the point without a point: right", 5, 2, 40, -1, 160},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellTextLeft(c.alignment, c.decimals, cell, c.textWidth, c.pointOffset, 7), c.left) << c.what;
}

}  // namespace
