#include "app/interpreter.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

#include "app/keyboard.h"
#include "core/errors.h"
#include "core/hooks.h"
#include "language/execute.h"
#include "language/interp.h"
#include "language/workspace.h"

namespace {

struct Job {
    std::function<void()> run;
    bool interrupts;
};

std::mutex jobsMutex;
std::deque<Job> jobs;
std::atomic<int> jobCount{0};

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
    // The break dialog's "Skip Instruction": the interpreter raises 1506 itself.
    BreakFlag.store(1);
}
