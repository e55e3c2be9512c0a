/*
 * Gives data objects their names and ties them and their blocks to one memory pool. The pool is
 * fixed at construction, and later block requests go through it, while the allocator bases draw
 * the object itself from the matching memory. A separate table, guarded by a mutex, maps type
 * codes to the functions that make objects.
 */
#include "core/objects.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

#include "core/text.h"
#include "sources/himemory/memhandle.h"

EObject::EObject(PoolCode pool) {
    SetPool(pool);
}

void EObject::SetPool(PoolCode pool) {
    // The level is read first because kPoolCurrentTemp resolves to it: made at level 3, the object
    // keeps pool 3 even when deeper levels open later.
    level_ = MemTempLevel();
    pool_ = pool == kPoolCurrentTemp ? level_ : pool;
}

void EObject::SetName(const char* text) {
    NameCopyPad16(name_, text ? text : "");
    NameToText16(text_, name_);
}

// Stops at 16 characters or the end of the text: "Constant" becomes 8 letters and 8 blanks, and
// null becomes all blanks.
void EObject::SetNameExact(const char* text) {
    int n = 0;
    while (text && n < 16 && text[n]) {
        name_[n] = text[n];
        ++n;
    }
    while (n < 16) name_[n++] = ' ';
    NameToText16(text_, name_);
}

void* EObject::Allocate(std::int64_t count, std::int64_t size) const {
    return MemAlloc(pool_, count, size);
}

void EObject::Release(void* block) const {
    if (block && (pool_ == kPoolPermanent || pool_ == kPoolLocked)) MemFreePerm(block);
}

void* EObject::Resize(void* block, std::int64_t oldCount, std::int64_t newCount, std::int64_t size) const {
    return ObjResizeBlock(pool_, oldCount, newCount, size, block);
}

// The pools raise 1504 when a request fails on the interpreter's thread; elsewhere (an
// object made on the GUI thread) they return null, which a constructor must never see.
namespace {
// A new expression does not test the result of a throwing operator new for null, so the failure
// must leave as an exception.
void* Checked(void* block) {
    if (!block) throw std::bad_alloc();
    return block;
}
}  // namespace

void* EPermObject::operator new(std::size_t bytes) {
    return Checked(MemAllocPerm(1, static_cast<std::int64_t>(bytes)));
}
void EPermObject::operator delete(void* p) noexcept {
    MemFreePerm(p);
}

void* ETempObject::operator new(std::size_t bytes) {
    return Checked(MemAllocTemp(1, static_cast<std::int64_t>(bytes)));
}

void* ELockedObject::operator new(std::size_t bytes) {
    return Checked(NewLockedBlock(static_cast<std::int64_t>(bytes)));
}
void ELockedObject::operator delete(void* p) noexcept {
    MemFreePerm(p);
}

namespace {

std::mutex factoriesMutex;
// Made on first use, so factories may be registered during static initialization in whatever
// order.
std::unordered_map<int, ObjectFactory>& Factories() {
    static std::unordered_map<int, ObjectFactory> factories;
    return factories;
}

}  // namespace

void RegisterObjectFactory(int typeCode, ObjectFactory factory) {
    std::lock_guard<std::mutex> lock(factoriesMutex);
    Factories()[typeCode] = factory;
}

ObjectFactory FindObjectFactory(int typeCode) {
    std::lock_guard<std::mutex> lock(factoriesMutex);
    auto it = Factories().find(typeCode);
    return it == Factories().end() ? nullptr : it->second;
}
