#include "platform/gui/guicall.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <exception>
#include <memory>
#include <vector>

namespace plat {

namespace {

// One call waiting for the GUI thread. Every field is read and written under callMutex:
// the hand-over between the threads is synchronised by this mutex alone, not by the
// toolkit's event queue.
// Work the GUI thread hands back to the thread of a serving call, and waits on.
struct BackCall {
    const std::function<void()>* fn = nullptr;
    bool done = false;
    bool failed = false;
};

struct PendingCall {
    const std::function<void()>* fn = nullptr;
    std::exception_ptr error;
    bool done = false;
    bool ran = false;
    // A serving call's caller runs the work queued here while it waits.
    bool serving = false;
    std::deque<BackCall*> backCalls;
};

// The serving calls whose work runs now on this thread, innermost last: one made from
// another thread (call set), or one run in place (call null), whose back calls then run
// at once and leave their error in error.
struct ServingFrame {
    PendingCall* call = nullptr;
    std::exception_ptr* error = nullptr;
};
thread_local std::vector<ServingFrame> servingFrames;

std::mutex callMutex;
std::condition_variable callDone;
std::deque<std::shared_ptr<PendingCall>> calls;
bool serving = false;
std::thread::id guiThread;
std::atomic<bool> guiThreadSet{false};

constexpr QEvent::Type kRunCalls = QEvent::Type(QEvent::User + 77);
// Wakes the GUI thread that waits for a back call.
constexpr QEvent::Type kBackCallDone = QEvent::Type(QEvent::User + 78);

void RunPendingCalls();

// Receives the wake-up events on the GUI thread.
class CallReceiver : public QObject {
public:
    bool event(QEvent* e) override {
        // The wake-up event was made by the calling thread under callMutex; taking the
        // mutex here orders that before this read of it (the toolkit's own queue lock
        // is not one the race checker sees).
        { std::lock_guard lock(callMutex); }
        if (e->type() == kBackCallDone) return true;
        if (e->type() != kRunCalls) return QObject::event(e);
        RunPendingCalls();
        return true;
    }
};

QPointer<CallReceiver> receiver;

void RunPendingCalls() {
    for (;;) {
        std::shared_ptr<PendingCall> call;
        {
            std::lock_guard lock(callMutex);
            if (calls.empty()) return;
            call = calls.front();
            calls.pop_front();
        }
        std::exception_ptr error;
        if (call->serving) servingFrames.push_back({call.get(), nullptr});
        try {
            (*call->fn)();
        } catch (...) {
            error = std::current_exception();
        }
        if (call->serving) servingFrames.pop_back();
        {
            // Moved, not copied: after the caller is released this thread holds no
            // reference to the error, which the caller then owns alone.
            std::lock_guard lock(callMutex);
            call->error = std::move(error);
            call->ran = true;
            call->done = true;
        }
        callDone.notify_all();
    }
}

}  // namespace

void StartGuiCalls() {
    std::lock_guard lock(callMutex);
    guiThread = std::this_thread::get_id();
    guiThreadSet.store(true, std::memory_order_release);
    if (!receiver) receiver = new CallReceiver;
    serving = true;
}

void EndGuiCalls() {
    {
        std::lock_guard lock(callMutex);
        serving = false;
        for (auto& call : calls) call->done = true;
        calls.clear();
    }
    callDone.notify_all();
    delete receiver.data();
}

bool IsGuiThread() {
    return guiThreadSet.load(std::memory_order_acquire) && std::this_thread::get_id() == guiThread;
}

bool GuiCall(const std::function<void()>& fn) {
    {
        std::unique_lock lock(callMutex);
        const bool direct = !guiThreadSet.load(std::memory_order_relaxed) || std::this_thread::get_id() == guiThread;
        if (!direct && !serving) return false;
        if (direct) {
            lock.unlock();
            fn();
            return true;
        }
    }
    auto call = std::make_shared<PendingCall>();
    call->fn = &fn;
    {
        std::lock_guard lock(callMutex);
        calls.push_back(call);
        // The receiver is deleted only under this lock, after serving is cleared.
        QCoreApplication::postEvent(receiver.data(), new QEvent(kRunCalls));
    }
    std::unique_lock lock(callMutex);
    callDone.wait(lock, [&] { return call->done; });
    // The error leaves the shared record before it is thrown again, so the GUI thread,
    // which may drop the last reference to the record later, never touches the exception
    // object this thread is handling.
    std::exception_ptr error = std::move(call->error);
    const bool ran = call->ran;
    lock.unlock();
    if (error) std::rethrow_exception(error);
    return ran;
}

bool GuiCallServing(const std::function<void()>& fn) {
    bool direct = false;
    {
        std::lock_guard lock(callMutex);
        direct = !guiThreadSet.load(std::memory_order_relaxed) || std::this_thread::get_id() == guiThread;
        if (!direct && !serving) return false;
    }
    if (direct) {
        std::exception_ptr backError;
        servingFrames.push_back({nullptr, &backError});
        try {
            fn();
        } catch (...) {
            servingFrames.pop_back();
            throw;
        }
        servingFrames.pop_back();
        if (backError) std::rethrow_exception(backError);
        return true;
    }
    auto call = std::make_shared<PendingCall>();
    call->fn = &fn;
    call->serving = true;
    {
        std::lock_guard lock(callMutex);
        calls.push_back(call);
        QCoreApplication::postEvent(receiver.data(), new QEvent(kRunCalls));
    }
    std::exception_ptr backError;
    std::unique_lock lock(callMutex);
    for (;;) {
        callDone.wait(lock, [&] { return call->done || !call->backCalls.empty(); });
        if (call->backCalls.empty()) break;
        BackCall* back = call->backCalls.front();
        call->backCalls.pop_front();
        lock.unlock();
        bool failed = false;
        try {
            (*back->fn)();
        } catch (...) {
            // The first error waits until the GUI's work has ended: it must not pass
            // through the GUI thread's event handling.
            if (!backError) backError = std::current_exception();
            failed = true;
        }
        lock.lock();
        back->failed = failed;
        back->done = true;
        if (receiver) QCoreApplication::postEvent(receiver.data(), new QEvent(kBackCallDone));
    }
    std::exception_ptr error = std::move(call->error);
    const bool ran = call->ran;
    lock.unlock();
    if (error) std::rethrow_exception(error);
    if (backError) std::rethrow_exception(backError);
    return ran;
}

bool CallBackCaller(const std::function<void()>& fn) {
    if (servingFrames.empty()) {
        fn();
        return true;
    }
    const ServingFrame frame = servingFrames.back();
    if (!frame.call) {
        try {
            fn();
        } catch (...) {
            if (!*frame.error) *frame.error = std::current_exception();
            return false;
        }
        return true;
    }
    BackCall back;
    back.fn = &fn;
    {
        std::lock_guard lock(callMutex);
        frame.call->backCalls.push_back(&back);
    }
    callDone.notify_all();
    for (;;) {
        {
            std::lock_guard lock(callMutex);
            if (back.done) return !back.failed;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

WorkerThread::~WorkerThread() {
    Stop();
}

void WorkerThread::Start() {
    std::lock_guard lock(state_->mutex);
    if (state_->running) return;
    state_->running = true;
    state_->stopping = false;
    state_->ended = false;
    ++state_->starts;
    thread_ = std::thread([state = state_] { Loop(state); });
    state_->id = thread_.get_id();
}

void WorkerThread::Post(std::function<void()> job) {
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
    }
    state_->wake.notify_one();
}

void WorkerThread::Stop() {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->running) return;
        state_->stopping = true;
    }
    state_->wake.notify_one();
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(state_->mutex);
    state_->running = false;
}

bool WorkerThread::StopServing(const std::function<void()>& serve, std::chrono::milliseconds limit) {
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->running) return true;
        state_->stopping = true;
    }
    state_->wake.notify_one();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->ended) break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // A job that does not end: the process is about to end, the thread goes with it.
            thread_.detach();
            std::lock_guard lock(state_->mutex);
            state_->running = false;
            return false;
        }
        serve();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(state_->mutex);
    state_->running = false;
    return true;
}

bool WorkerThread::Running() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

bool WorkerThread::IsCurrent() const {
    std::lock_guard lock(state_->mutex);
    return state_->running && std::this_thread::get_id() == state_->id;
}

int WorkerThread::StartCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->starts;
}

void WorkerThread::Loop(const std::shared_ptr<State>& state) {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(state->mutex);
            state->wake.wait(lock, [&] { return state->stopping || !state->jobs.empty(); });
            if (state->jobs.empty()) {
                state->ended = true;
                return;
            }
            job = std::move(state->jobs.front());
            state->jobs.pop_front();
        }
        // A job ends its own errors; one that escapes must not end the thread's service.
        try {
            job();
        } catch (...) {
        }
    }
}

}  // namespace plat
