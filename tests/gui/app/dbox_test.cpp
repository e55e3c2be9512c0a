// DBOX's dialogs typed in as a user types them while the interpreter thread waits: each
// case runs a small program, acts on the dialog it opens, and reads back what the program
// displays afterwards (the values the dialog stored).
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

#include "app/userdialogs.h"
#include "instructions/dboxhooks.h"
#include "tests/gui/modal.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/docwindow.h"
#include "tests/gui/shell_fixture.h"

namespace {

// Finds a control by its object name: items 1 and 2 keep their number, and the others are named
// with 1000 added, so item 3 is "item1003". Item 1 is OK and 2 is Cancel; the program's own items
// count from 3 in the order of their DBOX lines. The result is null if there is no such control.
QWidget* Control(QWidget* dialog, int item) {
    return dialog->findChild<QWidget*>(QString("item%1").arg(item <= 2 ? item : item + 1000));
}

// Null both for a missing control and for one that is not a line edit.
QLineEdit* Field(QWidget* dialog, int item) {
    return qobject_cast<QLineEdit*>(Control(dialog, item));
}

// The assertion leaves only this helper; the calling function goes on after a failure.
void Click(QWidget* dialog, int item) {
    auto* button = qobject_cast<QAbstractButton*>(Control(dialog, item));
    ASSERT_NE(button, nullptr) << item;
    QTest::mouseClick(button, Qt::LeftButton);
}

// The program's own dialog object behind the Qt window, or null if the window belongs to another
// kind of dialog.
UserDBoxClass* Box(QWidget* dialog) {
    return dynamic_cast<UserDBoxClass*>(DialogOfWindow(dialog));
}

// A click in a cell of the table of an item.
void ClickCell(QWidget* dialog, int item, std::int64_t row, std::int64_t column, Qt::KeyboardModifiers keys = {}) {
    // Rows and columns count from 0 here, so row 0, column 2 is the cell (1,3) of the program. The
    // cell's rectangle is turned into window coordinates and clicked at its centre, in the view
    // inside the document window.
    UserTable* table = Box(dialog)->Table(item);
    ASSERT_NE(table, nullptr);
    auto* control = dynamic_cast<plat::DocumentWindow*>(Control(dialog, item));
    const WinRect cell = table->ZoneToWindowRect(table->PlacedCellRect(row, column));
    QTest::mouseClick(control->View(), Qt::LeftButton, keys, QPoint((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2));
}

// The texts of the message boxes that come over the dialog while act runs, each answered
// with OK.
std::vector<std::string> BoxesDuring(QWidget* dialog, const std::function<void()>& act) {
    // Shared between this function and the timer's function, which both add to or read the same
    // list.
    auto texts = std::make_shared<std::vector<std::string>>();
    // A message box holds up act until it is answered, so the answer has to come from inside the
    // box's own event loop. The timer goes on firing there and looks every 5 ms for a box.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [dialog, texts] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The dialog under test is modal too; between boxes it is the active one and must be left
        // alone.
        if (!box || box == dialog) return;
        // The text is read before the click, because the click ends the box.
        texts->push_back(box->text().toStdString());
        box->button(QMessageBox::Ok)->click();
    });
    timer->start();
    act();
    // Stopped as soon as act returns, so that a box coming later is not answered or counted here.
    timer->stop();
    delete timer;
    return *texts;
}

// The text with every run of blanks made one blank.
std::string Squeezed(const std::string& text) {
    // Only blanks are joined; line ends stay, and with them the line structure that the tests
    // search. Blanks at the very start vanish, but one may remain at the end: "  1   2 " becomes
    // "1 2 ".
    std::string out;
    for (const char ch : text)
        if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
    return out;
}

// Enters the event loop and leaves it again on its first pass. The zero timer must be set before
// exec, which does not return until something calls exit.
void ClearEndedLoop() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

class DBoxTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        // Done before the shell is set up, so that its start does not meet the state of a loop
        // ended by an earlier test.
        ClearEndedLoop();
        InterpreterShellTest::SetUp();
    }
    // Runs the program, acting on its dialog; the output of the lines after it.
    std::string RunWith(const std::string& program, std::function<void(QWidget*)> act) {
        // The action is registered first, because RunLines does not come back while the dialog is
        // waiting for its user.
        WhenModal(std::move(act));
        // Marks where the old text ends, so that only what this run adds is returned; that
        // includes the typed lines themselves.
        const std::size_t before = io->Text().size();
        RunLines(program);
        return Squeezed(io->Text().substr(before));
    }
};

// The variables of the programs below: r a radio group's, c and d check boxes', x a real,
// v an integer vector, m a 2 x 3 matrix, sel a selection.
const char* const kDeclarations =
    "declare integer r c d k ok\ndeclare real x\ndeclare string s\ndeclare vect[integer] v sel\ndeclare rect m\n"
    "dimension m(2,3)\ncompute m = ||1,2,3|4,5,6||\n"
    "declare vect[integer] tens(4) sevens(3)\ncompute tens = ||10,20,30,40||, sevens = ||7,8,9||\n"
    "declare vect[string] abc(3)\ncompute abc(1) = \"a\", abc(2) = \"b\", abc(3) = \"c\"\n";

struct ItemCase {
    const char* name;
    std::string program;  // DBOX lines, RUN and a DISPLAY
    std::function<void(QWidget*)> act;
    std::string shown;    // the DISPLAY's line
};

// All cases run in one interpreter, one after the other, so variables keep what an earlier case
// left in them: the row selection case makes m a 4 x 2 matrix, and the case after it has to
// dimension it 2 x 3 again. The first number shown is the dialog's status, 1 after OK.
TEST_F(DBoxTest, EachItemStoresWhatTheUserDid) {
    RunLines(kDeclarations);
    // What an action finds while the dialog is open is noted here and reported after the run under
    // the case's name.
    std::vector<std::string> notes;
    const ItemCase cases[] = {
        {"three radio buttons, DEFAULT=2, OK unchanged",
         "dbox(radio=\"One\",default=2) r\ndbox(radio=\"Two\")\ndbox(radio=\"Three\")\n",
         [&](QWidget* d) {
             // The three radio buttons are items 3, 4 and 5, so DEFAULT=2 must mark item 4. OK
             // without a change then stores 2.
             const auto checked = [&](int i) { return qobject_cast<QAbstractButton*>(Control(d, i))->isChecked(); };
             if (!checked(4) || checked(3) || checked(5)) notes.push_back("the second button is not the marked one");
             Click(d, 1);
         },
         "1 2"},
        {"clicking the third radio button stores 3 at once",
         "dbox(radio=\"One\",default=2) r\ndbox(radio=\"Two\")\ndbox(radio=\"Three\")\n"
         "dbox(check=\"Only while 3 is not marked\",disable=r==3) c\n",
         [&](QWidget* d) {
             // The check box, item 6, is disabled while r is 3. It turns grey before OK is pressed
             // only if the click on item 5 stored its value right away.
             if (!Control(d, 6)->isEnabled()) notes.push_back("the check box starts disabled");
             Click(d, 5);
             if (Control(d, 6)->isEnabled()) notes.push_back("r was not 3 at once");
             Click(d, 1);
         },
         "1 3"},
        {"a check box disabling another toggles it at once",
         "dbox(check=\"Logs\") c\ndbox(check=\"Base 10\",disable=c==0) d\n",
         [&](QWidget* d) {
             // The state of the second box is read before each click on the first: c is 0, then 1,
             // then 0 again, which gives DED. The third click leaves c at 1, so the line shown is
             // "1 1 0".
             std::string states;
             for (int i = 0; i < 3; ++i) {
                 states += Control(d, 4)->isEnabled() ? 'E' : 'D';
                 Click(d, 3);
             }
             if (states != "DED") notes.push_back("enabled states " + states);
             Click(d, 1);
         },
         "1 1 0"},
        {"a list of several entries stores the two selected",
         "dbox(dynamic,list=tens) v\n",
         [&](QWidget* d) {
             QWidget* view = dynamic_cast<plat::DocumentWindow*>(Control(d, 3))->View();
             SelectItemList* list = Box(d)->List(3);
             // Clicks in the middle of the first line and, with Ctrl, of the third, so the first
             // stays selected. The vector becomes tens(1) and tens(3): two rows, 10 and 30.
             QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, list->lineHeight / 2));
             QTest::mouseClick(view, Qt::LeftButton, Qt::ControlModifier, QPoint(10, 2 * list->lineHeight + list->lineHeight / 2));
             Click(d, 1);
         },
         "1 2 10 30"},
        {"a drop-down list stores its entry's value",
         "dbox(popup,list=sevens,default=2) k\n",
         [&](QWidget* d) {
             // The dialog counts entries from 0, the program from 1: DEFAULT=2 is the value 1
             // here. What is stored is the entry's content, sevens(2) = 8, not its position.
             if (Box(d)->States()[0].value != 1) notes.push_back("DEFAULT=2 is not the second entry");
             Click(d, 1);
         },
         "1 8"},
        {"a combo box takes the entry picked as the text typed",
         "dbox(combo,strings=abc) s\n",
         [&](QWidget* d) {
             auto* combo = qobject_cast<QComboBox*>(Control(d, 3));
             // Cancel closes the dialog when the control is not as expected. The run can then end,
             // and the case fails on the line shown instead of waiting for ever.
             if (!combo || combo->count() != 3) return Click(d, 2);
             combo->setCurrentIndex(1);
             Click(d, 1);
         },
         "1 b"},
        {"a text box for a string takes words as they are typed, and text expressions",
         "dbox(edit) s\ndbox(edit) k\n",
         [&](QWidget* d) {
             Field(d, 3)->setText("New York ");
             // The field of an integer takes an expression: the length of "abc" is 3.
             Field(d, 4)->setText("%strlen(\"abc\")");
             Click(d, 1);
         },
         "1 New York 3"},
        {"an integer spin button steps within its bounds",
         "compute k = 4\ndbox(edit,init) k\ndbox(spin,lower=1,upper=5)\n",
         [&](QWidget* d) {
             // From 4 with an upper bound of 5, the first click reaches 5 and the second must
             // change nothing.
             auto* up = Control(d, 4)->findChild<QToolButton*>("up");
             QTest::mouseClick(up, Qt::LeftButton);
             QTest::mouseClick(up, Qt::LeftButton);
             if (Field(d, 3)->text() != "5") notes.push_back("stepped to " + Field(d, 3)->text().toStdString());
             Click(d, 1);
         },
         "1 5"},
        {"MSELECT=BYROW with INITIALIZE and SELECT=(2,1) gives (2,1) back",
         "compute sel = ||2,1||\ndbox(matrix,mselect=byrow,init,select=sel) m\n",
         [&](QWidget* d) {
             // With one column chosen per row, sel = (2,1) means column 2 in row 1 and column 1 in
             // row 2, which are the cells (0,1) and (1,0) when counted from 0.
             UserTable* t = Box(d)->Table(3);
             if (!t->Selected(0, 1) || !t->Selected(1, 0) || t->Selected(0, 0)) notes.push_back("not (1,2) and (2,1)");
             Click(d, 1);
         },
         "1 2 2 1"},
        {"MSELECT=BYROW: a click moves its row's cell",
         "compute sel = ||2,1||\ndbox(matrix,mselect=byrow,init,select=sel) m\n",
         [&](QWidget* d) {
             // The click moves the choice of row 1 to column 3 and leaves row 2 at column 1, so
             // sel becomes (3,1).
             ClickCell(d, 3, 0, 2);
             Click(d, 1);
         },
         "1 2 3 1"},
        {"MSELECT=ROW: rows 1 and 3 of 4",
         "dimension m(4,2)\ncompute m = ||1,2|3,4|5,6|7,8||\ndbox(matrix,mselect=row,select=sel) m\n",
         [&](QWidget* d) {
             ClickCell(d, 3, 0, 1);
             ClickCell(d, 3, 2, 0, Qt::ControlModifier);
             Click(d, 1);
         },
         "1 2 1 3"},
        {"MSELECT=ONE: the cell in row 2, column 3",
         "dimension m(2,3)\ncompute m = ||1,2,3|4,5,6||\ndbox(matrix,mselect=one,select=sel) m\n",
         [&](QWidget* d) {
             // The second click, made without Ctrl, replaces the first, so only row 2, column 3 is
             // stored.
             ClickCell(d, 3, 0, 0);
             ClickCell(d, 3, 1, 2);
             Click(d, 1);
         },
         "1 2 2 3"},
    };
    // One DISPLAY for each case, matched by position; a case added or moved above needs the same
    // change here. The size check below catches a missing line but not a wrong order.
    const std::string displays[] = {"display ok r", "display ok r", "display ok c d", "display ok %rows(v) v(1) v(2)",
                                    "display ok k", "display ok s", "display ok s k", "display ok k", "display ok %rows(sel) sel(1) sel(2)",
                                    "display ok %rows(sel) sel(1) sel(2)", "display ok %rows(sel) sel(1) sel(2)",
                                    "display ok %rows(sel) sel(1) sel(2)"};
    ASSERT_EQ(std::size(displays), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const ItemCase& c = cases[i];
        notes.clear();
        const std::string out = RunWith(c.program + "dbox(act=run,status=ok)\n" + displays[i] + "\n", c.act);
        // The DISPLAY's values, blanks squeezed.
        const std::size_t at = out.rfind(displays[i] + "\n");
        // The typed line is echoed in the output, and the values stand on the line after it. The
        // last occurrence is taken.
        ASSERT_NE(at, std::string::npos) << c.name << ": " << out;
        // Cut to that one line before squeezing again, so that blanks at its start are dropped
        // too.
        std::string line = out.substr(at + displays[i].size() + 1);
        line = line.substr(0, line.find('\n'));
        std::string squeezed = Squeezed(line);
        while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
        EXPECT_EQ(squeezed, c.shown) << c.name << ": " << out;
        EXPECT_TRUE(notes.empty()) << c.name << ": " << (notes.empty() ? "" : notes.front());
    }
}

// What a matrix table item becomes: its size in characters and rows, its cells' format and
// width, its labels.
struct TableCase {
    const char* program;  // declares tb, then the DBOX line of its table
    int width, height;
    const char* format;
    int cellWidth;
    std::vector<std::string> columnLabels;
};

TEST_F(DBoxTest, ATablesSizeFormatAndLabelsFollowTheMatrixAndItsOptions) {
    // Heights grow with the rows, 2 giving 4 and 3 giving 5, but 30 rows give only 20. Two columns
    // give a width of 35, eight give 60, and explicit WIDTH and HEIGHT are taken as they are. The
    // picture "###.#" becomes a field of 5 with one decimal, while "x#" leaves the default format.
    // The label "Alpha  " loses its trailing blanks.
    const TableCase cases[] = {
        {"declare rect tb(3,2)\ndbox(matrix) tb\n", 35, 5, "%14.7lf", 14, {}},
        {"declare rect tb(30,8)\ndbox(matrix) tb\n", 60, 20, "%14.7lf", 14, {}},
        {"declare rect tb(2,2)\ndbox(matrix,width=20,height=3) tb\n", 20, 3, "%14.7lf", 14, {}},
        {"declare rect tb(2,2)\ndbox(matrix,picture=\"*.##\") tb\n", 35, 4, "%.2lf", 5, {}},
        {"declare rect tb(2,2)\ndbox(matrix,picture=\"###.#\") tb\n", 35, 4, "%5.1lf", 5, {}},
        {"declare rect tb(2,2)\ndbox(matrix,picture=\"x#\") tb\n", 35, 4, "%14.7lf", 14, {}},
        {"declare rect tb(2,2)\ndeclare vect[string] h(2)\ncompute h(1) = \"Alpha  \", h(2) = \"Beta\"\n"
         "dbox(matrix,hlabels=h) tb\n",
         35, 4, "%14.7lf", 14, {"Alpha", "Beta"}},
    };
    for (const TableCase& c : cases) {
        // Copied out while the dialog is open and checked after it has closed. If no dialog or
        // item is found it keeps its default values, and the checks below report that.
        DBoxItem item;
        RunWith(std::string(c.program) + "dbox(act=run)\n", [&](QWidget* d) {
            if (UserDBoxClass* box = Box(d); box && !box->Shown().items.empty()) item = box->Shown().items[0];
            // Escape ends the dialog, without which the run would not return.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        EXPECT_EQ(item.kind, DBoxKind::Table) << c.program;
        EXPECT_EQ(item.width, c.width) << c.program;
        EXPECT_EQ(item.height, c.height) << c.program;
        EXPECT_EQ(item.table.format, c.format) << c.program;
        EXPECT_EQ(item.table.cellWidth, c.cellWidth) << c.program;
        EXPECT_EQ(item.table.columnLabels, c.columnLabels) << c.program;
    }
}

TEST_F(DBoxTest, ATextBoxIsReadWhenOKIsPressedAndARefusalKeepsTheDialog) {
    RunLines(kDeclarations);
    struct Attempt {
        const char* typed;
        std::vector<std::string> boxes;
    };
    // Tried in this order in one dialog: an empty field, a value that fails x<10, an unfinished
    // expression, and 2*3, which gives 6 and is accepted without a box.
    const Attempt attempts[] = {
        {"", {"Value must be provided"}},
        {"12", {"Below 10 please"}},
        {"1+", {"110. The expression is incomplete"}},
        {"2*3", {}},
    };
    std::vector<std::vector<std::string>> seen;
    std::vector<bool> kept;
    const std::string out = RunWith("dbox(stext=\"Lags\")\ndbox(edit,verify=x<10,errors=\"Below 10 please\") x\n"
                                    "dbox(act=run,status=ok)\ndisplay ok x\n",
                                    [&](QWidget* d) {
                                        for (const Attempt& a : attempts) {
                                            Field(d, 4)->setText(a.typed);
                                            seen.push_back(BoxesDuring(d, [&] { Click(d, 1); }));
                                            // A refusal must leave the dialog open and put the
                                            // focus back in the field. The field is item 4, as the
                                            // fixed text above it is item 3.
                                            kept.push_back(d->isVisible() && d->focusWidget() == Field(d, 4));
                                            // An accepted value closes the dialog, so its controls
                                            // must not be used for a further attempt.
                                            if (!d->isVisible()) return;
                                        }
                                    });
    // Asserted, since the loop below indexes seen by attempt and would run past its end if the
    // dialog had closed early.
    ASSERT_EQ(seen.size(), std::size(attempts));
    for (std::size_t i = 0; i < std::size(attempts); ++i) EXPECT_EQ(seen[i], attempts[i].boxes) << attempts[i].typed;
    EXPECT_EQ(kept, (std::vector<bool>{true, true, true, false}));
    EXPECT_NE(out.find("display ok x\n1 6\n"), std::string::npos) << out;
}

TEST_F(DBoxTest, AListOfTwentyFiveShowsTwentyRowsAndASpinButtonStepsDates) {
    // In a quarterly calendar starting at 1990:1, entry 3 is shown as 1990:03.
    RunLines("declare integer k when ok\ncalendar(q) 1990:1\ncompute when = 3\n"
             "declare vect[string] names(25)\ndo k=1,25\ncompute names(k) = \"entry\" + %string(k)\nend do k\n");
    std::int64_t page = 0;
    std::vector<std::string> dates;
    const std::string out = RunWith(
        "dbox(scroll,strings=names) k\ndbox(edit,date,init) when\ndbox(spin,lower=2)\ndbox(act=run,status=ok)\n"
        "display ok k when\n",
        [&](QWidget* d) {
            page = Box(d)->List(3)->page;
            dates.push_back(Field(d, 4)->text().toStdString());
            auto* up = Control(d, 5)->findChild<QToolButton*>("up");
            auto* down = Control(d, 5)->findChild<QToolButton*>("down");
            QTest::mouseClick(up, Qt::LeftButton);
            dates.push_back(Field(d, 4)->text().toStdString());
            // Three steps down from 1990:04 would reach 1990:01, which is entry 1; LOWER=2 holds
            // the value at 1990:02. The arrow key then brings it back to entry 3, the value
            // displayed at the end.
            for (int i = 0; i < 3; ++i) QTest::mouseClick(down, Qt::LeftButton);
            dates.push_back(Field(d, 4)->text().toStdString());
            // The arrow keys in the field step it as well.
            QTest::keyClick(Field(d, 4), Qt::Key_Up);
            dates.push_back(Field(d, 4)->text().toStdString());
            Click(d, 1);
        });
    EXPECT_EQ(page, 20);
    EXPECT_EQ(dates, (std::vector<std::string>{"1990:03", "1990:04", "1990:02", "1990:03"})) << "LOWER=2 stops the steps";
    EXPECT_NE(out.find("display ok k when\n1 1 3\n"), std::string::npos) << out;
}

TEST_F(DBoxTest, AnEditedMatrixCellComesBackAndABadNumberIsRefused) {
    RunLines(kDeclarations);
    std::vector<std::vector<std::string>> seen;
    const std::string out = RunWith("dbox(matrix,hlabels=abc) m\ndbox(act=run,status=ok)\n"
                                    "display ok m(1,1) m(1,2) m(2,3)\n",
                                    [&](QWidget* d) {
                                        // The editor is already open on the first cell without a
                                        // click, which is why the typed number ends up in m(1,1).
                                        UserTable* t = Box(d) ? Box(d)->Table(3) : nullptr;
                                        plat::CellEditor* editor = t ? t->Editor() : nullptr;
                                        if (!editor) return Click(d, 2);
                                        // With the old text selected, the typed keys replace it
                                        // instead of being added to it.
                                        editor->selectAll();
                                        QTest::keyClicks(editor, "abc");
                                        // The refused OK leaves the dialog and this editor in
                                        // place, so the same editor takes the second number.
                                        seen.push_back(BoxesDuring(d, [&] { Click(d, 1); }));
                                        editor->selectAll();
                                        QTest::keyClicks(editor, "9.5");
                                        seen.push_back(BoxesDuring(d, [&] { Click(d, 1); }));
                                    });
    EXPECT_EQ(seen, (std::vector<std::vector<std::string>>{{"Bad number"}, {}}));
    EXPECT_NE(out.find("display ok m(1,1) m(1,2) m(2,3)\n1 9.5 2 6\n"), std::string::npos) << out;
}

TEST_F(DBoxTest, CancelStoresNothingMoreAndTheTitleIsTheProgramsOrUserDialog) {
    RunLines(kDeclarations);
    std::vector<std::string> titles;
    // The first run leaves by Escape after 5 was typed: the status is 0 and x keeps its 1. The
    // second has no title and no items of its own and shows "User Dialog", so the title "Mine" was
    // not carried over.
    RunWith("compute x = 1\ndbox(act=def,tit=\"Mine\")\ndbox(edit) x\ndbox(act=run,status=ok)\ndisplay ok x\n",
            [&](QWidget* d) {
                titles.push_back(d->windowTitle().toStdString());
                Field(d, 3)->setText("5");
                QTest::keyClick(d, Qt::Key_Escape);
            });
    const std::string out = RunWith("dbox(act=run,status=ok)\ndisplay ok x\n", [&](QWidget* d) {
        titles.push_back(d->windowTitle().toStdString());
        Click(d, 1);
    });
    EXPECT_EQ(titles, (std::vector<std::string>{"Mine", "User Dialog"}));
    // The first run's output was not kept, so its line is looked for in the whole text of the
    // window.
    EXPECT_NE(Squeezed(io->Text()).find("display ok x\n0 1\n"), std::string::npos) << io->Text();
    EXPECT_NE(out.find("display ok x\n1 1\n"), std::string::npos) << out;
}

}  // namespace
