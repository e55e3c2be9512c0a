#include <gtest/gtest.h>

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
#include "core/msgfile.h"
#include "sources/himemory/himemory.h"

namespace {

std::string captured;
void Capture(const char* text) {
    captured += text;
}

class Errors : public testing::Test {
protected:
    void SetUp() override {
        ResetCoreHooks();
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

void Note(void* arg) {
    captured += static_cast<const char*>(arg);
    captured += "\n";
}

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
    EXPECT_EQ(captured.find("older"), captured.rfind("older"));
    EXPECT_NE(captured.find("older"), std::string::npos);
}

TEST_F(Errors, PrinterThatRaisesDoesNotRecurse) {
    static int depth = 0, maxDepth = 0;
    Hooks().outputText = [](const char*) {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        RaiseError(1504, 2);  // e.g. a break polled while printing
        --depth;
    };
    EXPECT_THROW(RaiseError(506, "X", "Using", 1, 2), VoskInterrupt);
    EXPECT_LE(maxDepth, 3);
}

TEST_F(Errors, CleanUpStackOverflowIsSafe) {
    for (int i = 0; i < 50; ++i) PushErrorCleanUp(Note, const_cast<char*>("n"));
    EXPECT_EQ(ErrorCleanUpDepth(), 50);
    EXPECT_THROW(RaiseError(1504, 3), VoskInterrupt);
    // Only the 20 stored pairs ran.
    EXPECT_EQ(std::count(captured.begin(), captured.end(), 'n'), 20);
    EXPECT_EQ(ErrorCleanUpDepth(), 0);
}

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
        EXPECT_EQ(ErrorCleanUpDepth(), 0);
    }
    EXPECT_EQ(ErrorCleanUpDepth(), 0);
}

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
    EXPECT_EQ(dialogLines, "1504. Out of memory: 6 bytes");
    EXPECT_EQ(ErrorCleanUpDepth(), 1);
    EXPECT_EQ(MemTempLevel(), level);
    EXPECT_EQ(ErrorMode.load(), kErrorModeNormal);
    EXPECT_EQ(ErrorLinePrinter.load(), &DefaultErrorLinePrinter);
    EXPECT_EQ(captured, "");  // no clean-up ran
    SetErrorCleanUpDepth(0);
}

TEST_F(Errors, OffTheInterpreterThreadOnlyTheBreakFlagIsSet) {
    SetInterpreterThread();
    bool returned = false;
    std::thread other([&] {
        RaiseError(1504, 7);
        returned = true;
    });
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
    std::int64_t entry = 5000000000LL;
    EntryErrorContext(&entry);
    EXPECT_EQ(captured, "Error was evaluating entry 5000000000\n");
}

struct CatalogueCase {
    const char* file;
    int number;
    const char* expected;  // null: no such message
};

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
        LoadMessageCatalogue(c.file);
        const char* text = MessageText(c.number);
        if (!c.expected)
            EXPECT_EQ(text, nullptr) << c.file;
        else
            EXPECT_STREQ(text, c.expected) << c.file;
    }
}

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
    EXPECT_STREQ(tiny, "602. Ar");
}

TEST(MessageCatalogue, ShippedFileLoads) {
    ASSERT_TRUE(OpenMessageFile("voskerrs.msg"));
    EXPECT_GT(MessageCount(), 40u);
    EXPECT_NE(MessageText(1504), nullptr);
}

// Every number raised or warned anywhere in the source has a text in the shipped file.
TEST(MessageCatalogue, EveryRaisedNumberHasAText) {
    namespace fs = std::filesystem;
    const fs::path root = VOSK_REPO_DIR;
    std::ifstream msg(root / "data" / "voskerrs.msg");
    ASSERT_TRUE(msg) << "data/voskerrs.msg missing";
    std::stringstream all;
    all << msg.rdbuf();
    LoadMessageCatalogue(all.str());

    const std::regex call(R"(\b(RaiseError|RaiseErrorHere|RaiseSyntaxError|RaiseSyntaxErrorHere|ReportWarning)\s*\(\s*(\d+))");
    std::set<std::string> missing;
    int calls = 0;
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
            const std::string s = text.str();
            for (std::sregex_iterator it(s.begin(), s.end(), call), end; it != end; ++it) {
                ++calls;
                const int number = std::stoi((*it)[2].str());
                if (!MessageText(number))
                    missing.insert((*it)[2].str() + " (" + entry.path().filename().string() + ")");
            }
        }
    }
    EXPECT_GT(calls, 0);
    // One line a number, in increasing order.
    std::istringstream lines(all.str());
    std::string line;
    long previous = 0;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        const long number = std::stol(line);
        EXPECT_GT(number, previous) << "data/voskerrs.msg: " << line;
        previous = number;
    }
    std::string list;
    for (const auto& m : missing) list += " " + m;
    EXPECT_TRUE(missing.empty()) << "numbers without a text in data/voskerrs.msg:" << list;
}

}  // namespace
