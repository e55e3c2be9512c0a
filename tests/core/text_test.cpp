/*
 * Checks the text, fixed-width name, missing-value, sorting and searching helpers by running them
 * on literal inputs and comparing results with values written out by hand or with std::sort. Most
 * tests walk a small table of cases and print the failing input. The helpers that edit text in
 * place get a fresh copy in a local buffer. The sorting tests share two comparison callbacks, and
 * the progress test also uses global hooks and a counter, so it resets both around its runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/missing.h"
#include "core/sort.h"
#include "core/text.h"

namespace {

struct SubCase {
    const char* text;
    int start, count;
    const char* expected;
};

TEST(Text, SubString) {
    // A negative start counts from the end, so -2 in "ABCDE" is index 3 and yields "DE", while -9
    // falls before the text and yields nothing. A count of -1 takes the rest, and a count past the
    // end is cut.
    const SubCase cases[] = {
        {"ABCDE", -2, 5, "DE"}, {"ABCDE", 7, 1, ""}, {"ABCDE", 1, -1, "BCDE"}, {"ABCDE", 0, 2, "AB"},
        {"ABCDE", -9, 2, ""},   {"", 0, 3, ""},      {"ABCDE", 4, 100, "E"},
    };
    for (const auto& c : cases) {
        char out[32];
        SubString(out, c.text, c.start, c.count);
        EXPECT_STREQ(out, c.expected) << c.text << " " << c.start << " " << c.count;
    }
}

TEST(Text, QuotesTrimmingAndAppending) {
    // Blanks just inside the quotes go as well as those after them, and a leading ^ is removed
    // like a quote.
    const std::pair<const char*, const char*> quotes[] = {
        {"'  abc'  ", "abc"}, {"^x", "x"}, {"\"a b\"", "a b"}, {"plain  ", "plain"}, {"''", ""}};
    for (const auto& [in, out] : quotes) {
        char buf[32];
        std::strcpy(buf, in);
        StripQuotes(buf);
        EXPECT_STREQ(buf, out) << in;
    }

    // A run of trailing blanks shrinks to one before the append, but text that ends without a
    // blank gets none added.
    char text[256] = "Lag  \t";
    AppendAfterBlank(text, "X");
    EXPECT_STREQ(text, "Lag X");
    std::strcpy(text, "Lag");
    AppendAfterBlank(text, "X");
    EXPECT_STREQ(text, "LagX");
    // 250 letters leave room for 5 more plus the terminator in 256 bytes, so the ten digits are
    // cut to "01234".
    std::string longer(250, 'a');
    std::strcpy(text, longer.c_str());
    AppendAfterBlank(text, "0123456789");
    EXPECT_EQ(std::strlen(text), 255u);
    EXPECT_EQ(std::string(text).substr(250), "01234");

    char dest[32];
    // The bytes 0xA0 and 0xFE count as trailing blanks too. The casts are needed because these
    // values do not fit a signed char.
    const char trailing[] = {'a', 'b', ' ', '\t', static_cast<char>(0xA0), static_cast<char>(0xFE), '\0'};
    // A limit of 0 means the whole text, and the returned pointer stands at the new terminator.
    char* end = CopyTrimmed(dest, trailing, 0);
    EXPECT_STREQ(dest, "ab");
    EXPECT_EQ(end, dest + 2);
    CopyTrimmed(dest, "abcdef", 3);
    EXPECT_STREQ(dest, "abc");
}

TEST(Text, Names16) {
    char field[17] = "gdp";  // in place, from a shorter text in the same buffer
    NameCopyPad16(field, field);
    // A name field is 16 characters padded with blanks and need not end in a zero, so it is
    // compared through an explicit length.
    EXPECT_EQ(std::string(field, 16), "GDP             ");
    char out[17];
    EXPECT_EQ(NameToText16(out, field), 3);
    EXPECT_STREQ(out, "GDP");
    char blanks[17] = "                ";
    EXPECT_EQ(NameToText16(blanks, blanks), 0);
    EXPECT_STREQ(blanks, "");
    NumberToName16(field, -42);
    EXPECT_EQ(std::string(field, 16), "-42             ");
    char base[16];
    NameCopyPad16(base, "resid");
    NameAppendNumber16(field, base, 12);
    EXPECT_EQ(std::string(field, 16), "RESID12         ");
    // The number is kept whole and the base gives way: 16 letters are cut to 13 to make room for
    // "123".
    NameCopyPad16(base, "ABCDEFGHIJKLMNOP");
    NameAppendNumber16(field, base, 123);
    EXPECT_EQ(std::string(field, 16), "ABCDEFGHIJKLM123");

    char a[16], b[16];
    NameCopyPad16(a, "Abc");
    // Copied raw to keep the lower case, which NameCopyPad16 would have folded, so the comparison
    // itself must ignore case.
    std::memcpy(b, "abc             ", 16);
    EXPECT_TRUE(NameEqual16(a, b));
    std::memcpy(b, "abd             ", 16);
    EXPECT_FALSE(NameEqual16(a, b));
    EXPECT_TRUE(NameMatchWildcard16(a, "A?C"));
    EXPECT_TRUE(NameMatchWildcard16(a, "a*"));
    EXPECT_FALSE(NameMatchWildcard16(a, "AB"));
    EXPECT_LT(StrCmpNoCase("abc", "ABD"), 0);
    EXPECT_EQ(StrCmpNoCase("Hello", "hELLO"), 0);
    EXPECT_GT(StrCmpNoCase("abcd", "ABC"), 0);
}

TEST(Text, PictureMatch) {
    struct Case {
        const char* text;
        const char* pattern;
        bool match;
    };
    // A blank ends the text, so "AB CD" matches "AB" but "ABCD" does not. A star may match
    // nothing, and for "A1B2" against "*#" it has to run past the first digit to leave the 2 for
    // the #.
    const Case cases[] = {
        {"X12", "X##", true}, {"X1", "X##", false},  {"x12", "X##", true}, {"ABC", "A?C", true},
        {"GDP_US", "GDP*", true}, {"GDP", "GDP*", true}, {"G", "GDP*", false}, {"AB CD", "AB", true},
        {"ABCD", "AB", false}, {"A1B2", "*#", true},  {"A1B", "*#", false},
    };
    for (const auto& c : cases) EXPECT_EQ(PictureMatch(c.text, c.pattern), c.match) << c.text << " " << c.pattern;
    // "*" takes the longest run that still lets the rest match.
    EXPECT_EQ(PictureMatchAt("AXBXB rest", 0, -1, "A*B"), 5);
    // The arguments after the text are the start index and the number of characters to look at, -1
    // for no limit. The result is the matched length, negative when there is no match.
    EXPECT_EQ(PictureMatchAt("zzX12", 2, 3, "X##"), 3);
    EXPECT_LT(PictureMatchAt("zzX1", 2, 2, "X##"), 0);
    // Many stars against a long run of one letter: each star at each place is tried once,
    // so the answer comes at once instead of after an exponential search.
    std::string text(200, 'a'), stars;
    for (int i = 0; i < 100; ++i) stars += "*a";
    EXPECT_FALSE(PictureMatch(text.c_str(), (stars + "b").c_str()));
    EXPECT_TRUE(PictureMatch((text + "b").c_str(), (stars + "b").c_str()));
    EXPECT_EQ(PictureMatchAt((text + "b c").c_str(), 0, -1, (stars + "b").c_str()), 201);
}

TEST(Text, SplitTextLines) {
    char out[128];
    // The C literal holds two backslash characters at each break, which become one newline. The
    // return value is the number of lines.
    EXPECT_EQ(SplitTextLines("first\\\\second\\\\third", out, 10), 3);
    EXPECT_STREQ(out, "first\nsecond\nthird");
    EXPECT_EQ(SplitTextLines("short", out, 10), 1);
    EXPECT_STREQ(out, "short");
    // Longer than twice the width: broken near 20 and then near 10.
    EXPECT_EQ(SplitTextLines("aaaa bbbb cccc dddd eeee ffff", out, 10), 3);
    EXPECT_STREQ(out, "aaaa bbbb\ncccc dddd\neeee ffff");
    EXPECT_EQ(SplitTextLines("aaaa bbbb cccc", out, 10), 2);
    EXPECT_STREQ(out, "aaaa bbbb\ncccc");
}

TEST(Text, NameValidation) {
    struct Case {
        const char* name;
        bool series, identifier;
    };
    const Case cases[] = {
        {"gdp", true, true},   {"A%B", true, false}, {"%resids", true, true}, {"_x", false, false},
        {"1abc", false, false}, {"a b", false, false}, {"x$1_", true, true}, {"", false, false},
    };
    for (const auto& c : cases) {
        // Each check gets its own copy because ValidateIdentifier folds its argument to upper case
        // in place.
        char s[32], i[32];
        std::strcpy(s, c.name);
        std::strcpy(i, c.name);
        EXPECT_EQ(ValidateSeriesName(s), c.series) << c.name;
        EXPECT_EQ(ValidateIdentifier(i), c.identifier) << c.name;
    }
    char lower[] = "abc";
    ValidateIdentifier(lower);
    EXPECT_STREQ(lower, "ABC");
}

TEST(MissingValues, OnlyFiniteNumbersAreValid) {
    // Infinities and NaNs of either sign, quiet or signaling, have all exponent bits set and are
    // invalid. Both zeros and the extreme normal numbers are valid.
    const std::pair<std::uint64_t, bool> cases[] = {
        {0xFFF8000000000000ull, false}, {0x7FF8000000000000ull, false}, {0x7FF0000000000000ull, false},
        {0xFFF0000000000000ull, false}, {0xFFF4000000000000ull, false}, {0x7FFC000000000000ull, false},
        {0x7FF0000000000001ull, false}, {0x0000000000000000ull, true},  {0x8000000000000000ull, true},
        {std::bit_cast<std::uint64_t>(DBL_MAX), true}, {std::bit_cast<std::uint64_t>(-DBL_MIN), true},
    };
    for (const auto& [bits, valid] : cases)
        EXPECT_EQ(IsValidValue(std::bit_cast<double>(bits)), valid) << std::hex << bits;
    // Compared as bits because a NaN is unequal even to itself.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(MissingValue), 0xFFF8000000000000ull);
}

int CompareInt(const void* a, const void* b, void*) {
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    return x < y ? -3 : x > y ? 7 : 0;  // only the sign counts
}

// The payload is filled from the key, so a swap that moved only part of a record would leave the
// two in disagreement.
struct Record {
    double key;
    char payload[300];  // larger than the swap buffer
};
int CompareRecord(const void* a, const void* b, void*) {
    const double x = static_cast<const Record*>(a)->key, y = static_cast<const Record*>(b)->key;
    return (x > y) - (x < y);
}

// Kept at namespace scope so that the hook, a lambda without captures, can count into it.
std::int64_t progressCalls = 0;

TEST(Sorting, HeapSortAgreesWithStdSort) {
    std::mt19937 rng(12345);
    std::vector<int> sizes;
    // The small sizes cover the empty and one-item arrays and every shape of a partly filled last
    // heap level up to 50.
    for (int n = 0; n <= 50; ++n) sizes.push_back(n);
    sizes.push_back(5000);
    for (int n : sizes) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int& x : v) x = static_cast<int>(rng() % 20);  // many ties
        std::vector<int> expected = v;
        std::sort(expected.begin(), expected.end());
        HeapSortItems(v.data(), n, sizeof(int), CompareInt, nullptr);
        ASSERT_EQ(v, expected) << "n = " << n;
    }
    std::vector<Record> records(200);
    for (auto& r : records) {
        r.key = static_cast<double>(rng() % 1000);
        // The fill byte is the low seven bits of the key: key 300 gives 44. The last payload byte
        // is checked below.
        std::memset(r.payload, static_cast<int>(r.key) & 0x7F, sizeof r.payload);
    }
    HeapSortItems(records.data(), 200, sizeof(Record), CompareRecord, nullptr);
    for (std::size_t i = 1; i < records.size(); ++i) {
        ASSERT_LE(records[i - 1].key, records[i].key);
        ASSERT_EQ(records[i].payload[299], static_cast<char>(static_cast<int>(records[i].key) & 0x7F));
    }
}

TEST(Sorting, ProgressOnlyAboveAThousandItems) {
    ResetCoreHooks();
    Hooks().progressStep = [](std::int64_t, std::int64_t) { ++progressCalls; };
    // Equal items keep the order out of it, so only the count decides whether progress is
    // reported.
    std::vector<int> v(1000, 1);
    progressCalls = 0;
    HeapSortItems(v.data(), 1000, sizeof(int), CompareInt, nullptr);
    EXPECT_EQ(progressCalls, 0);
    v.assign(1001, 1);
    HeapSortItems(v.data(), 1001, sizeof(int), CompareInt, nullptr);
    EXPECT_GT(progressCalls, 0);
    ResetCoreHooks();
}

TEST(Sorting, BinarySearchFindsTheFirstNotBelow) {
    const int items[] = {1, 3, 3, 3, 7, 9};
    // Key 3 gives index 1, the first of its three copies; 4 gives the index of 7, and 10 gives the
    // item count, one past the end.
    const std::pair<int, std::int64_t> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 4}, {9, 5}, {10, 6}};
    for (const auto& [key, pos] : cases)
        EXPECT_EQ(BinarySearchItems(items, 6, sizeof(int), &key, CompareInt, nullptr), pos) << key;
    const int key = 5;
    EXPECT_EQ(BinarySearchItems(items, 0, sizeof(int), &key, CompareInt, nullptr), 0);
}

}  // namespace
