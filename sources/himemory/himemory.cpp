/*
 * Hands out two kinds of memory behind one size check, ByteCount. Temporary requests go to the
 * calling thread's TempPool, which advances an offset through pages and gives up a whole level at
 * a time; the pool has no lock, so one thread at a time may use it. Permanent requests go to
 * malloc with a PermHeader before the payload, and the headers form linked lists under permMutex,
 * one per workspace for unlocked blocks and a shared one for locked blocks. A failed request ends
 * in OutOfMemory, and where the raise returns, the caller gets null.
 */
#include "sources/himemory/himemory.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "core/errors.h"
#include "core/messages_15xx.h"

// Under AddressSanitizer freed temporary pages go straight back to the heap, so a use of
// memory from a popped level is reported; otherwise they are kept for reuse.
#if defined(__SANITIZE_ADDRESS__)
#define VOSK_KEEP_FREE_PAGES 0
#else
#define VOSK_KEEP_FREE_PAGES 1
#endif

// The tests' fault injector (tests/common/memfaults.cpp); no part of the program.
[[gnu::weak]] bool MemInjectedFailure();

namespace {

constexpr std::size_t kAlign = 16;
constexpr std::size_t kGuardBytes = 4096;
constexpr unsigned char kGuardByte = 0xFD;
constexpr unsigned char kFreshPageByte = 0xA5;
constexpr std::uint32_t kPermMagic = 0x564B504Du;  // "VKPM"
constexpr std::uint32_t kFlagLocked = 1;
constexpr std::uint32_t kFlagGuarded = 2;

// Adds 15 and clears the low four bits: 1 and 16 give 16, 17 gives 32. Zero stays zero, so
// TempPool::Allocate rounds at least one byte to give each request its own address.
std::size_t RoundUp(std::size_t n) {
    return (n + kAlign - 1) & ~(kAlign - 1);
}

// ---- the trace -------------------------------------------------------------------------

std::mutex traceMutex;
std::FILE* traceFile = nullptr;
// Lets callers skip the trace with one load and no lock. MemTraceStop may close the file after
// that load, so Trace looks at traceFile again under traceMutex.
std::atomic<bool> traceOn{false};

void Trace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Trace(const char* format, ...) {
    if (!traceOn.load(std::memory_order_relaxed)) return;
    std::lock_guard<std::mutex> lock(traceMutex);
    if (!traceFile) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(traceFile, format, args);
    va_end(args);
    std::fflush(traceFile);
}

std::atomic<std::size_t> pageBytesSetting{kDefaultPageBytes};

// The largest single request: the machine's physical memory. A larger one (a series or
// array sized by a mistyped number) can never be met, and is refused before it is tried.
std::uint64_t LargestRequest() {
    static const std::uint64_t largest = [] {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        if (pages <= 0 || pageSize <= 0) return std::uint64_t{1} << 40;
        return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
    }();
    return largest;
}

// The memory the system can still give (MemAvailable), or the physical memory when that
// cannot be read.
std::uint64_t AvailableMemory() {
    std::FILE* f = std::fopen("/proc/meminfo", "r");
    if (!f) return LargestRequest();
    char line[128];
    unsigned long long kb = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1;
    std::fclose(f);
    return found ? static_cast<std::uint64_t>(kb) * 1024 : LargestRequest();
}

// Requests from this size on are checked against the memory still available: one larger
// than that would only push the machine into swapping or the out-of-memory killer.
constexpr std::uint64_t kCheckedRequest = std::uint64_t{1} << 30;

// Multiplies a count by a size; false when either is negative, the product overflows or
// it is more than the machine has (or, for a large one, can still give).
bool ByteCount(std::int64_t count, std::int64_t size, std::size_t& bytes) {
    if (count < 0 || size < 0) return false;
    std::int64_t product;
    if (__builtin_mul_overflow(count, size, &product)) return false;
    if (static_cast<std::uint64_t>(product) > LargestRequest()) return false;
    // /proc/meminfo is read just for large requests: 200,000,000 elements of 8 bytes exceed the
    // 1,073,741,824 of kCheckedRequest, while 100,000,000 of them stay below it.
    if (static_cast<std::uint64_t>(product) >= kCheckedRequest && static_cast<std::uint64_t>(product) > AvailableMemory())
        return false;
    bytes = static_cast<std::size_t>(product);
    return true;
}

// True when a test library's fault injector fails this request (tests/common/memfaults.h).
// The reference is weak: the program links no definition, so the address is null there.
bool InjectedFailure() {
    return MemInjectedFailure && MemInjectedFailure();
}

void OutOfMemory(std::int64_t count, std::int64_t size) {
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(count, size, &bytes)) bytes = INT64_MAX;
    RaiseError(Msg::OutOfMemory, bytes);
}

}  // namespace

// ---- temporary pools -------------------------------------------------------------------

class TempPool {
public:
    explicit TempPool(std::size_t pageBytes) : pageBytes_(pageBytes) { levels_.emplace_back(); }
    ~TempPool() {
        while (depth_ > 1) Pop();
        // Level 1 cannot be popped, so it is emptied directly. Emptying may move its pages to
        // freePages_, so that list is freed last.
        Empty(levels_.front());
        for (char* p : freePages_) std::free(p);
    }

    int Level() const { return static_cast<int>(depth_); }
    std::int64_t Bytes() const { return bytes_; }

    void* Allocate(int level, std::size_t bytes) {
        if (level <= 0 || level > Level()) level = Level();
        Lev& lev = levels_[static_cast<std::size_t>(level - 1)];
        const std::size_t rounded = RoundUp(bytes == 0 ? 1 : bytes);
        // A request above a quarter page gets its own heap block (over 8192 bytes with 32768-byte
        // pages). This keeps the unused tail of an abandoned page under a quarter of it.
        if (rounded > pageBytes_ / 4) {
            void* block = std::malloc(rounded);
            if (!block) return nullptr;
            lev.large.push_back(block);
            lev.bytes += static_cast<std::int64_t>(rounded);
            bytes_ += static_cast<std::int64_t>(rounded);
            return block;
        }
        // The offset refers to the last page; earlier pages are not tried again. With 32000 of
        // 32768 bytes used, a request of 1000 rounds to 1008, would end at 33008, and so starts a
        // new page.
        if (lev.pages.empty() || lev.used + rounded > pageBytes_) {
            char* page = NewPage();
            if (!page) return nullptr;
            lev.pages.push_back(page);
            lev.used = 0;
        }
        char* result = lev.pages.back() + lev.used;
        lev.used += rounded;
        lev.bytes += static_cast<std::int64_t>(rounded);
        bytes_ += static_cast<std::int64_t>(rounded);
        return result;
    }

    // The records of popped levels stay for the next push (an evaluation per entry
    // pushes and pops one each time), emptied.
    int Push() {
        const int previous = Level();
        // AddLevel may move the Lev records, but their vectors keep the same pages, so addresses
        // already handed out stay valid.
        if (depth_ == levels_.size()) AddLevel();
        ++depth_;
        return previous;
    }

    void Pop() {
        // Level 1 has to stay: with depth_ at 0, Allocate would index before the first record.
        if (depth_ <= 1) ProgramBug("himemory", __LINE__);
        Lev& lev = levels_[depth_ - 1];
        if (!lev.pages.empty() || !lev.large.empty()) Empty(lev);
        --depth_;
    }

    void Reset() {
        while (depth_ > 1) Pop();
        Empty(levels_.front());
    }

private:
    // Out of line, so that a push that reuses a record costs no more than the count.
    [[gnu::noinline]] void AddLevel() { levels_.emplace_back(); }

    struct Lev {
        std::vector<char*> pages;
        std::size_t used = 0;
        std::vector<void*> large;
        std::int64_t bytes = 0;
    };

    char* NewPage() {
        char* page = nullptr;
        if (!freePages_.empty()) {
            page = freePages_.back();
            freePages_.pop_back();
        } else {
            page = static_cast<char*>(std::malloc(pageBytes_));
        }
        // Recycled pages are filled as well as new ones, so code that relies on old contents of
        // temporary memory shows up while tracing.
        if (page && traceOn.load(std::memory_order_relaxed)) std::memset(page, kFreshPageByte, pageBytes_);
        return page;
    }

    void Empty(Lev& lev) {
        if (lev.pages.empty() && lev.large.empty()) return;  // nothing allocated at the level
        for (char* p : lev.pages) {
            if (VOSK_KEEP_FREE_PAGES && freePages_.size() < 64)
                freePages_.push_back(p);
            else
                std::free(p);
        }
        for (void* b : lev.large) std::free(b);
        bytes_ -= lev.bytes;
        lev.pages.clear();
        lev.large.clear();
        lev.used = 0;
        lev.bytes = 0;
    }

    std::size_t pageBytes_;
    std::vector<Lev> levels_;  // the first depth_ in use
    std::size_t depth_ = 1;
    std::vector<char*> freePages_;
    std::int64_t bytes_ = 0;
};

namespace {

std::mutex threadsMutex;
// Points into the threads' own ThreadState objects, so an entry must be gone before its thread's
// state is.
std::unordered_map<std::thread::id, EThread*> threadRecords;

struct ThreadState {
    TempPool pool;
    EThread record;
    ThreadState() : pool(pageBytesSetting.load()), record{std::this_thread::get_id(), &pool} {
        std::lock_guard<std::mutex> lock(threadsMutex);
        threadRecords[record.id] = &record;
    }
    ~ThreadState() {
        // This body runs before the members are destroyed, so the entry leaves the map while the
        // pool still exists.
        std::lock_guard<std::mutex> lock(threadsMutex);
        threadRecords.erase(record.id);
    }
};

ThreadState& CurrentThread() {
    thread_local ThreadState state;
    return state;
}

}  // namespace

void MemInitialize(std::size_t pageBytes) {
    if (pageBytes < 1024) pageBytes = 1024;
    pageBytesSetting.store(RoundUp(pageBytes));
    Trace("MemInitialize(%ld)\n", static_cast<long>(pageBytes));
}

TempPool* CurrentTempPool() {
    // The thread's pool, found once: the pointer needs no guard of its own on every call.
    thread_local TempPool* pool = nullptr;
    if (!pool) pool = &CurrentThread().pool;
    return pool;
}

void* TempPoolAlloc(TempPool* pool, std::int64_t count, std::int64_t size, int level) {
    if (!pool) pool = CurrentTempPool();
    Trace("MemAllocTemp(%ld,%ld)\n", static_cast<long>(count), static_cast<long>(size));
    std::size_t bytes = 0;
    void* block = ByteCount(count, size, bytes) && !InjectedFailure() ? pool->Allocate(level, bytes) : nullptr;
    if (!block) OutOfMemory(count, size);
    return block;
}

void MemRequireRequest(std::int64_t count, std::int64_t size) {
    std::size_t bytes = 0;
    if (!ByteCount(count, size, bytes)) OutOfMemory(count, size);
}

void* MemAllocTemp(std::int64_t count, std::int64_t size) {
    return TempPoolAlloc(nullptr, count, size, 0);
}

int MemPushTemp() {
    return CurrentTempPool()->Push();
}

void MemPopTemp(TempPool* pool) {
    (pool ? pool : CurrentTempPool())->Pop();
}

void MemPopTempOfThread() {
    CurrentTempPool()->Pop();
}

int MemTempLevel() {
    return CurrentTempPool()->Level();
}

void MemResetTemp() {
    CurrentTempPool()->Reset();
}

std::int64_t MemTempBytesInUse() {
    return CurrentTempPool()->Bytes();
}

// MemPushTemp returns the previous level, so adding one gives the new level: from level 1 the
// scope holds 2.
MemLevelScope::MemLevelScope() : level_(MemPushTemp() + 1) {}

// Also closes deeper levels left open inside the scope: with level_ 3 and the pool at 5, it pops
// 5, 4 and 3. The pool is looked up again here, so the scope must end on the thread that began it.
MemLevelScope::~MemLevelScope() {
    // An error may already have reset the pool below this level.
    TempPool* pool = CurrentTempPool();
    while (pool->Level() >= level_ && pool->Level() > 1) pool->Pop();
}

EThread* CurrentThreadRecord() {
    return &CurrentThread().record;
}

EThread* FindThreadRecord(std::thread::id id) {
    // The lock covers the lookup alone. The record returned lives in the other thread's storage
    // and is valid as long as that thread runs.
    std::lock_guard<std::mutex> lock(threadsMutex);
    auto it = threadRecords.find(id);
    return it == threadRecords.end() ? nullptr : it->second;
}

// ---- permanent memory ------------------------------------------------------------------

using himemory_detail::PermHeader;

struct PermanentBlocksAccess {
    static PermHeader*& Head(PermanentBlocks& blocks) { return blocks.head_; }
};

// Sits directly before the payload. On a 64-bit build the fields take 40 bytes and alignas pads
// them to 48, so a payload keeps the 16-byte alignment of the heap block.
struct alignas(16) himemory_detail::PermHeader {
    PermHeader* prev;
    PermHeader* next;
    PermHeader** list;  // the head of the list the block is in
    std::uint64_t size;
    std::uint32_t flags;
    std::uint32_t magic;
};
static_assert(sizeof(PermHeader) % kAlign == 0);

namespace {

std::mutex permMutex;
PermHeader* lockedHead = nullptr;
std::int64_t permBytes = 0;

PermHeader* HeaderOf(const void* block) {
    return reinterpret_cast<PermHeader*>(const_cast<char*>(static_cast<const char*>(block)) -
                                         sizeof(PermHeader));
}
void* PayloadOf(PermHeader* h) {
    return reinterpret_cast<char*>(h) + sizeof(PermHeader);
}

// Puts the block in front. Its header keeps the address of head, so the head variable must stay in
// place while blocks are linked to it.
void Link(PermHeader*& head, PermHeader* h) {
    h->prev = nullptr;
    h->next = head;
    h->list = &head;
    if (head) head->prev = h;
    head = h;
}
// A first block has no predecessor, so the head is changed through h->list; the same code serves
// workspace lists and the locked one. Call with permMutex held.
void Unlink(PermHeader* h) {
    if (h->prev)
        h->prev->next = h->next;
    else
        *h->list = h->next;
    if (h->next) h->next->prev = h->prev;
    h->prev = h->next = nullptr;
    h->list = nullptr;
}

// Reads the header just before the address, so block must not be null and must be the address the
// allocator returned, not one inside the block.
PermHeader* CheckedHeader(const void* block) {
    PermHeader* h = HeaderOf(block);
    if (h->magic != kPermMagic) ProgramBug("himemory", __LINE__);
    return h;
}

// The zone begins at the unrounded size, so an overrun of one byte is noticed: for a 10-byte block
// it covers bytes 10 to 4105. The damage is logged once and Release goes on.
void CheckGuard(PermHeader* h) {
    if (!(h->flags & kFlagGuarded)) return;
    const unsigned char* guard = static_cast<unsigned char*>(PayloadOf(h)) + h->size;
    for (std::size_t i = 0; i < kGuardBytes; ++i) {
        if (guard[i] != kGuardByte) {
            Trace("Guard overwritten after block %08lx of %ld bytes\n",
                  static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(PayloadOf(h))),
                  static_cast<long>(h->size));
            return;
        }
    }
}

// Called with permMutex held.
void Release(PermHeader* h) {
    CheckGuard(h);
    permBytes -= static_cast<std::int64_t>(h->size);
    h->magic = 0;
    std::free(h);
}

// Called with permMutex held.
void ReleaseAll(PermHeader*& head) {
    while (head) {
        PermHeader* h = head;
        // The head moves on before the header is freed. The next block's prev is left stale, which
        // does no harm because the whole list goes under one lock.
        head = h->next;
        Release(h);
    }
}

void* AllocPerm(std::int64_t count, std::int64_t size, bool locked) {
    std::size_t bytes = 0;
    if (!ByteCount(count, size, bytes) || InjectedFailure()) {
        OutOfMemory(count, size);
        return nullptr;
    }
    // Read once, so that the block size, the flag and the fill agree even if the trace is switched
    // meanwhile.
    const bool guarded = traceOn.load(std::memory_order_relaxed);
    // A 10-byte request takes 48 + 16 bytes on a 64-bit build, plus 4096 with a guard. A zero-byte
    // request still gets a header, and so a non-null block of its own.
    const std::size_t total = sizeof(PermHeader) + RoundUp(bytes) + (guarded ? kGuardBytes : 0);
    auto* h = static_cast<PermHeader*>(std::malloc(total));
    if (!h) {
        OutOfMemory(count, size);
        return nullptr;
    }
    h->size = bytes;
    h->flags = (locked ? kFlagLocked : 0) | (guarded ? kFlagGuarded : 0);
    h->magic = kPermMagic;
    if (guarded) std::memset(static_cast<char*>(PayloadOf(h)) + bytes, kGuardByte, kGuardBytes);
    PermHeader*& unlocked = PermanentBlocksAccess::Head(CurrentPermanentBlocks());
    {
        std::lock_guard<std::mutex> lock(permMutex);
        Link(locked ? lockedHead : unlocked, h);
        permBytes += static_cast<std::int64_t>(bytes);
    }
    return PayloadOf(h);
}

}  // namespace

PermanentBlocks::~PermanentBlocks() {
    std::lock_guard<std::mutex> lock(permMutex);
    ReleaseAll(PermanentBlocksAccess::Head(*this));
}

void* MemAllocPerm(std::int64_t count, std::int64_t size) {
    return AllocPerm(count, size, false);
}

void* NewLockedBlock(std::int64_t size) {
    void* block = AllocPerm(1, size, true);
    if (block)
        Trace("MemLockPerm(%08lx)\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(block)));
    return block;
}

void MemLockPerm(void* block) {
    if (!block) return;
    PermHeader* h = CheckedHeader(block);
    Trace("MemLockPerm(%08lx)\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(block)));
    std::lock_guard<std::mutex> lock(permMutex);
    // Checked under the lock; locking twice changes nothing, and there is no count of locks.
    if (h->flags & kFlagLocked) return;
    // Unlink must come first, because Link overwrites the prev, next and list that Unlink needs.
    Unlink(h);
    h->flags |= kFlagLocked;
    Link(lockedHead, h);
}

bool MemIsLocked(const void* block) {
    return block && (CheckedHeader(block)->flags & kFlagLocked) != 0;
}

void MemFreePerm(void* block) {
    if (!block) return;
    PermHeader* h = CheckedHeader(block);
    Trace("MemFreePerm(%08lx)\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(block)));
    std::lock_guard<std::mutex> lock(permMutex);
    Unlink(h);
    Release(h);
}

void* MemDupPerm(const void* source, std::int64_t count, std::int64_t size) {
    void* block = MemAllocPerm(count, size);
    // MemAllocPerm has already refused a product that overflows, so count * size is exact here.
    // With a null source the block is returned uninitialised.
    if (block && source && count > 0 && size > 0)
        std::memcpy(block, source, static_cast<std::size_t>(count * size));
    return block;
}

void MemFreePermAll() {
    Trace("MemFreePermAll\n");
    PermHeader*& unlocked = PermanentBlocksAccess::Head(CurrentPermanentBlocks());
    std::lock_guard<std::mutex> lock(permMutex);
    ReleaseAll(unlocked);
}

void MemStatistics(std::int64_t& inUse, std::int64_t& total) {
    {
        std::lock_guard<std::mutex> lock(permMutex);
        inUse = permBytes;
    }
    // Permanent memory is counted for the whole program by requested size, temporary memory for
    // the calling thread alone and by rounded size.
    inUse += MemTempBytesInUse();
    total = -1;
}

void* MemAlloc(PoolCode pool, std::int64_t count, std::int64_t size) {
    switch (pool) {
    case kPoolPermanent: return MemAllocPerm(count, size);
    case kPoolLocked: {
        std::size_t bytes = 0;
        if (!ByteCount(count, size, bytes)) {
            OutOfMemory(count, size);
            return nullptr;
        }
        return NewLockedBlock(static_cast<std::int64_t>(bytes));
    }
    // Codes from 0 up are passed on as the level; 0 selects the current one.
    default: return TempPoolAlloc(nullptr, count, size, pool);
    }
}

// ---- trace switch ----------------------------------------------------------------------

bool MemTraceStart(const char* path) {
    std::lock_guard<std::mutex> lock(traceMutex);
    // If a trace is already open it goes on in the same file and path is ignored. A new start
    // empties an existing file at path.
    if (!traceFile) {
        traceFile = std::fopen(path, "w");
        if (!traceFile) return false;
    }
    traceOn.store(true);
    return true;
}

void MemTraceStop() {
    std::lock_guard<std::mutex> lock(traceMutex);
    // A Trace call that has already seen the flag on waits for traceMutex and then finds traceFile
    // null. Guarded blocks are still checked when freed, but damage is no longer logged.
    traceOn.store(false);
    if (traceFile) std::fclose(traceFile);
    traceFile = nullptr;
}

bool MemTraceOn() {
    return traceOn.load();
}
