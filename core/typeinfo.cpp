/*
 * Maps type codes to (kind, base, element) triples and back, and derives a type's name, value
 * size, element type, shape and compatibility from them. A code is the position of its row: Build
 * lays out the fixed codes and InternTypeCode appends new triples behind them, so rows must keep
 * their places while codes are in use. tableMutex guards the live table; Get, Row and AppendName
 * take no lock and rely on the caller to hold it. GetTypeTriple answers fixed codes from a
 * constant copy without locking, and the queries built on KindOf and ElementOf profit from that.
 */
#include "core/typeinfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/missing.h"

namespace {

// The row's index in Table::rows is its type code. The name is borrowed, not owned: it is a string
// literal or null, so rows can be copied freely.
struct TypeRow {
    TypeTriple triple;
    const char* name;  // for the rows whose name is not built from the triple
};

// Collisions do no harm because TripleEqual compares all three fields. The triple {1, 2, 0} hashes
// to 1000003 + 2 * 8191 = 1016385.
struct TripleHash {
    std::size_t operator()(const TypeTriple& t) const {
        return static_cast<std::size_t>(t.kind * 1000003 + t.base * 8191 + t.element);
    }
};
struct TripleEqual {
    bool operator()(const TypeTriple& a, const TypeTriple& b) const {
        return a.kind == b.kind && a.base == b.base && a.element == b.element;
    }
};

// rows leads from code to triple, index from triple to code. Reserved rows stand in rows but not
// in index.
struct Table {
    std::vector<TypeRow> rows;
    std::unordered_map<TypeTriple, TypeCode, TripleHash, TripleEqual> index;
};

// Not recursive: a function that holds it must not call another one that locks, such as
// FindTypeCode or TypeTableSize.
std::mutex tableMutex;
// Null until the first Get, and again after ResetTypeTable.
Table* table = nullptr;

// Writes the row only and leaves the index alone. The code must already lie inside rows; a later
// Put for the same code replaces the earlier one.
void Put(Table& t, TypeCode code, std::int64_t kind, std::int64_t base, std::int64_t element,
         const char* name = nullptr) {
    t.rows[static_cast<std::size_t>(code)] = {{kind, base, element}, name};
}

// Fills all fixed rows as reserved, overwrites those that name a type, and indexes the result
// last. The caller owns the table returned.
Table* Build() {
    auto* t = new Table;
    t->rows.resize(kFirstInternedType);
    // Every code of the fixed part that holds no type is kept free: it matches no triple
    // anyone asks for, so it is never handed out by a lookup.
    for (TypeCode c = 0; c < kFirstInternedType; ++c) Put(*t, c, kKindReserved, c, 0);
    Put(*t, kTypeUndefined, kKindScalar, 0, 0, "undefined");
    // A scalar carries its own code as base, which keeps the triples of the scalars apart.
    Put(*t, kTypeInteger, kKindScalar, kTypeInteger, 0, "INTEGER");
    Put(*t, kTypeReal, kKindScalar, kTypeReal, 0, "REAL");
    Put(*t, kTypeComplex, kKindScalar, kTypeComplex, 0, "COMPLEX");
    Put(*t, kTypeLabel, kKindScalar, kTypeLabel, 0, "LABEL");
    Put(*t, kTypeString, kKindScalar, kTypeString, 0, "STRING");
    Put(*t, kTypeEquation, kKindScalar, kTypeEquation, 0, "EQUATION");
    Put(*t, kTypeModel, kKindScalar, kTypeModel, 0, "MODEL");
    Put(*t, kTypeParmset, kKindScalar, kTypeParmset, 0, "PARMSET");
    Put(*t, kTypeRegression, kKindScalar, kTypeRegression, 0, "REGRESSION");
    Put(*t, kTypeReport, kKindScalar, kTypeReport, 0, "REPORT");
    // In a marker row the base tells which sort of marker it is, and the element holds the type it
    // is about.
    Put(*t, kTypeConstantInteger, kKindMarker, kMarkerConstant, kTypeInteger, "CONSTANT[INTEGER]");
    // Rows without a name get one from AppendName, here "FRML[REAL]" from the kind and the base.
    Put(*t, kTypeFrml, kKindFormula, kTypeReal, 0);
    Put(*t, kTypeVectorReal, kKindVector, kTypeReal, 0);
    Put(*t, kTypeRectReal, kKindRectangular, kTypeReal, 0);
    Put(*t, kTypeSymmetricReal, kKindSymmetric, kTypeReal, 0);
    Put(*t, kTypeVectorComplex, kKindVector, kTypeComplex, 0);
    Put(*t, kTypeRectComplex, kKindRectangular, kTypeComplex, 0);
    Put(*t, kTypeVectorLabel, kKindVector, kTypeLabel, 0);
    Put(*t, kTypeVectorString, kKindVector, kTypeString, 0);
    Put(*t, kTypeVectorInteger, kKindVector, kTypeInteger, 0);
    Put(*t, kTypeRectInteger, kKindRectangular, kTypeInteger, 0);
    Put(*t, kTypeSeriesReal, kKindSeries, kTypeReal, 0);
    Put(*t, kTypeSeriesComplex, kKindSeries, kTypeComplex, 0);
    Put(*t, kTypeSeriesLabel, kKindSeries, kTypeLabel, 0);
    // The base may itself be a composite code; the name then nests, as in
    // "VECTOR[RECTANGULAR[REAL]]".
    Put(*t, kTypeVectorRectReal, kKindVector, kTypeRectReal, 0);
    Put(*t, kTypeVectorRectComplex, kKindVector, kTypeRectComplex, 0);
    Put(*t, kTypeVectorSeries, kKindVector, kTypeSeriesReal, 0);
    Put(*t, kTypeVectorVectorReal, kKindVector, kTypeVectorReal, 0);
    Put(*t, kTypeVectorSymmetricReal, kKindVector, kTypeSymmetricReal, 0);
    Put(*t, kTypeVectorEquation, kKindVector, kTypeEquation, 0);
    // These list types are marker rows, so their item type stands in element and not in base.
    Put(*t, kTypeListInteger, kKindMarker, kMarkerListOf, kTypeInteger);
    Put(*t, kTypeListReal, kKindMarker, kMarkerListOf, kTypeReal);
    Put(*t, kTypeListSeries, kKindMarker, kMarkerListOf, kTypeSeriesReal);
    Put(*t, kTypeHashReal, kKindHash, kTypeReal, 0);
    Put(*t, kTypeHashString, kKindHash, kTypeString, 0);
    Put(*t, kTypeSeriesInteger, kKindSeries, kTypeInteger, 0);
    Put(*t, kTypeIntegerMarker, kKindMarker, kMarkerInteger, kTypeInteger, "Integer Marker");
    Put(*t, kTypeReferenceReal, kKindMarker, kMarkerReference, kTypeReal);
    Put(*t, kTypeReferenceInteger, kKindMarker, kMarkerReference, kTypeInteger);
    Put(*t, kTypeReferenceComplex, kKindMarker, kMarkerReference, kTypeComplex);
    Put(*t, kTypeReferenceString, kKindMarker, kMarkerReference, kTypeString);
    // Kinds of instruction parameters and supplementary cards.
    Put(*t, kTypeSeriesToRead, kKindParameter, kTypeSeriesToRead, kTypeSeriesReal, "Series to Read");
    // Parameter kinds use their own code as base. Several share kTypeSeriesReal as element, and
    // with equal bases their triples would fall together in the index.
    Put(*t, kTypeSmplOption, kKindParameter, kTypeSmplOption, kTypeSeriesReal, "SERIES or FRML[REAL]");
    Put(*t, kTypeFreeParameter, kKindParameter, kTypeFreeParameter, kTypeReal, "Free Parameter");
    Put(*t, kTypeSeriesToWrite, kKindParameter, kTypeSeriesToWrite, kTypeSeriesReal, "Series to Write");
    Put(*t, kTypeRegressorList, kKindParameter, kTypeRegressorList, kTypeSeriesReal, "Regressor List");
    Put(*t, kTypeCardReals, kKindParameter, kTypeCardReals, kTypeReal, "List of Reals");
    Put(*t, kTypeEquationToWrite, kKindParameter, kTypeEquationToWrite, kTypeEquation, "Equation to Write");
    // Named outright, because a name built from the undefined base would read "FRML[undefined]".
    Put(*t, kTypeFormulaAny, kKindFormula, kTypeUndefined, 0, "FRML[ANY]");
    Put(*t, kTypePackedReal, kKindPacked, kTypeReal, 0);
    Put(*t, kTypeUnitName, kKindParameter, kTypeUnitName, kTypeString, "I/O Unit");
    Put(*t, kTypeFormatKeyword, kKindParameter, kTypeFormatKeyword, kTypeString, "Data Format");
    Put(*t, kTypeVectorSeriesToWrite, kKindParameter, kTypeVectorSeriesToWrite, kTypeVectorSeries,
        "Vector of Series to Write");
    // Runs after all the Puts, so that no placeholder that was overwritten gets into the index. If
    // two rows held the same triple, emplace would keep the lower code.
    for (TypeCode c = 0; c < kFirstInternedType; ++c) {
        const TypeTriple& tr = t->rows[static_cast<std::size_t>(c)].triple;
        if (tr.kind != kKindReserved) t->index.emplace(tr, c);
    }
    return t;
}

// Builds the table on first use. The caller holds tableMutex.
Table& Get() {
    if (!table) table = Build();
    return *table;
}

// Null when the code is outside the table; a reserved code still gives its row. The pointer lasts
// only until the next push_back to rows, so callers use or copy it before they let go of the lock.
const TypeRow* Row(TypeCode code) {
    Table& t = Get();
    if (code < 0 || static_cast<std::size_t>(code) >= t.rows.size()) return nullptr;
    return &t.rows[static_cast<std::size_t>(code)];
}

// Gives the word for kinds that are written as WORD[base]; null sends AppendName on to its special
// cases.
const char* KindName(std::int64_t kind) {
    switch (kind) {
    case kKindVector: return "VECTOR";
    case kKindRectangular: return "RECTANGULAR";
    case kKindSymmetric: return "SYMMETRIC";
    case kKindPacked: return "PACKED";
    case kKindMatrix: return "MATRIX";
    case kKindSeries: return "SERIES";
    case kKindFormula: return "FRML";
    case kKindList: return "LIST";
    case kKindHash: return "HASH";
    default: return nullptr;
    }
}

// Appends the name of code to s; depth guards against a malformed interned chain.
void AppendName(std::string& s, TypeCode code, int depth) {
    const TypeRow* row = Row(code);
    // Nesting is written for depths 0 to 8; whatever lies deeper, or has no row, becomes "?".
    if (!row || depth > 8) {
        s += "?";
        return;
    }
    const TypeTriple& t = row->triple;
    if (row->name) {
        s += row->name;
        return;
    }
    // For a vector of real vectors this adds "VECTOR[", recurses for "VECTOR[REAL]" and closes
    // with "]".
    if (const char* kind = KindName(t.kind)) {
        s += kind;
        s += '[';
        AppendName(s, static_cast<TypeCode>(t.base), depth + 1);
        s += ']';
        return;
    }
    switch (t.kind) {
    case kKindMarker:
        // The wording depends on the base, while the type inside the brackets comes from element.
        if (t.base == kMarkerReference) {
            s += "Variable/Array Element[";
        } else if (t.base == kMarkerListOf) {
            s += "LIST[";
        } else if (t.base == kMarkerConstant) {
            s += "CONSTANT[";
        } else {
            s += "Marker[";
        }
        AppendName(s, static_cast<TypeCode>(t.element), depth + 1);
        s += ']';
        return;
    case kKindPair:
        AppendName(s, static_cast<TypeCode>(t.base), depth + 1);
        // An element of 0 or less ends the chain. A pair of REAL and INTEGER reads "REAL,INTEGER",
        // and a pair as element continues the list.
        if (t.element > 0) {
            s += ',';
            AppendName(s, static_cast<TypeCode>(t.element), depth + 1);
        }
        return;
    case kKindFunction:
        s += "FUNCTION[";
        AppendName(s, static_cast<TypeCode>(t.base), depth + 1);
        s += ']';
        return;
    default: s += "undefined"; return;
    }
}

// Complex is left out, so AreArrayTypesCompatible lets integer and real arrays mix with each other
// but not with complex ones.
bool IsNumericBase(TypeCode c) {
    return c == kTypeInteger || c == kTypeReal;
}
bool IsTextBase(TypeCode c) {
    return c == kTypeLabel || c == kTypeString;
}

}  // namespace

void InitializeTypeTable() {
    std::lock_guard<std::mutex> lock(tableMutex);
    Get();
}

// The next use rebuilds the fixed part only. Codes from kFirstInternedType upwards that were
// handed out before must not be used again, since they may then name nothing or another type.
void ResetTypeTable() {
    std::lock_guard<std::mutex> lock(tableMutex);
    delete table;
    table = nullptr;
}

// Never adds a row. The triple of a reserved row also gives -1, because it is not indexed.
TypeCode FindTypeCode(std::int64_t kind, std::int64_t base, std::int64_t element) {
    std::lock_guard<std::mutex> lock(tableMutex);
    const Table& t = Get();
    auto it = t.index.find({kind, base, element});
    return it == t.index.end() ? -1 : it->second;
}

// The same triple gives the same code for as long as the table lives.
TypeCode InternTypeCode(std::int64_t kind, std::int64_t base, std::int64_t element) {
    // The references to the scalar types have fixed codes.
    if (kind == kKindMarker && base == kMarkerReference) {
        // Build stores the same triples at these codes; answering here spares the lock and the
        // lookup.
        switch (element) {
        case kTypeReal: return kTypeReferenceReal;
        case kTypeInteger: return kTypeReferenceInteger;
        case kTypeComplex: return kTypeReferenceComplex;
        case kTypeString: return kTypeReferenceString;
        default: break;
        }
    }
    std::lock_guard<std::mutex> lock(tableMutex);
    Table& t = Get();
    auto it = t.index.find({kind, base, element});
    if (it != t.index.end()) return it->second;
    // The new code is the size before the push. Search and append share one hold of the lock, so
    // two threads cannot add the same triple twice.
    const auto code = static_cast<TypeCode>(t.rows.size());
    t.rows.push_back({{kind, base, element}, nullptr});
    t.index.emplace(TypeTriple{kind, base, element}, code);
    return code;
}

namespace {

// The fixed part of the table, the same in every build of it: read without the lock, so
// that the evaluator's per-entry questions about the common types cost no locking.
const std::vector<TypeRow>& FixedRows() {
    // Built once, on first use, from a table of its own, so ResetTypeTable does not touch it. The
    // names in the copy stay valid after that table is deleted because they are literals.
    static const std::vector<TypeRow> rows = [] {
        const std::unique_ptr<Table> t(Build());
        return std::vector<TypeRow>(t->rows.begin(), t->rows.begin() + kFirstInternedType);
    }();
    return rows;
}

}  // namespace

// Leaves out unchanged when it returns false. Reserved codes return true with kKindReserved.
bool GetTypeTriple(TypeCode code, TypeTriple& out) {
    if (code >= 0 && code < kFirstInternedType) {
        out = FixedRows()[static_cast<std::size_t>(code)].triple;
        return true;
    }
    std::lock_guard<std::mutex> lock(tableMutex);
    const TypeRow* row = Row(code);
    if (!row) return false;
    // Copied while the lock is held, since another thread may intern a type and move the rows.
    out = row->triple;
    return true;
}

int TypeTableSize() {
    std::lock_guard<std::mutex> lock(tableMutex);
    return static_cast<int>(Get().rows.size());
}

int KindOf(TypeCode code) {
    TypeTriple t;
    return GetTypeTriple(code, t) ? static_cast<int>(t.kind) : -1;
}

// Gives a scalar itself, a marker or parameter its element, and VECTOR[REAL] or FRML[REAL] the
// base REAL. Unknown and reserved codes give 0.
TypeCode ElementOf(TypeCode code) {
    TypeTriple t;
    if (!GetTypeTriple(code, t)) return 0;
    switch (t.kind) {
    case kKindScalar: return code;
    case kKindMarker:
    case kKindParameter: return static_cast<TypeCode>(t.element);
    case kKindReserved: return 0;
    default: return t.kind >= kKindVector && t.kind <= kKindHash ? static_cast<TypeCode>(t.base) : 0;
    }
}

// Cuts the name to fit and returns the length written without the zero: "INTEGER" with capacity 5
// leaves "INTE" and returns 4. With capacity 0 nothing is written.
std::size_t FormatTypeName(TypeCode code, char* out, std::size_t capacity) {
    if (capacity == 0) return 0;
    std::string s;
    {
        std::lock_guard<std::mutex> lock(tableMutex);
        AppendName(s, code, 0);
    }
    const std::size_t n = std::min(s.size(), capacity - 1);
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
    return n;
}

bool IsAggregateType(TypeCode code) {
    const int kind = KindOf(code);
    if (kind >= kKindVector && kind <= kKindHash) return true;
    return kind == kKindScalar && (code == kTypeEquation || code == kTypeModel || code == kTypeParmset ||
                                   code == kTypeRegression || code == kTypeReport);
}

// Only the element types decide; the shapes may differ, so VECTOR[INTEGER] goes with
// RECTANGULAR[REAL]. Differing elements that are arrays themselves are compared the same way, and
// the recursion ends with false once either side is no array.
bool AreArrayTypesCompatible(TypeCode a, TypeCode b) {
    const int ka = KindOf(a), kb = KindOf(b);
    if (ka < kKindVector || ka > kKindMatrix || kb < kKindVector || kb > kKindMatrix) return false;
    const TypeCode ea = ElementOf(a), eb = ElementOf(b);
    if (ea == eb) return true;
    if (IsNumericBase(ea) && IsNumericBase(eb)) return true;
    if (IsTextBase(ea) && IsTextBase(eb)) return true;
    return AreArrayTypesCompatible(ea, eb);
}

// VECTOR[REAL] gives the fixed code for a reference to REAL. For VECTOR[VECTOR[REAL]] the
// reference to VECTOR[REAL] may be new, so this call can enlarge the table.
TypeCode ElementReferenceType(TypeCode code) {
    TypeTriple t;
    if (!GetTypeTriple(code, t)) return -1;
    const TypeCode target = t.kind == kKindScalar ? code : ElementOf(code);
    return InternTypeCode(kKindMarker, kMarkerReference, target);
}

// For a composite type this is the size of one element: VECTOR[COMPLEX] gives 16, and
// VECTOR[VECTOR[REAL]] gives 8.
std::int64_t TypeValueSize(TypeCode code) {
    const int kind = KindOf(code);
    if (kind < 0) return 0;
    TypeCode base = code;
    if (kind != kKindScalar) base = ElementOf(code);
    if (base != code && KindOf(base) != kKindScalar) return 8;  // arrays of objects hold pointers
    switch (base) {
    case kTypeInteger:
    case kTypeReal: return 8;
    case kTypeComplex: return 16;
    case kTypeLabel: return 16;
    case kTypeString: return 264;  // 8 bytes, then the text of at most 255 characters
    default: return 8;
    }
}

// The memory must have room for TypeValueSize(code) bytes. For an unknown code that size is 0 and
// nothing is written.
void InitValueOfType(TypeCode code, void* value) {
    if (!value) return;
    const std::int64_t n = TypeValueSize(code);
    std::memset(value, 0, static_cast<std::size_t>(n));
    // Only entries of a real series start as missing; an element of VECTOR[REAL] stays zero.
    if (KindOf(code) == kKindSeries && ElementOf(code) == kTypeReal) {
        const double na = MissingValue;
        std::memcpy(value, &na, sizeof na);
    }
    // Labels are 16 characters filled with blanks, without a terminating zero.
    if (ElementOf(code) == kTypeLabel) std::memset(value, ' ', 16);
}

// kTypeSmplOption is of parameter kind, so the test on the kind would miss it.
bool IsSeriesOrFormulaType(TypeCode code) {
    const int kind = KindOf(code);
    return kind == kKindSeries || kind == kKindFormula || code == kTypeSmplOption;
}

// Stricter than ElementOf: a scalar, a marker or a formula gives -1 here, where
// ElementOf(kTypeReal) gives kTypeReal.
TypeCode ElementTypeOf(TypeCode code) {
    const int kind = KindOf(code);
    return kind >= kKindVector && kind <= kKindHash && kind != kKindFormula ? ElementOf(code) : -1;
}

// Relies on the shapes being numbered without a gap from vector to matrix, with series and the
// other containers above them.
bool IsArrayKind(int kind) {
    return kind >= kKindVector && kind <= kKindMatrix;
}

int ArrayShapeOfType(TypeCode code) {
    switch (KindOf(code)) {
    case kKindVector: return 1;
    case kKindRectangular:
    case kKindMatrix: return 2;
    case kKindSymmetric: return 3;
    case kKindPacked: return 4;
    default: return 0;
    }
}

bool IsObjectType(TypeCode code) {
    switch (KindOf(code)) {
    case kKindScalar:
        return !(code == kTypeUndefined || code == kTypeInteger || code == kTypeReal || code == kTypeComplex ||
                 code == kTypeLabel || code == kTypeString);
    case kKindMarker:
    case kKindPair:
    case kKindFunction:
    case kKindParameter:
    case kKindReserved:
    // The result of KindOf for an unknown code.
    case -1:
        return false;
    default:
        return true;
    }
}

// A lower rank lives longer: locked 0, permanent 1, temporary level n 1 + n. Level 2 (rank 3)
// outlives level 3 (rank 4), and equal ranks count as outliving each other.
bool PoolOutlives(PoolCode a, PoolCode b) {
    auto rank = [](PoolCode p) -> long {
        if (p == kPoolLocked) return 0;
        if (p < 0) return 1;
        if (p == kPoolCurrentTemp) p = MemTempLevel();
        return 1 + static_cast<long>(p);
    };
    return rank(a) <= rank(b);
}
