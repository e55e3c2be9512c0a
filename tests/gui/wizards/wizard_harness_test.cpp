// The harness the wizard tests work dialogs with, against a real dialog of each control
// kind: what it does to a control is what a user's click, typing or pick does, and what a
// user could not reach it refuses.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "framework/itemlist.h"
#include "windows/datedialog.h"
#include "tests/gui/wizard_harness.h"

using namespace wizardtest;

namespace {

// The Windows style bits for a child window that is visible; clearing 0x10000000 from a style, as
// field 9 does, leaves the control hidden.
constexpr std::uint32_t kVisible = 0x50000000;

// A check box the dialog sets (3), a combo box (4), a list (5), folder tabs (6) with a
// field on each page (7, 8), a hidden field (9), a disabled button (10), an up-down (11)
// beside a field (12).
plat::DialogTemplate Controls() {
    // OK and Cancel have the ids 1 and 2, and the other controls have 1000 plus their item number,
    // so item 4 is control 1004. Fields 7 and 8 share one rectangle because only one folder page
    // shows at a time.
    return DialogTemplateOf(
        "Controls", 300, 200,
        {DialogItem(kItemDefaultButton, plat::kClassButton, 180, 180, 50, 14, 1, "OK"),
         DialogItem(kItemButton, plat::kClassButton, 240, 180, 50, 14, 2, "Cancel"),
         DialogItem(kItemCheckBox, plat::kClassButton, 10, 10, 80, 10, 1003, "Centered"),
         DialogItem(kItemCombo, plat::kClassComboBox, 10, 26, 80, 60, 1004, ""),
         DialogClassItem(kVisible, plat::kClassDialogList, 10, 50, 80, 60, 1005),
         DialogClassItem(kVisible, plat::kClassFolderTabs, 110, 10, 180, 100, 1006),
         DialogItem(kItemEdit, plat::kClassEdit, 120, 40, 60, 12, 1007, ""),
         DialogItem(kItemEdit, plat::kClassEdit, 120, 40, 60, 12, 1008, ""),
         DialogItem(kItemEdit & ~0x10000000u, plat::kClassEdit, 10, 120, 60, 12, 1009, ""),
         DialogItem(kItemButton, plat::kClassButton, 80, 120, 50, 14, 1010, "Later"),
         DialogClassItem(0x50000030, "msctls_updown32", 80, 140, 9, 12, 1011),
         DialogItem(kItemEdit, plat::kClassEdit, 10, 140, 60, 12, 1012, "5")});
}

// Records what it is told while open and copies its controls into plain members on closing, so a
// test can check them after the window has gone. The flags toggles, nested and validates choose
// its behaviour and are set before it runs.
class ControlsDialog : public EDialog {
public:
    // The list is given the address of entries, so entries must stay declared before it and live
    // as long. Each entry is a pointer to a string literal stored as an integer, which OnClose
    // casts back.
    ControlsDialog() : EDialog(12, nullptr, &Template()), list(kListSelection, &entries) {
        static const char* names[] = {"ALPHA", "BETA", "GAMMA"};
        entries.Reserve(3, false);
        for (const char* n : names) entries.AddUnique(reinterpret_cast<std::uint64_t>(n));
    }
    static const plat::DialogTemplate& Template() {
        // Built once and shared, so the pointer handed to the base class stays good for each
        // dialog made.
        static const plat::DialogTemplate t = Controls();
        return t;
    }
    void OnInit() override {
        FillComboBox(4, "ZEROS\nREPEAT\nSHORTEN");
        AttachSelectList(5, &list);
        tabs.pages = {{"Mean", 7, 7}, {"Variance", 8, 8}};
        AttachFolderTabs(6, &tabs);
        // Shows the first page, so field 7 can be reached from the start and field 8 only after a
        // change of tab.
        SelectFolderTab(6, 0);
        EnableItem(10, false);
    }
    int OnItemEvent(int item, int message, int code) override {
        // Recorded before anything acts on the event, so a click that changes nothing still leaves
        // its trace.
        events.push_back(item);
        // The box does not flip by itself; without this call a click leaves it as it was.
        if (item == 3 && toggles) ToggleCheck(3);
        // Runs the second dialog from inside the first one's event handler, and its result is kept
        // for the test to read.
        if (item == 3 && nested) nestedResult = RunNewSeriesDateDialog("Target", &nestedCalendar, 0);
        // Steps field 12 by 1 within 1 to 9: from 5, six steps up stop at 9, and two down then
        // give 7.
        if (item == 11 && message == plat::kMsgNotify) StepIntegerField(11, 12, code, 1, 9, 1);
        return 1;
    }
    // With validates: field 12 holds one digit, and the box is checked (the focus then on
    // the combo box).
    int Validate() override {
        if (!validates) return 1;
        const std::string digit = ItemText(12);
        // The length is tested first, so an empty field never reaches digit[0], and "10" is
        // refused for having two characters.
        if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9') {
            UICallbacks().Alert("Give one digit");
            FocusItem(12);
            return 0;
        }
        if (!IsChecked(3)) {
            UICallbacks().Alert("Check the box first");
            FocusItem(4);
            return 0;
        }
        return 1;
    }
    void OnClose() override {
        // The walk ends at 0, which stands for no further selected entry; a list with nothing
        // selected leaves picked empty.
        for (std::uint64_t v = FirstSelectedListItem(5); v; v = NextSelectedListItem(5))
            picked.push_back(reinterpret_cast<const char*>(v));
        // The index counts from 0, so REPEAT gives 1.
        combo = static_cast<QComboBox*>(window->Control(1004))->currentIndex();
        checked = IsChecked(3);
        second = ItemText(8);
    }
    EList entries;
    DialogSelectList list;
    FolderTabSet tabs;
    bool toggles = true;
    bool nested = false;
    bool validates = false;
    int nestedResult = -1;
    CalendarInfo nestedCalendar;
    std::vector<int> events;
    std::vector<std::string> picked;
    // Stays at -1 unless OnClose runs, which is how a test tells that Cancel read nothing back.
    int combo = -1;
    int checked = -1;
    std::string second;
};

class HarnessTest : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        // Alerts are collected rather than shown, since a message box would wait for a user.
        // TearDown puts the callbacks back even after a failed assertion, so the next test starts
        // afresh.
        CollectAlerts();
    }
    void TearDown() override { ResetUICallbacks(); }
};

TEST_F(HarnessTest, WorksEachKindOfControlAsAUserWould) {
    ControlsDialog d;
    // RunScripted hands back what RunModal returned: 1 after OK, 0 after Cancel.
    EXPECT_EQ(RunScripted([&] { return d.RunModal(); },
                          [](DialogDriver& driver) {
                              driver.Click(3);
                              EXPECT_TRUE(driver.Checked(3));
                              driver.SelectCombo(4, 1);
                              driver.ListSelect(5, {0, 2});
                              EXPECT_TRUE(driver.Reachable(7));
                              EXPECT_FALSE(driver.Reachable(8)) << "on the page not shown";
                              driver.Tab(6, 1);
                              EXPECT_FALSE(driver.Reachable(7));
                              driver.SetText(8, "LOG");
                              driver.Spin(11, 6);
                              EXPECT_EQ(driver.Text(12), "9");
                              driver.Spin(11, -2);
                              EXPECT_EQ(driver.Text(12), "7");
                              driver.OK();
                          }),
              1);
    EXPECT_EQ(d.checked, 1);
    EXPECT_EQ(d.combo, 1);
    EXPECT_EQ(d.picked, (std::vector<std::string>{"ALPHA", "GAMMA"}));
    EXPECT_EQ(d.second, "LOG");
    // The first event is the click on the check box, so filling the combo box and choosing the
    // first page in OnInit reported none.
    EXPECT_EQ(d.events.front(), 3);
    EXPECT_NE(std::find(d.events.begin(), d.events.end(), 4), d.events.end()) << "the combo told the dialog";
    EXPECT_NE(std::find(d.events.begin(), d.events.end(), 5), d.events.end()) << "the list told the dialog";
}

TEST_F(HarnessTest, ACheckBoxChangesOnlyWhenTheDialogSetsIt) {
    ControlsDialog d;
    d.toggles = false;
    RunScripted([&] { return d.RunModal(); },
                [](DialogDriver& driver) {
                    driver.Click(3);
                    EXPECT_FALSE(driver.Checked(3));
                    driver.Cancel();
                });
    EXPECT_EQ(d.checked, -1) << "Cancel reads nothing back";
}

TEST_F(HarnessTest, RefusesWhatAUserCouldNotReachAndClosesWhatIsLeftOpen) {
    ControlsDialog d;
    const int result = RunScripted([&] { return d.RunModal(); },
                                   [](DialogDriver& driver) {
                                       // EXPECT_NONFATAL_FAILURE wants exactly one failure holding
                                       // this text, so a refused action must report once and let
                                       // the script go on to the next.
                                       EXPECT_NONFATAL_FAILURE(driver.SetText(9, "X"), "hidden or disabled");
                                       EXPECT_NONFATAL_FAILURE(driver.Click(10), "hidden or disabled");
                                       EXPECT_NONFATAL_FAILURE(driver.SetText(8, "X"), "hidden or disabled");
                                       driver.Cancel();
                                   });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(std::find(d.events.begin(), d.events.end(), 10) == d.events.end());
    ControlsDialog open;
    // Starts at -1 so that the 0 checked below can only have come from RunScripted, which closed
    // the dialog and returned.
    int left = -1;
    EXPECT_NONFATAL_FAILURE(left = RunScripted([&] { return open.RunModal(); }, [](DialogDriver&) {}),
                            "left the dialog \"Controls\" open");
    EXPECT_EQ(left, 0);
}

TEST_F(HarnessTest, ScriptsADialogThatAnotherOneOpens) {
    ControlsDialog d;
    d.nested = true;
    // The remembered calendar is shared state, so it is reset here to keep earlier tests from
    // deciding what the date dialog opens with.
    RememberedCalendar() = UndatedDialogCalendar();
    EXPECT_EQ(RunScripted([&] { return d.RunModal(); },
                          [](DialogDriver& driver) {
                              // Must come before the click on item 3, whose event opens the date
                              // dialog.
                              ScriptWhenOpens("New Series Date", [](DialogDriver& date) {
                                  EXPECT_EQ(date.Text("subject"), "Target");
                                  date.Click("annual");
                                  date.SetText("year", "1977");
                                  date.OK();
                              });
                              driver.Click(3);
                              driver.OK();
                          }),
              1);
    EXPECT_EQ(d.nestedResult, 1);
    EXPECT_EQ(d.nestedCalendar.type, kCalPeriodsPerYear);
    EXPECT_EQ(d.nestedCalendar.startYear, 1977);
}

// The failure messages a statement reports, caught instead of failing the test.
std::vector<std::string> Failures(const std::function<void()>& statement) {
    testing::TestPartResultArray results;
    {
        // Catches failures from other threads too. The inner block ends its life before the
        // messages are read, so expectations made afterwards report as usual.
        testing::ScopedFakeTestPartResultReporter catcher(testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS,
                                                          &results);
        statement();
    }
    std::vector<std::string> messages;
    for (int i = 0; i < results.size(); ++i) messages.push_back(results.GetTestPartResult(i).message());
    return messages;
}

// An empty list gives false, so a statement that reported no failure does not count as a match.
bool AnyHas(const std::vector<std::string>& messages, const std::string& text) {
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(text) != std::string::npos; });
}

TEST_F(HarnessTest, RunsErrorRowsOverABaseFormAndFailsWhereARowOrTheBaseIsWrong) {
    // Makes a new dialog for each call, so no row sees what an earlier one typed. The text is
    // "taken" when OK was accepted and empty otherwise.
    const auto open = [](const std::function<void(DialogDriver&)>& script) {
        ControlsDialog d;
        d.validates = true;
        return RunScripted([&] { return d.RunModal(); }, script) == 1 ? std::string("taken") : std::string();
    };
    // Passes Validate as it stands, with the box on and one digit, so an alert in a row comes from
    // the one field that row changes. With the box off, the digit is still 7, the second check is
    // reached, and the focus goes to the combo box, hence the 4 in that row.
    const Form base = {{3, kOn}, {4, "REPEAT"}, {12, "7"}};
    ExpectAlertRows(open, base,
                    {
                        {12, "10", "Give one digit"},
                        {12, "", "Give"},
                        {3, kOff, "Check the box", 4},
                        {12, "3", nullptr},
                        {4, "", nullptr},  // picks nothing: the base's pick is left out
                        {7, "LOG", nullptr},
                    });
    // A wrong row or base: an alert that does not come, another alert, the focus elsewhere,
    // a field a user cannot reach, a base that is refused.
    const struct {
        Form base;
        AlertRow row;
        const char* failure;
    } wrong[] = {
        {base, {12, "8", "Give one digit"}, "d.IsOpen()"},
        {base, {12, "10", "Check the box"}, "Check the box"},
        {base, {12, "10", "Give one digit", 3}, "d.FocusItem()"},
        {base, {8, "LOG", nullptr}, "hidden or disabled"},
        {base.With({{3, kOff}}), {12, "3", nullptr}, "Check the box first"},
    };
    for (const auto& w : wrong) {
        SCOPED_TRACE(w.failure);
        const std::vector<std::string> failures = Failures([&] { ExpectAlertRows(open, w.base, {w.row}); });
        EXPECT_TRUE(AnyHas(failures, w.failure)) << (failures.empty() ? "no failure" : failures.front());
    }
}

}  // namespace
