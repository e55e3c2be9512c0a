// Output lines, the unit list, redirection, fixed units, unit sources and the capture copy.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/errors.h"
#include "core/files.h"
#include "core/hooks.h"
#include "core/missing.h"
#include "core/msgfile.h"
#include "core/units.h"

namespace {

// One entry for each call of RecordingWriter: the operation and the text. The tests tell from it
// when a line is handed over, so it is cleared before each test.
std::vector<std::pair<int, std::string>> written;
std::vector<std::string> errorLines;
int breakPolls = 0;

// Stands in for the real output. The text is taken by its length, so no end mark is needed; the
// answer 1 means success, while 0 would raise error 1808, as FailedWriteRaises1808 shows.
int RecordingWriter(int op, void*, const char* text, std::int64_t length) {
    written.emplace_back(op, std::string(text, static_cast<std::size_t>(length)));
    return 1;
}
void RecordError(const char* line) {
    errorLines.emplace_back(line);
}
// Counts only in tests that put it into Hooks().checkBreak; elsewhere breakPolls stays 0.
void CountBreak() {
    ++breakPolls;
}

// Runs f and answers the number of the error it raised (0 when none).
template <class F>
int ErrorOf(F f) {
    // Only VoskInterrupt is caught. Another exception type escapes to the test and fails it there,
    // instead of being taken for "no error".
    try {
        f();
    } catch (const VoskInterrupt& e) {
        return e.code;
    }
    return 0;
}

std::string ReadAll(const std::string& path) {
    // Binary mode keeps CR and LF as they are stored, so a comparison sees the true line ends. A
    // file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Drain(UNIT& unit) {
    std::string s;
    // The character is held in an int so that the end value -1 is tested before narrowing to char.
    // Reading starts at the unit's current place and leaves it at its end.
    for (int c; (c = UnitSourceNextChar(unit)) != -1;) s += static_cast<char>(c);
    return s;
}

class Units : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare full message texts, so the message file has to be open before an error
        // is raised.
        ASSERT_TRUE(OpenMessageFile());
        written.clear();
        errorLines.clear();
        breakPolls = 0;
        // Messages go to errorLines instead of the output, so they do not mix with the lines in
        // written. Tests that want them in the output put DefaultErrorLinePrinter back.
        ErrorLinePrinter = RecordError;
        SetOutputWriter(RecordingWriter, nullptr);
        // The process number keeps test processes that run at the same time out of each other's
        // files.
        dir_ = std::filesystem::temp_directory_path() / ("vosk_units_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // The units go first, while the directory with their files still exists; remove_all comes
        // last.
        DestroyAllUnits();
        ResetOutputWriter();
        ResetCoreHooks();
        ErrorLinePrinter = DefaultErrorLinePrinter;
        std::filesystem::remove_all(dir_);
    }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

TEST_F(Units, OutputIsHandedOverLineByLine) {
    Hooks().checkBreak = CountBreak;
    // Only "a" is complete. The "b" has no line end and is held, so one entry and one poll are
    // expected.
    OutputPrintf("a\nb");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0], std::make_pair(kWriteLine, std::string("a")));
    EXPECT_EQ(breakPolls, 1);
    OutputPrintf("%s%5tX\n", "c");  // the held "b" counts towards the column
    ASSERT_EQ(written.size(), 2u);
    // The held "b" and the new "c" fill two columns, %5t pads with three blanks up to five, and X
    // follows. Counting only "c" would give four blanks.
    EXPECT_EQ(written[1].second, "bc   X");
    OutputPrintf("tail");
    // "tail" has no line end, so it would stay held without this call.
    FlushOutputLine();
    ASSERT_EQ(written.size(), 3u);
    EXPECT_EQ(written[2].second, "tail");
    OutputNewPage();
    EXPECT_EQ(written.back().first, kWriteNewPage);
    EXPECT_EQ(breakPolls, 3);
}

TEST_F(Units, ScopedSinkTakesOutputForAWhile) {
    std::string line;
    {
        StringSink sink(line);
        // Declared after the sink, so it is destroyed before it: output is switched back while the
        // sink still exists.
        ScopedOutputSink scope(sink);
        OutputPrintf("%-4s|%3ld", "ab", 7);
    }
    // The text had no line end, and yet it must have arrived in full once the block is left.
    EXPECT_EQ(line, "ab  |  7");
    EXPECT_TRUE(written.empty());
    OutputPrintf("after\n");
    ASSERT_EQ(written.size(), 1u);
}

TEST_F(Units, FindUnitModes) {
    // In this mode an unknown name is an error; the default mode and kFindWithFile are used below
    // for lookups that may answer null.
    EXPECT_EQ(ErrorOf([] { FindUnit("NOSUCH", kFindOrRaise); }), 1804);
    ASSERT_FALSE(errorLines.empty());
    EXPECT_EQ(errorLines.back(), "1804. I/O unit NOSUCH does not exist");
    UNIT* made = FindUnit("AveryLongUnitName17", kFindOrCreate);
    ASSERT_NE(made, nullptr);
    // The name has 19 characters and is cut to 16, with its case kept. The lookup cuts its
    // argument in the same way, so a different tail still finds the same unit.
    EXPECT_STREQ(made->Name(), "AveryLongUnitNam");
    EXPECT_EQ(FindUnit("averylongunitnamXYZ"), made);  // 16 characters, any case
    // The unit exists but has no file name yet, so this mode does not report it. After SetFileName
    // the same call finds it.
    EXPECT_EQ(FindUnit("AVERYLONGUNITNAM", kFindWithFile), nullptr);
    made->SetFileName(Path("x.txt").c_str());
    EXPECT_EQ(FindUnit("AVERYLONGUNITNAM", kFindWithFile), made);
}

TEST_F(Units, UnitOnCallerStorageUnlinksItself) {
    {
        // This unit lives on the stack but joins the unit list like a created one. When the block
        // ends, the list and the redirection of OTHER must let go of it, or both would point at
        // dead storage.
        MEMORYUNIT paste("PASTE");
        EXPECT_EQ(FindUnit("paste"), &paste);
        UNIT* other = FindUnit("OTHER", kFindOrCreate);
        ChangeUnit(other, &paste);
        EXPECT_EQ(other->FinalTarget(), &paste);
    }
    // Walks the list itself, so a leftover entry would show even if no lookup reached it.
    for (UNIT* u = FirstUnit(); u; u = u->Next()) EXPECT_STRNE(u->Name(), "PASTE");
    // A unit that pointed at it is no longer redirected.
    EXPECT_EQ(FindUnit("OTHER")->FinalTarget(), FindUnit("OTHER"));
}

TEST_F(Units, RedirectionChainsAndLoops) {
    MEMORYUNIT c("C");
    UNIT* a = FindUnit("A", kFindOrCreate);
    UNIT* b = FindUnit("B", kFindOrCreate);
    // A is redirected while B still has no target. The later change of B must therefore reach A
    // too, giving A to B to C.
    ChangeUnit("A", "B");
    ChangeUnit("B", "C");
    EXPECT_EQ(a->FinalTarget(), &c);  // ResolveUnits follows the changed chain
    UnitPrintf(a, "%s=%ld\n", "x", 5);
    EXPECT_EQ(std::string(c.Data()), "x=5\n");
    // This would close the loop C, A, B, C; the next line tries the shorter one, B, A, B. Both
    // must be refused, since following such a chain would never end.
    EXPECT_EQ(ErrorOf([] { ChangeUnit("C", "A"); }), 1806);
    EXPECT_EQ(ErrorOf([] { ChangeUnit("B", "A"); }), 1806);
    EXPECT_EQ(ErrorOf([] { ChangeUnit("A", "NOWHERE"); }), 1804);
    // A unit changed to itself is no longer redirected.
    ChangeUnit("A", "A");
    EXPECT_EQ(a->FinalTarget(), a);
    // B still leads to C, so the refused change of B to A above left its old redirection in place.
    EXPECT_EQ(b->FinalTarget(), &c);
}

TEST_F(Units, FixedUnitsRefuseChangeCloseAndReuse) {
    CreateStandardUnits();
    UNIT* screen = FindUnit("SCREEN");
    // The message names the refused action, so CHANGE and CLOSE are checked separately although
    // the number is the same.
    EXPECT_EQ(ErrorOf([] { ChangeUnit("SCREEN", "KEYBOARD"); }), 1805);
    EXPECT_EQ(errorLines.back(), "1805. Unit SCREEN is fixed: CHANGE is not allowed");
    EXPECT_EQ(ErrorOf([&] { screen->Close(); }), 1805);
    EXPECT_EQ(errorLines.back(), "1805. Unit SCREEN is fixed: CLOSE is not allowed");
    EXPECT_EQ(ErrorOf([&] { screen->Rewind(); }), 1805);
    // A refused Close must come before any closing is done: the unit is still open.
    EXPECT_TRUE(screen->IsOpen());
    // A data instruction (with its format) may not reuse it; text output goes to it.
    EXPECT_EQ(ErrorOf([] { OpenUnit("SCREEN", kOpenWriteText, 122); }), 1845);
    EXPECT_EQ(OpenUnit("SCREEN", kOpenWriteText), screen);
    // OUTPUT and INPUT start redirected to the console; directions must agree.
    EXPECT_EQ(FindUnit("OUTPUT")->FinalTarget(), screen);
    EXPECT_EQ(FindUnit("INPUT")->FinalTarget(), FindUnit("KEYBOARD"));
    // SCREEN takes output and INPUT gives input, so the change is refused with 1802, the number
    // also raised for opening a unit in the wrong direction.
    EXPECT_EQ(ErrorOf([] { ChangeUnit("INPUT", "SCREEN"); }), 1802);
}

TEST_F(Units, OpenUnitModes) {
    const std::string path = Path("data.txt");
    CreateNamedUnit("DATA1", path.c_str(), kUnitWrite | kUnitTruncate);
    UNIT* u = OpenUnit("DATA1", kOpenWriteText);
    ASSERT_NE(u, nullptr);
    EXPECT_TRUE(u->IsOpen());
    UnitPrintf(u, "one\ntwo");
    // The unit is still open for writing, so a read is refused. After Close the same unit may be
    // opened for reading, although it was created with kUnitWrite.
    EXPECT_EQ(ErrorOf([] { OpenUnit("DATA1", kOpenReadText); }), 1802);
    u->Close();
    EXPECT_EQ(ReadAll(path), "one\ntwo\n");  // closing hands over the held line
    u = OpenUnit("DATA1", kOpenReadText);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Drain(*u), "one\ntwo\n");
    // Counts the lines given out by Drain. Rewind sets it back to 0 along with the reading place.
    EXPECT_EQ(u->linesRead, 2);
    u->Rewind();
    EXPECT_EQ(u->linesRead, 0);
    EXPECT_EQ(UnitSourceNextChar(*u), 'o');
    u->Close();
    // A unit without a file name and no way to ask for one cannot be opened.
    EXPECT_EQ(OpenUnit("NONAME", kOpenReadText), nullptr);
}

// Each case gives the raw bytes, the text expected and the line count. In "a\r\rb" the first CR
// ends "a", the second ends an empty line, and "b" gets the line end it lacks: three lines. Empty
// contents give no line at all, not an empty one.
TEST_F(Units, TextSourcesGiveOneLineEndForCrLfAndCrLf) {
    struct {
        const char* bytes;
        const char* want;
        int lines;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n", 2},
        {"a\nb\n", "a\nb\n", 2},
        {"a\rb\r", "a\nb\n", 2},
        {"a\r\rb", "a\n\nb\n", 3},
        {"x", "x\n", 1},
        {"", "", 0},
        {"mixed\r\nends\rhere\nlast", "mixed\nends\nhere\nlast\n", 4},
    };
    for (const auto& c : cases) {
        MEMORYUNIT m("SRC", 0);
        m.SetContents(c.bytes, std::strlen(c.bytes));
        EXPECT_EQ(Drain(m), c.want) << c.bytes;
        EXPECT_EQ(m.linesRead, c.lines) << c.bytes;
        // Asking again after the end must give -1 again, not a second added line end.
        EXPECT_EQ(UnitSourceNextChar(m), -1);  // stays at the end
    }
    // The same from a file unit, and a binary unit keeps its CR.
    const std::string path = Path("crlf.txt");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the unit opens it.
    std::ofstream(path, std::ios::binary) << "PRINT 1\r\nPRINT 2\r\nEND";
    CreateNamedUnit("PROG", path.c_str(), 0);
    UNIT* prog = OpenUnit("PROG", kOpenReadText);
    ASSERT_NE(prog, nullptr);
    EXPECT_EQ(Drain(*prog), "PRINT 1\nPRINT 2\nEND\n");
    prog->Close();
    CreateNamedUnit("BIN", path.c_str(), kUnitBinary);
    UNIT* bin = OpenUnit("BIN", kOpenReadBinary);
    ASSERT_NE(bin, nullptr);
    // Binary reading keeps each CR, but the last line still gets the LF that the file lacks.
    EXPECT_EQ(Drain(*bin), "PRINT 1\r\nPRINT 2\r\nEND\n");
}

// Sources are read ahead in blocks: the break is polled once a block, not once a line,
// and a rewind or a new open starts from the file's first byte.
TEST_F(Units, SourcesAreReadAheadInBlocks) {
    Hooks().checkBreak = CountBreak;
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "1,2\r\n";  // 500,000 bytes
    MEMORYUNIT m("SRC", 0);
    m.SetContents(text.data(), text.size());
    // Each line shrinks from five bytes to four as CR LF becomes LF, so 100,000 lines give 400,000
    // characters.
    EXPECT_EQ(Drain(m).size(), 400000u);
    EXPECT_EQ(m.linesRead, 100000);
    EXPECT_GE(breakPolls, 1);
    // Ten polls at most for 500,000 bytes; a poll for each line would give 100,000.
    EXPECT_LE(breakPolls, 10);

    const std::string path = Path("ahead.txt");
    std::ofstream(path, std::ios::binary) << "ab\ncd\n";
    CreateNamedUnit("AHEAD", path.c_str(), 0);
    UNIT* u = OpenUnit("AHEAD", kOpenReadText);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(UnitSourceNextChar(*u), 'a');
    // One character was taken, but more may have been read ahead. The rewind must drop that too,
    // or the drain would begin at "b" or lose text.
    u->Rewind();
    EXPECT_EQ(Drain(*u), "ab\ncd\n");
    u->Rewind();
    EXPECT_EQ(UnitSourceNextChar(*u), 'a');
    // Closed after one character, so the next open must not continue from what was left over.
    u->Close();
    u = OpenUnit("AHEAD", kOpenReadText);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(Drain(*u), "ab\ncd\n");
}

TEST_F(Units, BatchRunWritesOutputFileAndReadsInput) {
    CreateStandardUnits();
    const std::string out = Path("program.OUT");
    const std::string prog = Path("program.prg");
    std::ofstream(prog, std::ios::binary) << "SMPL 1 10\r\nPRINT X\r\n";
    // Gives the standard unit OUTPUT a file, and the next line does so for INPUT. ResolveUnits has
    // to run after both, so that output goes to the file instead of the screen.
    CreateNamedUnit("OUTPUT", out.c_str(), kUnitWrite | kUnitTruncate | kUnitBuiltIn);
    CreateNamedUnit("INPUT", prog.c_str(), kUnitBuiltIn);
    ResolveUnits(true);
    EXPECT_EQ(OutputUnit(), FindUnit("OUTPUT"));
    std::string program = Drain(*FindUnit("INPUT"));
    EXPECT_EQ(program, "SMPL 1 10\nPRINT X\n");
    // "Value" is padded to column 10 and the number takes eight more places, three of them blank:
    // eight blanks in all before 2.500.
    OutputPrintf("Value%10t%8.3lf\n", 2.5);
    // A missing value prints as NA in the middle of its six places. The line is left open on
    // purpose: the error message below must start on a line of its own.
    OutputPrintf("NA here:%6lf|", MissingValue);
    ErrorLinePrinter = DefaultErrorLinePrinter;
    EXPECT_EQ(ErrorOf([] { RaiseError(1804, "ZZ"); }), 1804);
    FlushOutputLine();
    // The file is read without closing OUTPUT, so the lines must have reached it by now.
    EXPECT_EQ(ReadAll(out), "Value        2.500\nNA here:  NA  |\n## 1804. I/O unit ZZ does not exist\n");
    EXPECT_TRUE(written.empty());  // nothing went to the plain writer
}

// The file question of the windows: the answers in turn, an empty one cancels.
std::vector<std::string> fileAnswers;
int fileQuestions = 0;
// True means a name was set, false that the question was cancelled. A used answer is removed; an
// empty one stays at the front, so asking again would cancel again and raise the count.
bool AnswerFileQuestion(UNIT& unit) {
    ++fileQuestions;
    if (fileAnswers.empty() || fileAnswers.front().empty()) return false;
    unit.SetFileName(fileAnswers.front().c_str());
    fileAnswers.erase(fileAnswers.begin());
    return true;
}

TEST_F(Units, AUnitWithoutAFileAsksForOneAgainUntilItOpensOrTheQuestionIsCancelled) {
    Hooks().askUnitFileName = AnswerFileQuestion;
    const std::string good = Path("good.txt");
    std::ofstream(good) << "1 2 3\n";
    const struct {
        std::vector<std::string> answers;
        bool opens;
        int questions, warnings;
    } cases[] = {
        {{good}, true, 1, 0},
        {{Path("missing.txt"), good}, true, 2, 1},   // a file that cannot be opened: asked again
        {{Path("missing.txt"), ""}, false, 2, 1},    // cancelled then: nothing more
        {{""}, false, 1, 0},
    };
    for (const auto& c : cases) {
        fileAnswers = c.answers;
        fileQuestions = 0;
        errorLines.clear();
        // The empty name replaces the one set by the case before, so each case starts with a unit
        // that has to ask.
        CreateNamedUnit("DATA", "", 0);
        UNIT* u = OpenUnit("DATA", kOpenReadText);
        EXPECT_EQ(u != nullptr, c.opens) << c.answers.size();
        EXPECT_EQ(fileQuestions, c.questions);
        int warnings = 0;
        for (const std::string& line : errorLines) {
            // The comparison adds 1 or 0, so this counts the 1803 warnings, one for each file that
            // failed to open.
            warnings += line.find("1803.") != std::string::npos;
            EXPECT_EQ(line.find("1857."), std::string::npos) << "a unit that can ask says no \"no file\": " << line;
        }
        EXPECT_EQ(warnings, c.warnings);
        if (u) EXPECT_EQ(Drain(*u), "1 2 3\n");
        if (u) u->Close();
    }
}

TEST_F(Units, OutputFallsBackToScreenWhenItsFileCannotBeOpened) {
    std::string shown;
    // The hook below captures nothing, so it can reach the local string only through a static
    // pointer, which is set anew on each run.
    static std::string* target = nullptr;
    target = &shown;
    Hooks().outputText = [](const char* t) { *target += t; };
    CreateStandardUnits();
    // The directories in this path are never made, so opening the file for writing fails.
    CreateNamedUnit("OUTPUT", Path("missing/dir/program.OUT").c_str(), kUnitWrite | kUnitTruncate);
    FindUnit("OUTPUT")->SetQuiet(true);
    ResolveUnits(true);
    EXPECT_EQ(FindUnit("OUTPUT")->FinalTarget(), FindUnit("SCREEN"));
    OutputPrintf("to the screen\n");
    // The exact comparison also shows that a quiet unit gives no warning.
    EXPECT_EQ(shown, "to the screen\n");
    // Not quiet: a warning names the file, and it is shown where the output now goes.
    CreateNamedUnit("OUTPUT", Path("missing/dir/other.OUT").c_str(), kUnitWrite | kUnitTruncate);
    FindUnit("OUTPUT")->SetQuiet(false);
    ErrorLinePrinter = DefaultErrorLinePrinter;
    ResolveUnits(true);
    EXPECT_EQ(FindUnit("OUTPUT")->FinalTarget(), FindUnit("SCREEN"));
    // The check stops at the opening bracket and the next one resumes after the closing one, so
    // the reason in between is not compared.
    EXPECT_NE(shown.find("## Warning 1874. The output file " + Path("missing/dir/other.OUT") + " cannot be opened ("),
              std::string::npos) << shown;
    EXPECT_NE(shown.find("): output goes to the screen\n"), std::string::npos) << shown;
}

TEST_F(Units, CaptureCopiesOutputLines) {
    MEMORYUNIT out("OUTPUT");
    MEMORYUNIT cap("CAPTURE");
    SetOutputUnit(&out);
    OutputPrintf("before\n");
    SetCaptureUnit(&cap);
    // Two lines from one call, and then one written through the unit by name: both ways must be
    // copied. The lines before and after the capture appear only in OUTPUT.
    OutputPrintf("l1\nl2 %d\n", 2);
    UnitPrintf(FindUnit("OUTPUT"), "via unit\n");
    SetCaptureUnit(nullptr);
    OutputPrintf("after\n");
    EXPECT_EQ(std::string(out.Data()), "before\nl1\nl2 2\nvia unit\nafter\n");
    EXPECT_EQ(std::string(cap.Data()), "l1\nl2 2\nvia unit\n");
}

TEST_F(Units, FailedWriteRaises1808) {
    UNIT bad("BAD", kUnitWrite);
    // Answers 0, which means the write failed. The line end in "x\n" matters, since an unfinished
    // line would be held and not yet written.
    bad.write = [](int, void*, const char*, std::int64_t) { return 0; };
    EXPECT_EQ(ErrorOf([&] { UnitPrintf(&bad, "x\n"); }), 1808);
    EXPECT_EQ(errorLines.back(), "1808. Writing to the file failed");
}

TEST_F(Units, RenameKeepsWritingToTheNewFile) {
    const std::string first = Path("first.txt"), second = Path("second.txt");
    CreateNamedUnit("LOG", first.c_str(), kUnitWrite | kUnitTruncate);
    UNIT* u = OpenUnit("LOG", kOpenWriteText);
    ASSERT_NE(u, nullptr);
    UnitPrintf(u, "one\n");
    // The unit stays open across the rename. Later text must follow "one" in the moved file, so
    // the file must not be truncated again in spite of kUnitTruncate.
    ASSERT_TRUE(u->Rename(second.c_str()));
    UnitPrintf(u, "two\n");
    u->Close();
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_EQ(ReadAll(second), "one\ntwo\n");
    // A rename that fails raises an error instead of answering false, here on a unit already
    // closed.
    EXPECT_EQ(ErrorOf([&] { u->Rename(Path("no/such/dir/x").c_str()); }), 1835);
}

}  // namespace
