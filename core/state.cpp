#include "core/state.h"

#include <mutex>

void* StateStores::Find(Key key) const {
    for (const Slot& s : slots_)
        if (s.key == key) return s.object;
    return nullptr;
}

void* StateStores::Add(Key key, void* object, void (*destroy)(void*)) {
    slots_.push_back(Slot{key, object, destroy});
    return object;
}

void StateStores::Clear() {
    // A store's destructor may reach the stores again; each leaves the list before it goes.
    while (!slots_.empty()) {
        const Slot s = slots_.back();
        slots_.pop_back();
        s.destroy(s.object);
    }
}

namespace state_detail {
constinit std::atomic<Workspace*> workspace{nullptr};
constinit std::atomic<Session*> session{nullptr};
}  // namespace state_detail

namespace {

constinit std::atomic<void (*)()> defaultMaker{nullptr};

// The pair of the core run on its own. It lives as long as the program, so that nothing
// the exit runs reaches a workspace that has gone.
void UseStandAlone() {
    static Workspace* const workspace = new Workspace();
    static Session* const session = new Session();
    UseState({workspace, session});
}

}  // namespace

void state_detail::BindDefault() {
    if (void (*maker)() = defaultMaker.load(std::memory_order_acquire))
        maker();
    else
        UseStandAlone();
}

StatePair UseState(StatePair state) {
    StatePair previous;
    previous.workspace = state_detail::workspace.exchange(state.workspace, std::memory_order_acq_rel);
    previous.session = state_detail::session.exchange(state.session, std::memory_order_acq_rel);
    return previous;
}

void SetDefaultStateMaker(void (*maker)()) {
    defaultMaker.store(maker, std::memory_order_release);
}

PermanentBlocks& CurrentPermanentBlocks() {
    return TheWorkspace().memory;
}
