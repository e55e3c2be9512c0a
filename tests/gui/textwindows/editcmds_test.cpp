// The editor's line commands: the rewrites of the lines (comments are lines that begin
// with an asterisk), and the commands on a window: whole lines, one undo action each.
#include "textwindows/editcmds.h"
#include "tests/gui/editor_fixture.h"

namespace {

// A table of text-to-text rewrites with no window involved. Columns are plain offsets, so one run
// of the loop covers four functions, and a new edge case needs just a new row.
TEST(LineRewriteTest, CommentsIndentsAndUnindents) {
    struct Case {
        const char* what;
        // A plain function pointer, so IndentText and UnindentText go into the table directly,
        // while functions without an indent need an adapter of this same signature.
        std::string (*rewrite)(const std::string&, int);
        const char* text;
        int indent;
        std::string result;
    };
    // The adapters drop the indent argument. They must stay without captures, because only such a
    // lambda converts to the function pointer in Case.
    const auto comment = [](const std::string& t, int) { return CommentOutText(t); };
    const auto uncomment = [](const std::string& t, int) { return UncommentText(t); };
    // The step is capped when indenting: 25 asks for more than the 19 blanks that are added.
    // Unindenting takes at most one step from a line: five blanks less 3 leave two, one blank
    // leaves none, and a tab ends the step wherever it comes, so blanks behind it stay.
    const Case cases[] = {
        {"comment out two lines", comment, "a\nb\n", 0, "*a\n*b\n"},
        {"a last line without its end", comment, "a\nb", 0, "*a\n*b"},
        {"carriage returns go", comment, "a\r\nb\r\n", 0, "*a\n*b\n"},
        {"uncomment", uncomment, "*a\n**b\nc\n", 0, "a\n*b\nc\n"},
        {"a blank before the asterisk keeps it", uncomment, " *a\n", 0, " *a\n"},
        {"indent 3", IndentText, "a\n  b\n", 3, "   a\n     b\n"},
        {"indent 25 adds 19", IndentText, "a\n", 25, std::string(19, ' ') + "a\n"},
        {"unindent five blanks by 3", UnindentText, "     x\n", 3, "  x\n"},
        {"a tab is a whole step", UnindentText, "\tx\n", 3, "x\n"},
        {"no blanks after the tab go", UnindentText, "\t  x\n", 3, "  x\n"},
        {"blanks then a tab", UnindentText, "  \tx\n", 3, "x\n"},
        {"fewer blanks than a step", UnindentText, " x\nx\n", 3, "x\nx\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rewrite(c.text, c.indent), c.result) << c.what;
}

// The prefix comes from the first line, its leading blanks included, and is repeated on the lines
// that follow. In the row of width 12 the first result line has 13 characters, 4 of prefix and 9
// of text, so the width is no strict limit on the whole line.
TEST(LineRewriteTest, FormatCommentsMakesOneParagraphOfTheWidth) {
    struct Case {
        const char* what;
        const char* text;
        int width;
        const char* result;
    };
    // These strings are named variables because the table keeps their c_str() pointers. Built
    // inside the row, they would be gone before the loop reads them.
    const std::string longWord(30, 'w');
    const std::string withLong = "* a " + longWord + " b\n";
    const std::string longResult = "* a\n* " + longWord + "\n* b\n";
    const Case cases[] = {
        {"two short lines join", "  * one\n  * two\n", 80, "  * one two\n"},
        {"words beyond the width move on with the same prefix", "  * aaaa bbbb cccc dddd\n", 12,
         "  * aaaa bbbb\n  * cccc dddd\n"},
        {"a first line without an asterisk still gets the prefix", "plain words here\n", 80, "* plain words here\n"},
        {"the text not ending a line gets no line end", "* x\n* y", 80, "* x y"},
        {"tabs are blanks, several blanks stay", "*\ta  b\n", 80, "* a  b\n"},
        {"a word longer than the width stays whole on its line", withLong.c_str(), 10, longResult.c_str()},
        {"blank lines do not count", "* a\n\n* b\n", 80, "* a b\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatCommentText(c.text, c.width), c.result) << c.what;
}

// Besides changing case, the rewrite cuts blanks and tabs at the end. The line of 301 characters
// ends in a different letter, so a cut at a shorter length would show.
TEST(LineRewriteTest, LowerCaseKeepsTheWholeLine) {
    EXPECT_EQ(LowerCaseLine("DISPLAY X   \t"), "display x");
    const std::string longLine = std::string(300, 'A') + "Z";
    EXPECT_EQ(LowerCaseLine(longLine), std::string(300, 'a') + "z");
    // The bytes A0 and FE at the end go the same way as trailing blanks, which leaves the one
    // letter.
    EXPECT_EQ(LowerCaseLine("K\xA0\xFE"), "k");
}

class EditorCommandTest : public EditorTest {
protected:
    // Runs a command on the active window and answers its text.
    std::string Run(int command, VoskTextDocument* w) {
        // DoCommand acts on the active window, so the window has to come to the front first.
        w->BringToFront();
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile
        // in a function that returns a string.
        EXPECT_TRUE(appl->DoCommand(command));
        return w->Text();
    }
};

TEST_F(EditorCommandTest, CommandsRewriteWholeLinesAsOneNamedAction) {
    struct Case {
        const char* what;
        int command;
        const char* text;
        // Character offsets into the text, line ends counted. In "ab\ncd\nef\n" the lines start at
        // 0, 3 and 6, so 1 to 4 touches the first two lines, and 6 is column 0 of the third.
        std::int64_t from, to;  // the selection
        const char* result;
        const char* action;
        // Offsets in the rewritten text; -1 skips the check. After commenting two lines the caret
        // stands at 8, the start of "ef", since "*ab\n" and "*cd\n" take four characters each.
        // Indenting selects 0 to 10, the two changed lines with their ends, so the command can be
        // repeated on them.
        std::int64_t selectedFrom, selectedTo;  // afterwards
    };
    const Case cases[] = {
        {"a selection inside two lines takes them whole", Cmd::CommentOutLines, "ab\ncd\nef\n", 1, 4, "*ab\n*cd\nef\n", "Comment Lines", 8, 8},
        {"a selection ending at column 0 leaves that line", Cmd::CommentOutLines, "ab\ncd\nef\n", 0, 6, "*ab\n*cd\nef\n", "Comment Lines",
         8, 8},
        {"without a selection the caret's line", Cmd::UncommentLines, "*ab\n*cd\n", 5, 5, "*ab\ncd\n", "Uncomment Lines", 6, 6},
        {"indent keeps the lines selected", Cmd::IndentLines, "a\nb\nc", 0, 3, "   a\n   b\nc", "Indent Lines", 0, 10},
        {"unindent", Cmd::UnindentLines, "    a\n\tb\n", 0, 8, " a\nb\n", "Unindent Lines", 0, 5},
        {"format comments", Cmd::FormatComments, "* one\n* two\nx\n", 0, 12, "* one two\nx\n", "Format Comments", 10, 10},
        {"lower case", Cmd::ToLowerCase, "ONE  \r\nTWO\n", 0, 11, "one\ntwo\n", "Convert Case", -1, -1},
        {"lower case of a last line without its end", Cmd::ToLowerCase, "x\nABC", 3, 3, "x\nabc", "Convert Case", -1, -1},
    };
    for (const Case& c : cases) {
        VoskTextDocument* w = Holding(c.text);
        w->SelectRange(c.from, c.to);
        EXPECT_EQ(Run(c.command, w), c.result) << c.what;
        // The name has to be read before the Undo below, which takes this action off the top.
        EXPECT_EQ(UndoName(w), c.action) << c.what;
        if (c.selectedFrom >= 0) {
            EXPECT_EQ(w->SelectionStart(), c.selectedFrom) << c.what;
            EXPECT_EQ(w->SelectionEnd(), c.selectedTo) << c.what;
        }
        EXPECT_TRUE(w->Undo()) << c.what;
        EXPECT_EQ(w->Text(), c.text) << c.what << ": one Undo takes it back";
    }
}

// The long line stands between two short ones, so a rewrite that split it, cut it or lost its
// neighbours would change the text compared.
TEST_F(EditorCommandTest, LowerCaseKeepsLinesLongerThan255Characters) {
    const std::string line = std::string(600, 'Q') + "\n";
    VoskTextDocument* w = Holding("FIRST\n" + line + "LAST\n");
    w->SelectAll();
    EXPECT_EQ(Run(Cmd::ToLowerCase, w), "first\n" + std::string(600, 'q') + "\nlast\n");
}

// The greying belongs to the menu alone: DoCommand itself still runs a line command without a
// selection, on the caret's line, as the table of the test above shows.
TEST_F(EditorCommandTest, TheLineCommandsNeedASelectionInTheMenu) {
    VoskTextDocument* w = Holding("a\nb\n");
    appl->UpdateMenus();
    for (const int command : kLineCommands) EXPECT_FALSE(appl->Frame()->Action(command)->isEnabled());
    w->SelectAll();
    // The flag is raised by hand because no events are processed between SelectAll and UpdateMenus
    // that could report the new selection.
    w->menusDirty = 1;
    appl->UpdateMenus();
    for (const int command : kLineCommands) EXPECT_TRUE(appl->Frame()->Action(command)->isEnabled());
    // A rewrite that changes nothing leaves no action.
    EXPECT_EQ(Run(Cmd::UncommentLines, w), "a\nb\n");
    EXPECT_EQ(UndoName(w), "(none)");
}

}  // namespace
