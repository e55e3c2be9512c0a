/*
 * Tests the engine's memory pools and the growing handle built on them. Temporary memory is kept
 * in levels that are pushed and popped, separately for each thread; permanent memory lasts until
 * it is freed, and locked blocks also survive a general free. A request that cannot be met raises
 * an interrupt on the interpreter's thread, and the tests provoke this with impossible sizes or by
 * arming a chosen request to fail. Level and armed failure outlive a test, so tests that depend on
 * them reset them first or afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/errors.h"
#include "core/hooks.h"
#include "core/objects.h"
#include "../common/memfaults.h"
#include "sources/himemory/himemory.h"
#include "sources/himemory/memhandle.h"
#include "tests/common/tempfile.h"

namespace {

// Level 1 is the base, and a push returns the level that was current before it: the first returns
// 1 and opens level 2, the second returns 2 and opens level 3. Popping level 3 frees c, while a
// and b belong to level 2 and last until the second pop.
TEST(TempPool, LevelsFreeTheirMemoryAndOlderLevelsStayUsable) {
    MemResetTemp();
    ASSERT_EQ(MemTempLevel(), 1);
    EXPECT_EQ(MemPushTemp(), 1);
    auto* a = static_cast<double*>(MemAllocTemp(4, 8));
    a[3] = 1.5;
    EXPECT_EQ(MemPushTemp(), 2);
    // An allocation at the older level survives the pop of the newer one.
    auto* b = static_cast<double*>(TempPoolAlloc(nullptr, 2, 8, 2));
    b[1] = 2.5;
    auto* c = static_cast<char*>(MemAllocTemp(100000, 1));  // a large block
    c[99999] = 'x';
    MemPopTemp();
    EXPECT_EQ(MemTempLevel(), 2);
    EXPECT_EQ(a[3], 1.5);
    EXPECT_EQ(b[1], 2.5);
    MemPopTemp();
    EXPECT_EQ(MemTempLevel(), 1);
    EXPECT_EQ(MemTempBytesInUse(), 0);
}

// A reset needs no matching pops: two levels are open above the base and both go at once.
TEST(TempPool, ResetFreesEveryLevel) {
    MemPushTemp();
    MemPushTemp();
    MemAllocTemp(10, 10);
    MemResetTemp();
    EXPECT_EQ(MemTempLevel(), 1);
    EXPECT_EQ(MemTempBytesInUse(), 0);
}

// The scope's destructor runs while the exception unwinds and closes the levels opened since,
// including the inner one that was never popped.
TEST(TempPool, ScopeClosesItsLevelOnEveryPath) {
    MemResetTemp();
    try {
        MemLevelScope scope;
        MemPushTemp();  // left open by the failing code
        MemAllocTemp(1, 8);
        throw VoskInterrupt{1};
    } catch (const VoskInterrupt&) {
    }
    EXPECT_EQ(MemTempLevel(), 1);
}

#if defined(__SANITIZE_ADDRESS__)
// Built only with AddressSanitizer, which reports the write because a pop really gives the block
// back to the heap. The volatile pointer keeps the compiler from dropping a write whose result
// nobody reads.
TEST(TempPoolDeathTest, UseAfterPopIsCaught) {
    EXPECT_DEATH(
        {
            MemPushTemp();
            auto* p = static_cast<volatile double*>(MemAllocTemp(4, 8));
            MemPopTemp();
            p[0] = 1.0;
        },
        "heap-use-after-free");
}
#endif

// The base level cannot be popped; trying ends the process. The pattern is a regular expression
// inside a C++ string, so the four backslashes stand for a single one in the message.
TEST(TempPoolDeathTest, PopWithoutALevelIsAProgramBug) {
    EXPECT_DEATH(
        {
            MemResetTemp();
            MemPopTemp();
        },
        "Program Bug:\\\\himemory Line");
}

// Each thread writes its own range of values, thread 2 for example 2000 to 2063, so a block shared
// between two threads would show up as a foreign value.
TEST(TempPool, ThreadsHaveTheirOwnPools) {
    std::vector<std::thread> threads;
    // The threads count failures in an atomic and the main thread checks the sum after joining
    // them.
    std::atomic<int> failures{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 200; ++round) {
                MemPushTemp();
                auto* v = static_cast<std::int64_t*>(MemAllocTemp(64, 8));
                for (int i = 0; i < 64; ++i) v[i] = t * 1000 + i;
                for (int i = 0; i < 64; ++i)
                    if (v[i] != t * 1000 + i) ++failures;
                MemPopTemp();
            }
            if (MemTempLevel() != 1) ++failures;
            // The record found by thread id must be the one the running thread sees as its own.
            if (FindThreadRecord(std::this_thread::get_id()) != CurrentThreadRecord()) ++failures;
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(TempPool, ImpossibleRequestRaises1504) {
    EXPECT_THROW(MemAllocTemp(INT64_MAX / 2, 16), VoskInterrupt);  // the size overflows
    // The request of 2^47 elements of 8 bytes comes to 2^50 bytes. That still fits in 64 bits, so
    // it tests the refusal by size and not the overflow check.
    EXPECT_THROW(MemAllocTemp(-1, 8), VoskInterrupt);
    // More than any machine has: refused before it is tried.
    EXPECT_THROW(MemAllocTemp(std::int64_t{1} << 47, 8), VoskInterrupt);
    EXPECT_THROW(MemAllocPerm(std::int64_t{1} << 47, 8), VoskInterrupt);
}

// Only the armed request fails, whatever pool it asks; the ones before and after it are met.
TEST(FailingRequest, OnlyTheNthRequestOfAnyPoolFails) {
    using Request = void* (*)();
    // The lambdas capture nothing and so become plain function pointers, which the loop below can
    // compare.
    const Request requests[] = {
        [] { return MemAllocTemp(4, 8); },
        [] { return MemAllocPerm(4, 8); },
        [] { return NewLockedBlock(32); },
        [] { return MemAlloc(kPoolLocked, 2, 16); },
    };
    for (const Request failing : requests) {
        std::vector<void*> perm;
        // Counts from here: requests 1 and 2 succeed, 3 fails, 4 and 5 succeed again. The others
        // are temporary requests, so the count must run across pools.
        MemFailRequest(3);
        int failed = 0;
        for (int i = 1; i <= 5; ++i) {
            const Request request = i == 3 ? failing : requests[0];
            try {
                void* p = request();
                if (request != requests[0]) perm.push_back(p);
            } catch (const VoskInterrupt& e) {
                EXPECT_EQ(e.code, 1504);
                EXPECT_EQ(i, 3);
                ++failed;
            }
        }
        EXPECT_EQ(failed, 1);
        EXPECT_TRUE(MemFailureHit());
        // The only request outside the temporary pool was the one that failed, so nothing is left
        // to free by hand.
        EXPECT_TRUE(perm.empty());
        for (void* p : perm) MemFreePerm(p);
        MemResetTemp();
    }
    // Disarmed: nothing fails, and a new arming starts a new count.
    MemFailRequest(0);
    // Disarming also clears the record that a failure was hit.
    EXPECT_FALSE(MemFailureHit());
    for (int i = 0; i < 10; ++i) MemAllocTemp(1, 8);
    MemFailRequest(1);
    EXPECT_THROW(MemAllocTemp(1, 8), VoskInterrupt);
    MemFailRequest(0);
    MemResetTemp();
}

// Block b is locked after it was made and d is made locked; both must outlive the general free and
// can still be freed one by one.
TEST(PermPool, FreeAllKeepsLockedBlocks) {
    std::int64_t before = 0, total = 0;
    MemFreePermAll();
    // Measured after a first general free, so that locked blocks held from elsewhere drop out of
    // the difference.
    MemStatistics(before, total);
    void* a = MemAllocPerm(3, 8);
    void* b = MemAllocPerm(5, 8);
    void* c = MemAllocPerm(7, 8);
    void* d = NewLockedBlock(16);
    MemLockPerm(b);
    EXPECT_FALSE(MemIsLocked(a));
    EXPECT_TRUE(MemIsLocked(b));
    std::memset(b, 7, 40);
    MemFreePermAll();
    // b and d are still ours to use and to free; a and c are gone.
    EXPECT_EQ(static_cast<unsigned char*>(b)[39], 7);
    std::int64_t after = 0;
    MemStatistics(after, total);
    // Five elements of 8 bytes in b and 16 bytes in d.
    EXPECT_EQ(after - before, 40 + 16);
    EXPECT_EQ(total, -1);
    MemFreePerm(b);
    MemFreePerm(d);
    MemFreePerm(nullptr);
    (void)a;
    (void)c;
}

// The pointer is aligned and has 64 zero bytes on either side within one static array, so looking
// at the memory around it stays in bounds.
TEST(PermPoolDeathTest, ForeignPointerIsAProgramBug) {
    EXPECT_DEATH(
        {
            alignas(16) static char buffer[128] = {};
            MemFreePerm(buffer + 64);
        },
        "Program Bug");
}

TEST(MemoryTrace, LogsCallsInOrderAndCatchesOverruns) {
    const std::string path = testsupport::TempFilePath("voskmem.deb");
    ASSERT_TRUE(MemTraceStart(path.c_str()));
    MemInitialize(32768);
    MemPushTemp();
    MemAllocTemp(2, 8);
    MemPopTemp();
    // Survives the MemFreePermAll below and is freed after tracing has stopped, so a block made
    // under the trace must also be freeable without it.
    void* locked = NewLockedBlock(8);
    auto* p = static_cast<char*>(MemAllocPerm(1, 10));
    // The block has 10 bytes, 0 to 9. The damage must be logged before the MemFreePermAll line.
    p[10] = 'x';  // one byte past the block, into the guard
    MemFreePerm(p);
    MemFreePermAll();
    MemTraceStop();
    MemFreePerm(locked);

    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    const std::string log = all.str();
    const char* order[] = {"MemInitialize(32768)\n", "MemAllocTemp(2,8)\n", "MemLockPerm(", "Guard overwritten",
                           "MemFreePermAll\n"};
    std::size_t at = 0;
    for (const char* line : order) {
        const std::size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing after position " << at << " in:\n" << log;
        // The next search starts from this match, which makes the loop check the order and not
        // just the presence of the lines.
        at = found;
    }
}

struct GrowthCase {
    std::int64_t capacity, step, n, expected;
};

// A count that fits keeps the capacity (20 in 50). Where the capacity is at most one step, a step
// is added: 100 + 100 = 200 for 101. Where it is many steps, the result is twice the count: 2 x
// 501 = 1002.
TEST(GrowthRule, Table) {
    const GrowthCase cases[] = {
        {0, 100, 1, 100}, {100, 100, 101, 200}, {500, 100, 501, 1002}, {12, 12, 13, 24},
        {1000, 1, 1001, 2002}, {50, 100, 20, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GrowthRule(c.capacity, c.step, c.n), c.expected)
            << "capacity " << c.capacity << " step " << c.step << " n " << c.n;
}

// Growth must keep the earlier elements whichever pool holds the block. Whole numbers up to 999
// are exact as doubles, so they can be compared directly.
TEST(MemoryHandle, KeepsContentsAsItGrows) {
    for (PoolCode pool : {kPoolPermanent, kPoolCurrentTemp, kPoolLocked}) {
        EMemoryHandle h(pool, 8, 4);
        for (int i = 0; i < 1000; ++i) h.AppendValue(static_cast<double>(i));
        ASSERT_EQ(h.Count(), 1000);
        for (int i = 0; i < 1000; ++i) ASSERT_EQ(h.As<double>()[i], i);
    }
}

TEST(MemoryHandle, BytesTextsAndGaps) {
    EMemoryHandle h(kPoolPermanent, 8);
    h.AppendValue(1.0);
    h.AppendBytes("abc", 3);
    EXPECT_EQ(h.Count(), 2);  // three bytes fill one more element
    EMemoryHandle text(kPoolPermanent, 1);
    text.AppendText("ab");
    text.AppendText("c");
    // Each text is stored with its terminating null: 3 bytes for "ab" and 2 for "c", which puts
    // the second at offset 3.
    EXPECT_EQ(text.Count(), 5);
    EXPECT_STREQ(text.As<char>(), "ab");
    EXPECT_STREQ(text.As<char>() + 3, "c");

    EMemoryHandle g(kPoolPermanent, 8);
    for (double v : {1.0, 2.0, 3.0}) g.AppendValue(v);
    // The gap opens at index 0 and moves the elements up by one, so 1.0 is now at index 1 and 3.0
    // at index 3.
    g.OpenGap(0);
    ASSERT_EQ(g.Count(), 4);
    EXPECT_EQ(g.As<double>()[1], 1.0);
    EXPECT_EQ(g.As<double>()[3], 3.0);

    // The clone owns its own block in another pool, so the later write to the original must not
    // reach it.
    EMemoryHandle* copy = g.Clone(kPoolCurrentTemp);
    g.As<double>()[3] = 99;
    EXPECT_EQ(copy->As<double>()[3], 3.0);
    EMemoryHandleDestroy(copy);

    // Replaces the four elements instead of adding to them; 8 bytes make one element.
    g.AssignBytes("12345678", 8);
    EXPECT_EQ(g.Count(), 1);
    g.SetCount(0);
    EXPECT_EQ(g.Count(), 0);
}

}  // namespace

// Off the interpreter's thread a failed request returns null instead of raising: an object
// made there is refused with std::bad_alloc before any constructor runs on it.
TEST(FailingRequest, ObjectsMadeOffTheInterpreterThreadThrowBadAlloc) {
    // The initialised member gives each type a constructor that writes to the object, which on a
    // null address would crash rather than throw.
    struct Perm : EPermObject { int value = 1; };
    struct Temp : ETempObject { int value = 1; };
    struct Locked : ELockedObject { int value = 1; };
    // Makes this thread the interpreter's, so the one started below is not.
    SetInterpreterThread();
    std::vector<int> outcomes;
    std::thread other([&] {
        const auto attempt = [&](auto make) {
            // Armed anew for each attempt, as one arming fails a single request. An outcome of 1
            // means that bad_alloc was thrown, 0 that the object was made.
            MemFailRequest(1);
            try {
                delete make();
                outcomes.push_back(0);
            } catch (const std::bad_alloc&) {
                outcomes.push_back(1);
            }
        };
        attempt([] { return new Perm; });
        attempt([] { return new Locked; });
        MemFailRequest(1);
        try {
            // Kept out of attempt, which deletes what it makes.
            new Temp;
            outcomes.push_back(0);
        } catch (const std::bad_alloc&) {
            outcomes.push_back(1);
        }
        MemFailRequest(0);
    });
    other.join();
    ClearInterpreterThread();
    EXPECT_EQ(outcomes, (std::vector<int>{1, 1, 1}));
}
