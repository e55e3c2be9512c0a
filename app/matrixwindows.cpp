/*
 * Opens a window for each matrix on the GUI thread and, when told to wait, holds the interpreter
 * thread until they have gone or the wait is broken off.
 */
#include "app/matrixwindows.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/interpreter.h"
#include "textwindows/keyboard.h"
#include "app/usermenus.h"
#include "core/errors.h"
#include "framework/application.h"
#include "language/interp.h"
#include "platform/gui/guicall.h"
#include "windows/matrixwin.h"

void OpenMatrixWindows(std::vector<MatrixWindowData>& windows, bool wait) {
    auto open = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<bool>> waiting;
    plat::GuiCall([&] {
        for (MatrixWindowData& data : windows) {
            // Has to be read before data is moved into its window below.
            if (data.waiting) waiting = data.waiting;
            const bool picking = data.pickStyle != 0;
            MatrixDisplay* window = picking ? new MatrixSelect(std::move(data)) : new MatrixDisplay(std::move(data));
            if (wait) {
                open->fetch_add(1);
                // The callback owns a share of the counter, so a window closed after an abandoned
                // wait still has one to decrease.
                window->onGone = [open] { open->fetch_sub(1); };
            }
            window->BringToFront();
        }
        if (EApplication* app = EApplication::Instance()) app->UpdateMenus();
    });
    if (!wait) return;
    // The instruction goes on once every window has gone; the edits stored at their
    // close reach the interpreter as work it runs here.
    EnterGuiWait();
    bool abandoned = false;
    for (;;) {
        if (RunWaitingJobs() || TheLineFeeder().Stopping() || BreakFlag.load()) {
            abandoned = true;
            break;
        }
        if (open->load() <= 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A closing window may have posted its edits after the loop's last look at the queue.
    if (!abandoned) RunWaitingJobs();
    if (waiting) waiting->store(false);
    int count = GuiWaitCount.load();
    // Takes one off the count but never goes below 0: a failed exchange reloads count, and the
    // test is made again.
    while (count > 0 && !GuiWaitCount.compare_exchange_weak(count, count - 1)) {
    }
    LeaveGuiWait();
    if (abandoned) {
        if (TheLineFeeder().Stopping()) QuitFlag.store(1);
        AbandonInstruction();
    }
}
