// The data-type table.
//
// A type code is the index of a (kind, base, element) triple in the table. The table is
// built in a fixed order at start-up, so the codes the evaluator, the estimators and the
// readers use are constants; composite types met later (an array of arrays, a hash of
// vectors) are interned after the fixed part and keep their code until the program ends.
//
// The members of a triple: for a scalar base type (kind 0) the base is the type's own code
// and the element 0; for an array, series, formula, list or hash the base is the element
// type code; kind 16 holds marker and reference types, whose base says which (1 constant,
// 2 reference, 8 list) and whose element is the type referred to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

#include "sources/himemory/himemory.h"

using TypeCode = int;

// Kinds of the triples.
inline constexpr int kKindScalar = 0;
inline constexpr int kKindVector = 1;
inline constexpr int kKindRectangular = 2;
inline constexpr int kKindSymmetric = 3;
inline constexpr int kKindPacked = 4;
inline constexpr int kKindMatrix = 5;
inline constexpr int kKindSeries = 6;
inline constexpr int kKindFormula = 7;
inline constexpr int kKindList = 8;
inline constexpr int kKindHash = 9;
inline constexpr int kKindParameter = 13;  // kinds of instruction parameters and cards
inline constexpr int kKindPair = 14;       // (argument type, rest of an argument chain)
inline constexpr int kKindFunction = 15;   // (result type, argument chain)
inline constexpr int kKindMarker = 16;     // marker and reference types
inline constexpr int kKindReserved = 17;   // a code kept free in the fixed order

// Sub-kinds of kind 16 (the base member).
inline constexpr int kMarkerConstant = 1;
inline constexpr int kMarkerReference = 2;
inline constexpr int kMarkerInteger = 3;
inline constexpr int kMarkerListOf = 8;

// The fixed codes.
inline constexpr TypeCode kTypeUndefined = 0;
inline constexpr TypeCode kTypeInteger = 1;
inline constexpr TypeCode kTypeReal = 2;
inline constexpr TypeCode kTypeComplex = 3;
inline constexpr TypeCode kTypeLabel = 4;
inline constexpr TypeCode kTypeString = 5;
inline constexpr TypeCode kTypeEquation = 6;
inline constexpr TypeCode kTypeModel = 7;
inline constexpr TypeCode kTypeParmset = 8;
inline constexpr TypeCode kTypeRegression = 9;
inline constexpr TypeCode kTypeReport = 10;
inline constexpr TypeCode kTypeConstantInteger = 11;
inline constexpr TypeCode kTypeFrml = 12;
inline constexpr TypeCode kTypeVectorReal = 13;
inline constexpr TypeCode kTypeRectReal = 14;
inline constexpr TypeCode kTypeSymmetricReal = 15;
inline constexpr TypeCode kTypeVectorComplex = 16;
inline constexpr TypeCode kTypeRectComplex = 17;
inline constexpr TypeCode kTypeVectorLabel = 18;
inline constexpr TypeCode kTypeVectorString = 19;
inline constexpr TypeCode kTypeVectorInteger = 20;
inline constexpr TypeCode kTypeRectInteger = 21;
inline constexpr TypeCode kTypeSeriesReal = 22;
inline constexpr TypeCode kTypeSeriesComplex = 23;
inline constexpr TypeCode kTypeSeriesLabel = 24;
inline constexpr TypeCode kTypeVectorRectReal = 25;
inline constexpr TypeCode kTypeVectorRectComplex = 26;
inline constexpr TypeCode kTypeVectorSeries = 27;
inline constexpr TypeCode kTypeVectorVectorReal = 28;
inline constexpr TypeCode kTypeVectorSymmetricReal = 29;
inline constexpr TypeCode kTypeVectorEquation = 30;
inline constexpr TypeCode kTypeListInteger = 31;
inline constexpr TypeCode kTypeListReal = 32;
inline constexpr TypeCode kTypeListSeries = 33;
inline constexpr TypeCode kTypeHashReal = 34;
inline constexpr TypeCode kTypeHashString = 35;
inline constexpr TypeCode kTypeSeriesInteger = 36;
inline constexpr TypeCode kTypeIntegerMarker = 37;
inline constexpr TypeCode kTypeReferenceReal = 38;
inline constexpr TypeCode kTypeReferenceInteger = 39;
inline constexpr TypeCode kTypeReferenceComplex = 40;
inline constexpr TypeCode kTypeReferenceString = 41;
inline constexpr TypeCode kTypeSeriesToRead = 42;
inline constexpr TypeCode kTypeSmplOption = 43;
inline constexpr TypeCode kTypeFreeParameter = 44;
inline constexpr TypeCode kTypeSeriesToWrite = 46;
inline constexpr TypeCode kTypeRegressorList = 48;
inline constexpr TypeCode kTypeCardReals = 49;
inline constexpr TypeCode kTypeEquationToWrite = 50;
inline constexpr TypeCode kTypeFormulaAny = 54;
inline constexpr TypeCode kTypePackedReal = 203;
inline constexpr TypeCode kTypeUnitName = 387;
inline constexpr TypeCode kTypeFormatKeyword = 402;
inline constexpr TypeCode kTypeVectorSeriesToWrite = 411;
// Codes below this one are the fixed part of the table; interned types come after it.
inline constexpr TypeCode kFirstInternedType = 412;

struct TypeTriple {
    std::int64_t kind;
    std::int64_t base;
    std::int64_t element;
};

// Builds the fixed part of the table (again after ResetTypeTable). Called at start-up;
// every function below builds it on first use too.
void InitializeTypeTable();
// Forgets every interned type (tests only: codes handed out stay valid in a program run).
void ResetTypeTable();

// The code of a triple, or -1 when it is not in the table.
TypeCode FindTypeCode(std::int64_t kind, std::int64_t base, std::int64_t element);
// The code of a triple, added to the table when new.
TypeCode InternTypeCode(std::int64_t kind, std::int64_t base, std::int64_t element);
// The triple of a code; false for a code outside the table.
bool GetTypeTriple(TypeCode code, TypeTriple& out);
int TypeTableSize();

int KindOf(TypeCode code);
// The element type of an array, series, formula, list or hash; the type referred to by a
// reference or marker; the code itself for a scalar base type; 0 otherwise.
TypeCode ElementOf(TypeCode code);

// The name of a type for messages: "REAL", "VECTOR[REAL]", "SERIES[REAL]",
// "Variable/Array Element[REAL]". Writes at most capacity-1 bytes; returns the length.
std::size_t FormatTypeName(TypeCode code, char* out, std::size_t capacity);

// 1 for kinds 1 to 9 and the base types EQUATION, MODEL, PARMSET, regression and report.
bool IsAggregateType(TypeCode code);
// Both codes are array types (kinds 1 to 5) whose elements are compatible: equal, or both
// numeric (INTEGER, REAL), or both texts (LABEL, STRING).
bool AreArrayTypesCompatible(TypeCode a, TypeCode b);
// The reference type used for an element address: (16, 2, base of the type, or of its
// element when it is a marker type).
TypeCode ElementReferenceType(TypeCode code);
// The size in bytes of one value (one element of an array or series) of the type.
std::int64_t TypeValueSize(TypeCode code);
// Fills one value of the type with its initial contents (0, an empty text, missing for
// the elements of a series).
void InitValueOfType(TypeCode code, void* value);
bool IsSeriesOrFormulaType(TypeCode code);

// The element type of an array, series, list or hash type; -1 for other types.
TypeCode ElementTypeOf(TypeCode code);
bool IsArrayKind(int kind);
// The storage shape an array type asks for: 1 vector, 2 rectangular (also for the
// general MATRIX kind), 3 symmetric, 4 packed lower triangular; 0 for no array.
int ArrayShapeOfType(TypeCode code);
// True when values of the type are objects held by reference (arrays, series, equations,
// formulas, lists ...), false for plain values and markers.
bool IsObjectType(TypeCode code);

// A text element of an array or a hash key: 8 bytes of header, then up to 255 characters
// and their terminating zero.
inline constexpr int kStringRecordBytes = 264;
inline constexpr int kStringRecordText = 8;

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
