/*
 * Checks the bytes a GraphRecorder emits, which a player can only tell apart by position and
 * width. Several tests compare the whole code of a plain GraphRecorder, which starts empty, with a
 * literal byte list; CreateGraphRecorder adds the twelve header bytes. Others cover the growing
 * buffer, the font table, which is reached without a recorder, and the pane levels, whose
 * placement records are read back by offset.
 */
#include "graphics/recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/picture_code.h"

namespace {
std::vector<int> Bytes(const GraphRecorder& r, std::int64_t from = 0) {
    return std::vector<int>(r.Code() + from, r.Code() + r.Size());
}
std::int32_t IntAt(const GraphRecorder& r, std::int64_t at) {
    std::int32_t v;
    // Ints can start at unaligned places, such as offset 2 after two opcodes, so the value is
    // copied instead of read through an int pointer. The comparisons take the host to be
    // little-endian.
    std::memcpy(&v, r.Code() + at, 4);
    return v;
}
}  // namespace

TEST(GraphRecorder, EmptyGraphIsHeaderRotationAndEndCodes) {
    auto r = CreateGraphRecorder(0, 0);
    r->EmitByte(kOpRotation);
    r->EmitShort(0);
    r->EmitGraphEnd();
    const std::vector<int> expected = {0x56, 0x56, 0x12, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 25, 1};
    EXPECT_EQ(Bytes(*r), expected);
}

TEST(GraphRecorder, PrimitiveEncodings) {
    struct Case {
        const char* name;
        void (*emit)(GraphRecorder&);
        std::vector<int> bytes;
    };
    // Coordinates are clamped to 0..1 and cut, not rounded: 0.5 * 65535 = 32767.5 becomes 0x7FFF.
    // A frame instead holds six 4-byte values in the same scale, so the record takes 1 + 24 = 25
    // bytes.
    const Case cases[] = {
        {"short -1", [](GraphRecorder& r) { r.EmitShort(-1); }, {0xFF, 0xFF}},
        {"short 0x1234", [](GraphRecorder& r) { r.EmitShort(0x1234); }, {0x34, 0x12}},
        {"int -2", [](GraphRecorder& r) { r.EmitInt(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"coordinate 1 and beyond", [](GraphRecorder& r) { r.EmitCoord(1.0), r.EmitCoord(1.5), r.EmitCoord(-0.1); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0}},
        {"coordinate 0.5 truncates", [](GraphRecorder& r) { r.EmitCoord(0.5); }, {0xFF, 0x7F}},
        {"identity frame", [](GraphRecorder& r) { r.EmitFrame(); },
         {4, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
        {"segment", [](GraphRecorder& r) { r.EmitSegment(0, 0, 1, 1); }, {6, 0, 0, 0, 0, 7, 0xFF, 0xFF, 0xFF, 0xFF, 48}},
    };
    for (const Case& c : cases) {
        GraphRecorder r;
        c.emit(r);
        EXPECT_EQ(Bytes(r), c.bytes) << c.name;
    }
}

TEST(GraphRecorder, TextsAreCutTo255Bytes) {
    GraphRecorder r;
    r.EmitText(std::string(300, 'a').c_str());
    ASSERT_EQ(r.Size(), 256);
    EXPECT_EQ(r.Code()[254], 'a');
    EXPECT_EQ(r.Code()[255], 0);
}

TEST(GraphRecorder, OutlineVisitsTheFourCornersAndCloses) {
    GraphRecorder r;
    r.EmitOutline(1, 0, 0, 1);
    // move (0,1), lines (1,1) (1,0) (0,0) (0,1), stroke
    const std::vector<int> expected = {6, 0, 0, 0xFF, 0xFF, 7, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0xFF, 0xFF, 0, 0,
                                       7, 0, 0, 0, 0, 7, 0, 0, 0xFF, 0xFF, 48};
    EXPECT_EQ(Bytes(r), expected);
}

TEST(GraphRecorder, BufferGrowsByItsStepAndStaysContiguous) {
    GraphRecorder r;
    EXPECT_EQ(r.Capacity(), 10000);
    for (int i = 0; i < 10000; ++i) r.EmitByte(i & 0x7F);
    EXPECT_EQ(r.Capacity(), 10000);
    r.EmitByte(0x55);
    EXPECT_EQ(r.Capacity(), 20000);
    ASSERT_EQ(r.Size(), 10001);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(r.Code()[i], i & 0x7F) << i;
    EXPECT_EQ(r.Code()[10000], 0x55);
}

TEST(GraphRecorder, FontTableAndFontRecords) {
    EXPECT_EQ(GraphFontIndex("Helvetica"), 0);
    EXPECT_EQ(GraphFontIndex(nullptr), 0);
    // The table belongs to no recorder, so names from other tests in the process may already be in
    // it; the test asks only for a positive index that stays the same. Names differ by case.
    const int lower = GraphFontIndex("helvetica");
    EXPECT_GT(lower, 0);
    EXPECT_EQ(GraphFontIndex("helvetica"), lower);
    const int spaced = GraphFontIndex("  Times  ");
    GraphRecorder r;
    const int style = MakeFontStyle(12, true, false, spaced);
    r.EmitFont(style);
    std::vector<int> expected = {style & 0xFF, (style >> 8) & 0xFF};
    for (char ch : std::string("Times")) expected.push_back(ch);
    expected.push_back(0);
    EXPECT_EQ(Bytes(r), expected);

    // A long name is cut to 31 characters; once sixteen names are held new ones give 0.
    const std::string longName(40, 'x');
    const int cut = GraphFontIndex(longName.c_str());
    char name[64];
    GraphFontName(cut, name);
    EXPECT_EQ(std::string(name), std::string(31, 'x'));
    int last = 0;
    // Twenty new names exceed sixteen places whatever was held before, so the last one gets 0,
    // which is also Helvetica's index. Tests that run later in the same process find the table
    // full.
    for (int i = 0; i < 20; ++i) last = GraphFontIndex(("Face" + std::to_string(i)).c_str());
    EXPECT_EQ(last, 0);
    GraphFontName(99, name);
    EXPECT_STREQ(name, "");
}

TEST(GraphRecorder, NextPaneFramesFollowTheFillOrder) {
    struct Case {
        int fillOrder;
        double c[4], f[4];
    };
    // Offsets c and f are the pane's left and bottom edges. Order 0 starts top left at (0, 0.5)
    // and goes on to (0.5, 0.5); order 1 goes down to (0, 0) next.
    const Case cases[] = {
        {0, {0, 0.5, 0, 0.5}, {0.5, 0.5, 0, 0}},  // across each row first
        {1, {0, 0, 0.5, 0.5}, {0.5, 0, 0.5, 0}},  // down each column first
    };
    for (const Case& k : cases) {
        GraphRecorder r;
        ASSERT_TRUE(r.OpenPaneLevel(2, 2, k.fillOrder, 0));
        for (int i = 0; i < 4; ++i) {
            const std::int64_t at = r.Size();
            r.EmitNextPane(0, 0);
            ASSERT_EQ(r.Code()[at], kOpPush);
            ASSERT_EQ(r.Code()[at + 1], kOpPlacement);
            // The placement's values follow two opcode bytes, so a starts at offset 2, c two ints
            // later and f five ints later. A 2 by 2 level scales each pane by 0.5, stored as
            // 32767.
            EXPECT_EQ(IntAt(r, at + 2), 32767) << "a, pane " << i;
            EXPECT_EQ(IntAt(r, at + 2 + 8), static_cast<std::int32_t>(k.c[i] * 65535)) << "c, pane " << i;
            EXPECT_EQ(IntAt(r, at + 2 + 20), static_cast<std::int32_t>(k.f[i] * 65535)) << "f, pane " << i;
        }
    }
}

TEST(GraphRecorder, PaneLevelsNestThreeDeepAndArgumentsPickThePane) {
    GraphRecorder r;
    EXPECT_TRUE(r.OpenPaneLevel(3, 1, 0, 0));
    EXPECT_TRUE(r.OpenPaneLevel(1, 1, 0, 0));
    EXPECT_TRUE(r.OpenPaneLevel(1, 1, 0, 0));
    EXPECT_FALSE(r.OpenPaneLevel(1, 1, 0, 0));
    // The refused fourth level is not counted: three are open, two are closed, and the one left is
    // numbered 0.
    r.ClosePaneLevel();
    r.ClosePaneLevel();
    EXPECT_EQ(r.PaneLevel(), 0);
    // Column 9 of three is clamped to the last column.
    const std::int64_t at = r.Size();
    r.EmitNextPane(0, 9);
    EXPECT_EQ(IntAt(r, at + 2 + 8), static_cast<std::int32_t>(2.0 / 3 * 65535));
    // A single-pane level records the identity frame.
    GraphRecorder single;
    single.EmitNextPane(2, 2);
    EXPECT_EQ(IntAt(single, 2), 65535);
    EXPECT_EQ(IntAt(single, 2 + 8), 0);
}
