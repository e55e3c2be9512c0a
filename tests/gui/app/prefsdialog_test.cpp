// The Preferences dialog: its checks, the values it applies for the session, "Make
// Permanent?" writing the preferences file, the editor font reaching every text window, the
// FRED key shown masked, and the procedure search-path dialog.
#include <Qsci/qsciscintillabase.h>
#include <QFontDialog>
#include <QPlainTextEdit>
#include <QTest>

#include "app/interpreter.h"
#include "app/prefsdialog.h"
#include "app/searchpath.h"
#include "framework/dialogtable.h"
#include "tests/gui/editor_fixture.h"
#include "eval/fn_objects.h"
#include "graphics/recorder.h"
#include "framework/dialog.h"
#include "framework/scrolllist.h"
#include "platform/gui/docwindow.h"
#include "platform/gui/foldertabs.h"

namespace {

using S = QsciScintillaBase;

// An item of the search path dialog by its name (a name the table lacks fails the test).
int SearchPathItem(const char* name) {
    // ItemOf gives 0 for a name it does not know, and the check below does not end the test, so
    // the caller still gets that 0.
    const int item = SearchPathDialogTable().ItemOf(name);
    EXPECT_NE(item, 0) << name;
    return item;
}

// A line ends at \r\n, \n or a lone \r, and blanks and semicolons at its end are dropped. The
// first empty line ends the list: in the second case it follows /a, so /ignored is not read. \r\n
// has to count as one break, or /b in the first case would be lost in the same way.
TEST(SearchPathTest, TheFieldGivesOneFolderALine) {
    struct Case {
        const char* field;
        std::vector<std::string> folders;
    };
    const Case cases[] = {
        {"/a\r\n/b  ;\r\n", {"/a", "/b"}},
        {"/a;;\t\n\n/ignored\n", {"/a"}},
        {"/one\r/two", {"/one", "/two"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseSearchField(c.field), c.folders) << c.field;
}

TEST(SearchPathTest, TheListAddsRemovesReplacesAndMoves) {
    // Lines are counted from 0, so Select({2}) below means /c. Select replaces the earlier
    // selection instead of adding to it, which the later steps depend on.
    SearchPathList list({"/a", "/b", "/c"});
    list.Add("/b");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"/a", "/b", "/c", "/b"})) << "the same folder twice";
    list.Select({2});
    list.MoveUp();
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"/a", "/c", "/b", "/b"}));
    EXPECT_EQ(list.Selection(), (std::vector<bool>{false, true, false, false}));
    list.ReplaceFirstSelected("/new");
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"/a", "/new", "/b", "/b"})) << "the line moved is the one replaced";
    list.Select({0, 3});
    list.MoveDown();
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"/a", "/new", "/b", "/b"})) << "the last line cannot go down";
    list.Select({0});
    list.MoveDown();
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"/new", "/a", "/b", "/b"}));
    // The two removed lines take their selection with them; the lines that slide up into places 0
    // and 1 do not inherit it.
    list.Select({0, 1});
    list.RemoveSelected();
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"/b", "/b"}));
    EXPECT_FALSE(list.HasSelection());
}

// Picks a page of the dialog's folder tabs by clicking its tab.
void ClickTab(QWidget* dialog, int page) {
    // Pages count from 0: Editor, Directories, Graphics, Data Sources. The page must exist, since
    // the index into the tab rectangles is not checked.
    auto* tabs = DialogItem<plat::FolderTabs>(dialog, 5);
    QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->TabRects()[static_cast<size_t>(page)].center());
}

// The view of a dialog's list control.
QWidget* ListView(QWidget* dialog, int item) {
    // Keys and mouse clicks have to be sent to this inner widget, not to the control around it.
    return DialogItem<plat::DocumentWindow>(dialog, item)->View();
}

// A line of a dialog list as the list shows it.
QString DialogLineText(QWidget* dialog, int item, std::int64_t line) {
    // A missing list or a line it cannot give ends in a null string, so the caller's comparison
    // fails instead of the test crashing.
    DialogSelectList* list = DialogOfWindow(dialog)->AttachedList(item);
    std::string text;
    bool selected = false;
    return list && list->GetLineText(line, text, selected) ? QString::fromStdString(text) : QString();
}

// Gives a test its own preferences file, loaded into the shared preferences, and a way to run the
// modal dialog from a function. The preferences and their store are global, so both are put back
// after the test.
class PreferencesTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Taken before LoadPreferences overwrites the shared values. It is also in place if the
        // ASSERT below fails, because googletest still calls TearDown then.
        saved = ThePreferences();
        // A single known line, so a test can tell an untouched file by comparing its whole text.
        Write("prefs", "EDITSIZE=10\n");
        ASSERT_TRUE(PreferenceStore().Open(Path("prefs")));
        LoadPreferences(PreferenceStore(), ThePreferences());
    }
    void TearDown() override {
        ThePreferences() = saved;
        // An empty store replaces the one opened on this test's file, so that later code does not
        // go on using it.
        PreferenceStore() = SettingsStore{};
        EditorTest::TearDown();
    }
    // Runs the dialog; act sets its fields, then OK is pressed (the dialog may stay open:
    // then Cancel follows). The answer of the dialog.
    int Run(const std::function<void(QWidget*)>& act) {
        // The handler must be set before the dialog runs, because RunPreferencesDialog returns
        // only when the dialog has closed.
        WhenModalTitled("Vosk Preferences", [=](QWidget* d) {
            act(d);
            Click(d, 1);
            // A dialog still visible has refused OK. Without the Cancel it would stay open and the
            // test would hang. The answer is then 0, against 1 for an accepted OK.
            if (d->isVisible()) Click(d, 2);
        });
        return RunPreferencesDialog();
    }
    Preferences saved;
};

TEST_F(PreferencesTest, NumbersOutOfTheirRangeAreRefused) {
    struct Case {
        const char* indent;
        const char* width;
        const char* alert;
    };
    // Each case has one bad field, the indent (item 13) or the width (item 15), so exactly one
    // complaint is expected. For example, 19 and 250 are outside the range of the width while 80
    // is inside it.
    const Case cases[] = {
        {"0", "80", "Value is too Small"},
        {"3", "250", "Value is too Large"},
        {"3", "", "Value must be provided"},
        {"x3", "80", "Ill-Formatted Number"},
        {"3", "19", "Value is too Small"},
    };
    for (const Case& c : cases) {
        // The alerts add up from one run to the next, so the list is emptied for each case.
        RecordedAlerts().clear();
        EXPECT_EQ(Run([&](QWidget* d) {
                      SetItemText(d, 13, c.indent);
                      SetItemText(d, 15, c.width);
                  }),
                  0)
            << c.alert;
        EXPECT_EQ(RecordedAlerts(), (std::vector<std::string>{c.alert}));
        EXPECT_EQ(ThePreferences().indent, 3) << "nothing taken";
    }
}

TEST_F(PreferencesTest, EachTabShowsItsOwnPageAndAComplaintShowsTheEditorPage) {
    struct Page {
        int first, last;
    };
    // First and last items of the pages in tab order. The ranges join without a gap from 6 to 46,
    // so an item belongs to exactly one page: the indent, 13, to page 0 and the FRED key, 35, to
    // page 3.
    const Page pages[] = {{6, 15}, {16, 29}, {30, 33}, {34, 46}};
    std::vector<std::string> wrong;
    bool fieldShown = false;
    QString focused;
    const auto act = [&](QWidget* d) {
        // The round ends on page 3, so that the refusal below has to switch the page to show the
        // bad field.
        for (const int page : {3, 1, 2, 0, 3}) {
            ClickTab(d, page);
            // Items of the other pages are looked at as well, so one that stays visible after a
            // switch is noted too.
            for (int item = 6; item <= 46; ++item) {
                const bool on = item >= pages[page].first && item <= pages[page].last;
                if (DialogItem(d, item)->isVisible() != on)
                    wrong.push_back("page " + std::to_string(page) + " item " + std::to_string(item));
            }
        }
        // On the Data Sources page, a bad indent refuses OK with the Editor page shown.
        SetItemText(d, 13, "0");
        Click(d, 1);
        // Page and focus are read here, while the dialog is open. Item 13 visible and item 35
        // hidden means the Editor page has replaced Data Sources.
        fieldShown = DialogItem(d, 13)->isVisible() && !DialogItem(d, 35)->isVisible();
        focused = d->focusWidget() ? d->focusWidget()->objectName() : QString();
        // Mended because Run presses OK once more after this function; that second OK is the one
        // that closes the dialog with 1.
        SetItemText(d, 13, "3");
    };
    RecordedAlerts().clear();
    // 0 answers No to "Make Permanent?", and 1 answers Yes.
    YesNoAnswer() = 0;
    EXPECT_EQ(Run(act), 1);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(wrong.empty()) << wrong.front();
    EXPECT_EQ(RecordedAlerts(), (std::vector<std::string>{"Value is too Small"}));
    EXPECT_TRUE(fieldShown);
    EXPECT_EQ(focused.toStdString(), "item1013");
}

TEST_F(PreferencesTest, OkAppliesForTheSessionAndOnlyYesWritesTheFile) {
    bool masked = false;
    std::string shownAddress;
    const auto act = [&](QWidget* d) {
        SetItemText(d, 13, "4");
        SetItemText(d, 29, ".log");
        // The semicolon and the blank at the line ends are trimmed, and the empty line ends the
        // list, so /dropped must not reach searchList.
        DialogItem<QPlainTextEdit>(d, 20)->setPlainText("/procs/one;\n/procs/two \n\n/dropped");
        masked = DialogItem<QLineEdit>(d, 35)->echoMode() == QLineEdit::Password;
        SetItemText(d, 35, "0123456789abcdef0123456789abcdef");
        // No address in the file: the field shows the service's own.
        shownAddress = DialogItem<QLineEdit>(d, 46)->text().toStdString();
        SetItemText(d, 46, "https://fred.example.test");
        Click(d, 9);  // Buffer Text Output off
    };
    YesNoAnswer() = 0;
    EXPECT_EQ(Run(act), 1);
    EXPECT_TRUE(masked) << "the key is shown as dots";
    EXPECT_EQ(RecordedQuestions(), (std::vector<std::string>{"Make Permanent?"}));
    const Preferences& p = ThePreferences();
    EXPECT_EQ(p.indent, 4);
    // The leading dot typed in the field is not kept.
    EXPECT_EQ(p.batch, "log");
    EXPECT_EQ(p.bufferOut, 0);
    EXPECT_EQ(p.searchList, (std::vector<std::string>{"/procs/one", "/procs/two"}));
    EXPECT_STREQ(PreferenceText("FRED"), "0123456789abcdef0123456789abcdef") << "the session uses the new key";
    EXPECT_EQ(shownAddress, "https://api.stlouisfed.org");
    EXPECT_STREQ(PreferenceText("FREDURL"), "https://fred.example.test") << "and the new address";
    EXPECT_EQ(Read(Path("prefs")), "EDITSIZE=10\n") << "No writes nothing";

    YesNoAnswer() = 1;
    // This run changes no field. What the file gets therefore comes from the values the first run
    // applied to the session.
    EXPECT_EQ(Run([](QWidget*) {}), 1);
    const std::string file = Read(Path("prefs"));
    // Folders are numbered from 0 with their count in n_SEARCH, here 2, and SEARCH repeats the
    // first folder.
    for (const char* line : {"INDENT=4\n", "BATCH=log\n", "BUFFEROUT=0\n", "0_SEARCH=/procs/one\n", "1_SEARCH=/procs/two\n",
                             "n_SEARCH=2\n", "SEARCH=/procs/one\n", "FRED=0123456789abcdef0123456789abcdef\n",
                             "FREDURL=https://fred.example.test\n"})
        EXPECT_NE(file.find(line), std::string::npos) << line << " in\n" << file;
}

TEST_F(PreferencesTest, ANewEditorFontReachesEveryOpenTextWindow) {
    // Both windows are open before the dialog runs, so the new font has to be carried to existing
    // windows.
    VoskTextDocument* first = Holding("one");
    VoskTextDocument* second = Holding("two");
    QString family;
    const auto act = [&](QWidget* d) {
        // Set before the click on item 10, which opens the font dialog and does not return until
        // it is closed.
        WhenModal([&](QWidget* modal) {
            auto* fonts = qobject_cast<QFontDialog*>(modal);
            if (!fonts) return;
            QFont font = fonts->currentFont();
            font.setPointSize(14);
            fonts->setCurrentFont(font);
            // Read back from the dialog, since the family depends on the fonts of the machine.
            // Only the size, 14, is fixed by the test.
            family = fonts->currentFont().family();
            static_cast<QDialog*>(fonts)->accept();
        });
        Click(d, 10);
    };
    YesNoAnswer() = 0;
    EXPECT_EQ(Run(act), 1);
    EXPECT_EQ(ThePreferences().editSize, 14);
    EXPECT_EQ(QString::fromStdString(ThePreferences().editFace), family);
    for (VoskTextDocument* w : {first, second}) {
        EXPECT_EQ(w->Sci(S::SCI_STYLEGETSIZE, 0), 14);
        char face[64] = {};
        w->SciPointer(S::SCI_STYLEGETFONT, 0, face);
        EXPECT_EQ(QString(face), family);
    }
    EXPECT_EQ(Read(Path("prefs")), "EDITSIZE=10\n") << "applied whatever the answer";
}

TEST_F(PreferencesTest, ALabelTypeTakesTheFontChosenForItInTheNextGraphs) {
    QString shown;
    const auto act = [&](QWidget* d) {
        ClickTab(d, 2);  // Graphics
        QWidget* list = ListView(d, 31);
        QTest::keyClick(list, Qt::Key_Down);  // the subheader
        WhenModal([](QWidget* modal) {
            auto* fonts = qobject_cast<QFontDialog*>(modal);
            if (!fonts) return;
            QFont font = fonts->currentFont();
            font.setPointSize(30);
            fonts->setCurrentFont(font);
            static_cast<QDialog*>(fonts)->accept();
        });
        Click(d, 32);
        shown = DialogLineText(d, 31, 1);
    };
    YesNoAnswer() = 0;
    const std::int64_t header = GraphSettings()[0];
    EXPECT_EQ(Run(act), 1);
    EXPECT_TRUE(shown.startsWith("Subheader: ")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(", 30 points, italic")) << shown.toStdString();
    RunInterpreterJobs();  // the interpreter takes them between two statements
    // The low ten bits hold the size and a style flag: 0x200 | 30 is 0x21E. The flag was set
    // before and shows as "italic" in the list line.
    EXPECT_EQ(GraphSettings()[1] & 0x3FF, 0x200 | 30) << "the new size, the style kept";
    char face[40] = {};
    // Bits 12 to 15 hold the font number, so the mask gives 0 to 15. Its name must be the one the
    // list showed.
    GraphFontName(static_cast<int>((GraphSettings()[1] >> 12) & 0xF), face);
    EXPECT_TRUE(shown.startsWith(QString("Subheader: ") + face)) << shown.toStdString();
    EXPECT_EQ(GraphSettings()[0], header) << "the other types keep theirs";
    // The fixture restores only the preferences, so this shared entry is put back by hand: the
    // same style flag with size 0x12, which is 18.
    GraphSettings()[1] = 0x212;
}

TEST_F(PreferencesTest, TheSearchPathDialogEditsTheFolderField) {
    const std::string a = (dir / "a").string(), b = (dir / "b").string(), c = (dir / "c").string();
    for (const std::string& f : {a, b, c}) std::filesystem::create_directories(f);
    QString field;
    const auto act = [&](QWidget* d) {
        ClickTab(d, 1);  // Directories
        DialogItem<QPlainTextEdit>(d, 20)->setPlainText(QString::fromStdString(a + "\n" + b));
        // The list goes from a, b to a, b, c by the add; the remove only raises the alert. Moving
        // c up gives a, c, b, replacing it with dir gives a, dir, b, and moving a down gives dir,
        // a, b.
        WhenModalTitled("Procedure Search Directories", [&](QWidget* s) {
            QWidget* list = ListView(s, SearchPathItem("folders"));
            // The folder to choose is arranged before the click, because the click opens the modal
            // folder dialog.
            ChooseWhenModal(QString::fromStdString(c));
            Click(s, SearchPathItem("add"));  // c
            Click(s, SearchPathItem("remove"));  // with nothing selected
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Space);  // c alone selected
            Click(s, SearchPathItem("moveUp"));  // c moves up
            ChooseWhenModal(QString::fromStdString(dir.string()));
            Click(s, SearchPathItem("edit"));  // and is replaced
            QTest::mouseClick(list, Qt::LeftButton, Qt::NoModifier, QPoint(10, 3));  // a alone
            Click(s, SearchPathItem("moveDown"));  // a moves down
            Click(s, 1);
        });
        Click(d, 21);
        field = DialogItem<QPlainTextEdit>(d, 20)->toPlainText();
        // Cancel leaves the field as it was.
        WhenModalTitled("Procedure Search Directories", [](QWidget* s) { Click(s, 2); });
        Click(d, 21);
        EXPECT_EQ(DialogItem<QPlainTextEdit>(d, 20)->toPlainText(), field);
    };
    YesNoAnswer() = 0;
    EXPECT_EQ(Run(act), 1);
    EXPECT_EQ(RecordedAlerts(), (std::vector<std::string>{"Select path to drop"}));
    EXPECT_EQ(field.toStdString(), dir.string() + "\n" + a + "\n" + b);
    // The order made in the inner dialog reaches the session through the folder field, once OK
    // closes the Preferences dialog.
    EXPECT_EQ(ThePreferences().searchList, (std::vector<std::string>{dir.string(), a, b}));
}

}  // namespace
