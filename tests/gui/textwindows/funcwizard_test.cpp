// The function lookup and wizard: their help rows against the built-in table, the sorting,
// the category filter and the type-ahead, and the wizard driven as a user would while the
// interpreter thread compiles its arguments.
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "textwindows/funcwizard.h"
#include "eval/builtins.h"
#include "tests/gui/modal.h"
#include "platform/gui/dialogwindow.h"
#include "platform/gui/docwindow.h"
#include "tests/gui/shell_fixture.h"

namespace {

// The number of argument classes of a signature ("R(I R)" has two).
int SignatureArguments(const char* signature) {
    // The signature must be non-null and contain an opening parenthesis, since the scan starts one
    // character past it.
    const char* open = std::strchr(signature, '(');
    int n = 0;
    bool inClass = false;
    for (const char* c = open + 1; *c && *c != ')'; ++c) {
        if (*c != ' ' && !inClass) ++n;
        inClass = *c != ' ';
    }
    return n;
}

TEST(FunctionHelpTest, EveryBuiltInRecordHasItsHelpRow) {
    ASSERT_EQ(FunctionHelpCount(), BuiltinCount());
    const BuiltinRecord* records = BuiltinTable();
    for (int i = 0; i < BuiltinCount(); ++i) {
        const FunctionHelp& h = FunctionHelpTable()[i];
        // Rows are paired by position, not searched by name, so a new built-in needs its help row
        // at the same index. The first mismatch ends the test, as later rows would likely be
        // compared with the wrong records.
        ASSERT_STREQ(h.name, records[i].name) << "row " << i;
        EXPECT_NE(h.categories, 0u) << h.name;
        EXPECT_LE(std::strlen(h.description), 94u) << h.name;
        // A record without a signature has no argument count to hold the help text against.
        if (records[i].signature) {
            EXPECT_EQ(static_cast<int>(FunctionArgumentNames(h.arguments).size()), SignatureArguments(records[i].signature))
                << h.name << " " << records[i].signature;
        }
    }
}

TEST(FunctionLookupTest, NamesSortWithoutTheirPercentAndCategoriesFilter) {
    const std::vector<FunctionEntry> functions = SortedFunctions();
    ASSERT_EQ(static_cast<int>(functions.size()), BuiltinCount());
    // %LABEL among the L's: everything before it sorts at or below "L", after it above.
    std::size_t label = 0;
    while (label < functions.size() && std::strcmp(functions[label].name, "%LABEL") != 0) ++label;
    // A label equal to the size means the loop found no %LABEL; a label of 0 would make the
    // unsigned label - 1 wrap round.
    ASSERT_LT(label, functions.size());
    ASSERT_GT(label, 0u);
    EXPECT_LT(CompareFunctionNames(functions[label - 1].name, "LABEL"), 0) << functions[label - 1].name;
    const char* before = functions[label - 1].name;
    EXPECT_EQ(before[0] == '%' ? before[1] : before[0], 'L') << "the name before %LABEL begins with L: " << before;
    EXPECT_GT(CompareFunctionNames(functions[label + 1].name, "LABEL"), 0);
    // "All": every record once, both SIN records among them.
    const std::vector<std::size_t> all = FunctionsOfCategory(functions, 0);
    // The filter returns indexes into functions, not entries, so they mean something only together
    // with the vector they were made from.
    EXPECT_EQ(all.size(), functions.size());
    int sines = 0;
    for (const std::size_t i : all) sines += std::strcmp(functions[i].name, "SIN") == 0;
    EXPECT_EQ(sines, 2);
    // "Trigonometric" (2): exactly the records whose mask has bit 1, SIN and %ATAN among
    // them, %IF not.
    const std::vector<std::size_t> trig = FunctionsOfCategory(functions, 2);
    std::size_t expected = 0;
    // This count is taken from the masks without the filter. The loop below checks the other
    // direction, that each index returned really carries the bit.
    for (const FunctionEntry& f : functions) expected += (f.help->categories & 2u) != 0;
    EXPECT_EQ(trig.size(), expected);
    std::vector<std::string> names;
    for (const std::size_t i : trig) {
        EXPECT_NE(functions[i].help->categories & 2u, 0u) << functions[i].name;
        names.emplace_back(functions[i].name);
    }
    for (const char* want : {"SIN", "%ATAN", "%TANH"})
        EXPECT_NE(std::find(names.begin(), names.end(), want), names.end()) << want;
    EXPECT_EQ(std::find(names.begin(), names.end(), "%IF"), names.end());
}

TEST(FunctionLookupTest, TypedLettersGoToTheFirstNameAtOrAfterThem) {
    const std::vector<FunctionEntry> functions = SortedFunctions();
    const std::vector<std::size_t> all = FunctionsOfCategory(functions, 0);
    struct Case {
        const char* typed;
        const char* lands;
    };
    // The percent sign is ignored on both sides: "LA" and "%LA" land on the same name. "SI" stops
    // at %SIGMACMOM because G sorts before N, and one more letter moves on to SIN.
    for (const Case& c : {Case{"IF", "%IF"}, Case{"LA", "%LABEL"}, Case{"%LA", "%LABEL"}, Case{"SI", "%SIGMACMOM"},
                          Case{"SIN", "SIN"}}) {
        const std::size_t line = TypeAheadLine(functions, all, c.typed);
        ASSERT_LT(line, all.size()) << c.typed;
        // The line counts within the filtered list, so it takes two steps to reach the entry: line
        // to index, index to function.
        EXPECT_STREQ(functions[all[line]].name, c.lands) << c.typed;
    }
    // With no name at or after the typed text the result is the list's size, one past the last
    // line, so it must be tested before it is used as an index.
    EXPECT_EQ(TypeAheadLine(functions, all, "ZZZZ"), all.size());
}

TEST(FunctionWizardTest, TheCallIsTheNameWithItsArgumentsWithoutBlanks) {
    EXPECT_EQ(FunctionCallText("%IF", {"a", "b", "c"}), "%IF(a,b,c)");
    EXPECT_EQ(FunctionCallText("%", {}), "%()");
    // Name, parentheses and argument would make 4 + 2 + 300 = 306 characters; the call is cut to
    // 255.
    EXPECT_EQ(FunctionCallText("%SIN", {std::string(300, 'x')}).size(), 255u);
    EXPECT_EQ(FunctionArgumentNames("condition,if true,if false"),
              (std::vector<std::string>{"condition", "if true", "if false"}));
    // An empty name ends the list, so the b after the double comma is not reached.
    EXPECT_EQ(FunctionArgumentNames("a,,b"), (std::vector<std::string>{"a"}));
    EXPECT_EQ(FunctionArgumentTypes("R(I R)", 2), (std::vector<TypeCode>{kTypeInteger, kTypeReal}));
    // Without a signature the vector still has the requested length, with type 0 for each
    // argument.
    EXPECT_EQ(FunctionArgumentTypes(nullptr, 3), (std::vector<TypeCode>{0, 0, 0}));
}

// The wizard's dialog of a function found by name.
struct Found {
    std::vector<FunctionEntry> functions = SortedFunctions();
    // The reference points into this object's own vector, so the Found must outlive it. Of several
    // records with one name the first is returned, and an unknown name yields the first entry of
    // the table.
    const FunctionEntry& Named(const char* name) {
        for (const FunctionEntry& f : functions)
            if (std::strcmp(f.name, name) == 0) return f;
        return functions.front();
    }
};

std::vector<std::string> Labels(QWidget* dialog) {
    std::vector<std::string> texts;
    for (QLabel* l : dialog->findChildren<QLabel*>()) texts.push_back(l->text().toStdString());
    return texts;
}

// Fields are named by their item number plus 1000, so item 6 is "item1006". Press below takes the
// full number instead.
QLineEdit* Field(QWidget* dialog, int item) {
    return dialog->findChild<QLineEdit*>(QString("item%1").arg(item + 1000));
}

void Press(QWidget* dialog, int id) {
    dialog->findChild<QAbstractButton*>(QString("item%1").arg(id))->click();
}

class FunctionWizardDialogTest : public InterpreterShellTest {
protected:
    void SetUp() override {
        // The timer must be set before exec, which blocks: it fires inside the event loop and
        // makes it return, so the loop has run once before the base set-up.
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
        InterpreterShellTest::SetUp();
    }
};

TEST_F(FunctionWizardDialogTest, TheCheckStopsAtTheFirstArgumentThatDoesNotCompileAndPasteTakesTheFields) {
    Run(io, "compute a = 1");
    Run(io, "compute c = 3");
    Found found;
    const FunctionEntry& f = found.Named("%IF");
    int arguments = 0;
    const plat::DialogTemplate t = FunctionWizardTemplate(f, arguments);
    ASSERT_EQ(arguments, 3);
    std::vector<std::string> labels, boxes;
    bool focusedSecond = false, stayed = false;
    // The handler is registered before RunModal, which does not return until the dialog is closed.
    WhenModal([&](QWidget* dialog) {
        labels = Labels(dialog);
        Field(dialog, 6)->setText("a");
        Field(dialog, 8)->setText("b+*");
        Field(dialog, 10)->setText("c");
        // The box comes while the dialog waits; it is answered, and the check ends.
        auto* timer = new QTimer;
        // The press of 1003 returns only after the message box is closed, so a timer started
        // beforehand has to find the box and answer it.
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, dialog, &boxes] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == dialog) return;
            // The timer is stopped before the click so that it cannot answer twice, and deleted
            // later because this code runs inside its own signal.
            timer->stop();
            timer->deleteLater();
            boxes.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        });
        timer->start();
        Press(dialog, 1003);
        // Both states are read between the check and the paste, since the press of 1 closes the
        // dialog.
        stayed = dialog->isVisible();
        focusedSecond = dialog->focusWidget() == Field(dialog, 8);
        Field(dialog, 8)->setText("9");
        Press(dialog, 1);
    });
    FunctionDialogClass wizard(f, t, arguments);
    ASSERT_EQ(wizard.RunModal(), 1);
    EXPECT_EQ(labels, (std::vector<std::string>{"%IF", "condition", "if true", "if false"}));
    ASSERT_EQ(boxes.size(), 1u);
    // A search anchored at position 0 gives 0 only if the message begins with "111.".
    EXPECT_EQ(boxes[0].rfind("111.", 0), 0u) << "the compiler's message: " << boxes[0];
    EXPECT_TRUE(stayed) << "the check never closes the wizard";
    EXPECT_TRUE(focusedSecond);
    EXPECT_EQ(wizard.call, "%IF(a,9,c)");
}

TEST_F(FunctionWizardDialogTest, AFunctionWithoutArgumentsPastesEmptyParenthesesAtTheCaret) {
    Found found;
    const FunctionEntry& f = found.Named("%");
    int arguments = 0;
    const plat::DialogTemplate t = FunctionWizardTemplate(f, arguments);
    EXPECT_EQ(arguments, 0);
    io->ReplaceSelection("display ");
    // The lookup: "All", the name typed, Return opens the wizard, whose Paste is pressed.
    WhenModal([&](QWidget* lookup) {
        // This inner handler has to be in place before Return is pressed, because Return opens the
        // wizard on top of the lookup.
        WhenModalTitled("Function Wizard", [](QWidget* wizard) { Press(wizard, 1); });
        auto* list = lookup->findChild<plat::DocumentWindow*>("item1006");
        // A failed assertion here leaves only this handler, not the test.
        ASSERT_NE(list, nullptr);
        QWidget* names = list->View();
        QTest::keyClicks(names, "%");
        QTest::keyClick(names, Qt::Key_Return);
    });
    EXPECT_EQ(RunFunctionPickDialog(), "%()");
    // The call is both returned by the dialog and inserted in the window, after the text that left
    // the caret behind "display ".
    EXPECT_NE(io->Text().find("display %()"), std::string::npos) << io->Text();
}

}  // namespace
