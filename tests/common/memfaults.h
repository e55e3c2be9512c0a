// Fail-on-demand memory requests for the tests: once armed with n, the n-th pool request
// from then on (temporary, permanent or locked, on any thread) fails as if memory were
// exhausted, raising 1504; the requests before and after it are met. Arming with 0
// switches the failure off. MemFailureHit tells whether the armed failure has happened
// since the last arming. Built into the test library vosk_test_memfaults only: the pools
// ask MemInjectedFailure, which this library defines and the program does not (its
// reference in the pools is weak, so the program's requests are never failed on purpose).
#pragma once
#include <cstdint>

void MemFailRequest(std::int64_t n);
// Counts one pool request; true for the one that is to fail.
bool MemInjectedFailure();
bool MemFailureHit();
