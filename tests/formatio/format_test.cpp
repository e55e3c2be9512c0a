// The formatter's conversions and extensions, case by case against the expected text.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <string>
#include <vector>

#include "core/missing.h"
#include "sources/formatio/formatcore.h"
#include "sources/formatio/printf.h"

namespace {

// The formatter has already run for all rows by the time the table is complete, and each row keeps
// its result as an owned string. The name serves only to label a failure, since many rows share
// nearly the same format.
struct Case {
    const char* name;
    std::string got;
    const char* want;
};

// Both parts are exact in binary, so -2.25 is a true tie at one decimal. The "%.*Zf" row therefore
// expects -2.2: the tie goes to the even digit.
const std::complex<double> z(1.5, -2.25);
// Longer than the 16-character field it is cut to, and two copies make 40 characters, more than
// the 33-byte label buffer further down can hold.
const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
// Built from a fixed number so that the hex text is the same in each run. It is only formatted as
// an address and does not point at an object.
const void* const pointer = reinterpret_cast<const void*>(std::uintptr_t{0x1234abcd});

// The blank counts follow from the width: "%12.4lf" leaves ten blanks around NA, five on each
// side, while "%5lf" leaves three, one before and two after. A tab stop counts characters since
// the last newline, so "xyz\nab%4tX" adds two blanks. With %Y the first argument is itself a
// format and takes the arguments it needs: "%*.*lf" uses 7, 1 and 2.25, which leaves 9 for the %d
// that follows.
TEST(FormatCore, TableOfCases) {
    const double na = MissingValue;
    const std::vector<Case> cases = {
        // Standard conversions, 64-bit integers whatever the length letter.
        {"ld", FormatToString("%ld", INT64_MIN), "-9223372036854775808"},
        {"d is 64-bit", FormatToString("%d", INT64_MAX), "9223372036854775807"},
        {"lu", FormatToString("%lu", UINT64_MAX), "18446744073709551615"},
        {"unsigned by %ld", FormatToString("%ld", UINT64_MAX), "18446744073709551615"},
        {"u of -1", FormatToString("%u", -1), "18446744073709551615"},
        {"width", FormatToString("%10ld|", 42), "        42|"},
        {"zero pad", FormatToString("%0*ld", 5, 42), "00042"},
        {"date label", FormatToString("%4lu:%02lu", 1990, 3), "1990:03"},
        {"star width", FormatToString("%*ld", 6, -3), "    -3"},
        {"negative star width is left", FormatToString("%*ld|", -6, 7), "7     |"},
        {"hex of a pointer", FormatToString("%08lx", pointer), "1234abcd"},
        {"hex pad", FormatToString("%08lx", 0xbeef), "0000beef"},
        {"X", FormatToString("%X", 255), "FF"},
        {"o", FormatToString("%o", 8), "10"},
        {"hd wraps", FormatToString("%hd", 65537), "1"},
        {"c", FormatToString("[%c]", 'x'), "[x]"},
        {"percent", FormatToString("100%%"), "100%"},
        {"lf is C's six decimals", FormatToString("%lf", 5.1), "5.100000"},
        {"width lf", FormatToString("%12lf", 1.5), "    1.500000"},
        {"precision", FormatToString("%6.2lf", 3.14159), "  3.14"},
        {"lg", FormatToString("%lg", 0.0001), "0.0001"},
        {"e", FormatToString("%.3e", 12345.678), "1.235e+04"},
        {"plus on a number", FormatToString("%+d", 5), "+5"},
        {"integer to a real conversion", FormatToString("%.1lf", 3), "3.0"},
        // Text fields: truncation, alignment, centring.
        {"truncated", FormatToString("%-16.16s|", twenty), "ABCDEFGHIJKLMNOP|"},
        {"10.10s", FormatToString("%10.10s|", "abc"), "       abc|"},
        {"left", FormatToString("%-5s|", "ab"), "ab   |"},
        {"plus is right", FormatToString("%+5s|", "ab"), "   ab|"},
        {"centred", FormatToString("%^*s|", 7, "ab"), "  ab   |"},
        {"centred fixed width", FormatToString("%^6s|", "ab"), "  ab  |"},
        {"empty text gives blanks", FormatToString("%*s|", 3, ""), "   |"},
        {"Fs", FormatToString("%Fs", "text"), "text"},
        {"-*.*Fs", FormatToString("%-*.*Fs|", 6, 3, "abcdef"), "abc   |"},
        {"text longer than width", FormatToString("%3s", "abcdef"), "abcdef"},
        // Missing values print NA centred, the odd blank on the right.
        {"NA 12.4", FormatToString("%12.4lf|", na), "     NA     |"},
        {"NA 5", FormatToString("%5lf|", na), " NA  |"},
        {"NA no width", FormatToString("%lf|", na), "NA|"},
        {"NA left flag still centred", FormatToString("%-6lg|", na), "  NA  |"},
        {"NA zero flag pads with blanks", FormatToString("%06.2lf|", na), "  NA  |"},
        {"infinity is missing", FormatToString("%4.1lf|", 1.0 / 0.0 * 1.0), " NA |"},
        {"NA narrower than text", FormatToString("%1lf|", na), "NA|"},
        // Tab stops: pad until the line holds n characters.
        {"tab", FormatToString("ab%5tX"), "ab   X"},
        {"tab already past", FormatToString("abcdef%3tX"), "abcdefX"},
        {"tab star", FormatToString("a%*tX", 4), "a   X"},
        {"tab counts from the line start", FormatToString("xyz\nab%4tX"), "xyz\nab  X"},
        {"listing column", FormatToString("%s%17tLag(s)", "SIXTEEN_CHARS_AB"), "SIXTEEN_CHARS_AB Lag(s)"},
        {"old and new function", FormatToString("Old Function = %lf%32tNew Function = %lf", 1.0, 0.5),
         "Old Function = 1.000000         New Function = 0.500000"},
        {"fill T", FormatToString("[%*T]", 2), "[  ]"},
        {"fill written", FormatToString("[%3T]", 0), "[   ]"},
        // Nested format and complex values.
        {"Y", FormatToString("%Y", "%6.2lf", 3.14159), "  3.14"},
        {"Y with star args", FormatToString("%Y|%d", "%*.*lf", 7, 1, 2.25, 9), "    2.2|9"},
        {"Z pair", FormatToString("%11.5Zg", &z), "(        1.5,      -2.25)"},
        {"Z star", FormatToString("%*.*Zf", 6, 2, &z), "(  1.50, -2.25)"},
        {"Z precision only", FormatToString("%.*Zf", 1, &z), "(1.5,-2.2)"},
        {"Z null is NA", FormatToString("%4.1Zf", static_cast<const std::complex<double>*>(nullptr)), "( NA , NA )"},
        // Not conversions.
        {"unknown stays", FormatToString("%q!"), "%q!"},
        {"lone percent at end", FormatToString("50%"), "50%"},
        // Runaway widths from data are cut, not allocated.
        {"huge width cut", std::to_string(FormatToString("%*d", 1 << 30, 1).size()), "1024"},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure. A std::string is
    // compared with a C string here, so the contents are compared, not the addresses.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

// The counts returned are the characters stored, without the terminator, and not the length the
// whole text would have had as with snprintf.
TEST(FormatCore, BuffersTruncateAndTerminate) {
    char small[8];
    // The whole text "abcdef-12345" has twelve characters. Eight bytes hold seven of them and the
    // terminator.
    EXPECT_EQ(BufPrintf(small, "%s-%ld", "abcdef", 12345), 7u);
    EXPECT_STREQ(small, "abcdef-");
    char big[256];
    EXPECT_EQ(PrintfToBuffer(big, "%5.1lf", MissingValue), 5u);
    EXPECT_STREQ(big, " NA  ");
    char* p = big;
    // The function takes the address of a pointer, so it could advance it. Callers that write
    // again through the same pointer start at the same place and overwrite the earlier text.
    BufferPrintf(&p, "%d/%d", 1, 2);
    EXPECT_EQ(p, big);  // the pointer is not moved
    EXPECT_STREQ(big, "1/2");
    char forty[40];
    SPrintf40(forty, "%10.3lf", 2.0);
    EXPECT_STREQ(forty, "     2.000");
    char label[33];
    // One byte of the 33 goes to the terminator, so the 40 characters are cut to 32: the first
    // copy whole and twelve letters of the second.
    EXPECT_EQ(FormatBounded33(label, "%s%s", twenty, twenty), 32u);
    EXPECT_EQ(std::string(label), (twenty + twenty).substr(0, 32));
    // The array starts as 'x' to show that the terminator is written even when there is no room
    // for any text.
    char none[1] = {'x'};
    EXPECT_EQ(BufPrintf(none, 1, "abc"), 0u);
    EXPECT_EQ(none[0], '\0');
}

TEST(FormatCore, MessagesAreLenient) {
    // A message text whose conversion does not fit its argument still prints.
    char out[64];
    // With an empty argument list each conversion prints nothing, while the literal text around it
    // stays.
    FormatArgsToBuffer(out, sizeof out, "%s and %ld and %d", FmtArgs(), kFormatLenient);
    EXPECT_STREQ(out, " and  and ");
    const FmtArg args[] = {FmtArg(2.5), FmtArg("x")};
    // The argument decides how it is printed when the conversion does not suit it: 2.5 under %s
    // comes out as "2.5", and the text "x" under %ld as itself.
    FormatArgsToBuffer(out, sizeof out, "%s|%ld", FmtArgs(args, 2), kFormatLenient);
    EXPECT_STREQ(out, "2.5|x");
    // A real beyond the integers given to an integer conversion is clamped.
    const FmtArg reals[] = {FmtArg(7.7e37), FmtArg(-1e300)};
    // Both reals lie far outside the 64-bit range of about 9.2e18 either way. Converting such a
    // value directly is undefined behaviour in C++, so the limits have to be applied before the
    // conversion.
    FormatArgsToBuffer(out, sizeof out, "%ld %ld", FmtArgs(reals, 2), kFormatLenient);
    EXPECT_STREQ(out, "9223372036854775807 -9223372036854775808");
}

#ifndef NDEBUG
// Three kinds of mismatch are covered: a real for an integer conversion, an integer for a text
// conversion, and a conversion with no argument left. Each has to end the process, so each
// statement runs in a child process, whose error output must contain the given text.
TEST(FormatCoreDeath, MismatchStopsDebugBuilds) {
    // The threadsafe style starts the test program afresh for the child instead of continuing from
    // a plain fork, which matters if other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FormatToString("%ld", 2.5), "Program Bug");
    EXPECT_DEATH(FormatToString("%s", 3), "Program Bug");
    EXPECT_DEATH(FormatToString("%d %d", 3), "Program Bug");
}
#else
// With NDEBUG defined the process goes on: the question mark takes the place of the conversion and
// the brackets around it are still printed.
TEST(FormatCore, MismatchPrintsQuestionMark) {
    // Only the difference is checked, because the count may already have been raised by tests that
    // ran earlier in the same process.
    const auto before = FormatMismatchCount();
    EXPECT_EQ(FormatToString("[%ld]", 2.5), "[?]");
    EXPECT_EQ(FormatMismatchCount(), before + 1);
}
#endif

}  // namespace
