// The text metrics of the graph devices against the published advance widths of the
// standard PostScript fonts, which the URW base fonts share.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "graphics/fontmetrics.h"

namespace {

GraphFontDesc Font(const char* face, int weight, bool italic, int height = -1000) {
    GraphFontDesc f;
    std::snprintf(f.face, sizeof f.face, "%s", face);
    f.weight = weight;
    f.italic = italic ? 1 : 0;
    f.height = height;
    return f;
}

TEST(FontMetrics, TextsMeasureTheWidthsOfTheirFont) {
    const struct {
        const char* face;
        int weight;
        bool italic;
        const char* text;
        double width;  // in thousandths of the em
    } cases[] = {
        {"Helvetica", 400, false, "GDP", 778 + 722 + 667},
        {"Arial", 400, false, "il 1", 222 + 222 + 278 + 556},
        {"Helvetica", 700, false, "W", 944},
        {"Helvetica", 400, true, "m", 833},
        {"Times New Roman", 700, false, "A", 722},
        {"Times", 400, true, "f", 278},
        {"Times", 400, false, "\xE9", 444},  // e acute, in the 8-bit text
        {"Courier New", 400, false, "iWm.", 4 * 600},
        {"Liberation Sans", 400, false, "x", 500},
        {"Helvetica", 400, false, "\x7F", 500},  // no glyph: half an em
    };
    for (const auto& c : cases) {
        double cx = 0, cy = 0;
        FontTextExtent(Font(c.face, c.weight, c.italic), c.text, static_cast<int>(std::strlen(c.text)), cx, cy);
        EXPECT_DOUBLE_EQ(cx, c.width) << c.face << " " << c.text;
        EXPECT_DOUBLE_EQ(cy, 1000) << c.face;
    }
    // The width scales with the height; only the first length characters count.
    double cx = 0, cy = 0;
    FontTextExtent(Font("Helvetica", 400, false, -12), "GDP", 1, cx, cy);
    EXPECT_DOUBLE_EQ(cx, 778 * 12 / 1000.0);
    EXPECT_DOUBLE_EQ(cy, 12);
}

}  // namespace
