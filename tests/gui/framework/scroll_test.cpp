// Scrolling axes: extents, scrolling, scroll-bar codes and keys.
#include <gtest/gtest.h>

#include "framework/scroll.h"

namespace {

// A vertical axis that records how it would change the screen.
class Axis : public VViewScroll {
public:
    // The numbers belong together: a page of 10 units at 10 pixels each fills the view extent of
    // 100 pixels. The distances expected in the tests rest on this.
    Axis() {
        page = 10;
        viewExtent = 100;
        pixelsPerUnit = 10;
        viewRect = {0, 0, 100, 200};
    }
    // Only the signed pixel distance is kept. It is negative when the top moves on to higher
    // units, because the picture then moves the other way.
    void ScrollViewPixels(const ZoneRect&, int p) override { scrolled.push_back(p); }
    void InvalidateView(std::int64_t) override { ++wholeViews; }
    std::vector<int> scrolled;
    int wholeViews = 0;
};

TEST(ScrollTest, ExtentIsAWholeNumberOfSteps) {
    struct Case {
        std::int64_t step, last, lastTop;
    };
    // Units 0 to 99 are 100 units. In steps of 7 they are rounded up to 15 steps, or 105 units, so
    // last is 104. The last top is 98, which is 14 * 7 and leaves one whole step inside the page
    // of 10.
    for (const Case c : {Case{1, 99, 90}, Case{10, 99, 90}, Case{7, 104, 98}}) {
        Axis a;
        a.step = c.step;
        a.SetExtent(99);
        EXPECT_EQ(a.last, c.last) << c.step;
        EXPECT_EQ(a.lastTop, c.lastTop) << c.step;
    }
    Axis fits;
    // Units 0 to 5 are fewer than the page of 10.
    fits.SetExtent(5);
    EXPECT_LE(fits.lastTop, fits.first) << "everything fits: the top cannot move";
    fits.ScrollTo(3);
    EXPECT_EQ(fits.top, 0);
}

TEST(ScrollTest, ScrollToClampsAndKeepsSteps) {
    Axis a;
    a.step = 7;
    a.SetExtent(99);  // last 104, lastTop 98
    a.ScrollTo(500);
    EXPECT_EQ(a.top, 98) << "beyond lastTop stops there";
    // 30 lies between 28 and 35, so the top drops to 28, a multiple of the step.
    a.ScrollTo(30);
    EXPECT_EQ(a.top, 28) << "below lastTop: down to a step";
    a.ScrollTo(-5);
    EXPECT_EQ(a.top, 0);
    // Both ways of changing the screen are added up, because the test asks for no change at all,
    // whichever way it might come.
    const size_t moves = a.scrolled.size() + static_cast<size_t>(a.wholeViews);
    a.ScrollTo(0);
    EXPECT_EQ(a.scrolled.size() + static_cast<size_t>(a.wholeViews), moves) << "the same top: nothing scrolls";
}

TEST(ScrollTest, ShortDistancesScrollPixelsLongOnesRepaintTheView) {
    Axis a;
    a.SetExtent(99);
    a.ScrollTo(3);  // 30 pixels, less than the 100 of the view
    ASSERT_EQ(a.scrolled.size(), 1u);
    EXPECT_EQ(a.scrolled[0], -30);
    a.ScrollTo(13);  // exactly the view: repaint
    EXPECT_EQ(a.wholeViews, 1);
    // 37 units are 370 pixels, more than the view holds, so nothing on the screen could be reused.
    a.ScrollTo(50);
    EXPECT_EQ(a.wholeViews, 2);
    // Two units back give +20: scrolling towards the start moves the picture the opposite way to
    // the -30 above.
    a.ScrollTo(48);
    EXPECT_EQ(a.scrolled.back(), 20);
}

TEST(ScrollTest, ScrollBarCodes) {
    struct Case {
        int code;
        std::int64_t thumb, from, top;
        bool changed;
    };
    // Line codes move by 1 and page codes by the page of 10, clamped at both ends: page up from 5
    // would be -5 and stops at 0. Bottom goes to the last top, 90, not to the last unit, 99. The
    // end code leaves the top alone.
    const Case cases[] = {
        {plat::kScrollLineDown, 0, 5, 6, true},  {plat::kScrollLineUp, 0, 5, 4, true},
        {plat::kScrollPageDown, 0, 5, 15, true}, {plat::kScrollPageUp, 0, 5, 0, true},
        {plat::kScrollThumbTrack, 42, 5, 42, true}, {plat::kScrollTop, 0, 5, 0, true},
        {plat::kScrollBottom, 0, 5, 90, true},   {plat::kScrollEnd, 0, 5, 5, false},
        {plat::kScrollLineUp, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        Axis a;
        a.SetExtent(99);
        a.ScrollTo(c.from);
        // The result tells whether the top really moved, so a line up at the start returns false
        // although the code is known.
        EXPECT_EQ(a.HandleScrollCode(c.code, c.thumb), c.changed) << c.code;
        EXPECT_EQ(a.top, c.top) << c.code;
    }
}

TEST(ScrollTest, Keys) {
    struct Case {
        const char* what;
        int key;
        std::int64_t current, top, currentAfter, topAfter;
        int consumed;
    };
    // With the top at 0 the page shows 0 to 9, so Down from 9 has to move the top to 1 to keep 10
    // in view. Page Down moves the top and the current unit by 10 each: 5 in a page from 0 becomes
    // 15 in a page from 10.
    const Case cases[] = {
        {"down inside the page", plat::kKeyDown, 3, 0, 4, 0, 1},
        {"down off the page scrolls one", plat::kKeyDown, 9, 0, 10, 1, 1},
        {"up at the start stays", plat::kKeyUp, 0, 0, 0, 0, 1},
        {"home", plat::kKeyHome, 55, 50, 0, 0, 1},
        {"end shows the last page", plat::kKeyEnd, 3, 0, 99, 90, 1},
        {"page down keeps the screen row", plat::kKeyPageDown, 5, 0, 15, 10, 1},
        {"page up", plat::kKeyPageUp, 25, 20, 15, 10, 1},
        {"left is consumed without moving", plat::kKeyLeft, 5, 0, 5, 0, 1},
        {"return is not navigation", plat::kKeyReturn, 5, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        Axis a;
        a.SetExtent(99);
        a.ScrollTo(c.top);
        // The field is set directly, after the scrolling, so the starting top stays as the case
        // gives it.
        a.current = c.current;
        EXPECT_EQ(a.NavigateByKey(c.key, true), c.consumed) << c.what;
        EXPECT_EQ(a.current, c.currentAfter) << c.what;
        EXPECT_EQ(a.top, c.topAfter) << c.what;
    }
    Axis off;
    // With false as the second argument the same key that moved the axis above is not consumed.
    EXPECT_EQ(off.NavigateByKey(plat::kKeyDown, false), 0);
}

TEST(ScrollTest, ChangingTheCurrentItemMarksTheFocusBoxMoved) {
    Axis a;
    a.SetExtent(99);
    a.SetCurrent(4, 3);
    EXPECT_EQ(a.pending, 2);
    // Cleared by hand, so a second mark for the same item would show up.
    a.pending = 0;
    a.SetCurrent(4, 3);
    EXPECT_EQ(a.pending, 0);
    // 500 lies beyond the extent and is clamped to the last unit.
    a.SetCurrent(500, 0);
    EXPECT_EQ(a.current, 99);
}

}  // namespace
