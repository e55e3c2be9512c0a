// Progress levels mapped onto the bar, the remaining-time forecast, and the progress box
// driven from another thread, whose Cancel ends the reporting computation there.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/uicallbacks.h"
#include "framework/progress.h"
#include "framework/uicallbacks.h"
#include "tests/gui/modal.h"
#include "platform/gui/guicall.h"

namespace {

// What the levels showed: the state of a box, and how often the bar was drawn.
class RecordedBox : public ProgressView {
public:
    void Open(const std::string& t) override {
        open = true;
        title = t;
        ++opens;
    }
    void Close() override { open = false; }
    void SetTitle(const std::string& t) override { title = t; }
    void SetMessage(const std::string& text) override { message = text; }
    void ShowBar(bool on) override { barShown = on; }
    void SetBar(int position) override {
        bar = position;
        ++draws;
    }
    void SetPercent(int p) override { percent = p; }
    void SetTimeText(const std::string& text) override { time = text; }

    // Close clears nothing but the open flag, so the last title, message and percentage can still
    // be checked after the box has closed.
    bool open = false, barShown = false;
    std::string title, message, time;
    // The -1 values tell "never set" from a real 0 at the low end; draws counts SetBar calls
    // alone, not changes of the percentage or the time text.
    int bar = -1, percent = -1, draws = 0, opens = 0;
};

class ProgressLevelsTest : public testing::Test {
protected:
    // The order of these members matters: levels is built from box and from a clock that reads
    // now, so both must be initialised before it.
    RecordedBox box;
    // The clock stands still until a test adds seconds to it, which makes the forecasts exact and
    // needs no waiting.
    std::time_t now = 1000;
    ProgressLevels levels{box, [this] { return now; }};
};

TEST_F(ProgressLevelsTest, EmptyAndReversedRangesEndAtTheirLowValue) {
    struct Case {
        double low, high, wantLow, wantHigh;
    };
    // A range whose high end is not above its low one becomes the single unit that ends at the low
    // value: 5..5 turns into 4..5, and 10..3 into 9..10. The width therefore stays positive when a
    // position is worked out.
    for (const Case c : {Case{5, 5, 4, 5}, Case{10, 3, 9, 10}, Case{0, 100, 0, 100}}) {
        // Without the reset, the next Begin would nest inside the level of the previous case
        // instead of starting an outermost one.
        levels.Reset();
        levels.Begin("Working");
        levels.Range(c.low, c.high);
        EXPECT_EQ(levels.Low(), c.wantLow) << c.low << " " << c.high;
        EXPECT_EQ(levels.High(), c.wantHigh) << c.low << " " << c.high;
        EXPECT_EQ(levels.Position(), 0) << "the bar starts at the low end";
    }
}

TEST_F(ProgressLevelsTest, AnInnerLevelFillsOneUnitOfTheOuterOne) {
    levels.Begin("Outer");
    EXPECT_TRUE(box.open);
    EXPECT_FALSE(box.barShown) << "no bar before a range";
    levels.Range(0, 10);
    EXPECT_TRUE(box.barShown);
    levels.Step(3);
    levels.Begin("Inner");
    levels.Range(0, 100);
    levels.Step(50);
    // The outer level stands at 3 of 10, so the inner one covers 0.3 to 0.4 of the bar; 50 of 100
    // inside it adds half of that tenth, giving 0.35.
    EXPECT_NEAR(levels.Position(), 0.35 * kProgressUnits, 1);
    EXPECT_EQ(box.percent, 35);
    EXPECT_EQ(box.title, "Outer") << "an inner level keeps the box's title";
    // A value below the range stands at the level's low end.
    levels.Step(-20);
    EXPECT_NEAR(levels.Position(), 0.3 * kProgressUnits, 1);
    // The position handed to the bar is cut down to a whole number, not rounded.
    EXPECT_EQ(box.bar, static_cast<int>(0.3 * kProgressUnits));
    // The inner level ends; the outer goes on, and its end closes the box.
    levels.End();
    EXPECT_TRUE(box.open);
    // Depth counts from zero: 0 means the outermost level alone is running, and -1 that there is
    // none.
    EXPECT_EQ(levels.Depth(), 0);
    levels.End();
    EXPECT_FALSE(box.open);
    EXPECT_EQ(levels.Depth(), -1);
}

TEST_F(ProgressLevelsTest, ThePercentageReachesAHundredOnlyAtTheEndAndTheBarMovesInSteps) {
    levels.Begin("Working");
    levels.Range(0, 1000);
    // The count is taken after Range, so draws caused by setting up the level do not enter the
    // comparison.
    const int drawn = box.draws;
    levels.Step(5);  // 164 units: not worth drawing
    EXPECT_EQ(box.draws, drawn);
    levels.Step(7);  // 229 units
    EXPECT_EQ(box.draws, drawn + 1);
    // 999.99 of 1000 is 99.999 percent, which is shown as 99: the percentage is cut, not rounded,
    // so 100 stays reserved for the true end.
    levels.Step(999.99);
    EXPECT_EQ(box.percent, 99);
    // The step from 999.99 is far below the distance that is normally worth drawing; the end of
    // the range is drawn regardless, or the bar would stop just short of full.
    levels.Step(1000);
    EXPECT_EQ(box.percent, 100) << "the end is drawn however close the last step was";
    EXPECT_EQ(box.bar, 32767);
    levels.Step(2000);
    EXPECT_EQ(levels.Position(), kProgressUnits) << "a value above the range stops at its end";
}

TEST_F(ProgressLevelsTest, TheRemainingTimeIsForecastAfterTenSeconds) {
    levels.Begin("Working");
    levels.Range(0, 100);
    now += 5;
    levels.Step(25);
    EXPECT_EQ(box.time, "") << "nothing in the first ten seconds";
    now += 15;  // 20 seconds for half the bar: 20 more to go
    levels.Step(50);
    // The forecast is elapsed time times the part left over the part done, plus one second: 20 *
    // 50 / 50 + 1 = 21.
    EXPECT_EQ(box.time, "Time remaining: 21 seconds");
    // 3020 seconds have now passed for 60 percent: 3020 * 40 / 60 is 2013, and one more makes 2014
    // seconds, or 33 minutes and 34 seconds.
    now += 3000;
    levels.Step(60);
    EXPECT_EQ(box.time, "Time remaining: 33 minutes and 34 seconds");
    struct Case {
        long seconds;
        const char* text;
    };
    // From an hour up the seconds are dropped (3725 is 1 hour, 2 minutes and 5 seconds), and the
    // smaller unit is padded to two digits. The text shows the seconds it is given; the extra one
    // in the forecast is added before this call.
    for (const Case c : {Case{3725, "Time remaining: 1 hours and 02 minutes"},
                         Case{125, "Time remaining: 2 minutes and 05 seconds"}, Case{59, "Time remaining: 59 seconds"}})
        EXPECT_EQ(ProgressLevels::RemainingText(c.seconds), c.text);
}

TEST_F(ProgressLevelsTest, LevelsBeyondTheThirdAreOnlyCounted) {
    levels.Begin("1");
    levels.Range(0, 2);
    levels.Step(1);
    levels.Begin("2");
    levels.Range(0, 2);
    levels.Begin("3");
    levels.Range(0, 2);
    levels.Step(1);
    // Level 1 stands at half, level 2 covers 0.5 to 1, and level 3 the first half of that, 0.5 to
    // 0.75. Its step to 1 of 2 gives 0.625 of the bar, which the fourth level must leave
    // untouched.
    const double third = levels.Position();
    const int drawn = box.draws;
    levels.Begin("4");
    // The fourth level still raises the depth, so that its End takes away this level and not the
    // third one.
    EXPECT_EQ(levels.Depth(), 3);
    levels.Range(0, 5);
    levels.Step(5);
    EXPECT_EQ(box.draws, drawn) << "the fourth level draws nothing";
    levels.End();
    EXPECT_EQ(levels.Depth(), 2);
    EXPECT_EQ(levels.Position(), third);
    // Ending the outermost level without closing hides the bar and keeps the box.
    levels.EndLevel();
    levels.EndLevel();
    levels.EndLevel();
    EXPECT_EQ(levels.Depth(), -1);
    EXPECT_TRUE(box.open);
    EXPECT_FALSE(box.barShown);
    // An EndLevel too many must not push the depth below -1, or the next Begin would not count as
    // the outermost level.
    levels.EndLevel();
    EXPECT_EQ(levels.Depth(), -1) << "never below no level";
    levels.Begin("again");
    EXPECT_EQ(box.opens, 1) << "the box that stayed open is used again";
    EXPECT_EQ(box.title, "again");
    // Reset closes the box although the level begun just above has not ended.
    levels.Reset();
    EXPECT_FALSE(box.open);
}

TEST(ProgressBoxTest, CancelEndsTheComputationOnItsOwnThread) {
    plat::StartGuiCalls();
    InstallFrameworkCallbacks();
    // Both threads use these four, hence the atomics; the thread captures them by reference, so
    // they have to live until the join.
    std::atomic<bool> shown{false}, ended{false};
    std::atomic<int> error{0};
    std::atomic<long> steps{0};
    std::thread computation([&] {
        // The computation marks its own thread as the interpreter's before its first report and
        // takes the mark back as its last act but one.
        SetInterpreterThread();
        UICallbackTable& ui = UICallbacks();
        try {
            ui.ProgressBegin("Counting");
            ui.ProgressRange(0, 100);
            ui.ProgressMessage("First pass");
            ui.ProgressStep(40);
            // Set after the first round of reports, so the main thread looks at the box once the
            // title, message and 40 percent have been sent.
            shown = true;
            // The loop has no exit of its own: it ends when an exception leaves one of the calls
            // in it, here the VoskInterrupt that follows the click on Cancel.
            for (;;) {
                ui.ProgressStep(40);
                ++steps;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        } catch (const VoskInterrupt& e) {
            error = e.code;
        }
        // The reset comes after the catch and before ended is set, so when the main thread sees
        // ended, the box has already been told to close.
        ui.ProgressReset();
        ClearInterpreterThread();
        ended = true;
    });
    // The main thread waits with Until and not with a plain join, since it still has to inspect
    // the box and click in it while the computation runs.
    ASSERT_TRUE(Until([&] { return shown.load(); }));
    QWidget* box = ProgressBoxWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Progress Box");
    EXPECT_TRUE(box->isVisible());
    // A label that is missing or hidden yields "(hidden)", so a failed comparison shows the reason
    // and no null pointer is followed.
    const auto label = [box](const char* name) {
        auto* l = box->findChild<QLabel*>(name);
        return l && l->isVisible() ? l->text() : QString("(hidden)");
    };
    EXPECT_EQ(label("item1002"), "Counting");
    EXPECT_EQ(label("item1003"), "First pass");
    EXPECT_EQ(label("item1004"), "40%");
    auto* bar = box->findChild<QProgressBar*>("item1005");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), static_cast<int>(0.4 * kProgressUnits));
    auto* cancel = box->findChild<QPushButton*>("item1");
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), "Cancel");
    cancel->click();
    ASSERT_TRUE(Until([&] { return ended.load(); }));
    // By now ended is set, so the join waits merely for the thread function to return.
    computation.join();
    EXPECT_EQ(error.load(), 1506);
    EXPECT_GT(steps.load(), 0) << "the computation went on until its next report";
    EXPECT_EQ(ProgressBoxWindow(), nullptr) << "the reset after the error closed the box";
    // The callbacks installed for this test are taken out once the thread is gone, since it could
    // still be calling them before the join.
    ResetUICallbacks();
    ResetCoreHooks();
}

}  // namespace
