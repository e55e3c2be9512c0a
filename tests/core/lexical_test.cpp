// The character classes of the lexical rules, over every byte, whatever the locale.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "core/lexical.h"

namespace {

std::string Members(bool (*in)(int)) {
    std::string s;
    for (int c = 0; c < 256; ++c)
        if (in(c)) s += static_cast<char>(c);
    return s;
}

std::string Changed(int (*fold)(int)) {
    std::string s;
    for (int c = 0; c < 256; ++c)
        if (fold(c) != c) s += static_cast<char>(c);
    return s;
}

TEST(Lexical, ClassesAreFixedByteSetsInAnyLocale) {
    const char* locales[] = {"C", "C.UTF-8", ""};
    for (const char* locale : locales) {
        if (!std::setlocale(LC_ALL, locale)) continue;
        SCOPED_TRACE(locale);
        const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        EXPECT_EQ(Members(lexical::IsBlank), std::string("\t\r ") + "\xA0");
        EXPECT_EQ(Members(lexical::IsFieldEnd), std::string("\t\n\r ") + "\xA0");
        EXPECT_EQ(Members(lexical::IsNameStart), "%" + letters);
        EXPECT_EQ(Members(lexical::IsNameChar), "$%0123456789" + letters.substr(0, 26) + "_" + letters.substr(26));
        // Only the ASCII letters fold: the Windows-1252 letters (E9, C9, FF) stay as they are.
        EXPECT_EQ(Changed(lexical::ToUpper), letters.substr(26));
        EXPECT_EQ(Changed(lexical::ToLower), letters.substr(0, 26));
        EXPECT_EQ(lexical::UpperChar('\xE9'), '\xE9');
        EXPECT_TRUE(lexical::IsFieldEnd(-1));
        EXPECT_EQ(lexical::ToUpper(-1), -1);
    }
    std::setlocale(LC_ALL, "C");
}

}  // namespace
