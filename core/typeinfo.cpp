#include "core/typeinfo.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

namespace {

constexpr int kUnused = -1;

struct Table {
    std::deque<TypeInfo> entries;  // a deque keeps entry addresses stable as it grows
    std::mutex mutex;
    Table() {
        entries.resize(TypeCodes::kFirstInterned, TypeInfo{kUnused, 0, 0, 0});
        using namespace TypeCodes;
        auto set = [this](int code, int kind, int base, int element, int size) {
            entries[static_cast<std::size_t>(code)] = TypeInfo{kind, base, element, size};
        };
        // Scalar base types: the base is the code itself.
        set(kInteger, kKindScalar, kInteger, 0, 8);
        set(kReal, kKindScalar, kReal, 0, 8);
        set(kComplex, kKindScalar, kComplex, 0, 16);
        set(kLabel, kKindScalar, kLabel, 0, 16);
        set(kString, kKindScalar, kString, 0, kStringRecordBytes);
        set(kEquation, kKindScalar, kEquation, 0, 8);
        set(kModel, kKindScalar, kModel, 0, 8);
        set(kParmset, kKindScalar, kParmset, 0, 8);
        set(kRegression, kKindScalar, kRegression, 0, 8);
        set(kReport, kKindScalar, kReport, 0, 8);
        set(kFrml, kKindScalar, kFrml, 0, 8);
        set(kConstantInteger, kKindMarker, kInteger, 1, 8);
        set(kIntegerMarker, kKindMarker, kInteger, 0, 8);
        // Arrays, series and formulas: the base is the element type.
        set(kVectorReal, kKindVector, kReal, 0, 8);
        set(kRectangularReal, kKindRectangular, kReal, 0, 8);
        set(kSymmetricReal, kKindSymmetric, kReal, 0, 8);
        set(kVectorComplex, kKindVector, kComplex, 0, 8);
        set(kRectangularComplex, kKindRectangular, kComplex, 0, 8);
        set(kVectorString, kKindVector, kString, 0, 8);
        set(kVectorInteger, kKindVector, kInteger, 0, 8);
        set(kRectangularInteger, kKindRectangular, kInteger, 0, 8);
        set(kSeriesReal, kKindSeries, kReal, 0, 8);
        set(kSeriesComplex, kKindSeries, kComplex, 0, 8);
        set(kSeriesLabel, kKindSeries, kLabel, 0, 8);
        set(kVectorRectangularReal, kKindVector, kRectangularReal, 0, 8);
        set(kVectorRectangularComplex, kKindVector, kRectangularComplex, 0, 8);
        set(kFormulaAny, kKindFormula, 0, 0, 8);
        set(kPackedReal, kKindPacked, kReal, 0, 8);
    }
};

Table& TheTable() {
    static Table table;
    return table;
}

int FindLocked(Table& t, int kind, int base, int element) {
    for (std::size_t i = 1; i < t.entries.size(); ++i) {
        const TypeInfo& e = t.entries[i];
        if (e.kind == kind && e.base == base && e.element == element) return static_cast<int>(i);
    }
    return -1;
}

int DefaultValueSize(int kind, int base) {
    if (kind == kKindScalar) {
        switch (base) {
        case TypeCodes::kComplex:
        case TypeCodes::kLabel:
            return 16;
        case TypeCodes::kString:
            return kStringRecordBytes;
        default:
            return 8;
        }
    }
    return 8;  // objects, references and markers are held as one word
}

const char* KindName(int kind) {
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

const char* ScalarName(int code) {
    switch (code) {
    case TypeCodes::kInteger: return "INTEGER";
    case TypeCodes::kReal: return "REAL";
    case TypeCodes::kComplex: return "COMPLEX";
    case TypeCodes::kLabel: return "LABEL";
    case TypeCodes::kString: return "STRING";
    case TypeCodes::kEquation: return "EQUATION";
    case TypeCodes::kModel: return "MODEL";
    case TypeCodes::kParmset: return "PARMSET";
    case TypeCodes::kRegression: return "REGRESSION";
    case TypeCodes::kReport: return "REPORT";
    case TypeCodes::kFrml: return "FRML";
    default: return nullptr;
    }
}

void AppendName(int code, char* out, std::size_t capacity, int depth) {
    auto append = [&](const char* text) {
        std::size_t used = std::strlen(out);
        if (used + 1 < capacity) std::snprintf(out + used, capacity - used, "%s", text);
    };
    const TypeInfo* info = FindTypeInfo(code);
    if (!info || depth > 8) {
        append("ANY");
        return;
    }
    if (info->kind == kKindScalar) {
        const char* name = ScalarName(code);
        append(name ? name : "ANY");
        return;
    }
    if (info->kind == kKindMarker) {
        if (code == TypeCodes::kConstantInteger) {
            append("CONSTANT[INTEGER]");
            return;
        }
        if (info->base == TypeCodes::kReal || info->element != 0) {
            append("Variable/Array Element[");
            AppendName(info->element != 0 ? info->element : info->base, out, capacity, depth + 1);
            append("]");
            return;
        }
        append("INTEGER");
        return;
    }
    const char* kind = KindName(info->kind);
    append(kind ? kind : "ANY");
    append("[");
    AppendName(info->base, out, capacity, depth + 1);
    append("]");
}

}  // namespace

const TypeInfo* FindTypeInfo(int code) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (code <= 0 || static_cast<std::size_t>(code) >= t.entries.size()) return nullptr;
    const TypeInfo& e = t.entries[static_cast<std::size_t>(code)];
    return e.kind == kUnused ? nullptr : &e;
}

int FindTypeCode(int kind, int base, int element) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    return FindLocked(t, kind, base, element);
}

int InternTypeCode(int kind, int base, int element) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    int found = FindLocked(t, kind, base, element);
    if (found >= 0) return found;
    t.entries.push_back(TypeInfo{kind, base, element, DefaultValueSize(kind, base)});
    return static_cast<int>(t.entries.size() - 1);
}

bool DefineFixedTypeCode(int code, int kind, int base, int element, int valueSize) {
    Table& t = TheTable();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (code <= 0 || code >= TypeCodes::kFirstInterned) return false;
    TypeInfo& e = t.entries[static_cast<std::size_t>(code)];
    if (e.kind != kUnused) return false;
    e = TypeInfo{kind, base, element, valueSize};
    return true;
}

int TypeValueSize(int code) {
    const TypeInfo* info = FindTypeInfo(code);
    return info ? info->valueSize : 0;
}

int TypeKindOf(int code) {
    const TypeInfo* info = FindTypeInfo(code);
    return info ? info->kind : -1;
}

bool IsArrayKind(int kind) {
    return kind >= kKindVector && kind <= kKindMatrix;
}

int ElementTypeOf(int code) {
    const TypeInfo* info = FindTypeInfo(code);
    if (!info) return -1;
    if (IsArrayKind(info->kind) || info->kind == kKindSeries || info->kind == kKindList ||
        info->kind == kKindHash)
        return info->base;
    return -1;
}

int ArrayShapeOfType(int code) {
    switch (TypeKindOf(code)) {
    case kKindVector: return 1;
    case kKindRectangular:
    case kKindMatrix: return 2;
    case kKindSymmetric: return 3;
    case kKindPacked: return 4;
    default: return 0;
    }
}

bool IsObjectType(int code) {
    const TypeInfo* info = FindTypeInfo(code);
    if (!info) return false;
    if (info->kind == kKindScalar) {
        switch (code) {
        case TypeCodes::kInteger:
        case TypeCodes::kReal:
        case TypeCodes::kComplex:
        case TypeCodes::kLabel:
        case TypeCodes::kString:
            return false;
        default:
            return true;
        }
    }
    return info->kind != kKindMarker && info->kind != kKindPair;
}

const char* FormatTypeName(int code, char* out, std::size_t capacity) {
    if (!out || capacity == 0) return out;
    out[0] = '\0';
    AppendName(code, out, capacity, 0);
    return out;
}

bool PoolOutlives(PoolCode a, PoolCode b) {
    auto rank = [](PoolCode p) -> long {
        if (p == kPoolLocked) return 0;
        if (p < 0) return 1;
        if (p == kPoolCurrentTemp) p = MemTempLevel();
        return 1 + static_cast<long>(p);
    };
    return rank(a) <= rank(b);
}
