// Find in Files: the lines of a file as the editor numbers them, the tests of a line, the
// excerpts, the file types searched, and the command over a folder tree with its dialog
// and result window.
#include <QTreeWidget>

#include "textwindows/findfiles.h"
#include "textwindows/regexsearch.h"
#include "textwindows/search.h"
#include "tests/gui/editor_fixture.h"
#include "tests/gui/wizard_harness.h"
#include "platform/gui/linelist.h"

namespace {

std::vector<std::pair<std::int64_t, std::string>> Lines(const std::string& bytes) {
    // The stream reads the string's own bytes without a copy. It is opened for reading, so nothing
    // is written through the cast pointer, and it is closed before the string can go.
    std::FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
    std::vector<std::pair<std::int64_t, std::string>> lines;
    ReadLines(f, [&](const std::string& line, std::int64_t n) { lines.emplace_back(n, line); });
    std::fclose(f);
    return lines;
}

TEST(FindInFilesTest, LineEndsOfEveryKindNumberLinesAlike) {
    // A line end at the end of the text starts no fifth line, which is why the third and fourth
    // texts, whose last line has no end, give the same list.
    const std::vector<std::pair<std::int64_t, std::string>> want = {{1, ""}, {2, "a"}, {3, ""}, {4, "b"}};
    // The pairs "\r\n" and "\n\r" count as one end, a lone "\r" or "\n" as one too. The texts have
    // 6, 10, 5 and 8 bytes, so the size in the message tells which one failed.
    for (const std::string& text : {std::string("\na\n\nb\n"), std::string("\r\na\r\n\r\nb\r\n"), std::string("\ra\r\rb"),
                                    std::string("\n\ra\n\r\n\rb")})
        EXPECT_EQ(Lines(text), want) << text.size() << " bytes";
    // The "x" after the long line must be number 2: a line broken up at a block's edge would push
    // the count on.
    const std::string wide(10000, 'w');
    EXPECT_EQ(Lines(wide + "\nx"), (std::vector<std::pair<std::int64_t, std::string>>{{1, wide}, {2, "x"}}))
        << "a line longer than a block stays whole";
}

TEST(FindInFilesTest, ALineMatchesByTextOrExpression) {
    struct Case {
        const char* text;
        bool regex, matchCase;
        const char* line;
        std::int64_t at;
    };
    // An empty search text matches a line with something in it, at 0, but not an empty line; the
    // expression "^$" is the way to find those. Without the regex flag the plus sign is an
    // ordinary character.
    const Case cases[] = {
        {"linreg", false, false, "  LINREG y", 2}, {"linreg", false, true, "  LINREG y", -1},
        {"", false, false, "any", 0},              {"", false, false, "", -1},
        {"a+b", true, false, "xx AAB", 3},         {"^$", true, false, "", 0},
        {"a+b", false, false, "a+b", 0},
    };
    for (const Case& c : cases) {
        LineMatcher m;
        ASSERT_TRUE(m.Prepare(c.text, c.regex, c.matchCase));
        EXPECT_EQ(m.Find(c.line), c.at) << c.text << " in " << c.line;
    }
    LineMatcher bad;
    std::string error;
    // The error text is an optional last argument; the valid cases above leave it out.
    EXPECT_FALSE(bad.Prepare("(unclosed", true, false, &error));
    EXPECT_NE(error.find("Bad regular expression"), std::string::npos);
}

TEST(LineRegexTest, LongLinesAreSearchedWithoutOverflowingTheStack) {
    // Over the whole line the library's matcher would recurse once a character of the
    // run of a's: a stack overflow.
    const std::string line = std::string(300000, 'a') + "b";
    LineRegex r;
    ASSERT_TRUE(r.Prepare("^a+$|b", true));
    const LineRegex::Match m = r.First(line, 0, line.size());
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.start, 300000u) << "no line start or end inside the line: the b";
    // The backward search must give the same answer: it too may not take the edge of a part of the
    // line for the line's end.
    EXPECT_EQ(r.Last(line, 0, line.size()).start, 300000u);
}

TEST(LineRegexTest, MatchesStayInTheirRangeAndTheReplacementTakesTheirParts) {
    LineRegex r;
    ASSERT_TRUE(r.Prepare("(\\w)=(\\d+)", false));
    const std::string line = "x=1 y=22 z=333";
    // Starting at 1 skips the "x", and "=1" alone has no word character before it, so the next
    // match is "y=22" at 4.
    EXPECT_EQ(r.First(line, 1, line.size()).start, 4u);
    const LineRegex::Match last = r.Last(line, 0, 13);
    // The range ends before position 13, the last 3 of the line. The match is cut to fit the range
    // and not dropped.
    EXPECT_EQ(last.start, 9u);
    EXPECT_EQ(last.length, 4u) << "what lies before the range's end: z=33";
    EXPECT_EQ(r.Last(line, 0, 10).start, 4u) << "z= alone is no match";
    const LineRegex::Match m = r.First(line, 0, line.size());
    // The replacement reads \2:\1\t\\\9. The parts give "1:x", \t a tab, the doubled backslash a
    // single one, and \9 nothing, since the expression has two parts.
    EXPECT_EQ(LineRegex::Expand("\\2:\\1\\t\\\\\\9", line, m), "1:x\t\\");
    std::string error;
    EXPECT_FALSE(r.Prepare("[a-", true, &error));
    EXPECT_EQ(error.rfind("Bad regular expression: ", 0), 0u);
}

TEST(FindInFilesTest, TheExcerptShowsFortyCharactersBeforeTheMatch) {
    const std::string line = std::string(99, '.') + "MATCH" + std::string(100, '-');
    // The excerpt has 79 characters in all: 40 before the match, the 5 of the match and 34 after
    // it.
    EXPECT_EQ(MatchExcerpt(line, 99), std::string(40, '.') + "MATCH" + std::string(34, '-'));
    // The match is at 6, fewer than 40 characters in, so the excerpt begins with the line itself.
    EXPECT_EQ(MatchExcerpt("\tab\tc MATCH", 6), " ab c MATCH") << "from the start, tabs as blanks";
}

TEST(FindInFilesTest, TheCheckedTypesChooseTheFiles) {
    FindInFilesSettings s;  // program files only
    ExamplesListGenerator programs(s);
    EXPECT_TRUE(programs.Accept("a.vkp"));
    EXPECT_TRUE(programs.Accept("B.VKP"));
    EXPECT_FALSE(programs.Accept("a.txt"));
    s.programFiles = 0;
    s.textFiles = 1;
    ExamplesListGenerator texts(s);
    EXPECT_TRUE(texts.Accept("notes.TXT"));
    // The whole extension has to agree, apart from its case; a longer one that begins alike is
    // refused.
    EXPECT_FALSE(texts.Accept("notes.text"));
    EXPECT_FALSE(texts.Accept("a.vkp"));
}

class FindInFilesCommandTest : public EditorTest {
protected:
    void SetUp() override {
        // The base class goes first, for the folder the tree is built in has to exist.
        EditorTest::SetUp();
        // The settings are shared by the whole program and keep the last dialog's answers, so they
        // are put back to their defaults before each test.
        TheFindInFilesSettings() = {};
        std::filesystem::create_directories(dir / "tree" / "sub");
        std::filesystem::create_directories(dir / "tree" / ".git");
        Write("tree/crlf.vkp", "* header\r\n\r\nlinreg y\r\n");
        Write("tree/lf.VKP", "* header\n\nlinreg y\n");
        Write("tree/notes.txt", "linreg in a text file\n");
        Write("tree/sub/deep.vkp", "x\n\tlinreg(robust) z\n");
        Write("tree/.git/hidden.vkp", "linreg\n");
        // The link makes a loop: followed without a check, tree/sub/back leads to tree again and
        // the search would list its files repeatedly.
        std::filesystem::create_directory_symlink(dir / "tree", dir / "tree" / "sub" / "back");
    }
    // Answers the dialog: the text, the folder, subfolders or not, regex or not, OK; the
    // alerts the dialog shows are answered by the recorder.
    void Answer(const QString& text, bool subfolders, bool regex = false, bool cancelAfter = false) {
        const QString folder = QString::fromStdString((dir / "tree").string());
        // The handler runs after Answer has returned, so the text and folder are captured by
        // value. The fixture is captured by pointer, for stayedOpen has to reach the test.
        WhenModalTitled("Find in Files", [=, this](QWidget* modal) {
            wizardtest::DialogDriver d(modal);
            d.TypeCombo("findText", text.toLatin1().constData());
            d.SetText("directory", folder.toStdString());
            if (d.Checked("subdirectories") != subfolders) d.Click("subdirectories");
            if (d.Checked("useRegex") != regex) d.Click("useRegex");
            d.Click("ok");
            // A refused OK leaves the dialog open, and the command would wait on it without end,
            // so it is cancelled here. Whether it was still visible is noted first.
            if (cancelAfter) {
                stayedOpen = modal->isVisible();
                d.Click("cancel");
            }
        });
    }
    // Null when the active window is not a result window, which the tests also use to show that
    // none was opened.
    ExamplesBrowser* Results() { return dynamic_cast<ExamplesBrowser*>(appl->Active()); }
    bool stayedOpen = false;
};

TEST_F(FindInFilesCommandTest, MatchingLinesOfTheProgramFilesAreListed) {
    Answer("LINREG", true);
    EXPECT_TRUE(appl->DoCommand(Cmd::FindInFiles));
    ExamplesBrowser* results = Results();
    ASSERT_NE(results, nullptr);
    EXPECT_STREQ(results->Title(), "Search Results: LINREG");
    std::vector<std::string> shown;
    auto* tree = static_cast<QTreeWidget*>(results->List()->Widget());
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        shown.push_back((tree->topLevelItem(i)->text(0) + "|" + tree->topLevelItem(i)->text(1)).toStdString());
    // The same line numbers for both line ends; no text file, no hidden folder, and the
    // link back to the top searched no second time.
    EXPECT_EQ(shown, (std::vector<std::string>{"crlf.vkp(3)|linreg y", "lf.VKP(3)|linreg y", "deep.vkp(2)| linreg(robust) z"}));

    // Opening a result: its file with the caret before the match, nothing selected.
    VoskTextDocument* w = results->OpenLine(2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->filePath, (dir / "tree" / "sub" / "deep.vkp").string());
    EXPECT_EQ(w->CaretPosition(), 3);
    EXPECT_FALSE(w->HasSelection());
    EXPECT_EQ(appl->Active(), w);
}

TEST_F(FindInFilesCommandTest, AnInvalidExpressionIsRefusedInTheDialog) {
    Answer("(linreg", true, true, true);
    EXPECT_TRUE(appl->DoCommand(Cmd::FindInFiles));
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(RecordedAlerts().size(), 1u);
    EXPECT_NE(RecordedAlerts()[0].find("Bad regular expression"), std::string::npos);
    EXPECT_EQ(Results(), nullptr);
    // A valid one runs; nothing found says so and leaves no window.
    Answer("lin.*\\(rob", true, true);
    EXPECT_TRUE(appl->DoCommand(Cmd::FindInFiles));
    ASSERT_NE(Results(), nullptr);
    EXPECT_EQ(Results()->Matches().size(), 1u);
    // Columns count from 1: the tab is column 1, the match column 2.
    EXPECT_EQ(Results()->Matches()[0].column, 2);
    RecordedAlerts().clear();
    // Counted after the earlier result window has opened, so the comparison at the end concerns
    // the failed search alone.
    const size_t windows = appl->Documents().size();
    Answer("absent", false);
    EXPECT_TRUE(appl->DoCommand(Cmd::FindInFiles));
    EXPECT_EQ(RecordedAlerts(), (std::vector<std::string>{"Not found"}));
    EXPECT_EQ(appl->Documents().size(), windows);
}

}  // namespace
