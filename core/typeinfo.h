// The data-type table.
//
// A type code is the position of a (kind, base, element) triple in one process-wide
// table. The built-in types sit at fixed codes that compiled code relies on; composite
// types (a vector of vectors, a list of series, ...) are interned behind them when the
// command language first needs them. For array, series, list and hash kinds the base is
// the element's type code.
//
// The file also holds NewInPool, the one place that turns a pool code into an object of
// the matching allocator variant.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "sources/himemory/himemory.h"

// Kinds of the triple.
inline constexpr int kKindScalar = 0;
inline constexpr int kKindVector = 1;
inline constexpr int kKindRectangular = 2;
inline constexpr int kKindSymmetric = 3;
inline constexpr int kKindPacked = 4;
inline constexpr int kKindMatrix = 5;  // any shape (built-in signatures)
inline constexpr int kKindSeries = 6;
inline constexpr int kKindFormula = 7;
inline constexpr int kKindList = 8;
inline constexpr int kKindHash = 9;
inline constexpr int kKindPair = 14;    // argument chains of built-in signatures
inline constexpr int kKindMarker = 16;  // marker and reference types

// The fixed codes.
namespace TypeCodes {
inline constexpr int kNone = 0;
inline constexpr int kInteger = 1;
inline constexpr int kReal = 2;
inline constexpr int kComplex = 3;
inline constexpr int kLabel = 4;
inline constexpr int kString = 5;
inline constexpr int kEquation = 6;
inline constexpr int kModel = 7;
inline constexpr int kParmset = 8;
inline constexpr int kRegression = 9;
inline constexpr int kReport = 10;
inline constexpr int kConstantInteger = 11;  // a variable that holds a series number
inline constexpr int kFrml = 12;
inline constexpr int kVectorReal = 13;
inline constexpr int kRectangularReal = 14;
inline constexpr int kSymmetricReal = 15;
inline constexpr int kVectorComplex = 16;
inline constexpr int kRectangularComplex = 17;
inline constexpr int kVectorString = 19;
inline constexpr int kVectorInteger = 20;
inline constexpr int kRectangularInteger = 21;
inline constexpr int kSeriesReal = 22;
inline constexpr int kSeriesComplex = 23;
inline constexpr int kSeriesLabel = 24;
inline constexpr int kVectorRectangularReal = 25;
inline constexpr int kVectorRectangularComplex = 26;
inline constexpr int kIntegerMarker = 37;
inline constexpr int kFormulaAny = 54;
inline constexpr int kPackedReal = 203;
// The first code that InternTypeCode hands out.
inline constexpr int kFirstInterned = 204;
}  // namespace TypeCodes

// A text element of an array or a hash key: 8 bytes of header, then up to 255 characters
// and their terminating zero.
inline constexpr int kStringRecordBytes = 264;
inline constexpr int kStringRecordText = 8;

struct TypeInfo {
    int kind;
    int base;       // element type for array, series, list and hash kinds
    int element;    // further detail of the triple (0 for the built-in types)
    int valueSize;  // bytes of one value of the type inside an array, list or hash
};

// The entry of a code; null for a code that names no type.
const TypeInfo* FindTypeInfo(int code);
// The code of the triple, or -1 when it is not in the table.
int FindTypeCode(int kind, int base, int element);
// The code of the triple, added to the table when new.
int InternTypeCode(int kind, int base, int element);
// Fills a code of the fixed range that names no type yet (the command language defines
// its parameter kinds there). Returns false when the code is taken or outside the range.
bool DefineFixedTypeCode(int code, int kind, int base, int element, int valueSize);
// Bytes of one value (8 for reals and integers, 16 for complex values and labels, 264 for
// texts, 8 for a reference to an object); 0 for an unknown code.
int TypeValueSize(int code);
int TypeKindOf(int code);
// The element type of an array, series, list or hash type; -1 otherwise.
int ElementTypeOf(int code);
// The storage shape an array type asks for: 1 vector, 2 rectangular, 3 symmetric,
// 4 packed lower triangular; 0 for a type that is no array.
int ArrayShapeOfType(int code);
bool IsArrayKind(int kind);
// True when values of the type are objects held by reference (equations, arrays, series...).
bool IsObjectType(int code);
// "REAL", "VECTOR[REAL]", "Variable/Array Element[REAL]" ...; returns the text written.
const char* FormatTypeName(int code, char* out, std::size_t capacity);

// Memory of pool a lives at least as long as memory of pool b: locked outlives
// permanent, permanent outlives every temporary level, and an older level outlives a
// newer one. Pool code 0 is taken as the calling thread's current level.
bool PoolOutlives(PoolCode a, PoolCode b);

// Makes an object of class C in a pool through its allocator variants Temp, Perm and
// Locked (each constructible from the arguments; Temp also from InLevel and them).
struct InLevel {
    int level;
};
template <class C, class Temp, class Perm, class Locked, class... A>
C* NewInPool(PoolCode pool, A&&... args) {
    if (pool == kPoolLocked) return new Locked(std::forward<A>(args)...);
    if (pool < 0) return new Perm(std::forward<A>(args)...);
    if (pool == kPoolCurrentTemp || pool == MemTempLevel()) return new Temp(std::forward<A>(args)...);
    void* place = TempPoolAlloc(nullptr, 1, static_cast<std::int64_t>(sizeof(Temp)), pool);
    if (!place) return nullptr;
    return ::new (place) Temp(InLevel{pool}, std::forward<A>(args)...);
}

// Declares the allocator variants C_PERM, C_TEMP and C_LOCKED of a data-object class
// whose constructor takes the pool code first.
#define VOSK_POOL_VARIANTS(C)                                                              \
    class C##_PERM final : public C, public EPermObject {                                  \
    public:                                                                                \
        template <class... A>                                                              \
        explicit C##_PERM(A&&... a) : C(EPermObject::kPool, std::forward<A>(a)...) {}      \
    };                                                                                     \
    class C##_TEMP final : public C, public ETempObject {                                  \
    public:                                                                                \
        template <class... A>                                                              \
        explicit C##_TEMP(A&&... a) : C(ETempObject::kPool, std::forward<A>(a)...) {}      \
        template <class... A>                                                              \
        explicit C##_TEMP(InLevel l, A&&... a) : C(l.level, std::forward<A>(a)...) {}      \
    };                                                                                     \
    class C##_LOCKED final : public C, public ELockedObject {                              \
    public:                                                                                \
        template <class... A>                                                              \
        explicit C##_LOCKED(A&&... a) : C(ELockedObject::kPool, std::forward<A>(a)...) {}  \
    }
