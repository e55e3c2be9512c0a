// The user-interface callbacks as the engine calls them, and the utilities dialogs share.
#include <QMessageBox>
#include <cstring>
#include <gtest/gtest.h>
#include <set>

#include "core/hooks.h"
#include "core/uicallbacks.h"
#include "framework/uicallbacks.h"
#include "tests/gui/modal.h"
#include "platform/gui/guicall.h"

namespace {

// Calls the user-interface callbacks through the tables the engine uses and answers the boxes they
// open with key presses. A key or handler is prepared before each call, because the call does not
// return until its box is closed. The remaining tests need no box: they check the answers given
// after the callbacks are reset, and the helpers for file filters, time stamps and string lists.
class CallbacksTest : public testing::Test {
protected:
    void SetUp() override {
        plat::StartGuiCalls();
        InstallFrameworkCallbacks();
    }
    // Both tables are reset because the installed callbacks also answer through Hooks().
    void TearDown() override {
        ResetUICallbacks();
        ResetCoreHooks();
    }
};

TEST_F(CallbacksTest, AlertHasItsCaptionAndOneButton) {
    QString caption;
    int buttons = 0;
    WhenModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        // If the modal is no message box, buttons stays 0 and the count check fails as well.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) buttons = static_cast<int>(box->buttons().size());
        QTest::keyClick(modal, Qt::Key_Return);
    });
    UICallbacks().Alert("Bad Date Field");
    EXPECT_EQ(caption, "Alert");
    EXPECT_EQ(buttons, 1);
}

TEST_F(CallbacksTest, QuestionsAnsweredWithTheKeyboard) {
    PressWhenModal(Qt::Key_Return);
    // Enter takes the default button, which the second argument chooses: 0 makes it No and 1 makes
    // it Yes. Each prepared key serves one box, so it is set again before every question.
    EXPECT_EQ(UICallbacks().AskYesNo("Replace?", 0), 0) << "Enter takes No when the flag is 0";
    PressWhenModal(Qt::Key_Return);
    EXPECT_EQ(UICallbacks().AskYesNo("Replace?", 1), 1);
    PressWhenModal(Qt::Key_Escape);
    // Cancelling gives -1 here, while the question with only OK and Cancel gives 0 for it.
    EXPECT_EQ(UICallbacks().AskYesNoCancel("Save Changes?"), -1);
    PressWhenModal(Qt::Key_Return);
    EXPECT_EQ(UICallbacks().AskYesNoCancel("Save Changes?"), 1);
    PressWhenModal(Qt::Key_Escape);
    EXPECT_EQ(UICallbacks().AskOkCancel("Go on?"), 0);
    // The runtime core's own question goes to the same box.
    PressWhenModal(Qt::Key_Return);
    EXPECT_EQ(Hooks().askYesNo("Convert?", 0), 0);
}

TEST(ConsoleCallbacksTest, WithoutWindowsQuestionsGetTheirDefaultAnswer) {
    // Makes the test independent of callbacks installed earlier in the same run.
    ResetUICallbacks();
    EXPECT_EQ(UICallbacks().AskYesNo("q", 1), 1);
    EXPECT_EQ(UICallbacks().AskYesNo("q", 0), 0);
    char path[8] = "x";
    EXPECT_EQ(UICallbacks().AskFileFor("DATA", path, sizeof path, 0, 121), 0);
}

TEST(DialogUtilitiesTest, FileQuestionFilters) {
    EXPECT_EQ(FileQuestionFilterKinds(126), (std::vector<int>{126, 1}));
    EXPECT_EQ(FileQuestionFilterKinds(141), (std::vector<int>{2, 1}));
    EXPECT_EQ(FileQuestionFilterKinds(102), (std::vector<int>{2, 1}));
    EXPECT_EQ(FileQuestionFilterKinds(999), (std::vector<int>{1}));
    // The kinds with a filter of their own and the text kinds, as they were when they were
    // listed by hand; the formats' records now say which. Every other kind has none.
    const std::set<int> own = {142, 121, 122, 101, 128, 130, 124, 133, 134, 127, 125, 126, 129, 144};
    const std::set<int> text = {143, 141, 102};
    for (int kind = 0; kind <= 500; ++kind) {
        // A kind in own gets its own filter and then 1, a text kind gets 2 and then 1, and the
        // rest get 1 alone: 126 gives {126, 1}, 141 gives {2, 1}. A kind up to 500 that gains a
        // filter must be added to the sets.
        const std::vector<int> expected =
            own.count(kind) ? std::vector<int>{kind, 1} : text.count(kind) ? std::vector<int>{2, 1} : std::vector<int>{1};
        EXPECT_EQ(FileQuestionFilterKinds(kind), expected) << kind;
    }
}

TEST(DialogUtilitiesTest, DateTimeStampShapes) {
    char date[16], time[8];
    EXPECT_EQ(FormatDateTimeStamp(date, sizeof date, time, sizeof time), 0);
    // Separators at 2 and 5 in ten characters leave two, two and four digits' room. The order of
    // day and month is not checked.
    EXPECT_EQ(std::strlen(date), 10u);
    EXPECT_EQ(date[2], '/');
    EXPECT_EQ(date[5], '/');
    EXPECT_EQ(std::strlen(time), 5u);
    EXPECT_EQ(time[2], ':');
}

TEST(DialogUtilitiesTest, StringArrayKeepsEveryStringAndCutsFormattedOnes) {
    StringArray a;
    a.Add("first");
    // A null pointer is stored as an empty string and keeps its place, so the count below is 4.
    a.Add(nullptr);
    a.AddFormatted("%s-%d", "n", 3);
    a.AddFormatted("%s", std::string(300, 'y').c_str());
    ASSERT_EQ(a.Count(), 4u);
    EXPECT_STREQ(a.At(0), "first");
    EXPECT_STREQ(a.At(1), "");
    EXPECT_STREQ(a.At(2), "n-3");
    // The 300 characters formatted above are cut to 255.
    EXPECT_EQ(std::strlen(a.At(3)), 255u);
    a.Clear();
    EXPECT_EQ(a.Count(), 0u);
}

}  // namespace
