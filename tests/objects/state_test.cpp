// The workspace and the session: stores of any type kept in either, and the permanent
// memory that belongs to the workspace it was allocated in.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/seriestable.h"
#include "core/state.h"
#include "sources/himemory/himemory.h"

namespace {

std::vector<std::string> destroyed;

struct First {
    int value = 0;
    ~First() { destroyed.push_back("first"); }
};
// Reaches the stores from its destructor, as a store that tidies another may.
struct Second {
    StateStores* owner = nullptr;
    ~Second() {
        destroyed.push_back(owner && owner->IfMade<First>() ? "second, first still there" : "second");
    }
};

TEST(StateStores, OneOfEachTypeMadeOnFirstUseAndDestroyedNewestFirst) {
    destroyed.clear();
    {
        StateStores stores;
        EXPECT_EQ(stores.IfMade<First>(), nullptr);
        stores.Get<First>().value = 7;
        stores.Get<Second>().owner = &stores;
        EXPECT_EQ(stores.Get<First>().value, 7);
        EXPECT_EQ(stores.IfMade<First>(), &stores.Get<First>());
        EXPECT_EQ(stores.Count(), 2u);
        stores.Clear();
        EXPECT_EQ(stores.Count(), 0u);
        EXPECT_EQ(stores.IfMade<First>(), nullptr);
        EXPECT_EQ(stores.Get<First>().value, 0);  // made anew, value-initialised
    }
    const std::vector<std::string> want = {"second, first still there", "first", "first"};
    EXPECT_EQ(destroyed, want);
}

struct Shared {
    int value = 0;
};

TEST(StateStores, ThreadsMakingTheSameStoreGetOneObject) {
    StateStores stores;
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::vector<Shared*> got(kThreads, nullptr);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            got[k] = &stores.Get<Shared>();
        });
    for (std::thread& t : threads) t.join();
    for (Shared* s : got) EXPECT_EQ(s, got[0]);
    EXPECT_EQ(stores.Count(), 1u);
}

// Puts a workspace in use for the life of the scope.
class Using {
public:
    Using(Workspace& w, Session& s) : previous_(UseState({&w, &s})) {}
    ~Using() { UseState(previous_); }

private:
    StatePair previous_;
};

TEST(WorkspaceMemory, EachWorkspaceFreesOnlyItsOwnBlocks) {
    MemInitialize();
    std::int64_t before = 0, total = 0;
    MemStatistics(before, total);
    Session session;
    auto a = std::make_unique<Workspace>();
    Workspace b;
    void* kept = nullptr;
    void* early = nullptr;
    {
        Using use(*a, session);
        kept = MemAllocPerm(1, 4096);
        early = MemAllocPerm(1, 64);
        std::memset(kept, 0x5A, 4096);
        ResetSeriesTable();
        EXPECT_EQ(SeriesTableSize(), 1);
    }
    {
        Using use(b, session);
        void* other = MemAllocPerm(1, 64);
        std::memset(other, 1, 64);
        // Freeing a block of another workspace takes it out of that workspace's list.
        MemFreePerm(early);
        MemFreePermAll();
        EXPECT_FALSE(TheWorkspace().series.realExists);
    }
    for (int k = 0; k < 4096; ++k) ASSERT_EQ(static_cast<unsigned char*>(kept)[k], 0x5A);
    {
        Using use(*a, session);
        EXPECT_EQ(SeriesTableSize(), 1);
        EXPECT_STREQ(ConstantSeries()->Name(), "Constant");
    }
    // A workspace that goes frees what is left of its memory.
    a.reset();
    std::int64_t after = 0;
    MemStatistics(after, total);
    EXPECT_EQ(after, before);
}

}  // namespace
