// The GUI thread and the threads that call into it.
//
// Widgets live on the GUI thread only. Another thread that needs a window (the interpreter
// thread creating a document, asking a question) hands a closure to GuiCall, which runs it
// on the GUI thread between two of its events and waits for it. On the GUI thread itself,
// and while no GUI runs (a batch run), the closure runs at once.
#pragma once
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace plat {

// Makes the calling thread the GUI thread; its event loop serves GuiCall from now on.
// Needs the Qt application object to exist.
void StartGuiCalls();
// Ends the service: calls waiting now and calls made later return without running
// (the windows are gone). Called on the GUI thread after its event loop has ended.
void EndGuiCalls();
bool IsGuiThread();

// Runs fn on the GUI thread and waits for it. An exception fn throws is thrown again on
// the calling thread, so an error raised inside a dialog ends up where the caller runs.
// Returns false when the call did not run because the GUI has ended.
bool GuiCall(const std::function<void()>& fn);

// One persistent thread that runs the jobs posted to it, in order.
class WorkerThread {
public:
    WorkerThread() = default;
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    ~WorkerThread();

    // Starts the thread; a second call while it runs does nothing (there is only one).
    void Start();
    // Queues a job; jobs run one after the other on the thread.
    void Post(std::function<void()> job);
    // Lets the queued jobs finish and joins the thread.
    void Stop();
    bool Running() const;
    bool IsCurrent() const;
    // Number of threads started over the object's life (1 once started, whatever the
    // number of Start calls).
    int StartCount() const;

private:
    void Loop();
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::thread thread_;
    std::thread::id id_;
    bool stopping_ = false;
    bool running_ = false;
    int starts_ = 0;
};

}  // namespace plat
