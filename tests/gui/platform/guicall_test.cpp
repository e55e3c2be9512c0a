// The hand-over between the interpreter thread and the GUI thread.
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>
#include <thread>

#include "tests/gui/modal.h"
#include "platform/gui/guicall.h"

namespace {


// Runs jobs on a plat::WorkerThread that call into the GUI thread, and checks where the work runs,
// in what order, and what comes back to the caller. The test's own thread plays the GUI thread, so
// in most cases it must keep serving events while a job waits for it. The usual path is to start
// the worker, post a job, serve until the job sets its atomic flag, and stop the worker. Plain
// variables the job writes are read only after that stop.
class GuiCallTest : public testing::Test {
protected:
    // One of the tests ends the call service, so it is started anew before each of them.
    void SetUp() override { plat::StartGuiCalls(); }
};

TEST_F(GuiCallTest, WindowsMadeFromTheWorkerAppearOnTheGuiThread) {
    QMdiArea area;
    area.show();
    plat::WorkerThread worker;
    worker.Start();
    std::atomic<bool> done{false};
    std::atomic<int> madeOnGuiThread{0};
    worker.Post([&] {
        EXPECT_FALSE(plat::IsGuiThread());
        for (int i = 0; i < 3; ++i) {
            plat::GuiCall([&, i] {
                if (plat::IsGuiThread()) ++madeOnGuiThread;
                auto* child = area.addSubWindow(new QLabel(QString("window %1").arg(i)));
                child->show();
            });
        }
        // Set last, so ServeUntil goes on serving until all three windows have been made.
        done = true;
    });
    ServeUntil(done);
    worker.Stop();
    EXPECT_EQ(madeOnGuiThread.load(), 3);
    // An ASSERT, because the next line takes index 2 of the list and must not run on a shorter
    // one.
    ASSERT_EQ(area.subWindowList().size(), 3);
    EXPECT_EQ(area.subWindowList()[2]->widget()->property("text").toString(), "window 2");
}

TEST_F(GuiCallTest, ResultsAndErrorsComeBackToTheCaller) {
    plat::WorkerThread worker;
    worker.Start();
    std::atomic<bool> done{false};
    int value = 0;
    std::string error;
    worker.Post([&] {
        plat::GuiCall([&] { value = 42; });
        try {
            // The throw happens on the GUI thread and the catch is in the worker's job, so the
            // error has to cross threads to be caught here.
            plat::GuiCall([] { throw std::runtime_error("raised in the dialog"); });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        done = true;
    });
    ServeUntil(done);
    worker.Stop();
    EXPECT_EQ(value, 42);
    EXPECT_EQ(error, "raised in the dialog");
}

TEST_F(GuiCallTest, WorkOnTheGuiThreadHandsChecksBackToItsCaller) {
    plat::WorkerThread worker;
    worker.Start();
    std::atomic<bool> done{false};
    std::thread::id callerThread, checkThread, guiThread;
    // Both threads push into this plain vector without a lock. That works because one side waits
    // while the other pushes: 1, 2 and 4 come from the GUI thread, 3 from the caller.
    std::vector<int> order;
    std::string error;
    bool raisedCheckFailed = false, plainCheckRan = false;
    worker.Post([&] {
        callerThread = std::this_thread::get_id();
        plat::GuiCallServing([&] {
            guiThread = std::this_thread::get_id();
            order.push_back(1);
            // The check runs on the caller's thread while this thread goes on serving:
            // the check's own call into the GUI comes through.
            plainCheckRan = plat::CallBackCaller([&] {
                checkThread = std::this_thread::get_id();
                plat::GuiCall([&] { order.push_back(2); });
                order.push_back(3);
            });
            order.push_back(4);
        });
        // An error of a check waits until the GUI's work has ended, and comes to the caller.
        try {
            plat::GuiCallServing([&] {
                // A check that throws makes CallBackCaller return false instead of throwing on the
                // GUI thread, so the 5 below is still pushed.
                raisedCheckFailed = !plat::CallBackCaller([] { throw std::runtime_error("bad answer"); });
                order.push_back(5);
            });
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        done = true;
    });
    ServeUntil(done);
    worker.Stop();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_TRUE(plainCheckRan);
    EXPECT_EQ(checkThread, callerThread);
    EXPECT_NE(guiThread, callerThread);
    EXPECT_TRUE(raisedCheckFailed);
    EXPECT_EQ(error, "bad answer");
    // On one thread all of it runs in place.
    int calls = 0;
    EXPECT_TRUE(plat::GuiCallServing([&] { EXPECT_TRUE(plat::CallBackCaller([&] { ++calls; })); }));
    EXPECT_EQ(calls, 1);
}

TEST_F(GuiCallTest, OnTheGuiThreadTheCallRunsAtOnce) {
    int calls = 0;
    EXPECT_TRUE(plat::GuiCall([&] { ++calls; }));
    EXPECT_EQ(calls, 1);
}

TEST_F(GuiCallTest, AfterTheGuiHasEndedAWaitingCallerIsReleased) {
    plat::WorkerThread worker;
    worker.Start();
    std::atomic<bool> started{false}, finished{false};
    // Starts as true, so the false expected at the end can only have come from GuiCall.
    std::atomic<bool> ran{true};
    worker.Post([&] {
        started = true;
        ran = plat::GuiCall([] {});
        finished = true;
    });
    while (!started.load()) std::this_thread::yield();
    // The GUI thread never serves the call: it ends the service instead.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The flag is set just before the call, so the pause above gives the worker time to be waiting
    // in it when the service ends.
    plat::EndGuiCalls();
    worker.Stop();
    EXPECT_TRUE(finished.load());
    EXPECT_FALSE(ran.load());
    // With a null receiver this drops the posted events of all objects, so no leftover of the
    // unserved call reaches a later test.
    QCoreApplication::removePostedEvents(nullptr);
}

TEST_F(GuiCallTest, StoppingFromTheGuiThreadServesTheWorkersCalls) {
    plat::WorkerThread worker;
    worker.Start();
    std::atomic<int> served{0};
    worker.Post([&] {
        for (int i = 0; i < 20; ++i) plat::GuiCall([&] { ++served; });
    });
    // A plain join here would wait for a thread that waits for this thread.
    EXPECT_TRUE(worker.StopServing([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); },
                                   std::chrono::seconds(20)));
    EXPECT_EQ(served.load(), 20);
    EXPECT_FALSE(worker.Running());
}

TEST_F(GuiCallTest, AJobThatDoesNotEndIsLetGo) {
    // Static, because the job is still running when StopServing gives up on it and must not refer
    // to locals of a test that may have returned.
    static std::atomic<bool> release{false};
    static std::atomic<bool> ended{false};
    plat::WorkerThread worker;
    worker.Start();
    worker.Post([] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ended = true;
    });
    EXPECT_FALSE(worker.StopServing([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); },
                                    std::chrono::milliseconds(50)));
    EXPECT_FALSE(worker.Running());
    // Lets the abandoned job finish, and the loop below waits for it so that it does not run on
    // into other tests.
    release = true;
    while (!ended.load()) std::this_thread::yield();
}

TEST(WorkerThreadTest, OneThreadRunsTheJobsInOrderAndStartsOnce) {
    plat::WorkerThread worker;
    worker.Start();
    worker.Start();
    std::vector<int> order;
    std::mutex m;
    std::thread::id ids[2];
    for (int i = 0; i < 5; ++i)
        worker.Post([&, i] {
            std::lock_guard lock(m);
            order.push_back(i);
            // Jobs 0, 2 and 4 write the first slot, 1 and 3 the second; equal slots show that
            // neighbouring jobs shared a thread.
            ids[i % 2] = std::this_thread::get_id();
        });
    // Nothing waits for the jobs before this, so Stop itself must let all five queued ones run.
    worker.Stop();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(worker.StartCount(), 1);
    EXPECT_FALSE(worker.Running());
}

}  // namespace
