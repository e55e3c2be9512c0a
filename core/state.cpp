#include "core/state.h"

#include <mutex>

#include "core/errors.h"
#include "core/units.h"

namespace {
constinit std::atomic<std::size_t> slotsGiven{0};
}  // namespace

std::size_t StateStores::NewSlot() {
    const std::size_t slot = slotsGiven.fetch_add(1, std::memory_order_relaxed);
    VOSK_ASSERT(slot < kCapacity);
    return slot;
}

void* StateStores::Make(std::size_t i, void* object, void (*destroy)(void*)) {
    void* first = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (slots_[i].compare_exchange_strong(first, object, std::memory_order_acq_rel)) {
            destroy_[i] = destroy;
            made_.push_back(i);
            return object;
        }
    }
    destroy(object);  // another thread made the store first
    return first;
}

std::size_t StateStores::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return made_.size();
}

void StateStores::Clear() {
    // A store's destructor may reach the stores again: it runs outside the lock, after its
    // slot was emptied.
    for (;;) {
        void* object = nullptr;
        void (*destroy)(void*) = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (made_.empty()) return;
            const std::size_t i = made_.back();
            made_.pop_back();
            object = slots_[i].exchange(nullptr, std::memory_order_acq_rel);
            destroy = destroy_[i];
        }
        destroy(object);
    }
}

Session::~Session() {
    // The stores first: a unit one of them owns leaves the list itself.
    stores.Clear();
    ReleaseUnits(units);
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
