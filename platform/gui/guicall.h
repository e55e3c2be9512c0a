// The GUI thread and the threads that call into it.
//
// Widgets live on the GUI thread only. Another thread that needs a window (the interpreter
// thread creating a document, asking a question) hands a closure to GuiCall, which runs it
// on the GUI thread between two of its events and waits for it. On the GUI thread itself,
// and while no GUI runs (a batch run), the closure runs at once.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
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

// GuiCall for work on the GUI thread that needs the caller's thread meanwhile: a dialog
// that an instruction opens, whose checks compile and evaluate what was typed on the
// thread that runs the interpreter. While fn runs, the caller serves the work that
// CallBackCaller hands it, and then waits on. An exception of such work is thrown again
// here, on the caller's thread, once fn has ended.
bool GuiCallServing(const std::function<void()>& fn);
// On the GUI thread, inside the fn of a GuiCallServing: runs work on the thread that made
// that call, handling the GUI's events until it has run. Outside one (on the caller's
// own thread, or when no GUI runs) the work runs at once. False when the work raised: its
// exception waits for the caller, which gets it when fn ends.
bool CallBackCaller(const std::function<void()>& fn);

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
    // The same from the GUI thread: calls the thread makes into the GUI meanwhile are
    // served (serve handles the GUI's events for a while). When the thread has not ended
    // after the given time it is let go (detached) and false is answered.
    bool StopServing(const std::function<void()>& serve, std::chrono::milliseconds limit);
    bool Running() const;
    bool IsCurrent() const;
    // Number of threads started over the object's life (1 once started, whatever the
    // number of Start calls).
    int StartCount() const;

private:
    // What the thread shares with this object; the thread holds it too, so that a thread
    // let go outlives the object safely.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::function<void()>> jobs;
        std::thread::id id;
        bool stopping = false;
        bool running = false;
        bool ended = false;
        int starts = 0;
    };
    static void Loop(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::thread thread_;
};

}  // namespace plat
