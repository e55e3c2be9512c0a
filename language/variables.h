// Scalar variables, the reserved variables and their setters.
//
// The reserved variables ("%" names and CONSTANT, I, J, T, TO) are entered in the global
// symbol table at start-up and after every workspace reset, as system entries of kind
// kSymbolReserved with their types. Estimators and statistics store their results into
// them through the setters below.
#pragma once
#include <complex>
#include <cstdint>

#include "core/objects.h"
#include "core/typeinfo.h"
#include "language/types.h"

// What an INTEGER variable holds when it is given a value that is no integer (missing).
inline constexpr std::int64_t kIntegerMissing = INT64_MIN;

// The value object of a scalar variable (INTEGER, REAL, COMPLEX, LABEL, STRING).
class SERIES;

class ScalarValue : public EObject {
public:
    explicit ScalarValue(PoolCode pool, ::TypeCode type);
    std::int64_t integer = 0;
    double real = 0.0;
    std::complex<double> complex{};
    // A STRING or LABEL value as a text record: one word of header, then the text of at
    // most 255 characters and its zero, the layout array elements and the evaluator use.
    alignas(8) char record[kStringRecordBytes] = {};
    char* Text() { return record + kStringRecordText; }
};

VOSK_POOL_VARIANTS(ScalarValue);
using ScalarValuePerm = ScalarValue_PERM;

// A new data object of a type in a pool (kPoolLocked, kPoolPermanent, or 0 for the calling
// thread's current temporary level): a scalar value, an empty array, series, list, hash,
// equation, formula, model, parameter set, or a report through its registered factory.
// Null for a type that has no objects.
EObject* CreateObjectOfType(TypeCode type, PoolCode pool);

struct ReservedVariable {
    const char* name;
    TypeCode type;
};
// The table of reserved variables, in table order, and its length.
const ReservedVariable* ReservedVariableTable();
int ReservedVariableCount();

// Enters every reserved variable in the global symbol table with a fresh value (scalars:
// 0, %NA and %PI their constants; arrays and series: no value until set).
void InstallReservedVariables();
// The reserved work series of a number (kSeriesMvgAvge: %MVGAVGE, kSeriesGarchV: %GARCHV),
// which regressor lists name for the estimators that supply its values; null for any
// other number.
SERIES* ReservedWorkSeries(std::int64_t number);

// Stores a value into the named reserved or global INTEGER or REAL variable, converting
// it to the variable's type. An unknown name prints "Program Error - %s not Defined" and
// returns false; so does a variable of another type.
bool SetScalarVariable(const char* name, std::int64_t value);
bool SetScalarVariable(const char* name, double value);
inline bool SetScalarVariable(const char* name, int value) {
    return SetScalarVariable(name, static_cast<std::int64_t>(value));
}
// Dimensions the named array variable (a reserved or global one) and copies its storage's
// worth of values from data: rows x columns for a rectangular array, n for a vector, and
// the n(n+1)/2 packed values of the lower triangle, by rows, for a symmetric array of
// order rows. An unknown name, or one that is no array, prints "Program Error - %s not
// Defined" and returns false.
bool SetMatrixVariable(const char* name, std::int64_t rows, std::int64_t columns, const double* data);
// Empties the named array variable (no data, 0 x 0); data it only showed is left alone.
// An unknown name, or one that is no array, prints "Program Error - %s not Defined" and
// returns false.
bool EmptyMatrixVariable(const char* name);
// The same, for results computed in the shape of the variable (packed for symmetric ones).
bool SetShapedMatrixVariable(const char* name, std::int64_t rows, std::int64_t columns, const double* data);
// Dimensions the named array variable over the caller's data without copying, so that
// later changes of the data show in the variable. Data in a pool that does not outlive
// the variable is copied instead.
bool BindMatrixVariable(const char* name, std::int64_t rows, std::int64_t columns, double* data, PoolCode dataPool);

// The storage a program's variable name gives, for an instruction that stores a result
// into it: a local or formal of the running procedure (its current binding), else a global
// or reserved variable; an unknown name is declared as a global of type declareAs (when
// that is a scalar type). Returns the variable's type and sets *address to its value
// storage (the INTEGER, REAL or COMPLEX value, or the text record); 0 when the name is
// unknown and not declared, is no scalar, or is a local with no binding.
TypeCode ScalarVariableStorage(const char* name, TypeCode declareAs, void** address);

// The value of a scalar INTEGER or REAL variable as a real (tests and messages); missing
// when the name is no such variable.
double ScalarVariableValue(const char* name);
