/*
 * Plays small pictures on a tracing device and compares the drawing calls it logs. NewPicture
 * supplies a recorder that already holds a header, the tests append opcodes and operands, and
 * PlayOn returns the log as text. The tests cover where a play ends, how pages follow each other,
 * which texts the flags suppress, how placements are pushed and popped, and how the player copes
 * with random bytes.
 */
#include "graphics/player.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/graphics/trace_fixture.h"

TEST(GraphPlayer, HeaderOnlyPlaysOneEmptyPage) {
    auto r = NewPicture();
    TraceDevice d;
    EXPECT_EQ(PlayOn(d, *r), "BeginDocument 0\nBeginPage 1\nEndPage\nEndDocument\n");
}

TEST(GraphPlayer, OpcodesWithoutOperandsAndTheEndOfData) {
    struct Case {
        const char* name;
        std::vector<int> code;
        const char* drawn;
    };
    // Coordinates are little-endian 16-bit fractions of 65535: in the text case 0x8000 gives 32768
    // / 65535, traced as 0.5000, and 0x4000 gives 0.2500. In the truncated case opcode 7 finds one
    // byte of its four, so no line appears, yet the page and document are still closed.
    const Case cases[] = {
        {"skipped opcodes", {9, 47, 55, 85, 6, 0xFF, 0xFF, 0, 0}, "MoveTo (1.0000,0.0000)\n"},
        {"0x80 ends the play", {6, 0, 0, 0, 0, 0x80, 7, 0, 0, 0, 0}, "MoveTo (0.0000,0.0000)\n"},
        {"a truncated operand ends the play", {6, 0, 0, 0, 0, 7, 0xFF}, "MoveTo (0.0000,0.0000)\n"},
        {"device hooks", {0, 25, 1}, "Nop\nGraphEnd\n"},
        {"default box and line", {50, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         "SelectFillStyle 0 0\nDrawRectangle (0.0000,0.0000) (1.0000,1.0000) 1\n"},
        {"text", {19, 3, 0, 2, 0, 0, 0x80, 0, 0x40, 'A', 'b', 0}, "DrawText \"Ab\" 3 2 2 (0.5000,0.2500)\n"},
    };
    for (const Case& c : cases) {
        auto r = NewPicture();
        for (int b : c.code) r->EmitByte(b);
        TraceDevice d;
        const std::string expected = std::string("BeginDocument 0\nBeginPage 1\n") + c.drawn + "EndPage\nEndDocument\n";
        EXPECT_EQ(PlayOn(d, *r), expected) << c.name;
    }
}

TEST(GraphPlayer, GraphsFollowingInOneStreamArePagesWhenTheDeviceWantsThem) {
    auto first = NewPicture(6, 4);
    first->EmitByte(kOpMoveTo);
    first->EmitPoint(0.25, 0.25);
    first->EmitGraphEnd();
    auto second = NewPicture(3, 3);
    second->EmitByte(kOpLineTo);
    second->EmitPoint(0.75, 0.75);
    second->EmitGraphEnd();
    GraphRecorder both;
    // Joins the two pictures byte for byte, second header included, so the player has to get past
    // that header before the second page's opcodes.
    for (const GraphRecorder* g : {first.get(), second.get()})
        for (std::int64_t i = 0; i < g->Size(); ++i) both.EmitByte(g->Code()[i]);
    const char* twoPages =
        "BeginDocument 0\nBeginPage 1\nMoveTo (0.2500,0.2500)\nGraphEnd\nEndPage\n"
        "BeginPage 2\nLineTo (0.7500,0.7500)\nGraphEnd\nEndPage\nEndDocument\n";
    TraceDevice pages;
    EXPECT_EQ(PlayOn(pages, both), twoPages);
    TraceDevice onePage;
    // An answer of 0 at the end of the page stops the play there, so the second graph is not
    // drawn.
    onePage.endPageAnswer = 0;
    EXPECT_EQ(PlayOn(onePage, both), "BeginDocument 0\nBeginPage 1\nMoveTo (0.2500,0.2500)\nGraphEnd\nEndPage\nEndDocument\n");
}

TEST(GraphPlayer, HeaderSuppressionLastsUntilTheEndOfTheHeaderBlock) {
    auto r = NewPicture();
    for (int op : {kOpHeader, kOpHorizontalLabel, kOpFooter}) {
        r->EmitByte(op);
        EmitAxisFont(*r);
        r->EmitText("Title");
    }
    r->EmitByte(kOpApplyWindowScaled);
    r->EmitByte(kOpHeaderBlockEnd);
    r->EmitByte(kOpHeader);
    EmitAxisFont(*r);
    r->EmitText("Later");
    struct Case {
        int flags;
        int texts;
        const char* first;
    };
    // Without flags the three titles and Later are drawn. kPlayNoHeaders leaves one title and
    // Later, and adding kPlayNoFooter removes that title as well; Later survives because it
    // follows the end of the header block.
    const Case cases[] = {{0, 4, "Title"}, {kPlayNoHeaders, 2, "Title"}, {kPlayNoHeaders | kPlayNoFooter, 1, "Later"}};
    for (const Case& c : cases) {
        FixedTrace d;
        const auto texts = LinesOf(PlayOn(d, *r, c.flags), "DrawText");
        ASSERT_EQ(static_cast<int>(texts.size()), c.texts) << c.flags;
        EXPECT_NE(texts[0].find(c.first), std::string::npos) << c.flags;
    }
    // With every text suppressed the window stays whole, so opcode 31 changes nothing.
    FixedTrace quiet;
    auto only = NewPicture();
    only->EmitByte(kOpHeader);
    EmitAxisFont(*only);
    only->EmitText("Title");
    PlayOn(quiet, *only, kPlayNoHeaders);
    EXPECT_EQ(quiet.CurrentWindow().top, 1);
}

TEST(GraphPlayer, PlacementPushAndPopReachTheDevicePoints) {
    auto r = NewPicture();
    r->EmitByte(kOpPush);
    // The operands a to f map x to a x + b y + c and y to d x + e y + f, so (0, 1) lands at (0.5,
    // 0.5). Once this is popped, (1, 1) reaches the device's top-right pixel, 639 across and 0
    // down.
    r->EmitFrame(0.5, 0, 0.5, 0, 0.5, 0);
    r->EmitByte(kOpMoveTo);
    r->EmitPoint(0, 1);
    r->EmitByte(kOpPop);
    r->EmitByte(kOpPop);  // one pop too many: the placement stays
    r->EmitByte(kOpMoveTo);
    r->EmitPoint(1, 1);
    struct Probe : TraceDevice {
        std::vector<DevicePoint> points;
        void MoveTo(GPoint p) override { points.push_back(MapPoint(p)); }
    } d;
    PlayOn(d, *r);
    ASSERT_EQ(d.points.size(), 2u);
    // The top-left corner of the right half's lower half; 0.5 is stored as 32767 / 65535.
    EXPECT_EQ(d.points[0].x, 319);
    EXPECT_EQ(d.points[0].y, 240);
    EXPECT_EQ(d.points[1].x, 639);
    EXPECT_EQ(d.points[1].y, 0);
}

// Random bytes after a valid header: every play ends, and the sanitizers see no fault.
TEST(GraphPlayer, RandomStreamsNeverCrash) {
    // The fixed seed repeats the same streams on each run with the same standard library, so a
    // failing round can be found again.
    std::mt19937 random(20261227);
    std::uniform_int_distribution<int> byte(0, 255), length(0, 400), opcode(0, 56);
    for (int round = 0; round < 10000; ++round) {
        auto r = NewPicture(round % 3, round % 5);
        const int n = length(random);
        for (int i = 0; i < n; ++i) {
            // Mostly opcodes the player knows, so records are entered with damaged operands.
            r->EmitByte(i % 8 == 0 ? opcode(random) : byte(random));
        }
        TraceDevice d(640, 480, round % 2 == 0);
        PictureMem picture(*r);
        d.Attach(&picture);
        d.Play(round % 4);
    }
    SUCCEED();
}
