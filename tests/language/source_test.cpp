/*
 * Feeds short program texts to StringSource and FileSource and checks what comes back: how lines
 * are joined, split, stripped of comments, pushed back, echoed and decoded. Many tests drain the
 * source through Statements, which calls GetChar until it turns negative, so an error met while
 * reading surfaces inside that call and testsupport::Raised turns it into a number to compare. The
 * echo tests put a function into the shared Language() hooks and take it out again before they
 * compare, because the hook outlives the test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "language/hooks.h"
#include "language/textsource.h"
#include "tests/common/raised.h"
#include "tests/common/tempfile.h"

namespace {

// The statements a source hands out, each up to its line end.
std::vector<std::string> Statements(TextSource& s) {
    std::vector<std::string> out;
    std::string current;
    for (;;) {
        // Kept as an int so that the negative end mark stays apart from every character value.
        const int c = s.GetChar();
        if (c < 0) break;
        if (c == '\n') {
            out.push_back(current);
            current.clear();
        } else {
            current += static_cast<char>(c);
        }
    }
    // A text that stops without a line end still yields its last statement. Nothing is added for
    // an empty remainder, so "A\n" gives one statement and "" gives none.
    if (!current.empty()) out.push_back(current);
    return out;
}

// A "$" at the end of a line is replaced by one blank, and the blanks around the join stay:
// "DISPLAY 1 $" followed by " 2" leaves three blanks before the 2. A comment also becomes one
// blank, at the place where it opens, while the line ends inside it still end statements, which is
// why the comment over three lines yields an empty statement in the middle.
TEST(TextSource, LexicalRules) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> statements;
    };
    const Case cases[] = {
        {"continuation", "DISPLAY 1 $\n 2\nX\n", {"DISPLAY 1   2", "X"}},
        {"continuation with trailing blanks", "A $   \nB\n", {"A  B"}},
        {"dollar inside quotes does not join", "A '$'\nB\n", {"A '$'", "B"}},
        {"dollar before a quote joins", "A 'x' $\nB\n", {"A 'x'  B"}},
        {"continuation over three lines", "A $\nB $\nC\n", {"A  B  C"}},
        {"comment and quote in a continued line", "A $\nB /* c */ '$' $\nC\n", {"A  B   '$'  C"}},
        {"separator", "A ; B\n", {"A ", " B"}},
        {"separator in quotes", "A ';' \"x;y\"\n", {"A ';' \"x;y\""}},
        {"block comment in a line", "A /* c */ B\n", {"A   B"}},
        {"block comment over lines", "A /* one\ntwo\nthree */ B\nC\n", {"A  ", "", " B", "C"}},
        {"comment markers in quotes", "A '/* x */'\n", {"A '/* x */'"}},
        {"CRLF and CR end lines", "A\r\nB\rC", {"A", "B", "C"}},
        {"last line without its end", "A\nB", {"A", "B"}},
        {"empty text", "", {}},
    };
    for (const Case& c : cases) {
        StringSource s(c.text);
        EXPECT_EQ(Statements(s), c.statements) << c.name;
        // Once drained, a source stays at its end: asking again gives -1 and not the last
        // character.
        EXPECT_TRUE(s.AtEnd()) << c.name;
        EXPECT_EQ(s.GetChar(), -1) << c.name;
    }
}

TEST(TextSource, LongLinesAreKeptWhole) {
    const std::string text = std::string(300, 'x') + "\nNEXT\n";
    StringSource s(text);
    const auto got = Statements(s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], std::string(300, 'x'));
    EXPECT_EQ(got[1], "NEXT");
    EXPECT_EQ(s.LineNumber(), 2);
}

// The half-length text fits on its own. Two of them joined exceed the limit by about twenty
// characters, so the second case fails only if the length is measured over the whole statement and
// not line by line.
TEST(TextSource, TooLongLinesAndOpenCommentsAreErrors) {
    // A line, or a statement joined with "$", beyond the longest statement; a comment open
    // at the end of the text.
    const std::string half(kMaxStatementLength / 2 + 10, 'x');
    const struct {
        std::string text;
        int error;
    } cases[] = {
        {std::string(kMaxStatementLength + 1, 'x') + "\n", 312},
        {half + " $\n" + half + "\n", 312},
        // Many short lines joined: each is read once, and the length stops the statement.
        {[] {
             std::string many = "A";
             // Each turn leaves at least the four characters " +1 " in the joined statement, so a
             // quarter of the limit plus ten turns is sure to pass it although no single line is
             // long.
             for (std::size_t k = 0; k < kMaxStatementLength / 4 + 10; ++k) many += " +1 $\n";
             return many + "+1\n";
         }(),
         312},
        {"A\n/* open\nB\n", 313},
    };
    for (const auto& c : cases) {
        StringSource s(c.text);
        // The label is cut to twenty characters because some of these texts are longer than a
        // whole statement may be.
        EXPECT_EQ(testsupport::Raised([&] { Statements(s); }), c.error) << c.text.substr(0, 20);
    }
}

// With both rules off, the separator and the comment are ordinary characters. The line end still
// ends the statement.
TEST(TextSource, WithoutStatementRulesTextIsKept) {
    StringSource s("A ; B /* c */\n");
    s.SetStatementRules(false);
    s.SetContinuation(false);
    EXPECT_EQ(Statements(s), std::vector<std::string>{"A ; B /* c */"});
}

TEST(TextSource, ReadingHelpers) {
    StringSource s("  display(opt) 'a b' rest  \nnext line\n");
    // Only the blanks are passed over. The 'd' stays unread, or the ReadName below would return
    // "ISPLAY".
    EXPECT_EQ(s.NextNonBlank(), 'd');
    // Sixteen significant characters and the terminator.
    char name[17];
    EXPECT_EQ(s.ReadName(name), 7);
    EXPECT_STREQ(name, "DISPLAY");
    char peek[8];
    // ReadChars looks ahead without consuming, so the same "(" comes again from GetChar. SkipWord
    // then passes the rest of the word, "opt)".
    EXPECT_EQ(s.ReadChars(peek, 5), 5);
    EXPECT_STREQ(peek, "(opt)");
    EXPECT_EQ(s.GetChar(), '(');  // still unread after the peek
    s.SkipWord();
    char token[32];
    // A token ends at the first blank and quotes do not hold it together, so 'a b' is cut after
    // the a. The limit given is one less than the buffer, which leaves room for the terminator.
    EXPECT_EQ(s.ReadToken(token, 31), 2);
    EXPECT_STREQ(token, "'a");
    char field[64];
    // A field runs to the line end and loses the blanks on both sides. The line end itself stays
    // unread.
    EXPECT_EQ(s.ReadField(field, 63), 7);
    EXPECT_STREQ(field, "b' rest");
    EXPECT_EQ(s.GetChar(), '\n');
    EXPECT_EQ(s.ReadName(name), 4);
    EXPECT_STREQ(name, "NEXT");
}

// The name has 21 letters. Sixteen are stored, but all 21 are consumed, so the next character is
// the "+" and not a leftover letter.
TEST(TextSource, NamesKeepSixteenCharacters) {
    StringSource s("abcdefghijklmnopqrstu+1\n");
    char name[17];
    EXPECT_EQ(s.ReadName(name), 16);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(s.GetChar(), '+');
    StringSource digits("12X\n");
    // A name cannot begin with a digit: the length is 0 and nothing is consumed, so the caller can
    // still read the number.
    EXPECT_EQ(digits.ReadName(name), 0);
    EXPECT_EQ(digits.GetChar(), '1');
    StringSource word("DOFOR\n");
    char key[4];
    // ReadWord returns the length of the whole word, 5, while the four-byte buffer receives three
    // characters and the terminator.
    EXPECT_EQ(word.ReadWord(key), 5);
    EXPECT_STREQ(key, "DOF");
}

TEST(TextSource, PushBackIsReadFirstLastPushedFirst) {
    StringSource s("C\n");
    // Text goes back as a unit that reads in its own order, A before B. The Z pushed later comes
    // ahead of it, and the unread C follows last.
    s.PushBackText("AB");
    s.PushChar('Z');
    EXPECT_EQ(s.GetChar(), 'Z');
    EXPECT_EQ(s.GetChar(), 'A');
    EXPECT_EQ(s.GetChar(), 'B');
    EXPECT_EQ(s.GetChar(), 'C');
    // A line end handed back is read again, and the next line is not read early.
    EXPECT_EQ(s.GetChar(), '\n');
    s.PushChar('\n');
    EXPECT_EQ(s.GetChar(), '\n');
    EXPECT_EQ(s.GetChar(), -1);
}

TEST(TextSource, SkipLineDropsStatementsAfterASeparator) {
    StringSource s("A ; B ; C\nD\n");
    EXPECT_EQ(s.GetChar(), 'A');
    // Skips to the physical line end, so the statements B and C go together with the rest of A.
    s.SkipLine();
    EXPECT_EQ(s.GetChar(), 'D');
    // At the start of a line SkipLine drops nothing of the next one.
    StringSource t("A\nB\n");
    EXPECT_EQ(t.GetChar(), 'A');
    EXPECT_EQ(t.GetChar(), '\n');
    t.SkipLine();
    EXPECT_EQ(t.GetChar(), 'B');
}

TEST(TextSource, EchoesEachLineRead) {
    // Static, so that the lambda can reach it without a capture. It therefore keeps its contents
    // between runs of the test and has to be cleared first.
    static std::vector<std::string> echoed;
    echoed.clear();
    Language().echoLine = [](const char* line) { echoed.push_back(line); };
    StringSource s("A $\nB ; C\n");
    s.SetEcho(true);
    Statements(s);
    Language().echoLine = nullptr;
    // The echo shows lines as they were written, with the "$" and the separator, and not the
    // statements made from them.
    EXPECT_EQ(echoed, (std::vector<std::string>{"A $", "B ; C"}));
}

TEST(FileSource, ReadsAFileAndReportsAMissingOne) {
    FileSource missing;
    EXPECT_FALSE(missing.Open("/nonexistent/dir/file.src"));
    // A source whose Open failed reads like one at its end.
    EXPECT_EQ(missing.GetChar(), -1);
    const std::string path = testsupport::TempFilePath("filesource_test.src");
    // Binary mode, so the carriage returns reach the file exactly as given on every platform.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("ONE\r\nTWO $\r\n THREE", f);
    std::fclose(f);
    FileSource s;
    ASSERT_TRUE(s.Open(path));
    // Three blanks: the one before the "$", the one put in for the join, and the one that begins
    // the next line.
    EXPECT_EQ(Statements(s), (std::vector<std::string>{"ONE", "TWO   THREE"}));
    std::remove(path.c_str());
}

TEST(FileSource, OpensWithItsEncodingAndRefusesWhatIsNoText) {
    // "display 'é€𝄞'" and a second line, in UTF-8 with and without a byte-order mark and
    // in UTF-16 of both byte orders (the last character a surrogate pair).
    const std::string utf8 = "display '\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E'\r\nb\n";
    const auto utf16 = [](bool little) {
        // The first unit is the byte-order mark. 0xD834 and 0xDD1E together are one character,
        // which must come out as the four UTF-8 bytes F0 9D 84 9E and not as two separate
        // characters.
        const std::vector<unsigned> units = {0xFEFF, 'd', 'i', 's', 'p', 'l', 'a', 'y', ' ', '\'', 0xE9, 0x20AC,
                                             0xD834, 0xDD1E, '\'', '\r', '\n', 'b', '\n'};
        std::string bytes;
        for (unsigned u : units) {
            const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
            // Low byte first turns the mark into FF FE, high byte first into FE FF. That is how
            // the two byte orders differ at the start of the file.
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        return bytes;
    };
    // Whatever the file's encoding, the source hands out UTF-8 without the mark.
    const std::vector<std::string> expected = {"display '\xC3\xA9\xE2\x82\xAC\xF0\x9D\x84\x9E'", "b"};
    const struct {
        const char* name;
        std::string bytes;
        int error;
    } cases[] = {
        {"plain UTF-8", utf8, 0},
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + utf8, 0},
        {"UTF-16 little-endian", utf16(true), 0},
        {"UTF-16 big-endian", utf16(false), 0},
        {"zeros", std::string(4096, '\0'), 1853},
        {"binary", std::string("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0\x01\0\0\0", 24) + std::string(300, '\x01'), 1853},
    };
    const std::string path = testsupport::TempFilePath("filesource_encoding.src");
    for (const auto& c : cases) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        // Written by length, because several of these contents hold zero bytes that would end a C
        // string.
        std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
        std::fclose(f);
        FileSource s;
        // Open succeeds for the refused contents too. Their error is raised only when Statements
        // starts to read.
        ASSERT_TRUE(s.Open(path));
        std::vector<std::string> read;
        EXPECT_EQ(testsupport::Raised([&] { read = Statements(s); }), c.error) << c.name;
        if (c.error == 0) EXPECT_EQ(read, expected) << c.name;
    }
    std::remove(path.c_str());
}

}  // namespace

// The password is the third field of an OPEN ODBC string divided by "|" and the fourth of a
// SERVER= string. Its characters become asterisks one for one, so "hush" shows as four. This test
// checks a whole read through the hook first and then EchoedLine directly on single lines.
TEST(TextSource, EchoShowsNoLoginPassword) {
    static std::vector<std::string> echoed;
    echoed.clear();
    Language().echoLine = [](const char* line) { echoed.push_back(line); };
    StringSource s("OPEN ODBC \"dsn|me|hush\"\n");
    s.SetEcho(true);
    Statements(s);
    Language().echoLine = nullptr;
    EXPECT_EQ(echoed, (std::vector<std::string>{"OPEN ODBC \"dsn|me|****\""}));
    struct Case {
        const char* line;
        const char* shown;
    };
    // The unchanged lines mark the limits of the rule: OPENED is not OPEN, RESERVE= is not SER=,
    // SPWD= is not PWD=, and a bare PWD=5 outside a string is an ordinary assignment. In a
    // connection string the value ends at the next ";", unless braces enclose it, as in {a;b}.
    for (const Case& c : {
             Case{"  open(immediate) odbc dsn|me|hush ; display 1", "  open(immediate) odbc dsn|me|**** ; display 1"},
             Case{"OPEN ODBC 'dsn||'", "OPEN ODBC 'dsn||'"},
             Case{"OPEN ODBC \"dsn\"", "OPEN ODBC \"dsn\""},
             Case{"DATA(FORMAT=FAME,SERVER=\"svc|host|me|pw|x\") 1 2 X", "DATA(FORMAT=FAME,SERVER=\"svc|host|me|****\") 1 2 X"},
             Case{"data(for=fame, ser = 'svc|host|me|pw')", "data(for=fame, ser = 'svc|host|me|**')"},
             Case{"DISPLAY \"a|b|c|d\"", "DISPLAY \"a|b|c|d\""},
             Case{"OPENED = \"a|b|c\"", "OPENED = \"a|b|c\""},
             Case{"DISPLAY RESERVE=\"a|b|c|d\"", "DISPLAY RESERVE=\"a|b|c|d\""},
             // Connection strings: the values of PWD= and PASSWORD=, in any case.
             Case{"OPEN ODBC \"DSN=sales;UID=me;PWD=hush\"", "OPEN ODBC \"DSN=sales;UID=me;PWD=****\""},
             Case{"open odbc 'Driver=x;pwd = hu;sh;Server=y'", "open odbc 'Driver=x;pwd = **;sh;Server=y'"},
             Case{"OPEN ODBC DSN=sales;Password={a;b}c;UID=me", "OPEN ODBC DSN=sales;Password={***}c;UID=me"},
             Case{"COMPUTE C=\"DSN=s;PASSWORD=hush\" ; OPEN ODBC &C", "COMPUTE C=\"DSN=s;PASSWORD=****\" ; OPEN ODBC &C"},
             Case{"COMPUTE PWD=5", "COMPUTE PWD=5"},
             Case{"DISPLAY \"SPWD=x\"", "DISPLAY \"SPWD=x\""},
         })
        EXPECT_EQ(EchoedLine(c.line), c.shown) << c.line;
}
