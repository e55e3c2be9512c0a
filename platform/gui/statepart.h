// The window side keeps its mutable state in one object that the application owns
// (WindowState, app/windowstate.h). Each window layer declares its own part of it and
// reaches the part through one accessor; the application installs its parts when it is
// made and takes them back when it goes. A layer used without the application (its
// tests, a tool) works on a part of its own made at first use.
//
// The state is the GUI thread's; a member that another thread reads says so (an atomic).
#pragma once
#include <atomic>

template <class Part>
class StatePart {
public:
    // The installed part, else the part of a layer used alone.
    static Part& Get() {
        Part* part = installed_.load(std::memory_order_acquire);
        return part ? *part : Standalone();
    }
    // The application's part (null takes it back).
    static void Install(Part* part) { installed_.store(part, std::memory_order_release); }

private:
    static Part& Standalone() {
        static Part part;
        return part;
    }
    static inline std::atomic<Part*> installed_{nullptr};
};
