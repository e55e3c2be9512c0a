#include "app/interpreter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <deque>
#include <mutex>
#include <pthread.h>
#include <thread>

#include "app/batch.h"
#include "textwindows/keyboard.h"
#include "app/shell_appl.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "core/messages_15xx.h"
#include "framework/application.h"
#include "framework/progress.h"
#include "language/execute.h"
#include "language/guihooks.h"
#include "language/interp.h"
#include "language/workspace.h"
#include "platform/gui/guicall.h"
#include "textwindows/textwin.h"

namespace {

struct Job {
    std::function<void()> run;
    bool interrupts;
};

std::mutex jobsMutex;
std::deque<Job> jobs;
std::atomic<int> jobCount{0};
// Set by the Stop button; taken by the interpreter's break poll.
std::atomic<int> breakRequested{0};
// A program file runs in batch, and the windows asked it to stop.
std::atomic<int> programRun{0};
std::atomic<int> stopProgramRun{0};

// Takes the next job; with quietOnly, only one that does not interrupt. False when there
// is none to take; interrupting then tells whether an interrupting one waits.
bool TakeJob(bool quietOnly, Job& job, bool* interrupting) {
    std::lock_guard lock(jobsMutex);
    if (interrupting) *interrupting = !jobs.empty() && jobs.front().interrupts;
    if (jobs.empty() || (quietOnly && jobs.front().interrupts)) return false;
    job = std::move(jobs.front());
    jobs.pop_front();
    jobCount.store(static_cast<int>(jobs.size()));
    return true;
}

}  // namespace

void PostToInterpreter(std::function<void()> job, bool interrupts) {
    {
        std::lock_guard lock(jobsMutex);
        jobs.push_back({std::move(job), interrupts});
        jobCount.store(static_cast<int>(jobs.size()));
    }
    TheLineFeeder().Wake();
}

bool RunWaitingJobs() {
    if (jobCount.load() == 0) return false;
    Job job;
    bool interrupting = false;
    while (TakeJob(true, job, &interrupting)) job.run();
    return interrupting;
}

void RunInterpreterJobs() {
    Job job;
    while (TakeJob(false, job, nullptr)) job.run();
}

void RunOnInterpreterAndWait(const std::function<void()>& work) {
    auto* app = dynamic_cast<VoskAppl*>(EApplication::Instance());
    const auto running = [app] { return app && app->Interpreter().Running() && !TheLineFeeder().Stopping(); };
    if (!running()) {
        work();
        return;
    }
    // The job holds the lock while it runs; a wait given up (the interpreter ended) marks
    // the job abandoned under it, so that a job run later does not reach the caller's state.
    struct Hand {
        std::mutex mutex;
        std::atomic<bool> done{false};
        bool abandoned = false;
    };
    auto hand = std::make_shared<Hand>();
    PostToInterpreter(
        [&work, hand] {
            std::lock_guard lock(hand->mutex);
            if (hand->abandoned) return;
            try {
                work();
            } catch (...) {
                // The work reports its own faults; an escape must not end the interpreter's wait.
            }
            hand->done.store(true);
        },
        false);
    while (!hand->done.load()) {
        if (!running() && hand->mutex.try_lock()) {
            hand->abandoned = !hand->done.load();
            hand->mutex.unlock();
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool InterpreterIdle() {
    return !TheLineFeeder().Running() && programRun.load() == 0 && InterpreterMode.load() == kModeImmediate;
}

void RequestWorkspaceReset() {
    TheLineFeeder().Cancel();
    PostToInterpreter([] {
        ResetWorkspace(0);
        // What was typed and not yet read goes too.
        if (TextSource* source = CurrentSource()) source->Reset();
    });
}

void InterpreterThreadBody() {
    SetInterpreterThread();
    // Named, so that the one interpreter thread can be told among the process's threads.
    pthread_setname_np(pthread_self(), "interpreter");
    LineFeeder& feeder = TheLineFeeder();
    while (!feeder.Stopping()) {
        try {
            InterpreterLoop();
        } catch (...) {
            // An escape the loop does not know ends that statement, not the interpreter.
        }
        // The loop ended on HALT: the windows end the program; until they do, or when
        // they go on, the loop is entered again once they cleared the flag.
        while (QuitFlag.load() && !feeder.Stopping()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void HandleBreakRequest() {
    breakRequested.store(1);
}

void ClearBreakRequest() {
    breakRequested.store(0);
}

void InterpreterCheckBreak() {
    PollProgressCancel();
    if (programRun.load() && stopProgramRun.exchange(0) && Hooks().isInterpreterThread() && !InRaiseError()) {
        QuitFlag.store(1);
        RaiseErrorHere(Msg::InstructionSkippedAtUserRequest);
    }
    if (!breakRequested.load() || !Hooks().isInterpreterThread() || InRaiseError()) return;
    breakRequested.store(0);
    // What the run wrote so far is shown before the question.
    plat::GuiCall([] {
        if (EApplication* app = EApplication::Instance()) app->Broadcast(514, 0);
    });
    const int answer = GuiHooks().breakDialog ? GuiHooks().breakDialog() : 1;
    if (answer == 1) RaiseErrorHere(Msg::InstructionSkippedAtUserRequest);
}

void PostProgramRun(const std::string& path, const std::string& extension) {
    PostToInterpreter([path, extension] {
        stopProgramRun.store(0);
        // A break asked for before the run is not this run's.
        breakRequested.store(0);
        programRun.store(1);
        // The windows' Stop buttons stop this run while it goes on.
        plat::GuiCall(UpdateAllRunButtons);
        RunProgramInSession(path, extension);
        programRun.store(0);
        plat::GuiCall(UpdateAllRunButtons);
    });
}

bool ProgramRunGoingOn() {
    return programRun.load() != 0;
}

void StopProgramRun() {
    if (programRun.load()) stopProgramRun.store(1);
}
