// Memory pools.
//
// Permanent memory is shared by all threads and lives until it is freed or until the
// workspace reset frees every unlocked block of its workspace; locked blocks survive the
// reset.
// Temporary memory belongs to the calling thread and is organised in levels: level 1 is
// the running instruction's level, and every MemPushTemp opens a new one. A level's memory
// is freed all at once when the level is popped, never block by block.
#pragma once
#include <cstddef>
#include <cstdint>
#include <thread>

// Where an object's memory comes from: -1 permanent, -2 permanent and locked, 0 the calling
// thread's current temporary level, a positive number that temporary level.
using PoolCode = int;
inline constexpr PoolCode kPoolPermanent = -1;
inline constexpr PoolCode kPoolLocked = -2;
inline constexpr PoolCode kPoolCurrentTemp = 0;

inline constexpr std::size_t kDefaultPageBytes = 32768;

class TempPool;

// Starts the memory manager with temporary pages of the given size. Calling it again
// only changes the page size of pools created later.
void MemInitialize(std::size_t pageBytes = kDefaultPageBytes);

// Temporary memory of the calling thread, at its current level. Raises 1504 when the
// request cannot be met (a size that overflows counts as such).
void* MemAllocTemp(std::int64_t count, std::int64_t size);
// The same at an explicit level of a given pool (0 or a null pool: the calling thread's).
void* TempPoolAlloc(TempPool* pool, std::int64_t count, std::int64_t size, int level);
// Opens a new level; returns the previous level number.
int MemPushTemp();
// Closes the newest level of the pool (the calling thread's when null) and frees all of it.
// Popping the instruction's own level is a program bug.
void MemPopTemp(TempPool* pool = nullptr);
void MemPopTempOfThread();
// The calling thread's current level (1 when no level has been pushed).
int MemTempLevel();
// Frees every level above 1 and empties level 1: called before each instruction.
void MemResetTemp();
// The calling thread's pool.
TempPool* CurrentTempPool();
// Bytes currently allocated in the calling thread's temporary pool.
std::int64_t MemTempBytesInUse();

// Closes the level opened by its constructor, on every path out of a scope.
class MemLevelScope {
public:
    MemLevelScope();
    ~MemLevelScope();
    MemLevelScope(const MemLevelScope&) = delete;
    MemLevelScope& operator=(const MemLevelScope&) = delete;
    int Level() const { return level_; }

private:
    int level_;
};

// The unlocked permanent blocks of one workspace (core/state.h). A new unlocked block joins
// the list of the workspace in use, MemFreePermAll empties that list, and a list frees
// what is left in it when it goes; a block freed or locked leaves the list it is in,
// whichever workspace is in use.
namespace himemory_detail {
struct PermHeader;
}
class PermanentBlocks {
public:
    PermanentBlocks() = default;
    ~PermanentBlocks();
    PermanentBlocks(const PermanentBlocks&) = delete;
    PermanentBlocks& operator=(const PermanentBlocks&) = delete;

private:
    friend struct PermanentBlocksAccess;
    himemory_detail::PermHeader* head_ = nullptr;
};
// The list of the workspace in use (core/state.cpp).
PermanentBlocks& CurrentPermanentBlocks();

// Permanent memory. Contents are not cleared. Raises 1504 when the request cannot be met
// (on a thread other than the interpreter's the raise returns, and the result is null).
void* MemAllocPerm(std::int64_t count, std::int64_t size);
// A permanent block locked at once (window and document objects, thread records).
void* NewLockedBlock(std::int64_t size);
// Marks a permanent block locked, so that the workspace reset keeps it.
void MemLockPerm(void* block);
bool MemIsLocked(const void* block);
// Frees a permanent block; a null block is ignored; a block not from the pool is a bug.
void MemFreePerm(void* block);
// A permanent copy of n elements of the given size.
void* MemDupPerm(const void* source, std::int64_t count, std::int64_t size);
// Frees every unlocked permanent block of the workspace in use (the workspace reset).
void MemFreePermAll();
// Memory in use by the program, and the total available (-1 when not known).
void MemStatistics(std::int64_t& inUse, std::int64_t& total);

// Allocation by pool code.
void* MemAlloc(PoolCode pool, std::int64_t count, std::int64_t size);

// Raises 1504 unless a request of count elements of the given size could be met now, by
// the rules of the pools. Work kept outside the pools (vectors of an instruction) is
// checked this way before it is sized from a count the program gives.
void MemRequireRequest(std::int64_t count, std::int64_t size);

// Fault injection is no part of the program: the pools ask MemInjectedFailure() before
// every request only where a test library defines it (tests/common/memfaults.h); the
// program has no definition, and its requests are never failed on purpose.

// The memory trace: while on, every call of the memory manager is logged to the trace
// file, permanent blocks carry a guard zone checked when they are freed, and fresh
// temporary pages are filled with a pattern.
bool MemTraceStart(const char* path);
void MemTraceStop();
bool MemTraceOn();

// The per-thread record: the thread's id and its temporary pool, found by the id.
struct EThread {
    std::thread::id id;
    TempPool* pool;
};
EThread* CurrentThreadRecord();
EThread* FindThreadRecord(std::thread::id id);
