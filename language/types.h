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

using TypeCode = int;

// The runtime core keeps a type table of its own (core/typeinfo.h) with functions of the
// same names; the language's are linked under their own names until the two tables are one.
#define FormatTypeName LanguageFormatTypeName
#define TypeValueSize LanguageTypeValueSize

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

// The type code of a type name as written in a declaration (INTEGER, VECTOR[REAL],
// RECT[COMPLEX], SERIES, VECTOR[SERIES] ...), matched without regard to case; kind names
// may be abbreviated to three letters and an array without brackets has REAL elements.
// -1 when the text is not a type.
TypeCode ParseTypeName(const char* text);
