// Text coming in as UTF-8 or UTF-16 is taken into the engine's Windows-1252: the bytes
// 0x80-0x9F hold the code page's own characters (euro, quotes, dashes), Latin-1 maps to
// itself, and anything else becomes '?'.
#include <gtest/gtest.h>

#include <string>

#include "core/codepage.h"

namespace {

TEST(CodePage, CodePointsBothWays) {
    struct Case {
        char32_t code;
        unsigned char byte;
    };
    const Case cases[] = {{U'A', 'A'}, {0x20AC, 0x80}, {0x201C, 0x93}, {0x2014, 0x97}, {0x0178, 0x9F},
                          {0x00E9, 0xE9}, {0x00A0, 0xA0}};
    for (const Case& c : cases) {
        EXPECT_EQ(static_cast<unsigned char>(Cp1252OfCodePoint(c.code)), c.byte) << std::hex << static_cast<unsigned>(c.code);
        EXPECT_EQ(static_cast<unsigned>(CodePointOfCp1252(c.byte)), static_cast<unsigned>(c.code));
    }
    EXPECT_EQ(Cp1252OfCodePoint(0x0416), '?');  // Cyrillic: not in the code page
    EXPECT_EQ(Cp1252OfCodePoint(0x0085), '?');  // a C1 control the code page uses for another character
}

TEST(CodePage, Utf8Text) {
    EXPECT_EQ(Utf8ToCp1252("plain"), "plain");
    EXPECT_EQ(Utf8ToCp1252("caf\xC3\xA9 \xE2\x82\xAC" "5"), "caf\xE9 \x80" "5");
    EXPECT_EQ(Utf8ToCp1252("\xF0\x9F\x98\x80!"), "?!");     // outside the code page
    EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");                 // cut short
    EXPECT_EQ(Utf8ToCp1252("\xA9x"), "?x");                 // a continuation byte alone
}

}  // namespace
