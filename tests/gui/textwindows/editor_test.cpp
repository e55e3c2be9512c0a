// The File and Edit commands of text windows: the file dialogs of Open, Save As and Merge,
// read-only files, the close question, Find, Find Next and Replace with the Replace
// question, the status line, the marker and the context menu.
#include <Qsci/qsciscintillabase.h>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <fcntl.h>
#include <sys/file.h>

#include "textwindows/search.h"
#include "tests/gui/editor_fixture.h"
#include "tests/gui/wizard_harness.h"
#include "graphics/output.h"
#include "graphics/picture.h"
#include "platform/gui/docwindow.h"
#include "tests/graphics/sample_picture.h"
#include "windows/graphwin.h"

namespace {

using S = QsciScintillaBase;

// One window goes through its whole life with files: unnamed, saved, merged into, partly saved and
// renamed. The steps build on each other, so their order matters.
TEST_F(EditorTest, SaveAsNamesTheWindowAndMergeInsertsAFileAtTheCaret) {
    VoskTextDocument* w = Holding("line one  \n");
    // A window without a file asks for one; a cancelled dialog leaves it as it was.
    ChooseWhenModal("");
    // Save runs a modal dialog and does not return before it closes, so the answer has to be set
    // up beforehand. A cancelled dialog counts as a failed save, with 0 as result.
    EXPECT_EQ(w->Save(), 0);
    EXPECT_EQ(w->untitled, 1);
    EXPECT_EQ(w->IsModified(), 1);
    ChooseWhenModal(QString::fromStdString(Path("saved")));
    EXPECT_EQ(w->Save(), 1);
    EXPECT_EQ(w->filePath, Path("saved.vkp")) << "the program files' extension is added";
    // The two blanks at the end of the line are cut in the file but stay in the window, as the
    // text after the merge shows.
    EXPECT_EQ(Read(Path("saved.vkp")), "line one\n");
    EXPECT_EQ(w->untitled, 0);
    EXPECT_EQ(w->IsModified(), 0);
    ASSERT_FALSE(appl->RecentFiles().empty());
    EXPECT_EQ(appl->RecentFiles().front().path, Path("saved.vkp"));

    const std::string merged = Write("part.src", "merged\r\ntext\n");
    w->SetCaret(5);
    ChooseWhenModal(QString::fromStdString(merged));
    EXPECT_TRUE(appl->DoCommand(Cmd::Merge));
    // The caret at 5 stands between "line " and "one", so the file's bytes go in there. Its
    // carriage return is kept in the window's text.
    EXPECT_EQ(w->Text(), "line merged\r\ntext\none  \n");
    EXPECT_EQ(w->CaretPosition(), 5) << "the caret at the start of the inserted text";
    EXPECT_EQ(UndoName(w), "File Merge");
    EXPECT_TRUE(w->Undo());
    EXPECT_EQ(w->Text(), "line one  \n");

    // Save As with a selection: "Selected Text Only?" Yes writes the selection and keeps
    // the window; No writes everything and renames it.
    w->SelectRange(0, 4);
    ChooseWhenModal(QString::fromStdString(Path("part.vkp")));
    EXPECT_EQ(w->SaveAs(), 1);
    EXPECT_EQ(RecordedQuestions(), (std::vector<std::string>{"Selected Text Only?"}));
    // Offsets 0 to 4 hold "line" without a line end; the file gets one added.
    EXPECT_EQ(Read(Path("part.vkp")), "line\n");
    // Writing a selection must not tie the window to the new file, or the next Save would
    // overwrite the part with the whole.
    EXPECT_EQ(w->filePath, Path("saved.vkp"));
    // From here the yes/no question is answered No. The selection is still there, so the same
    // question comes up again.
    YesNoAnswer() = 0;
    ChooseWhenModal(QString::fromStdString(Path("all.vkp")));
    EXPECT_EQ(w->SaveAs(), 1);
    EXPECT_EQ(Read(Path("all.vkp")), "line one\n");
    EXPECT_EQ(w->filePath, Path("all.vkp"));
}

TEST_F(EditorTest, OpenTakesTheChosenFileAndAFileThatCannotBeWrittenStaysUntouched) {
    const std::string program = Write("prog.vkp", "compute a = 1\n");
    ChooseWhenModal(QString::fromStdString(program));
    EXPECT_TRUE(appl->DoCommand(Cmd::Open));
    auto* w = dynamic_cast<VoskTextDocument*>(appl->Active());
    // ASSERT, because the lines below use the pointer: the cast gives null when the active window
    // is of another type.
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Text(), "compute a = 1\n");
    EXPECT_EQ(w->filePath, program);
    EXPECT_EQ(w->IsReadOnly(), 0);
    EXPECT_EQ(appl->RecentFiles().front().path, program);

    // Held open by another program: the window opens read-only and Save writes nothing.
    const std::string held = Write("held.vkp", "keep me\n");
    // A flock lock belongs to the open file and not to the process, so this descriptor can play
    // the other program although the test holds it itself. It stays open until the checks on the
    // window are done.
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_SH), 0);
    auto* reader = new VoskTextDocument;
    ChooseWhenModal(QString::fromStdString(held));
    ASSERT_EQ(reader->OpenWithDialog(), 1);
    EXPECT_EQ(reader->IsReadOnly(), 1);
    // The protection is lifted just long enough to change the text. Without a change, Save could
    // leave the file alone for lack of anything to write, and the test would prove nothing.
    reader->SetReadOnly(0);
    reader->ReplaceSelection("changed ");
    reader->SetReadOnly(1);
    EXPECT_EQ(reader->Save(), 0);
    EXPECT_EQ(RecordedAlerts(), (std::vector<std::string>{"File is Read Only"}));
    EXPECT_EQ(Read(held), "keep me\n");
    ::close(holder);

    // A graph file that is not there opens no graph window, and says so. (Data files chosen
    // here open in their windows: the data-file tests.)
    ASSERT_EQ(RecordedAlerts().size(), 1u);
    EXPECT_FALSE(appl->OpenFileByType(Path("g.vkg"), 201, true));
    EXPECT_EQ(RecordedAlerts().back(), "Can't Open " + Path("g.vkg"));

    // A graph file of free size opens in a window of 6 by 4 inches.
    {
        // A size of 0 by 0 makes the graph one of free size. The block ends the recorder and the
        // picture, and fclose flushes the file, before the application reads it.
        auto r = CreateGraphRecorder(0, 0);
        ComposeSampleGraph(*r);
        PictureMem picture(*r);
        std::FILE* f = std::fopen(Path("free.vkg").c_str(), "wb");
        ASSERT_TRUE(f && VKGWriteFile(picture, f));
        std::fclose(f);
    }
    ASSERT_TRUE(appl->OpenFileByType(Path("free.vkg"), 201, true));
    auto* graph = dynamic_cast<EGraphDoc*>(appl->Active());
    ASSERT_NE(graph, nullptr);
    const WinRect client = graph->Window()->ClientRect();
    // The size in pixels depends on the screen: at 96 pixels an inch the window would be 576 by
    // 384. One pixel of tolerance allows for rounding.
    EXPECT_NEAR(client.Width(), 6.0 * graph->PixelsPerInchX(), 1);
    EXPECT_NEAR(client.Height(), 4.0 * graph->PixelsPerInchY(), 1);
}

TEST_F(EditorTest, ClosingAChangedWindowAsksAndCancelKeepsIt) {
    // The answer to the next close question: -1 cancels, 1 is Yes, 0 is No. Being static, it can
    // be read by the callback without a capture, and it still exists should the callback outlive
    // the test body.
    static int answer = -1;
    UICallbacks().AskYesNoCancel = [](const char*) { return answer; };
    const std::string path = Write("kept.vkp", "old\n");
    VoskTextDocument* w = OpenTextFile(path);
    // The caret of the freshly opened window is at the start, so this inserts in front and the
    // saved file reads "new old".
    w->ReplaceSelection("new ");
    answer = -1;
    EXPECT_FALSE(appl->CloseDocuments(w, false));
    EXPECT_EQ(appl->Documents().size(), 1u) << "Cancel keeps the window";
    answer = 1;
    // The window is closed by this call, so w must not be used after it.
    EXPECT_TRUE(appl->CloseDocuments(w, false)) << "Yes saves and closes";
    EXPECT_EQ(Read(path), "new old\n");
    VoskTextDocument* unsaved = Holding("text");
    answer = 1;
    ChooseWhenModal("");
    // This window has no file, so Yes leads on to the file dialog. Cancelling that has to stop the
    // closing too, or the text would be lost; the same window is then used for the No answer.
    EXPECT_FALSE(appl->CloseDocuments(unsaved, false)) << "a save whose dialog was cancelled keeps it";
    answer = 0;
    EXPECT_TRUE(appl->CloseDocuments(unsaved, false)) << "No closes without saving";
}

// Answers the search dialog: the text, the direction ("fileBeginning", "forward",
// "backward"), OK.
void AnswerSearch(const std::string& text, const char* direction, bool regex = false) {
    // The handler runs later, when the dialog appears, so it captures by value. For the direction
    // that copies just the pointer, which is fine for the string literals passed here.
    WhenModalTitled("Search String Parameters", [=](QWidget* modal) {
        wizardtest::DialogDriver d(modal);
        d.TypeCombo("findText", text.c_str());
        d.Click(direction);
        // A click toggles the box, and its state may come from an earlier search, so it is clicked
        // only when it differs from the state wanted.
        if (d.Checked("useRegex") != regex) d.Click("useRegex");
        d.Click("ok");
    });
}

// The matches of "abc" start at 0, 6 and 12. The searches share one window and one search state,
// so each step starts where the one before left the selection, unless the caret is set.
TEST_F(EditorTest, FindForwardFindsASelectedMatchAgainBackwardTheOneBefore) {
    VoskTextDocument* w = Holding("abc x abc y abc z");
    w->SelectRange(6, 9);  // the second "abc"
    AnswerSearch("abc", "forward");
    EXPECT_TRUE(appl->DoCommand(Cmd::Find));
    EXPECT_EQ(w->SelectionStart(), 6) << "forward starts at the selection: the match again";
    EXPECT_EQ(w->lastFindFound, 1);
    EXPECT_TRUE(appl->DoCommand(Cmd::FindNext));
    EXPECT_EQ(w->SelectionStart(), 12) << "Find Next goes one further";
    appl->UpdateMenus();
    EXPECT_TRUE(appl->Frame()->Action(Cmd::FindNext)->isEnabled());
    // A Find Next without a result shows no alert: the list checked further down holds the one
    // "Not found" of the later Find. DoCommand still answers true, which tells that the command
    // was handled and not that it found something.
    EXPECT_TRUE(appl->DoCommand(Cmd::FindNext));
    EXPECT_EQ(w->SelectionStart(), 12) << "nothing further: the selection stays";
    EXPECT_EQ(w->lastFindFound, 0);
    appl->UpdateMenus();
    EXPECT_FALSE(appl->Frame()->Action(Cmd::FindNext)->isEnabled()) << "greyed after a Find Next that found nothing";

    AnswerSearch("ABC", "backward");
    EXPECT_TRUE(appl->DoCommand(Cmd::Find));
    // The search starts from the selection at 12, so 6 is the nearest match. Capitals match the
    // small letters because case is ignored, and the Find Next after it keeps the backward
    // direction and reaches 0.
    EXPECT_EQ(w->SelectionStart(), 6) << "backward: the nearest match before the selection";
    EXPECT_TRUE(appl->DoCommand(Cmd::FindNext));
    EXPECT_EQ(w->SelectionStart(), 0);
    AnswerSearch("abc", "fileBeginning");
    w->SetCaret(16);
    EXPECT_TRUE(appl->DoCommand(Cmd::Find));
    EXPECT_EQ(w->SelectionStart(), 0) << "from the beginning";
    AnswerSearch("c y|z", "forward", true);
    w->SetCaret(3);
    EXPECT_TRUE(appl->DoCommand(Cmd::Find));
    // Both alternatives occur after the caret at 3, "c y" at 8 and "z" at 16; the earlier one
    // wins.
    EXPECT_EQ(w->SelectionStart(), 8) << "a regular expression";
    EXPECT_EQ(w->SelectionEnd(), 11);
    AnswerSearch("nowhere", "forward");
    EXPECT_TRUE(appl->DoCommand(Cmd::Find));
    EXPECT_EQ(RecordedAlerts(), (std::vector<std::string>{"Not found"}));
    // Oldest first, and a text searched twice stands once: "abc" was entered two times. Texts that
    // differ in case are separate entries.
    EXPECT_EQ(TheSearchState().findHistory, (std::vector<std::string>{"abc", "ABC", "c y|z", "nowhere"}));
    // An expression that cannot be read says why; a long line is searched whole.
    AnswerSearch("(abc", "fileBeginning", true);
    EXPECT_TRUE(appl->DoCommand(Cmd::Find));
    ASSERT_EQ(RecordedAlerts().size(), 2u);
    // rfind with position 0 tests for a prefix, so the reason given by the expression library
    // after it is left open.
    EXPECT_EQ(RecordedAlerts()[1].rfind("Bad regular expression", 0), 0u);
    EXPECT_EQ(w->lastFindFound, 0);
    w->SelectAll();
    w->ReplaceSelection(std::string(100000, 'a') + "z\n");
    AnswerSearch("^a+$|z", "fileBeginning", true);
    EXPECT_TRUE(appl->DoCommand(Cmd::Find));
    // "^a+$" must fail because the run of a's is followed by z in the same line. The match is
    // therefore the z behind 100000 characters, and a piece of the line taken for a whole line
    // would give 0 instead.
    EXPECT_EQ(w->SelectionStart(), 100000);
}

// Answers the replace dialog: find, replace with, prompt or not, regex or not, OK.
void AnswerReplace(const std::string& find, const std::string& with, bool prompt, bool regex = false) {
    // Both boxes are compared before clicking, since a click toggles them and the prompt setting
    // is changed by a Replace All in an earlier run.
    WhenModalTitled("Replace String Parameters", [=](QWidget* modal) {
        wizardtest::DialogDriver d(modal);
        d.TypeCombo("findText", find.c_str());
        d.TypeCombo("replaceText", with.c_str());
        if (d.Checked("promptOnReplace") != prompt) d.Click("promptOnReplace");
        if (d.Checked("useRegex") != regex) d.Click("useRegex");
        d.Click("ok");
    });
}

// The Replace question answered once for each button given (or key, or close box).
void AnswerQuestions(std::vector<QString> answers) {
    // Ends the chain: with no answers left, no further handler is set up.
    if (answers.empty()) return;
    WhenModalTitled("Replace", [answers](QWidget* d) mutable {
        const QString answer = answers.front();
        answers.erase(answers.begin());
        // The handler for the next question is set up before this one is answered, because the
        // answer can bring up the next question at once. A question without a handler would wait
        // for input that does not come.
        AnswerQuestions(answers);
        if (answer == "Escape") QTest::keyClick(d, Qt::Key_Escape);
        else if (answer == "Return") QTest::keyClick(d, Qt::Key_Return);
        else if (answer == "close") d->close();
        else
            for (QPushButton* b : d->findChildren<QPushButton*>())
                if (b->text() == answer) b->click();
    });
}

TEST_F(EditorTest, ReplaceDoublesEachOnceAndTheQuestionDecides) {
    VoskTextDocument* w = Holding("a ba a");
    AnswerReplace("a", "aa", false);
    EXPECT_TRUE(appl->DoCommand(Cmd::Replace));
    // In "a ba a" each of the three letters is doubled once. Searching the inserted "aa" again
    // would find a new match each time and not end.
    EXPECT_EQ(w->Text(), "aa baa aa") << "the search goes on after each inserted text";
    EXPECT_EQ(UndoName(w), "Replace");
    EXPECT_TRUE(w->Undo());
    EXPECT_EQ(w->Text(), "a ba a") << "all replacements in one step";

    struct Case {
        std::vector<QString> answers;
        const char* result;
        int promptAfter;
    };
    // Cancel keeps what was replaced before it, so the first row has the middle letter doubled.
    // Return acts as Replace. Replace All finishes without asking and switches the prompt off for
    // later searches, while the other ways out leave it on.
    const Case cases[] = {
        {{"Skip", "Replace", "Cancel"}, "a baa a", 1},
        {{"Replace", "Replace All"}, "aa baa aa", 0},
        {{"Return", "Skip", "Skip"}, "aa ba a", 1},
        {{"Escape"}, "a ba a", 1},
        {{"close"}, "a ba a", 1},
    };
    for (const Case& c : cases) {
        w->SelectAll();
        w->ReplaceSelection("a ba a");
        w->SetCaret(0);
        // The question appears after the parameter dialog, inside the same command, so both sets
        // of answers must be ready before DoCommand.
        AnswerQuestions(c.answers);
        AnswerReplace("a", "aa", true);
        EXPECT_TRUE(appl->DoCommand(Cmd::Replace));
        EXPECT_EQ(w->Text(), c.result) << c.answers.front().toStdString();
        EXPECT_EQ(TheSearchState().promptOnReplace, c.promptAfter) << c.answers.front().toStdString();
    }
    // A regular expression with a part of the match in the replacement; a match of nothing
    // does not loop.
    w->SelectAll();
    w->ReplaceSelection("x=1 y=22");
    AnswerReplace("(\\w)=(\\d+)", "\\2:\\1", false, true);
    EXPECT_TRUE(appl->DoCommand(Cmd::Replace));
    // The parts change places: in "x=1" part 1 is "x" and part 2 is "1", which gives "1:x".
    EXPECT_EQ(w->Text(), "1:x 22:y");
    AnswerReplace("q*", "-", false, true);
    EXPECT_TRUE(appl->DoCommand(Cmd::Replace));
    // There is no q, so the expression matches the empty text at each of the nine places around
    // the eight characters, both ends included. The search has to step on by one character after
    // an empty match.
    EXPECT_EQ(w->Text(), "-1-:-x- -2-2-:-y-");
    AnswerReplace("absent", "x", false);
    RecordedAlerts().clear();
    EXPECT_TRUE(appl->DoCommand(Cmd::Replace));
    EXPECT_EQ(RecordedAlerts(), (std::vector<std::string>{"Not found"}));
}

// The letters stand at 0, 2, 4 and 6. The selection from 2 to 5 covers the middle two, so the
// outer ones must stay.
TEST_F(EditorTest, ReplaceInTheSelectionStaysInsideIt) {
    VoskTextDocument* w = Holding("a a a a");
    w->SelectRange(2, 5);
    bool bothOffered = false;
    // Capturing by reference works here because the dialog opens and closes within the DoCommand
    // below, while the flag still exists.
    WhenModalTitled("Replace String Parameters", [&](QWidget* d) {
        bothOffered = DialogItem(d, 7)->isEnabled() && DialogItem<QRadioButton>(d, 8)->isChecked();
        SetItemText(d, 4, "a");
        SetItemText(d, 6, "b");
        if (DialogItem<QAbstractButton>(d, 9)->isChecked()) Click(d, 9);
        Click(d, 1);
    });
    EXPECT_TRUE(appl->DoCommand(Cmd::Replace));
    EXPECT_TRUE(bothOffered) << "with a selection the highlighted block is offered, and chosen";
    EXPECT_EQ(w->Text(), "a b b a");
}

TEST_F(EditorTest, TheStatusLineFollowsTheCaret) {
    VoskTextDocument* w = NewTextWindow();
    // Line and column count from 1. The blank at the end stays when there is no "Modified" to
    // follow it.
    EXPECT_EQ(w->FormatStatusText(), "Line 1:Col 1 ");
    w->ReplaceSelection("ab\n");
    // Typed as real keys into the editor component, so the caret moves as it does for a user: two
    // characters put it in column 3.
    QTest::keyClicks(Editor(w), "cd");
    EXPECT_EQ(w->FormatStatusText(), "Line 2:Col 3 Modified");
    QTest::qWait(100);  // the component tells of the caret's move when it paints
    EXPECT_EQ(appl->Frame()->Status()->Text(), "Line 2:Col 3 Modified");
}

// The lines start at 0, 4, 8 and 14, so the carets at 5 and 9 set the marker on the second and
// then on the third line.
TEST_F(EditorTest, TheMarkerMarksOneLine) {
    VoskTextDocument* w = Holding("one\ntwo\nthree\nfour\n");
    EXPECT_FALSE(w->HasMarker());
    w->GotoMarker();
    EXPECT_EQ(w->CaretPosition(), 0) << "no marker: nothing happens";
    w->SetCaret(5);
    EXPECT_TRUE(appl->DoCommand(Cmd::SetMarker));
    w->SetCaret(9);
    EXPECT_TRUE(appl->DoCommand(Cmd::SetMarker));
    // The last argument is a mask of marker numbers, and 2 is the bit of marker 1. Lines count
    // from 0 here, so 2 is "three"; had the first mark stayed, the answer would be 1.
    EXPECT_EQ(w->Sci(S::SCI_MARKERNEXT, 0, 2), 2) << "only the last line marked keeps it";
    w->SetCaret(0);
    EXPECT_TRUE(appl->DoCommand(Cmd::SelectToMarker));
    EXPECT_EQ(w->SelectionStart(), 0);
    EXPECT_EQ(w->SelectionEnd(), 14) << "to the start of the line after the marked one";
    w->SetCaret(17);
    EXPECT_TRUE(appl->DoCommand(Cmd::SelectToMarker));
    // Seen from the caret at 17 the marked line lies above. Its start at 8 is taken, so the marked
    // line is part of the selection in both directions.
    EXPECT_EQ(w->SelectionStart(), 8) << "from the marked line when it lies before";
    EXPECT_TRUE(appl->DoCommand(Cmd::GotoMarker));
    EXPECT_EQ(w->CaretPosition(), 8);
    w->SetCaret(12);
    EXPECT_TRUE(appl->DoCommand(Cmd::SelectToTop));
    EXPECT_EQ(w->SelectionStart(), 0);
    EXPECT_EQ(w->SelectionEnd(), 12);
}

TEST_F(EditorTest, AnActionThatChangedNothingLeavesNoUndoStep) {
    VoskTextDocument* w = NewTextWindow();
    QTest::keyClicks(Editor(w), "abc");
    w->Cut();     // no selection
    w->Delete();  // likewise
    // Neither call had text to remove, so the top action is still the typing. An empty step would
    // make the user's next Undo appear to do nothing.
    EXPECT_EQ(UndoName(w), "Typing");
    // The three key strokes form one action, so a single Undo empties the window.
    EXPECT_TRUE(w->Undo());
    EXPECT_EQ(w->Text(), "");
}

TEST_F(EditorTest, TheContextMenuOffersTheLineCommands) {
    VoskTextDocument* w = Holding("x\ny\n");
    QStringList greyed;
    // The menu runs its own event loop and holds up ContextMenu until it closes, so the checks are
    // put on a timer beforehand. The references stay valid because the timer fires while that call
    // is still running.
    QTimer::singleShot(50, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && !a->isEnabled() && a->text() != "Paste") greyed << a->text();
        for (QAction* a : menu->actions())
            if (a->text() == "Indent Lines") menu->setActiveAction(a);
        // Return triggers the action made active above and closes the menu, which lets ContextMenu
        // return.
        QTest::keyClick(menu, Qt::Key_Return);
    });
    w->ContextMenu(plat::PackPoint(10, 10));
    // Insert Function and the variable lookups are offered: the input window runs no lines.
    EXPECT_EQ(greyed, (QStringList{"Cut", "Copy", "Delete", "Goto Marker", "Select to Marker"}));
    EXPECT_EQ(w->Text(), "   x\ny\n");
}

}  // namespace
