/*
 * A countdown held in an atomic: arming stores n, each MemInjectedFailure call takes one off while
 * it is above 0, and the call that takes it from 1 to 0 fails.
 */
#include "memfaults.h"

#include <atomic>

#include "sources/himemory/himemory.h"

namespace {

// Requests still to be met before the failing one (0: no failure armed).
std::atomic<std::int64_t> requestsBeforeFailure{0};
std::atomic<bool> failureHit{false};

}  // namespace

bool MemInjectedFailure() {
    std::int64_t left = requestsBeforeFailure.load(std::memory_order_relaxed);
    while (left > 0) {
        // A lost exchange reloads left, so no two threads take the same count.
        if (requestsBeforeFailure.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            if (left != 1) return false;
            failureHit.store(true);
            return true;
        }
    }
    return false;
}

void MemFailRequest(std::int64_t n) {
    // Cleared before the count is armed, so a new hit is not wiped out.
    failureHit.store(false);
    requestsBeforeFailure.store(n > 0 ? n : 0);
}

bool MemFailureHit() {
    return failureHit.load();
}
