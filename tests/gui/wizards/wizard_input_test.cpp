// A wizard's text in the real input window: placed by the selection, undone in one step,
// and run on the interpreter thread when "Paste AND Execute" is on (also under
// ThreadSanitizer); the menu items that reach the wizards.
#include <QAction>
#include <gtest/gtest.h>

#include "wizards/wizardinput.h"
#include "tests/gui/shell_fixture.h"
#include "windows/datedialog.h"
#include "tests/gui/wizard_harness.h"
#include "wizards/calendarwizard.h"

namespace {

class WizardInputTest : public InterpreterShellTest {
protected:
    void TearDown() override {
        PasteAndExecute.store(1);
        InterpreterShellTest::TearDown();
    }
    // The CALENDAR line of a monthly calendar from 1990:1, inserted as a wizard does.
    void InsertMonthly() {
        CalendarInfo monthly;
        monthly.type = kCalPeriodsPerYear;
        monthly.frequency = 12;
        monthly.startYear = 1990;
        WizardText text;
        {
            WizardInsertion insertion(text);
            ComposeCalendarInstruction(text, monthly);
        }
    }
    void SetText(const char* text) {
        io->SelectAllText();
        io->ReplaceSelection(text);
        io->SetModified(0);  // what the test typed is not to be undone
    }
};

TEST_F(WizardInputTest, PlacesTheTextByTheSelectionAndOneUndoRemovesIt) {
    PasteAndExecute.store(0);
    const std::string line = "CALENDAR(M) 1990:1\n";
    struct {
        const char* what;
        const char* text;
        std::int64_t from, to;
        std::string expected;
        std::int64_t start;
    } cases[] = {
        {"a selection ending mid-line", "A\nBCD\nE\n", 2, 4, "A\nBCD\n" + line + "E\n", 6},
        {"a selection ending at a line start", "A\nB\n", 0, 2, "A\n" + line + "B\n", 2},
        {"no selection, the caret inside a line", "ABC", 1, 1, "ABC\n" + line, 4},
        {"no selection, the caret at a line start", "A\nBC", 2, 2, "A\n" + line + "BC", 2},
        {"a last line without a newline", "A\nBC", 2, 3, "A\nBC\n" + line, 5},
    };
    for (const auto& c : cases) {
        SetText(c.text);
        io->SelectRange(c.from, c.to);
        ThePreferences().bufferOut = 1;
        InsertMonthly();
        EXPECT_EQ(io->Text(), c.expected) << c.what;
        EXPECT_EQ(io->SelectionStart(), c.start) << c.what;
        EXPECT_EQ(io->SelectedText(), line) << c.what;
        EXPECT_EQ(ThePreferences().bufferOut, 1) << c.what;
        std::string name;
        ASSERT_TRUE(io->GetUndoText(name)) << c.what;
        EXPECT_EQ(name, "Wizard Insertion") << c.what;
        EXPECT_TRUE(io->Undo()) << c.what;
        EXPECT_EQ(io->Text(), c.text) << c.what << ": one Undo removes all that was inserted";
    }
    EXPECT_TRUE(Idle()) << "nothing ran with Paste AND Execute off";
}

TEST_F(WizardInputTest, PasteAndExecuteRunsTheLinesOnceAndNotWhileBusy) {
    // Busy with lines run before: the text goes in, nothing runs.
    appl->busy.store(1);
    InsertMonthly();
    appl->busy.store(0);
    EXPECT_TRUE(Idle());
    EXPECT_EQ(io->Text(), "CALENDAR(M) 1990:1\n");
    // Idle: the inserted line runs, once.
    SetText("");
    InsertMonthly();
    ASSERT_TRUE(Until(Idle));
    Run(io, "display %datelabel(13)");
    EXPECT_EQ(io->Text(), "CALENDAR(M) 1990:1\ndisplay %datelabel(13)\n1991:01\n");
}

TEST_F(WizardInputTest, DataCalendarWritesTheChosenCalendarAndRunsItWhenAsked) {
    wizardtest::CollectAlerts();
    RememberedCalendar() = UndatedDialogCalendar();
    const auto calendar = [this] {
        appl->DoCommand(Cmd::Calendar);
        return 1;
    };
    // Paste AND Execute off: the line is written and selected, and nothing runs.
    appl->DoCommand(Cmd::PasteAndExecute);
    wizardtest::RunScripted(calendar, [](wizardtest::DialogDriver& d) {
        d.Click("annual");
        d.SetText("year", "1950");
        d.OK();
    });
    EXPECT_EQ(io->Text(), "CALENDAR(A) 1950:1\n");
    EXPECT_EQ(io->SelectedText(), "CALENDAR(A) 1950:1\n");
    EXPECT_TRUE(Idle());
    EXPECT_TRUE(io->Undo());
    EXPECT_EQ(io->Text(), "");
    // On again: the calendar chosen last is offered, and its line runs at once.
    appl->DoCommand(Cmd::PasteAndExecute);
    wizardtest::RunScripted(calendar, [](wizardtest::DialogDriver& d) {
        EXPECT_TRUE(d.Checked("annual"));
        EXPECT_EQ(d.Text("year"), "1950");
        d.SetText("year", "1951");
        d.OK();
    });
    ASSERT_TRUE(Until(Idle));
    Run(io, "display %datelabel(3)");
    EXPECT_EQ(io->Text(), "CALENDAR(A) 1951:1\ndisplay %datelabel(3)\n1953:01\n");
    EXPECT_TRUE(wizardtest::Alerts().empty());
    ResetUICallbacks();
}

TEST_F(WizardInputTest, TheMenuReachesTheCalendarWizardAndPasteAndExecute) {
    appl->UpdateMenus();
    QAction* calendar = appl->Frame()->Action(Cmd::Calendar);
    QAction* paste = appl->Frame()->Action(Cmd::PasteAndExecute);
    ASSERT_TRUE(calendar && paste);
    EXPECT_TRUE(calendar->isEnabled()) << "there is an input window to write into";
    EXPECT_TRUE(paste->isEnabled());
    EXPECT_TRUE(paste->isChecked());
    EXPECT_TRUE(appl->Frame()->Action(Cmd::Directory)->isEnabled()) << "the folder chooser needs no document";
    appl->DoCommand(Cmd::PasteAndExecute);
    EXPECT_EQ(PasteAndExecute.load(), 0);
    EXPECT_FALSE(paste->isChecked());
    appl->DoCommand(Cmd::PasteAndExecute);
    EXPECT_EQ(PasteAndExecute.load(), 1);
    EXPECT_TRUE(paste->isChecked());
}

}  // namespace
