// The binary form of a dialog template and the 8-bit text conversion it uses.
#include <gtest/gtest.h>

#include "platform/gui/ansi.h"
#include "platform/gui/dialogtemplate.h"

namespace {

std::uint16_t WordAt(const std::vector<std::uint8_t>& b, size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
std::uint32_t DwordAt(const std::vector<std::uint8_t>& b, size_t at) {
    return WordAt(b, at) | (static_cast<std::uint32_t>(WordAt(b, at + 2)) << 16);
}

TEST(DialogTemplateTest, HeaderFontAndItemsAreWhereTheSystemLooksForThem) {
    plat::DialogTemplate d;
    d.style = 0x90C800C0;
    d.cx = 140;
    d.cy = 52;
    d.title = "Q";
    d.pointSize = 9;
    d.face = "Tahoma";
    plat::DialogItemTemplate ok;
    ok.style = 0x50010000;
    ok.x = 20;
    ok.y = 28;
    ok.cx = 50;
    ok.cy = 14;
    ok.id = 1;
    ok.classAtom = plat::kClassButton;
    ok.text = "OK";
    plat::DialogItemTemplate list;
    list.style = 0x50210000;
    list.id = 1003;
    list.className = "DialogList";
    d.items = {ok, list};
    const auto b = plat::SerializeDialogTemplate(d);

    EXPECT_EQ(DwordAt(b, 0), 0x90C800C0u);
    EXPECT_EQ(WordAt(b, 8), 2);     // item count
    EXPECT_EQ(WordAt(b, 14), 140);  // cx
    EXPECT_EQ(WordAt(b, 16), 52);   // cy
    EXPECT_EQ(WordAt(b, 18), 0);    // no menu
    EXPECT_EQ(WordAt(b, 20), 0);    // standard class
    EXPECT_EQ(WordAt(b, 22), 'Q');  // title, then its end
    EXPECT_EQ(WordAt(b, 24), 0);
    EXPECT_EQ(WordAt(b, 26), 9);    // point size, face
    EXPECT_EQ(WordAt(b, 28), 'T');
    // "Tahoma" and its end take 14 bytes: the header ends at 42, the item starts at 44.
    const size_t item = 44;
    EXPECT_EQ(DwordAt(b, item), 0x50010000u);
    EXPECT_EQ(WordAt(b, item + 8), 20);
    EXPECT_EQ(WordAt(b, item + 10), 28);
    EXPECT_EQ(WordAt(b, item + 16), 1);       // identifier
    EXPECT_EQ(WordAt(b, item + 18), 0xFFFF);  // class atom follows
    EXPECT_EQ(WordAt(b, item + 20), 0x0080);
    EXPECT_EQ(WordAt(b, item + 22), 'O');
    EXPECT_EQ(WordAt(b, item + 26), 0);  // end of text
    EXPECT_EQ(WordAt(b, item + 28), 0);  // no creation data
    // The second item starts on the next 4-byte boundary and names its class.
    const size_t second = item + 32;
    EXPECT_EQ(DwordAt(b, second), 0x50210000u);
    EXPECT_EQ(WordAt(b, second + 16), 1003);
    EXPECT_EQ(WordAt(b, second + 18), 'D');
}

TEST(AnsiTextTest, EightBitTextConvertsBothWays) {
    const std::string ansi = "a\xE9\x80\x93\x81";
    const std::u16string wide = plat::AnsiToUtf16(ansi);
    EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x20AC, 0x201C, 0x0081}));
    EXPECT_EQ(plat::Utf16ToAnsi(wide), ansi);
    // A character the code page does not have.
    EXPECT_EQ(plat::Utf16ToAnsi(u"\u4E2D"), "?");
}

}  // namespace
