// The dialogs of QUERY, MENU and SELECT, typed into as a user would while the interpreter
// thread waits for them (their checks run there), and the lag-list dialog and parser.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

#include "wizards/lagdialog.h"
#include "app/userdialogs.h"
#include "core/uicallbacks.h"
#include "tests/gui/modal.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/docwindow.h"
#include "tests/gui/shell_fixture.h"

namespace {

// Drives dialogs from inside their own modal loops: a test first hands WhenModal a callback, then
// starts the call that blocks in the dialog, and the callback types, clicks and copies what it
// sees into the test's locals. The asserts follow once that call has returned. QUERY, MENU and
// SELECT are reached through typed programs, whose results are read back from the input window's
// text; the layout, list and lag code is called directly. Controls are found by object name, item1
// being OK and item2 Cancel. The lag tests replace the global Alert callback and reset it at their
// end.
QLineEdit* Edit(QWidget* dialog) {
    return dialog->findChild<QLineEdit*>();
}

void Press(QWidget* dialog, int id) {
    dialog->findChild<QAbstractButton*>(QString("item%1").arg(id))->click();
}

// The text of the next message box that comes over the dialog; it is answered with OK.
void AnswerNextBox(QWidget* dialog, std::vector<std::string>& texts) {
    // The function returns at once; the timer fires later, inside the event loop that runs while
    // the message box is up. It deletes itself only after answering a box, so dialog and texts
    // must live until then.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, dialog, &texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == dialog) return;
        // Stopped before the click, so that one call answers one box and a following box needs a
        // call of its own.
        timer->stop();
        timer->deleteLater();
        texts.push_back(box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
}

// A test before may have ended the application's event loop, after which a dialog's loop
// would end at once; running the application's loop again clears that.
void ClearEndedLoop() {
    // The exit is queued first because exec blocks: the zero timer fires once the loop turns and
    // makes it return.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// ---- QUERY's layout ----

struct QueryLayoutCase {
    const char* prompt;
    std::vector<std::string> lines;
    bool under;
};

// The template is checked as data, without a window. A prompt of 29 characters leaves the field
// beside it, one of 30 puts it under. Two backslashes break the line, and two short halves still
// count as beside. The 70 characters wrap at a space: 55 + 1 + 8 gives a first line of 64, and the
// last 5 go to the second.
TEST(QueryDialogLayoutTest, ThePromptsLengthPutsTheFieldBesideOrUnderIt) {
    const std::string seventy = std::string(55, 'x') + " " + std::string(8, 'y') + " " + std::string(5, 'z');
    ASSERT_EQ(seventy.size(), 70u);
    const std::string twentyNine(29, 'p'), thirty(30, 'p');
    const QueryLayoutCase cases[] = {
        {nullptr, {"Enter Information"}, false},
        {twentyNine.c_str(), {twentyNine}, false},
        {thirty.c_str(), {thirty}, true},
        {"a\\\\b", {"a", "b"}, false},
        {seventy.c_str(), {std::string(55, 'x') + " " + std::string(8, 'y'), std::string(5, 'z')}, true},
    };
    for (const QueryLayoutCase& c : cases) {
        int items = 0;
        const plat::DialogTemplate t = QueryDialogTemplate(c.prompt, items);
        const std::string name = c.prompt ? c.prompt : "(none)";
        EXPECT_EQ(t.title, "User Query");
        // Two buttons at 0 and 1, the prompt lines from 2 and the field at the end make lines + 3,
        // so items - 2 is the last prompt line.
        ASSERT_EQ(items, static_cast<int>(c.lines.size()) + 3) << name;
        ASSERT_EQ(t.items.size(), static_cast<size_t>(items));
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(t.items[i + 2].text, c.lines[i]) << name;
        const plat::DialogItemTemplate& last = t.items[items - 2];
        const plat::DialogItemTemplate& field = t.items[items - 1];
        EXPECT_EQ(field.classAtom, plat::kClassEdit);
        if (c.under) {
            EXPECT_GE(field.y, last.y + last.cy + 10) << name;
            EXPECT_EQ(field.x, 10) << name;
        } else {
            EXPECT_GE(field.x, last.x + last.cx) << name;
            EXPECT_LT(field.y, last.y + last.cy) << name << ": on the prompt's row";
        }
        // The buttons under everything.
        EXPECT_GT(t.items[0].y, field.y + field.cy);
    }
}

// ---- the dialogs with the interpreter waiting ----

class InstructionDialogTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        ClearEndedLoop();
        InterpreterShellTest::SetUp();
    }
};

// The display on the same line runs before the query, so its 42 must be in the window while the
// dialog is up; only the callback can tell, as afterwards it would be there in any case. Return
// acts as OK: status becomes 1 and n becomes 7.
TEST_F(InstructionDialogTest, AQueryTakesTheTypedValueAfterTheOutputBeforeItIsShown) {
    std::string title, prompt, shownBefore;
    WhenModal([&](QWidget* dialog) {
        title = dialog->windowTitle().toStdString();
        for (QLabel* l : dialog->findChildren<QLabel*>()) prompt += l->text().toStdString();
        shownBefore = io->Text();
        QTest::keyClicks(Edit(dialog), "7");
        QTest::keyClick(Edit(dialog), Qt::Key_Return);
    });
    Run(io, "display 42 ; query(prompt=\"How many lags\",status=ok) n");
    Run(io, "display ok n");
    EXPECT_EQ(title, "User Query");
    EXPECT_EQ(prompt, "How many lags");
    EXPECT_NE(shownBefore.find("\n42\n"), std::string::npos) << "the output was flushed first: " << shownBefore;
    EXPECT_NE(io->Text().find("display ok n\n1             7\n"), std::string::npos) << io->Text();
}

// Three answers fail in three ways: spaces count as blank, 1+ does not compile, and -3 compiles
// but breaks n>0. After each the dialog must still be visible with the whole answer selected, so
// that typing replaces it; 5 then closes it.
TEST_F(InstructionDialogTest, ABlankOrRejectedAnswerKeepsTheQueryOpen) {
    std::vector<std::string> boxes;
    std::vector<bool> stayed, reselected;
    WhenModal([&](QWidget* dialog) {
        QLineEdit* edit = Edit(dialog);
        for (const char* answer : {"   ", "1+", "-3"}) {
            AnswerNextBox(dialog, boxes);
            edit->setText(answer);
            Press(dialog, 1);
            stayed.push_back(dialog->isVisible());
            reselected.push_back(edit->hasSelectedText() && edit->selectedText() == edit->text());
        }
        edit->setText("5");
        Press(dialog, 1);
    });
    // 0.5 satisfies n>0, so the refusal of -3 shows that verify sees the typed value and not the
    // old one.
    Run(io, "compute n = 0.5");
    Run(io, "query(prompt=\"Lags\",verify=n>0,errors=\"Lags must be positive\",status=ok) n");
    Run(io, "display ok n");
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0], "Please enter value into the text box.\nUse Cancel if you want to skip");
    EXPECT_EQ(boxes[1], "110. The expression is incomplete") << "the compiler's error";
    EXPECT_EQ(boxes[2], "Lags must be positive");
    EXPECT_EQ(stayed, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(reselected, (std::vector<bool>{true, true, true}));
    EXPECT_NE(io->Text().find("display ok n\n1             5\n"), std::string::npos) << io->Text();
    EXPECT_EQ(LastErrorAvailable.load(), 0) << "the typing errors were the dialog's, not the run's";
}

// The field is filled from the variable with six decimals, 3.25 appearing as 3.250000. Escape is
// Cancel, so status becomes 0 and n still prints as 3.25.
TEST_F(InstructionDialogTest, AnInitialValueIsShownSelectedAndCancelKeepsTheVariable) {
    std::string shown;
    bool selected = false;
    WhenModal([&](QWidget* dialog) {
        shown = Edit(dialog)->text().toStdString();
        selected = Edit(dialog)->selectedText() == Edit(dialog)->text();
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    Run(io, "compute n = 3.25");
    Run(io, "query(initialize,status=ok) n");
    Run(io, "display ok n");
    EXPECT_EQ(shown, "3.250000");
    EXPECT_TRUE(selected);
    EXPECT_NE(io->Text().find("display ok n\n0          3.25\n"), std::string::npos) << io->Text();
}

// A menu of n choices, the k-th writing its number.
std::string MenuProgram(int n) {
    std::string program = "menu \"Pick a block\"\n";
    for (int k = 1; k <= n; ++k)
        program += "choice \"Block " + std::to_string(k) + "\"\n  display \"ran\" " + std::to_string(k) + "\nend choice\n";
    return program + "end menu\ndisplay \"status\" %menustatus\n";
}

// The thirteenth choice is accepted by the program but gets no button. The third button is named
// item1006, and choosing it must run block 3 and set the status to 3.
TEST_F(InstructionDialogTest, AMenuOfThirteenChoicesShowsTwelveAndRunsTheMarkedOne) {
    int radios = 0;
    bool firstMarked = false;
    std::string title;
    WhenModal([&](QWidget* dialog) {
        title = dialog->windowTitle().toStdString();
        const auto buttons = dialog->findChildren<QRadioButton*>();
        radios = static_cast<int>(buttons.size());
        firstMarked = buttons.front()->isChecked();
        QTest::mouseClick(dialog->findChild<QRadioButton*>("item1006"), Qt::LeftButton);
        Press(dialog, 1);
    });
    RunLines(MenuProgram(13));
    EXPECT_EQ(title, "Choose Action");
    EXPECT_EQ(radios, 12);
    EXPECT_TRUE(firstMarked);
    // A copy, because its length marks where the second run's text begins; the check after Cancel
    // searches from there.
    const std::string text = io->Text();
    EXPECT_NE(text.find("\nran 3\nstatus 3\n"), std::string::npos) << text;

    PressWhenModal(Qt::Key_Escape);
    RunLines(MenuProgram(3));
    // The status line has to follow the echoed program directly, so a ran line from any block
    // would break the match.
    EXPECT_NE(io->Text().find("end menu\ndisplay \"status\" %menustatus\nstatus 0\n", text.size()), std::string::npos)
        << "Cancel runs no block: " << io->Text().substr(text.size());
}

// The list control of the selection dialog.
plat::DocumentWindow* ListOf(QWidget* dialog) {
    // Ask this only of a selection dialog: in the lag dialog the same id is a label, and the cast
    // would give null.
    return dynamic_cast<plat::DocumentWindow*>(dialog->findChild<QWidget*>("item1004"));
}

TEST_F(InstructionDialogTest, SeveralPicksComeBackInListOrderAndNoneGivesAnEmptyVector) {
    std::string lines = "allocate 4\n";
    for (int i = 1; i <= 5; ++i) lines += "set s" + std::to_string(i) + " = t\n";
    lines += "declare vect[integer] picks\n";
    RunLines(lines);
    WhenModal([&](QWidget* dialog) {
        QWidget* view = ListOf(dialog)->View();
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 3));
        QTest::keyClick(view, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Space);
        QTest::keyClick(view, Qt::Key_Return);  // OK: the list leaves Return to the dialog
    });
    Run(io, "select(series,status=ok) n picks");
    Run(io, "display ok n picks(1) picks(2) picks(3)");
    EXPECT_NE(io->Text().find("\n1 3 1 2 4\n"), std::string::npos) << io->Text();
    WhenModal([](QWidget* dialog) { Press(dialog, 1); });
    Run(io, "select(series,status=ok) n picks");
    Run(io, "display ok n %rows(picks)");
    EXPECT_NE(io->Text().find("\n1 0 0\n"), std::string::npos) << io->Text();
}

// ---- the selection dialog on its own ----

std::vector<SelectionRecord> Records(int n) {
    std::vector<SelectionRecord> records(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::snprintf(records[i].text, sizeof records[i].text, "SERIES%02d", i + 1);
        records[i].value = 101 + i;
    }
    return records;
}

class SelectionDialogTest : public testing::Test {
protected:
    void SetUp() override {
        ClearEndedLoop();
        appl = NewApplication();
    }
    void TearDown() override { appl.reset(); }
    std::unique_ptr<VoskAppl> appl;
};

// 25 records exceed the page of 20 and leave 25 - 20 = 5 as the last top row; 3 records shrink the
// page to 3 and leave 0. The double click lands on the third row, whose value is 101 + 2 = 103,
// and gives the modal result 1, as OK does.
TEST_F(SelectionDialogTest, AListOfTwentyFiveShowsTwentyRowsAndADoubleClickIsOK) {
    for (const int n : {25, 3}) {
        const std::vector<SelectionRecord> records = Records(n);
        EList entries;
        // The entries are addresses stored as integers, so records must neither move nor go away
        // while the dialog runs.
        for (const SelectionRecord& r : records) entries.AddUnique(reinterpret_cast<std::uint64_t>(&r));
        SelectItemList list(kListDoubleClicks, &entries);
        const plat::DialogTemplate t = SelectDialogTemplate("Pick a series", records);
        SelectItemClass dialog(t, list);
        std::int64_t page = 0, lastTop = 0;
        std::string title;
        WhenModal([&](QWidget* modal) {
            title = modal->windowTitle().toStdString();
            page = list.page;
            lastTop = list.lastTop;
            QWidget* view = ListOf(modal)->View();
            // The middle of the third row: a line height of 16 would give 2 * 16 + 8 = 40, between
            // 32 and 48.
            const QPoint third(10, 2 * list.lineHeight + list.lineHeight / 2);
            QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, third);
            QTest::mouseDClick(view, Qt::LeftButton, Qt::NoModifier, third);
            QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, third);
        });
        EXPECT_EQ(dialog.RunModal(), 1) << n;
        EXPECT_EQ(title, "Selection");
        EXPECT_EQ(page, std::min(n, 20)) << "rows shown of " << n;
        EXPECT_EQ(lastTop, std::max(0, n - 20)) << n;
        ASSERT_NE(dialog.chosen, nullptr);
        EXPECT_EQ(dialog.chosen->value, 103);
    }
}

// OK without a pick is still OK: it returns 1 with picks empty in both modes, and the initial 99
// shows that old contents are cleared. Cancel, by button or Escape, returns 0.
TEST_F(SelectionDialogTest, OKWithNothingChosenGivesNoPick) {
    const std::vector<SelectionRecord> records = Records(4);
    std::vector<std::int64_t> picks{99};
    for (const int multiple : {0, 1}) {
        WhenModal([](QWidget* dialog) { Press(dialog, 1); });
        EXPECT_EQ(SelectItemRun(nullptr, records, multiple, picks), 1);
        EXPECT_TRUE(picks.empty()) << multiple;
    }
    // Tab leaves the list for the next control, Shift+Tab for the one before.
    std::string afterTab, afterBacktab;
    // The focus runs in a ring, so Tab from the list reaches OK and Shift+Tab reaches Cancel. The
    // list takes the focus back in between, or the second key would not start from it.
    WhenModal([&](QWidget* dialog) {
        QWidget* view = ListOf(dialog)->View();
        QTest::keyClick(view, Qt::Key_Tab);
        afterTab = dialog->focusWidget()->objectName().toStdString();
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab, Qt::ShiftModifier);
        afterBacktab = dialog->focusWidget()->objectName().toStdString();
        Press(dialog, 2);
    });
    EXPECT_EQ(SelectItemRun(nullptr, records, 0, picks), 0);
    EXPECT_EQ(afterTab, "item1");
    EXPECT_EQ(afterBacktab, "item2");
    // Cancel (Escape, which a list of several picks leaves to the dialog).
    WhenModal([](QWidget* dialog) { QTest::keyClick(ListOf(dialog)->View(), Qt::Key_Escape); });
    EXPECT_EQ(SelectItemRun(nullptr, records, 1, picks), 0);
}

// ---- lag lists ----

std::mutex alertsMutex;
std::vector<std::string> alerts;
void RecordAlert(const char* text) {
    std::lock_guard lock(alertsMutex);
    alerts.push_back(text ? text : "");
}

// For a refused text, message is the single alert expected and lags is not compared; for an
// accepted one message is null and position 0.
struct LagCase {
    const char* text;
    int parsed;
    std::vector<std::int64_t> lags;
    const char* message;
    int position;
};

constexpr const char* kNeedNumbers =
    "Need numbers or 'TO' separated by spaces\nThis wizard will not accept variables or expressions";

// TO is matched in either case but only as a whole token, so TOO is refused, while a number may
// carry trailing letters: 12abc gives 12. In 1 TO 6 TO 8 the second TO starts at offset 7, which
// is reported, as the 6 that closed one triple cannot open another. An unfinished triple reports 0
// and not the place of its TO.
TEST(LagListTest, NumbersAndTOTriplesOnly) {
    const LagCase cases[] = {
        {"1 2 3", 1, {1, 2, 3}, nullptr, 0},
        {"1 TO 6", 1, {1, kLagTo, 6}, nullptr, 0},
        {"1 TO 6 8 TO 10", 1, {1, kLagTo, 6, 8, kLagTo, 10}, nullptr, 0},
        {"  1   to\t6 ", 1, {1, kLagTo, 6}, nullptr, 0},
        {"-2 +3 12abc", 1, {-2, 3, 12}, nullptr, 0},
        {"", 1, {}, nullptr, 0},
        {"1 TO 6 TO 8", 0, {}, "Improperly positioned TO", 7},
        {"TO 6", 0, {}, "Improperly positioned TO", 0},
        {"1 TO", 0, {}, "TO triple not finished", 0},
        {"1 2 TO", 0, {}, "TO triple not finished", 0},
        {"1 x", 0, {}, kNeedNumbers, 2},
        {"1 TOO 4", 0, {}, kNeedNumbers, 2},
    };
    UICallbacks().Alert = RecordAlert;
    for (const LagCase& c : cases) {
        alerts.clear();
        // Start values that no case expects: 42 must be gone even for the empty text, and -1 shows
        // that position is written on success too.
        std::vector<std::int64_t> lags{42};
        int position = -1;
        EXPECT_EQ(ParseLagList(c.text, lags, position), c.parsed) << c.text;
        if (c.parsed) {
            EXPECT_EQ(lags, c.lags) << c.text;
            EXPECT_TRUE(alerts.empty()) << c.text;
        } else {
            EXPECT_EQ(alerts, std::vector<std::string>{c.message}) << c.text;
        }
        EXPECT_EQ(position, c.position) << c.text;
    }
    ResetUICallbacks();
}

// In the typed text gdp begins at offset 4, and there the caret must stand after the alert. Unlike
// in QUERY nothing is selected, so the good part of the line is not typed over. The second OK,
// with 4 TO 6, closes the dialog with 1 and hands over the list.
TEST_F(SelectionDialogTest, TheLagDialogPutsTheCaretBeforeTheOffendingToken) {
    UICallbacks().Alert = RecordAlert;
    alerts.clear();
    std::string name;
    int caret = -1;
    bool stayed = false;
    WhenModal([&](QWidget* dialog) {
        name = dialog->findChild<QLabel*>("item1004")->text().toStdString();
        QLineEdit* edit = Edit(dialog);
        QTest::keyClicks(edit, "1 2 gdp");
        Press(dialog, 1);
        caret = edit->cursorPosition();
        stayed = dialog->isVisible() && !edit->hasSelectedText() && dialog->focusWidget() == edit;
        edit->setText("4 TO 6");
        Press(dialog, 1);
    });
    std::vector<std::int64_t> lags;
    EXPECT_EQ(RunPickLagsDialog("GDP", lags), 1);
    EXPECT_EQ(name, "GDP");
    EXPECT_EQ(caret, 4);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(alerts, std::vector<std::string>{kNeedNumbers});
    EXPECT_EQ(lags, (std::vector<std::int64_t>{4, kLagTo, 6}));
    ResetUICallbacks();
}

}  // namespace
