// The bases of every data object.
//
// An object knows its name (16 characters, blank-padded, compared without regard to
// case), the pool its memory comes from, the temporary level it was made at and its type
// code. The allocator bases give an object and the blocks it owns the memory of one pool.
// Objects in a pool hold no owners of heap memory (std::string, std::vector and the like):
// a level pop or the workspace reset frees their memory without running destructors.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sources/himemory/himemory.h"

class EObject {
public:
    explicit EObject(PoolCode pool = kPoolPermanent);
    virtual ~EObject() = default;
    EObject(const EObject&) = delete;
    EObject& operator=(const EObject&) = delete;

    // The name as a zero-terminated text without trailing blanks: a pure read, kept
    // beside the field by every change of the name, so that any thread may read it.
    const char* Name() const { return text_; }
    // The 16-character blank-padded field.
    const char* NameField() const { return name_; }
    void SetName(const char* text);
    // Sets the field to the text as it is (no upper-casing), for system labels such as
    // "No Label(3)" and "Constant".
    void SetNameExact(const char* text);

    PoolCode Pool() const { return pool_; }
    int Level() const { return level_; }
    int TypeCode() const { return typeCode_; }
    void SetTypeCode(int code) { typeCode_ = code; }
    bool IsTemporary() const { return pool_ > 0; }

    // Blocks owned by the object, from its pool; Release frees permanent ones and leaves
    // temporary ones to their level.
    void* Allocate(std::int64_t count, std::int64_t size) const;
    void Release(void* block) const;
    void* Resize(void* block, std::int64_t oldCount, std::int64_t newCount, std::int64_t size) const;

protected:
    void SetPool(PoolCode pool);

private:
    char name_[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    char text_[17] = {};
    PoolCode pool_ = kPoolPermanent;
    int level_ = 0;
    int typeCode_ = 0;
};

// Allocator mixins: a data-object variant derives from its class and one of these, and
// passes the mixin's pool code to its class (SERIES_PERM : SERIES(kPool), EPermObject).

// Objects whose own memory comes from unlocked permanent memory.
class EPermObject {
public:
    static constexpr PoolCode kPool = kPoolPermanent;
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;
};

// Objects in the current temporary level; their memory goes with the level.
class ETempObject {
public:
    static constexpr PoolCode kPool = kPoolCurrentTemp;
    static void* operator new(std::size_t bytes);
    static void operator delete(void*) noexcept {}
};

// Objects in locked permanent memory: they survive the workspace reset.
class ELockedObject {
public:
    static constexpr PoolCode kPool = kPoolLocked;
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p) noexcept;
};

// Makers of data objects by type code, registered by the subsystems that own the types.
using ObjectFactory = EObject* (*)(int typeCode, PoolCode pool);
void RegisterObjectFactory(int typeCode, ObjectFactory factory);
ObjectFactory FindObjectFactory(int typeCode);
