// The font services' numbers at the resolutions screens have.
#include <cstring>
#include <gtest/gtest.h>

#include "framework/fonts.h"
#include "graphics/recorder.h"

namespace {

// Checks the font functions by feeding them sizes, style words and resolutions and comparing the
// records they fill. Point sizes become pixel heights through dpi / 72: the LogFont builders give
// a negative height, while the graph style word gives a positive one. The last test goes the other
// way, packing a choice of font into a style word and reading its fields back by mask and shift.
TEST(FontsTest, DisplayFontFollowsTheResolution) {
    struct Case {
        int dpi, height;
    };
    // The three heights are dpi / 8 negated, which is what 9 points come to: 9 * 120 / 72 = 15.
    for (const Case c : {Case{96, -12}, Case{120, -15}, Case{72, -9}}) {
        const LogFont f = DisplayLogFont(c.dpi);
        EXPECT_EQ(f.height, c.height) << c.dpi;
        EXPECT_EQ(f.weight, 500);
        EXPECT_EQ(f.pitchAndFamily, 34);
        EXPECT_EQ(f.charSet, 1);
        EXPECT_STREQ(f.faceName, "Verdana");
    }
}

TEST(FontsTest, MakeLogFontDropsTheFractionTowardZero) {
    LogFont f;
    MakeLogFont(f, "Courier New", 10, 96);  // 960 / 72 = 13.33
    EXPECT_EQ(f.height, -13);
    EXPECT_EQ(f.weight, 400);
    EXPECT_EQ(f.pitchAndFamily, 49);
    EXPECT_STREQ(f.faceName, "Courier New");
    MakeLogFont(f, nullptr, 9, 120);  // 1080 / 72 = 15
    EXPECT_EQ(f.height, -15);
    EXPECT_STREQ(f.faceName, "");
}

TEST(FontsTest, GraphStyleWordGivesACellHeightWeightItalicAndFace) {
    LogFont f;
    // The low byte holds the points and 0x100 means bold: 10 * 96 / 72 = 13.33, cut to 13.
    GraphFontToLogFont(f, 10 | 0x100, 96);
    EXPECT_EQ(f.height, 13);
    EXPECT_EQ(f.weight, 700);
    EXPECT_EQ(f.italic, 0);
    EXPECT_STREQ(f.faceName, "Helvetica");
    // The same record is filled again, so weight 400 also shows that the bold of the call before
    // does not linger.
    GraphFontToLogFont(f, 12 | 0x200, 96);
    EXPECT_EQ(f.height, 16);
    EXPECT_EQ(f.weight, 400);
    EXPECT_EQ(f.italic, 1);
    // A face index beyond the table's entries gives the first face.
    GraphFontToLogFont(f, 10 | (15 << 12), 96);
    EXPECT_STREQ(f.faceName, "Helvetica");
}

TEST(FontsTest, ChoiceBecomesAStyleWord) {
    struct Case {
        const char* what;
        int old, tenths, weight;
        bool italic;
        int size, bold, italicBit;
    };
    const Case cases[] = {
        {"weight 600 is bold", 0, 100, 600, false, 10, 0x100, 0},
        {"weight 500 is not", 0, 100, 500, false, 10, 0, 0},
        {"10.5 points record 10", 0, 105, 400, false, 10, 0, 0},
        {"italic", 0, 120, 400, true, 12, 0, 0x200},
    };
    for (const Case& c : cases) {
        const int word = StyleWordFromChoice(c.old, c.tenths, c.weight, c.italic, "Helvetica");
        EXPECT_EQ(word & 0xFF, c.size) << c.what;
        EXPECT_EQ(word & 0x100, c.bold) << c.what;
        EXPECT_EQ(word & 0x200, c.italicBit) << c.what;
        EXPECT_EQ(word >> 12, 0) << c.what;
    }
    // Bits 10 and 11 of the old word are kept; a new face is added to the table.
    const int word = StyleWordFromChoice(0xC00 | 0x100 | 9, 140, 400, false, "Chooser Test Face");
    EXPECT_EQ(word & 0xC00, 0xC00);
    // The old word was bold, but the new weight of 400 clears that bit.
    EXPECT_EQ(word & 0x100, 0);
    const int index = word >> 12;
    // Index 0 is Helvetica, so a newly added face must get a higher one.
    EXPECT_GT(index, 0);
    char name[32];
    GraphFontName(index, name);
    EXPECT_STREQ(name, "Chooser Test Face");
}

}  // namespace
