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
#include "language/types.h"

// What an INTEGER variable holds when it is given a value that is no integer (missing).
inline constexpr std::int64_t kIntegerMissing = INT64_MIN;

// The value object of a scalar variable (INTEGER, REAL, COMPLEX, LABEL, STRING).
class ScalarValue : public EObject {
public:
    explicit ScalarValue(PoolCode pool, ::TypeCode type);
    std::int64_t integer = 0;
    double real = 0.0;
    std::complex<double> complex{};
    char text[256] = {};
};

class ScalarValuePerm final : public ScalarValue, public EPermObject {
public:
    explicit ScalarValuePerm(::TypeCode type) : ScalarValue(kPool, type) {}
};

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

// Stores a value into the named reserved or global INTEGER or REAL variable, converting
// it to the variable's type. An unknown name prints "Program Error - %s not Defined" and
// returns false; so does a variable of another type.
bool SetScalarVariable(const char* name, std::int64_t value);
bool SetScalarVariable(const char* name, double value);
inline bool SetScalarVariable(const char* name, int value) {
    return SetScalarVariable(name, static_cast<std::int64_t>(value));
}
// The value of a scalar INTEGER or REAL variable as a real (tests and messages); missing
// when the name is no such variable.
double ScalarVariableValue(const char* name);
