// Placement and layout of built dialogs, measured with a fixed font so that the numbers
// do not depend on the fonts installed: every character 6 pixels wide, average width 6,
// so a text of n characters is 4n + 1 dialog units wide.
#include <cstring>
#include <gtest/gtest.h>

#include "framework/dialogbuilder.h"
#include "platform/gui/ansi.h"

namespace {

class FixedMeasure : public DialogTextMeasure {
public:
    int AverageCharWidth() override { return 6; }
    int PixelExtent(std::string_view text) override { return 6 * static_cast<int>(text.size()); }
};

class DialogBuilderTest : public testing::Test {
protected:
    FixedMeasure measure;
    DialogBuilder b{&measure};
};

TEST_F(DialogBuilderTest, OkCancelUnderOneLine) {
    DialogBuilder& exact = b;
    exact.AddItem(kDlgButton, kPlaceFixed, 0, "OK");
    exact.AddItem(kDlgButton, kPlaceFixed, 0, "Cancel");
    // A static line exactly 60 units wide: 12 "0" characters are 12 x 5 units.
    exact.AddItem(kDlgStatic, 0, 12, "prompt");
    EXPECT_EQ(exact.Layout(), 3);
    const auto& items = exact.Items();
    EXPECT_EQ(items[2].control.left, 10);
    EXPECT_EQ(items[2].control.right, 70);
    EXPECT_EQ(items[0].control.left, 20);
    EXPECT_EQ(items[0].control.right, 70);
    EXPECT_EQ(items[1].control.left, 80);
    EXPECT_EQ(items[1].control.right, 130);
    for (int i : {0, 1}) {
        EXPECT_EQ(items[i].control.top, 28);
        EXPECT_EQ(items[i].control.bottom, 42);
    }
    DialogBox rect;
    const plat::DialogTemplate t = exact.BuildTemplate(rect, "User Query");
    EXPECT_EQ(rect.right, 140);
    EXPECT_EQ(rect.bottom, 52);
    EXPECT_EQ(t.cx, 140);
    EXPECT_EQ(t.cy, 52);
    EXPECT_EQ(t.style, 0x90C800C0u);
    EXPECT_EQ(t.face, "Tahoma");
    EXPECT_EQ(t.pointSize, 9);
    ASSERT_EQ(t.items.size(), 3u);
    EXPECT_EQ(t.items[0].id, 1);
    EXPECT_EQ(t.items[1].id, 2);
    EXPECT_EQ(t.items[2].id, 1003);
    EXPECT_EQ(t.items[2].classAtom, plat::kClassStatic);
    EXPECT_EQ(t.items[2].style, 0x50000000u);
}

TEST_F(DialogBuilderTest, TextWidths) {
    struct Case {
        const char* text;
        int kind, width;
    };
    const Case cases[] = {
        {nullptr, kDlgStatic, 0}, {nullptr, kDlgCheckBox, 8}, {nullptr, kDlgRadio, 8},
        {"", kDlgStatic, 1},      {"abc", kDlgStatic, 13},    {"abc", kDlgCheckBox, 21},
        {"abc", kDlgUpDown, 25},
    };
    for (const Case& c : cases) EXPECT_EQ(b.TextWidth(c.text, c.kind), c.width) << (c.text ? c.text : "null");
}

TEST_F(DialogBuilderTest, RowHeightsOfTheKinds) {
    struct Case {
        int kind, height;
    };
    for (const Case c : {Case{kDlgButton, 14}, Case{kDlgCheckBox, 10}, Case{kDlgRadio, 10}, Case{kDlgStatic, 8},
                         Case{kDlgEdit, 12}, Case{kDlgCombo, 12}, Case{kDlgDropList, 12}, Case{kDlgUpDown, 12},
                         Case{kDlgList, 8}, Case{kDlgTable, 8}})
        EXPECT_EQ(DialogBuilder::KindRowHeight(c.kind), c.height) << c.kind;
}

TEST_F(DialogBuilderTest, TheFirstPlacedItemStaysAtTheCornerWhateverItsFlags) {
    for (const int flags : {0, kPlaceGap, kPlaceSameRow, kPlaceAdjoin}) {
        DialogBuilder one{&measure};
        one.AddItem(kDlgButton, kPlaceFixed, 0, "OK");
        const int i = one.AddItem(kDlgStatic, flags, 0, "text");
        EXPECT_EQ(one.Items()[i].control.top, 10) << flags;
        EXPECT_EQ(one.Items()[i].control.left, 10) << flags;
    }
}

TEST_F(DialogBuilderTest, RowsGapsAndCentring) {
    b.AddItem(kDlgStatic, 0, 0, "ab");                          // 9 wide, at (10,10)-(18,19)
    const int gap = b.AddItem(kDlgStatic, kPlaceGap, 0, "ab");  // 10 below
    EXPECT_EQ(b.Items()[gap].control.top, 28);
    const int next = b.AddItem(kDlgStatic, 0, 0, "ab");  // 2 below
    EXPECT_EQ(b.Items()[next].control.top, 38);
    // An edit field (12 high) beside the 8-high line: the line is centred on the row.
    const int field = b.AddItem(kDlgEdit, kPlaceSameRow, 0, "x");
    EXPECT_EQ(b.Items()[field].control.left, 19 + 2);
    EXPECT_EQ(b.Items()[field].control.top, 38);
    EXPECT_EQ(b.Items()[next].control.top, 40);
    EXPECT_EQ(b.Items()[next].control.bottom, 48);
    EXPECT_EQ(b.Cursor().bottom, 50);
    // Adjoining after a same-row item: no gap, and the row is centred again (a 14-high
    // button makes the others move down).
    const int button = b.AddItem(kDlgButton, kPlaceAdjoin | kPlaceSameRow, 0, "go");
    EXPECT_EQ(b.Items()[button].control.left, b.Items()[field].control.right);
    EXPECT_EQ(b.Items()[button].control.top, 38);
    EXPECT_EQ(b.Items()[field].control.top, 39);
    EXPECT_EQ(b.Items()[next].control.top, 41);
    EXPECT_EQ(b.Cursor().bottom, 52);
}

TEST_F(DialogBuilderTest, MultiRowItemsAlignOnOneRow) {
    // A list of 5 rows: 40 high, and aligned on its whole height; an edit of 3 rows aligns
    // on one row only.
    const int list = b.AddItemWithData(kDlgList, 0, 10, 5);
    EXPECT_EQ(b.Items()[list].controlHeight, 40);
    EXPECT_EQ(b.Items()[list].alignHeight, 40);
    EXPECT_EQ(b.Items()[list].width, 10 * 5);
    const int edit = b.AddItemWithData(kDlgEdit, 0, 10, 3);
    EXPECT_EQ(b.Items()[edit].controlHeight, 36);
    EXPECT_EQ(b.Items()[edit].alignHeight, 12);
    EXPECT_EQ(b.Items()[edit].width, 54);
    EXPECT_EQ(b.Items()[edit].control.top, 52);
}

TEST_F(DialogBuilderTest, AlignRowWidensTheListedItemsAndMovesTheirNeighbours) {
    const int a = b.AddItem(kDlgStatic, 0, 0, "a");         // 5 wide
    const int fa = b.AddItem(kDlgEdit, kPlaceSameRow, 0, "");  // beside it
    const int c = b.AddItem(kDlgStatic, 0, 0, "longer");    // 25 wide
    const int fc = b.AddItem(kDlgEdit, kPlaceSameRow, 0, "");
    const int numbers[] = {a + 1, c + 1, 0};
    b.AlignRow(numbers);
    EXPECT_EQ(b.Items()[a].control.right, 10 + 25);
    EXPECT_EQ(b.Items()[a].width, 5);  // the width field is not changed
    EXPECT_EQ(b.Items()[fa].control.left, 10 + 25 + 2);
    EXPECT_EQ(b.Items()[fc].control.left, 10 + 25 + 2);
}

TEST_F(DialogBuilderTest, ExtraDataAndLongTexts) {
    const std::uint64_t data[] = {3, 7, 9};
    b.AddItem(kDlgStatic, 0, 0, "no data");
    const int with = b.AddItem(kDlgList, 16, 5, "list", data);
    EXPECT_EQ(b.ItemData(1), nullptr);
    const std::uint64_t* got = b.ItemData(with + 1);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got[0], 3u);
    EXPECT_EQ(got[2], 9u);
    EXPECT_EQ(b.ItemData(99), nullptr);
    EXPECT_EQ(b.Items()[with].flags, 16);  // flags the builder does not use are kept
    const std::string longText(300, 'x');
    const int cut = b.AddItem(kDlgStatic, 0, 0, longText.c_str());
    EXPECT_EQ(b.Items()[cut].text.size(), 255u);
}

TEST_F(DialogBuilderTest, AccentedTitleAndTextsReachTheTemplate) {
    b.AddItem(kDlgButton, kPlaceFixed, 0, "OK");
    b.AddItem(kDlgStatic, 0, 0, "Ann\xE9\x65");
    b.Layout();
    DialogBox rect;
    const auto t = b.BuildTemplate(rect, "R\xE9sum\xE9");
    EXPECT_EQ(plat::AnsiToUtf16(t.title), u"R\u00E9sum\u00E9");
    EXPECT_EQ(plat::AnsiToUtf16(t.items[1].text), u"Ann\u00E9e");
}

}  // namespace
