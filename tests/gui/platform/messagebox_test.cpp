// Message boxes answered with the keyboard, from the GUI thread and from another thread.
#include <QMessageBox>
#include <atomic>
#include <gtest/gtest.h>

#include "tests/gui/modal.h"
#include "platform/gui/guicall.h"
#include "platform/gui/messagebox.h"

namespace {

// Opens real message boxes and answers them with key presses, checking the answer code, the text
// shown and the thread the box runs on. MessageBox does not return before the box is answered, so
// a helper timer that presses the key is armed first and fires from the box's own event loop. The
// table of cases pairs a box type and a key with the answer expected; the last test asks from a
// worker while the test's thread serves the GUI.
struct KeyCase {
    const char* what;
    int type;
    Qt::Key key;
    int answer;
};

class MessageBoxKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(MessageBoxKeys, TheKeyGivesTheAnswer) {
    plat::StartGuiCalls();
    const KeyCase& c = GetParam();
    PressWhenModal(c.key);
    EXPECT_EQ(plat::MessageBox("Question?", "", c.type), c.answer) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxKeys,
    testing::Values(KeyCase{"Enter takes the first button by default", plat::kBoxYesNo, Qt::Key_Return, plat::kAnswerYes},
                    KeyCase{"Enter takes No when it is the default", plat::kBoxYesNo | plat::kBoxDefaultSecond,
                            Qt::Key_Return, plat::kAnswerNo},
                    KeyCase{"Escape cancels a box with Cancel", plat::kBoxYesNoCancel, Qt::Key_Escape, plat::kAnswerCancel},
                    KeyCase{"Escape cancels OK/Cancel", plat::kBoxOkCancel, Qt::Key_Escape, plat::kAnswerCancel},
                    KeyCase{"Enter on OK/Cancel", plat::kBoxOkCancel, Qt::Key_Return, plat::kAnswerOk},
                    KeyCase{"Escape closes a box with only OK", plat::kBoxOk, Qt::Key_Escape, plat::kAnswerOk}));

TEST(MessageBoxTest, ShowsItsTextCaptionAndAccentedLetters) {
    plat::StartGuiCalls();
    QString caption, text;
    WhenModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        // Text stays empty if the modal widget is not a QMessageBox, and the comparison below then
        // fails.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    // The engine's text is Windows-1252: 0xE9 is e acute, 0x80 the euro sign.
    plat::MessageBox("Caf\xE9 \x80", "Alert", plat::kBoxOk);
    EXPECT_EQ(caption, "Alert");
    EXPECT_EQ(text, QString::fromUtf8("Café €"));
}

TEST(MessageBoxTest, AskedFromAnotherThreadTheBoxRunsOnTheGuiThread) {
    plat::StartGuiCalls();
    plat::WorkerThread worker;
    worker.Start();
    std::atomic<int> answer{0};
    std::atomic<bool> done{false};
    // A plain bool is enough: the lambda that sets it is run by a timer of this same thread.
    bool boxOnGuiThread = false;
    WhenModal([&](QWidget* modal) {
        boxOnGuiThread = plat::IsGuiThread();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    worker.Post([&] {
        answer = plat::MessageBox("Save?", "", plat::kBoxYesNoCancel);
        // Set after the answer is stored, so the serving loop cannot end before the answer is
        // there.
        done = true;
    });
    while (!done.load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.Stop();
    EXPECT_TRUE(boxOnGuiThread);
    EXPECT_EQ(answer.load(), plat::kAnswerCancel);
}

}  // namespace
