// Fail-on-demand memory requests for the tests: once armed with n, the n-th pool request
// from then on (temporary, permanent or locked, on any thread) fails as if memory were
// exhausted, raising 1504; the requests before and after it are met. Arming with 0
// switches the failure off. MemFailureHit tells whether the armed failure has happened
// since the last arming. Built into the test library vosk_test_memfaults only: the
// program has the pools' injector seam (SetMemFaultInjector) but no injector.
#pragma once
#include <cstdint>

void MemFailRequest(std::int64_t n);
bool MemFailureHit();
