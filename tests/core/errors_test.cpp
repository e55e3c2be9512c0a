/*
 * Tests how the engine raises errors and warnings, and checks its catalogue of numbered messages.
 * The first group runs on a fixture that loads a three-message catalogue and collects printed text
 * in one global string, so a test can compare the exact order of message, clean-ups and interrupt;
 * a raise on the interpreter's thread ends in a thrown VoskInterrupt that carries a code. The
 * second group parses catalogue texts and formats arguments into them. The last tests read the
 * program's source as plain text, find raise calls with a pattern and hold them against the
 * shipped message file.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <regex>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/messagenames.h"
#include "core/messages_1xx.h"
#include "core/messages_5xx.h"
#include "core/msgfile.h"
#include "sources/himemory/himemory.h"

namespace {

// Text printed since SetUp, in order. It is global because the printing hook and the clean-ups are
// plain functions that have no access to the test object.
std::string captured;
void Capture(const char* text) {
    captured += text;
}

// The error state is global to the process, so SetUp puts the hooks, mode, line printer, clean-up
// depth and flags back to known values. Without that, what one test leaves behind would change the
// output of the next.
class Errors : public testing::Test {
protected:
    void SetUp() override {
        ResetCoreHooks();
        // This has to follow the reset, which would otherwise take the capture away again.
        Hooks().outputText = Capture;
        captured.clear();
        LoadMessageCatalogue("506. Series %s is not defined (%s entries %ld to %ld)\n"
                             "1504. Out of memory: %ld bytes\n"
                             "602. %s %ld %ld %ld %ld\n");
        ErrorMode = kErrorModeNormal;
        ErrorLinePrinter = DefaultErrorLinePrinter;
        SetErrorCleanUpDepth(0);
        InterpreterWasReset = 0;
        BreakFlag = 0;
    }
    void TearDown() override { ResetCoreHooks(); }
};

// A clean-up that writes its argument as a line of the captured text, so the order in which
// clean-ups ran can be read there.
void Note(void* arg) {
    captured += static_cast<const char*>(arg);
    captured += "\n";
}

// The clean-ups form a stack: "first" is pushed before "second", so "second" runs first. Comparing
// the whole captured string also proves that the message is printed before either of them runs,
// and the depth of 0 shows that the raise emptied the stack.
TEST_F(Errors, MessageThenCleanUpsNewestFirstThenInterrupt) {
    PushErrorCleanUp(Note, const_cast<char*>("first"));
    PushErrorCleanUp(Note, const_cast<char*>("second"));
    int code = 0;
    try {
        RaiseError(506, "GDP", "Using", 3, 9);
    } catch (const VoskInterrupt& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 506);
    EXPECT_EQ(captured, "## 506. Series GDP is not defined (Using entries 3 to 9)\nsecond\nfirst\n");
    EXPECT_EQ(ErrorCleanUpDepth(), 0);
    EXPECT_EQ(InterpreterWasReset.load(), 1);
}

int resetCalls = 0;
void CountReset() {
    ++resetCalls;
}

TEST_F(Errors, RegisteredResetsAndLocationRun) {
    RegisterInterpreterReset(CountReset);
    RegisterInterpreterReset(CountReset);  // registered once only
    // Static, so that the lambda can set it without a capture.
    static bool located = false;
    Hooks().printErrorLocation = [] { located = true; };
    resetCalls = 0;
    EXPECT_THROW(RaiseError(1504, 10), VoskInterrupt);
    EXPECT_EQ(resetCalls, 1);
    EXPECT_TRUE(located);
}

void RaiseAgain(void*) {
    RaiseError(1504, 1);
}

// The newest clean-up raises 1504 while 506 is still being handled. The nested raise prints its
// message but must not start the clean-ups over or replace the first error: the interrupt that
// arrives carries 506.
TEST_F(Errors, CleanUpThatRaisesDoesNotRecurse) {
    PushErrorCleanUp(Note, const_cast<char*>("older"));
    PushErrorCleanUp(RaiseAgain, nullptr);
    int throws = 0, code = 0;
    try {
        RaiseError(506, "X", "Using", 1, 2);
    } catch (const VoskInterrupt& e) {
        ++throws;
        code = e.code;
    }
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(code, 506);
    // Both messages printed, and the older clean-up still ran, once.
    EXPECT_NE(captured.find("## 1504. Out of memory: 1 bytes"), std::string::npos) << captured;
    // Equal first and last positions mean at most one occurrence, but they are also equal when the
    // text is absent; the next check rules that out.
    EXPECT_EQ(captured.find("older"), captured.rfind("older"));
    EXPECT_NE(captured.find("older"), std::string::npos);
}

// The output hook itself raises, so each attempt to print can cause another message. The raising
// code has to break this circle after at most three calls of the hook.
TEST_F(Errors, PrinterThatRaisesDoesNotRecurse) {
    static int depth = 0, maxDepth = 0;
    Hooks().outputText = [](const char*) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        // When this raise throws, the decrement below is skipped, so depth also counts calls that
        // were left by an exception, not just nested ones.
        RaiseError(1504, 2);  // e.g. a break polled while printing
        --depth;
    };
    EXPECT_THROW(RaiseError(506, "X", "Using", 1, 2), VoskInterrupt);
    EXPECT_LE(maxDepth, 3);
}

// The depth keeps counting past the 20 entries that are stored, so pushes and later restores still
// balance, while entries 21 to 50 are dropped. The letter n does not occur in the text of message
// 1504, so each one counted comes from a clean-up.
TEST_F(Errors, CleanUpStackOverflowIsSafe) {
    for (int i = 0; i < 50; ++i) PushErrorCleanUp(Note, const_cast<char*>("n"));
    EXPECT_EQ(ErrorCleanUpDepth(), 50);
    EXPECT_THROW(RaiseError(1504, 3), VoskInterrupt);
    // Only the 20 stored pairs ran.
    EXPECT_EQ(std::count(captured.begin(), captured.end(), 'n'), 20);
    EXPECT_EQ(ErrorCleanUpDepth(), 0);
}

// Each entry pushes on construction and puts the depth back on leaving its scope: 2 inside, then
// 1.
TEST_F(Errors, CleanupEntryRestoresDepth) {
    {
        CleanupEntry outer(Note, const_cast<char*>("a"));
        {
            CleanupEntry inner(Note, const_cast<char*>("b"));
            EXPECT_EQ(ErrorCleanUpDepth(), 2);
        }
        EXPECT_EQ(ErrorCleanUpDepth(), 1);
        try {
            RaiseError(1504, 4);
        } catch (const VoskInterrupt&) {
        }
        // The raise has already run and removed the outer entry. Its destructor still follows, and
        // must leave the depth at 0 rather than take it below.
        EXPECT_EQ(ErrorCleanUpDepth(), 0);
    }
    EXPECT_EQ(ErrorCleanUpDepth(), 0);
}

// Silent mode suppresses the text only; the raise still interrupts.
TEST_F(Errors, SilentModePrintsNothing) {
    ErrorMode = kErrorModeSilent;
    EXPECT_THROW(RaiseError(1504, 5), VoskInterrupt);
    ReportWarning(1504, 5);
    EXPECT_EQ(captured, "");
}

std::string dialogLines;
void DialogPrinter(const char* line) {
    dialogLines += line;
}

// In dialog mode a raise ends the callback and makes the call return false instead of interrupting
// the instruction around it. The temporary level and the clean-up entry that the callback added
// are taken back, while the entry pushed before the call stays on the stack, not run.
TEST_F(Errors, DialogModeReturnsToTheDialogWithStateRestored) {
    PushErrorCleanUp(Note, const_cast<char*>("kept"));
    dialogLines.clear();
    const int level = MemTempLevel();
    const bool ok = RunInDialogErrorMode(
        [](void*) {
            MemPushTemp();
            PushErrorCleanUp(Note, const_cast<char*>("dialog"));
            RaiseError(1504, 6);
        },
        nullptr, DialogPrinter);
    EXPECT_FALSE(ok);
    // The dialog's printer gets the bare line, without the "## " and the line end that normal
    // printing adds.
    EXPECT_EQ(dialogLines, "1504. Out of memory: 6 bytes");
    EXPECT_EQ(ErrorCleanUpDepth(), 1);
    EXPECT_EQ(MemTempLevel(), level);
    EXPECT_EQ(ErrorMode.load(), kErrorModeNormal);
    EXPECT_EQ(ErrorLinePrinter.load(), &DefaultErrorLinePrinter);
    EXPECT_EQ(captured, "");  // no clean-up ran
    SetErrorCleanUpDepth(0);
}

// Away from the interpreter's thread a raise does not throw but returns to its caller, leaving the
// break flag set. Code that can run there must therefore expect to continue after RaiseError.
TEST_F(Errors, OffTheInterpreterThreadOnlyTheBreakFlagIsSet) {
    SetInterpreterThread();
    bool returned = false;
    std::thread other([&] {
        RaiseError(1504, 7);
        returned = true;
    });
    // The join also makes it sound to read returned, a plain bool written by the other thread.
    other.join();
    ClearInterpreterThread();
    EXPECT_TRUE(returned);
    EXPECT_EQ(BreakFlag.load(), 1);
}

TEST_F(Errors, WarningsPrintAndReturn) {
    ReportWarning(506, "Y", "Writing", 1, 2);
    EXPECT_EQ(captured, "## Warning 506. Series Y is not defined (Writing entries 1 to 2)\n");
}

TEST_F(Errors, SyntaxErrorsMarkTheEchoFirst) {
    Hooks().markSyntaxEcho = [] { captured += "<<<<\n"; };
    EXPECT_THROW(RaiseSyntaxError(1504, 8), VoskInterrupt);
    EXPECT_EQ(captured, "<<<<\n## 1504. Out of memory: 8 bytes\n");
}

// The code is 1 here, not a message number, and the interpreter counts as reset just as after a
// raise.
TEST_F(Errors, AbandonInterruptsWithoutAMessage) {
    int code = 0;
    try {
        AbandonInstruction();
    } catch (const VoskInterrupt& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 1);
    EXPECT_EQ(captured, "");
    EXPECT_EQ(InterpreterWasReset.load(), 1);
}

TEST_F(Errors, EntryContextPrintsTheEntry) {
    // A value beyond 32 bits, so an entry number cut to an int on its way to the text would show.
    std::int64_t entry = 5000000000LL;
    EntryErrorContext(&entry);
    EXPECT_EQ(captured, "Error was evaluating entry 5000000000\n");
}

struct CatalogueCase {
    const char* file;
    int number;
    const char* expected;  // null: no such message
};

// The forms a catalogue line can take: blanks before the number are skipped, a carriage return is
// not part of the text, the point after the number is required, the first of two equal numbers
// wins, and the last line needs no line end.
TEST(MessageCatalogue, LineForms) {
    const CatalogueCase cases[] = {
        {"506. text %s\n", 506, "text %s"},
        {"  506. x\n", 506, "x"},
        {"506. crlf\r\n507. next\r\n", 507, "next"},
        {"506. crlf\r\n", 506, "crlf"},
        {"no number here\n506 no point\n", 506, nullptr},
        {"506. first\n506. second\n", 506, "first"},
        {"506. last line without end", 506, "last line without end"},
    };
    for (const auto& c : cases) {
        // Loading replaces the previous catalogue: the fifth case finds no 506 although the fourth
        // has just loaded one.
        LoadMessageCatalogue(c.file);
        const char* text = MessageText(c.number);
        if (!c.expected)
            EXPECT_EQ(text, nullptr) << c.file;
        else
            EXPECT_STREQ(text, c.expected) << c.file;
    }
}

// Width, precision and left alignment follow printf: 3.14159 under %5.2f gives " 3.14", and 7
// under %-4d gives "7" and three blanks. An unknown conversion such as %q is copied as written. A
// number without a text still shows its arguments, separated by blanks.
TEST(MessageCatalogue, ArgumentsAndUnknownNumbers) {
    LoadMessageCatalogue("602. Array %s is %ld x %ld, not %ld x %ld\n605. %5.2f|%-4d|%x|%%|%q\n");
    char out[256];
    const FmtArg five[] = {"A", 2, 3, 4, 5};
    FormatNumberedMessage(out, sizeof out, 602, five);
    EXPECT_STREQ(out, "602. Array A is 2 x 3, not 4 x 5");
    const FmtArg mixed[] = {3.14159, 7, 255};
    FormatNumberedMessage(out, sizeof out, 605, mixed);
    EXPECT_STREQ(out, "605.  3.14|7   |ff|%|%q");
    const FmtArg raw[] = {"X", 12, 2.5};
    FormatNumberedMessage(out, sizeof out, 999, raw);
    EXPECT_STREQ(out, "Message 999 X 12 2.5");
    // A buffer too small is cut, never overrun.
    char tiny[8];
    FormatNumberedMessage(tiny, sizeof tiny, 602, five);
    // Seven characters and the terminating null fill the eight bytes.
    EXPECT_STREQ(tiny, "602. Ar");
}

TEST(MessageCatalogue, ShippedFileLoads) {
    ASSERT_TRUE(OpenMessageFile("voskerrs.msg"));
    EXPECT_GT(MessageCount(), 40u);
    EXPECT_NE(MessageText(1504), nullptr);
}

// The source text with its comments blanked out (string and character literals kept).
std::string WithoutComments(const std::string& s) {
    // Blanks replace the comments one for one and line ends stay, so positions and line numbers in
    // the result are those of the original text.
    std::string out = s;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const char c = out[i];
        if (c == '"' || c == '\'') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // literal.
            for (++i; i < out.size() && out[i] != c; ++i)
                if (out[i] == '\\') ++i;
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '/') {
            for (; i < out.size() && out[i] != '\n'; ++i) out[i] = ' ';
        } else if (c == '/' && i + 1 < out.size() && out[i + 1] == '*') {
            const std::size_t end = out.find("*/", i + 2);
            // A comment that is never closed runs to the end of the text.
            const std::size_t stop = end == std::string::npos ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != '\n') out[i] = ' ';
            // The inner loop stops just after the comment; stepping back lets the outer loop's
            // increment land on that character instead of skipping it.
            --i;
        }
    }
    return out;
}

// The number of arguments of the call whose opening parenthesis is at open: commas at
// the call's own depth, outside literals. -1 when the call does not close.
int CallArguments(const std::string& s, std::size_t open) {
    // The opening parenthesis itself raises depth to 1, so commas at depth 1 belong to this call
    // and those inside nested brackets do not.
    int depth = 0, commas = 0;
    for (std::size_t i = open; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"' || c == '\'') {
            for (++i; i < s.size() && s[i] != c; ++i)
                if (s[i] == '\\') ++i;
        } else if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            // One more than the commas, which presumes a first argument. The raise pattern
            // guarantees one, the message number.
            if (--depth == 0) return commas + 1;
        } else if (c == ',' && depth == 1) {
            ++commas;
        }
    }
    return -1;
}

// The arguments a message text takes: one for each conversion of the formatter (d i u x X
// o f F e E g G s c p), and one more for each width or precision written "*".
int MessagePlaces(const char* text) {
    int places = 0;
    for (const char* s = text; *s; ++s) {
        if (*s != '%') continue;
        // Steps onto the character after the percent sign; "%%" prints a percent sign and takes no
        // argument.
        if (*++s == '%') continue;
        while (*s && std::strchr("-^+ 0#", *s)) ++s;
        if (*s == '*') ++places, ++s;
        while (*s >= '0' && *s <= '9') ++s;
        if (*s == '.') {
            if (*++s == '*') ++places, ++s;
            while (*s >= '0' && *s <= '9') ++s;
        }
        // Length prefixes take no argument of their own. F is a prefix just before s and otherwise
        // a conversion, and Z is one just before a floating conversion. The tests for a null
        // character matter because strchr also finds the terminator of its list.
        while (*s && (std::strchr("hlLqjz", *s) || (*s == 'F' && s[1] == 's') || (*s == 'Z' && s[1] && std::strchr("fFeEgG", s[1]))))
            ++s;
        // A text that ends inside a conversion stops here, as the loop's increment would step past
        // the terminator.
        if (!*s) break;
        if (std::strchr("diuxXofFeEgGscp", *s)) ++places;
    }
    return places;
}

TEST(MessageCatalogue, PlacesAreCounted) {
    EXPECT_EQ(MessagePlaces("Series %s is not defined (%s entries %ld to %ld)"), 4);
    // Four conversions (f, d, x, lf) and two stars; %%, %q, %t and %10T take nothing.
    EXPECT_EQ(MessagePlaces("100%% done, %5.2f|%-4d|%x|%q|%*.*lf|%t%10T"), 4 + 2);
    EXPECT_EQ(MessagePlaces("no places"), 0);
    // The commas inside g(2, 3), the string, the character literal and the braces are passed over,
    // which leaves four at the call's own depth and so five arguments.
    EXPECT_EQ(CallArguments("f(1, g(2, 3), \"a,b\", ',', {4, 5})", 1), 5);
    EXPECT_EQ(CallArguments("f(510)", 1), 1);
    EXPECT_EQ(WithoutComments("a // b(1, 2)\n\"//\" /* c, d */ e"), "a           \n\"//\"            e");
}

// The shipped message file, loaded as the catalogue; its text.
std::string LoadShippedMessages() {
    std::ifstream msg(std::filesystem::path(VOSK_REPO_DIR) / "data" / "voskerrs.msg");
    EXPECT_TRUE(msg) << "data/voskerrs.msg missing";
    std::stringstream all;
    all << msg.rdbuf();
    LoadMessageCatalogue(all.str());
    return all.str();
}

// Calls visit(path relative to the repository, text) for every source file of the program.
template <class Visit>
void ForEachSourceFile(Visit visit) {
    namespace fs = std::filesystem;
    // The directories listed do not include the tests, whose raises are written against small
    // catalogues of their own. A directory that does not exist is skipped.
    const fs::path root = VOSK_REPO_DIR;
    for (const char* dir : {"sources", "core", "language", "numeric", "eval", "regression", "nonlinear",
                            "tsmodels", "tsstats", "instructions", "formats", "graphics", "framework", "app",
                            "windows", "wizards", "platform"}) {
        if (!fs::exists(root / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            visit(entry.path().lexically_relative(root).string(), text.str());
        }
    }
}

// The number a raise site names: its literal, or the number of its Msg:: name; 0 for a
// name that is not in the generated list.
int RaisedNumber(const std::string& written) {
    // rfind with position 0 matches at the start only, so this asks whether the text begins with
    // "Msg::".
    if (written.rfind("Msg::", 0) != 0) return std::stoi(written);
    for (const MessageName& m : kMessageNames)
        if (written.compare(5, std::string::npos, m.name) == 0) return m.number;
    return 0;
}

// The raise sites: a numbered message given by its literal number or by its name.
const std::regex& RaiseCall() {
    // Group 2 is the opening parenthesis, from which CallArguments starts, and group 3 the number
    // or name. A comma or closing parenthesis must follow, so a first argument that is computed
    // does not match.
    static const std::regex call(
        R"(\b(RaiseError|RaiseErrorHere|RaiseSyntaxError|RaiseSyntaxErrorHere|ReportWarning)\s*(\()\s*(\d+|Msg::\w+)\s*[,)])");
    return call;
}

// The generated names carry the places of their texts as the shipped file has them, and
// name every message of it once.
TEST(MessageCatalogue, NamesCarryTheNumbersAndPlacesOfTheShippedTexts) {
    LoadShippedMessages();
    std::set<std::string> names;
    for (const MessageName& m : kMessageNames) {
        const char* text = MessageText(m.number);
        // Has to stop the test, since MessagePlaces reads through the pointer.
        ASSERT_NE(text, nullptr) << m.name;
        EXPECT_EQ(m.places, MessagePlaces(text)) << m.name << ": " << text;
        EXPECT_TRUE(names.insert(m.name).second) << m.name << " names two messages";
    }
    EXPECT_EQ(names.size(), MessageCount());
    static_assert(Msg::IdentifierNotDefined.number == 130 && Msg::IdentifierNotDefined.places == 1);
    static_assert(Msg::SeriesNotDefined.number == 506 && Msg::SeriesNotDefined.places == 4);
}

// Every raise of a numbered message passes as many arguments as its text has places: a
// missing one prints whatever the formatter finds, an extra one is never shown. A raise by
// name is checked by the compiler as well; this covers the numbers that stay literal.
TEST(MessageCatalogue, EveryRaiseFillsThePlacesOfItsText) {
    LoadShippedMessages();
    const std::regex& call = RaiseCall();
    std::vector<std::string> wrong;
    int calls = 0;
    ForEachSourceFile([&](const std::string& path, const std::string& text) {
        // Calls written in comments must not count, and the blanked text keeps the positions used
        // below for counting arguments and lines.
        const std::string s = WithoutComments(text);
        for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) {
            const char* message = MessageText(RaisedNumber((*it)[3].str()));
            if (!message) continue;  // the test below reports it
            ++calls;
            // Less one for the message number, which is the first argument.
            const int passed = CallArguments(s, static_cast<std::size_t>(it->position(2))) - 1;
            const int places = MessagePlaces(message);
            if (passed != places) {
                const auto line = std::count(s.begin(), s.begin() + it->position(0), '\n') + 1;
                wrong.push_back(path + ":" + std::to_string(line) + " " + (*it)[3].str() + " passes " +
                                std::to_string(passed) + " for " + std::to_string(places));
            }
        }
    });
    // Guards against passing on an empty scan, for instance when the pattern no longer matches or
    // the root is wrong.
    EXPECT_GT(calls, 1000);
    std::string list;
    for (const auto& w : wrong) list += "\n  " + w;
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " raises whose arguments do not fill their text:" << list;
}

// Every number raised or warned anywhere in the source has a text in the shipped file.
TEST(MessageCatalogue, EveryRaisedNumberHasAText) {
    const std::string all = LoadShippedMessages();
    const std::regex& call = RaiseCall();
    std::set<std::string> missing;
    int calls = 0;
    ForEachSourceFile([&](const std::string& path, const std::string& s) {
        // Here the text is searched with its comments, so a raise quoted in a comment needs a text
        // as well.
        for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) {
            ++calls;
            const int number = RaisedNumber((*it)[3].str());
            if (!MessageText(number))
                missing.insert((*it)[3].str() + " (" + std::filesystem::path(path).filename().string() + ")");
        }
    });
    EXPECT_GT(calls, 0);
    // One line a number, in increasing order.
    std::istringstream lines(all);
    std::string line;
    long previous = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        const long number = std::stol(line);
        // Strictly greater, so a repeated number fails too; the catalogue would keep only the
        // first of the two. A line that is not empty has to begin with a number, or stol throws.
        EXPECT_GT(number, previous) << "data/voskerrs.msg: " << line;
        previous = number;
    }
    std::string list;
    for (const auto& m : missing) list += " " + m;
    EXPECT_TRUE(missing.empty()) << "numbers without a text in data/voskerrs.msg:" << list;
}

}  // namespace
