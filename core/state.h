// The state of a running program below the interpreter: the workspace and the session.
//
// The workspace is what a workspace reset makes anew: its permanent memory, the series
// table, the SMPL sample, the calendar, the default length, the equation table, the default
// parameter set, and the stores that the subsystems build on them (the last regression,
// the cross-moment store, the system being defined, ...). The session is what outlives a
// reset: the I/O units, the random number generator, settings, the current report, the
// graph being composed, and the like.
//
// Both belong to the interpreter's state (language/state.h), which puts its own in use;
// TheWorkspace() and TheSession() reach the pair in use. A layer above the core keeps its
// piece in the stores of one of them (`TheWorkspace().stores.Get<RegResults>()`), so the
// core needs no knowledge of its type, a reset leaves nothing behind elsewhere, and a test
// can make a fresh state. Lower layers run on their own (the core's tests) get a
// stand-alone pair that the core makes on first use.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/seriestable.h"
#include "core/termacc.h"
#include "sources/himemory/himemory.h"

class EQUATION;
class PARMSET;
class UNIT;

// Objects of any type, one of each, made on first use and destroyed together. Each type
// has a slot of its own, so finding a store is one load; making one is safe on any thread.
class StateStores {
public:
    // The store types a program may have, all folders together.
    static constexpr std::size_t kCapacity = 128;

    StateStores() = default;
    ~StateStores() { Clear(); }
    StateStores(const StateStores&) = delete;
    StateStores& operator=(const StateStores&) = delete;

    // The store of type T, value-initialised on first use. The reference stays valid
    // until Clear.
    template <class T>
    T& Get() {
        const std::size_t i = SlotOf<T>();
        if (void* p = slots_[i].load(std::memory_order_acquire)) [[likely]]
            return *static_cast<T*>(p);
        return *static_cast<T*>(Make(i, new T(), [](void* p) { delete static_cast<T*>(p); }));
    }
    // The store of type T when it has been made, else null.
    template <class T>
    T* IfMade() const {
        return static_cast<T*>(slots_[SlotOf<T>()].load(std::memory_order_acquire));
    }
    // Destroys every store, the newest first; each leaves its slot before it goes.
    void Clear();
    std::size_t Count() const;

private:
    // The slot of a type, the same in every set, given out on the type's first use.
    template <class T>
    static std::size_t SlotOf() {
        static const std::size_t slot = NewSlot();
        return slot;
    }
    static std::size_t NewSlot();
    // Puts a new object in slot i, unless another thread did first (the object is then
    // destroyed); returns the object in the slot.
    void* Make(std::size_t i, void* object, void (*destroy)(void*));

    std::atomic<void*> slots_[kCapacity] = {};
    void (*destroy_[kCapacity])(void*) = {};
    std::vector<std::size_t> made_;  // the slots in the order their stores were made
    mutable std::mutex mutex_;       // guards destroy_ and made_
};

struct Workspace {
    // Its unlocked permanent blocks: declared first, so that they go last.
    PermanentBlocks memory;
    SeriesTables series;
    // The SMPL range and whether it is in force, and the workspace (default) length; the
    // last two are also read by dialogs on the GUI thread.
    SmplRangeRecord sample;
    std::atomic<int> sampleInForce{0};
    std::atomic<Entry> defaultLength{kNotGiven};
    CalendarInfo calendar;
    // The length of the complex series set by the last FREQUENCY (0: none made).
    std::atomic<Entry> frequencyLength{0};
    std::vector<EQUATION*> equations;        // the equation table, numbered from 1
    PARMSET* defaultParameterSet = nullptr;  // made on first use
    TermAccumulation terms;                  // the equation being built
    StateStores stores;
};

// The state of the random number generator (numeric/random.cpp).
struct RandomGeneratorState {
    std::uint64_t words[4] = {};
    std::int64_t seed = 0;
    double logKernel = 0.0;  // of the latest draw that gives one
    bool seeded = false;
};

// The I/O units of a session (core/units.h), the newest first. They outlive a workspace
// reset; the session's end closes them and deletes those made with new.
struct UnitList {
    UNIT* head = nullptr;
};

struct Session {
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    RandomGeneratorState random;
    UnitList units;
    StateStores stores;
};

namespace state_detail {
extern std::atomic<Workspace*> workspace;
extern std::atomic<Session*> session;
void BindDefault();
}  // namespace state_detail

// The workspace and the session in use.
inline Workspace& TheWorkspace() {
    Workspace* w = state_detail::workspace.load(std::memory_order_acquire);
    if (!w) [[unlikely]] {
        state_detail::BindDefault();
        w = state_detail::workspace.load(std::memory_order_acquire);
    }
    return *w;
}
inline Session& TheSession() {
    Session* s = state_detail::session.load(std::memory_order_acquire);
    if (!s) [[unlikely]] {
        state_detail::BindDefault();
        s = state_detail::session.load(std::memory_order_acquire);
    }
    return *s;
}

// Puts a workspace and a session in use (both null: the default pair again, on next use);
// returns the pair it replaces.
struct StatePair {
    Workspace* workspace = nullptr;
    Session* session = nullptr;
};
StatePair UseState(StatePair state);
// Names the function that puts the default pair in use when none is: the interpreter's
// state names its own at start-up. Without one the core makes a stand-alone pair.
void SetDefaultStateMaker(void (*maker)());
