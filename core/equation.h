// Equations: a dependent variable and terms {series, lag} with coefficients; the
// equation table of the workspace; the common base of equations and formulas.
#pragma once
#include <cstdint>

#include "core/missing.h"
#include "core/objects.h"
#include "core/typeinfo.h"

class SERIES;
class FRML;

// What a term refers to: a series, or one of the codes of error-correction systems (the
// first difference of member v's dependent variable, error-correction term c, both from
// 1). A term with kind None refers to nothing and is dropped when terms are ordered.
struct TermRef {
    enum Kind : std::int32_t { kNone = 0, kSeries = 1, kDiffOfMember = 2, kECTerm = 3 };
    Kind kind = kNone;
    SERIES* series = nullptr;
    std::int64_t index = 0;  // v or c for the codes

    static TermRef Series(SERIES* s) { return s ? TermRef{kSeries, s, 0} : TermRef{}; }
    static TermRef DiffOfMember(std::int64_t v) { return TermRef{kDiffOfMember, nullptr, v}; }
    static TermRef ECTerm(std::int64_t c) { return TermRef{kECTerm, nullptr, c}; }
    bool IsNone() const { return kind == kNone; }
    bool operator==(const TermRef& o) const {
        return kind == o.kind && (kind == kSeries ? series == o.series : index == o.index);
    }
    bool operator!=(const TermRef& o) const { return !(*this == o); }
};

// One right-hand term.
struct EquationTerm {
    TermRef ref;
    std::int64_t lag = 0;
};

// Series numbers with a meaning of their own.
inline constexpr std::int64_t kConstantSeriesNumber = 0;
inline constexpr std::int64_t kMvgAvgeSeriesNumber = -32762;
// The term is on the constant series / on the moving-average work series.
bool IsConstantTerm(const TermRef& ref);
bool IsMvgAvgeTerm(const TermRef& ref);

// What equations and formulas share: the dependent variable, the own series that receives
// residuals or data, and the variance.
class Univariate : public EObject {
public:
    explicit Univariate(PoolCode pool) : EObject(pool) {}

    SERIES* dependent = nullptr;
    SERIES* ownSeries = nullptr;
    double variance = MissingValue;
    std::int32_t varianceStatus = 0;
    std::int32_t identity = 0;

    // Copies values[0 .. end - start] (the values at entries start .. end) into the own
    // series; null values reset it to an empty real series. The own series is made in the
    // object's pool when it has none.
    static void SetSeries(Univariate* object, const double* values, std::int64_t start, std::int64_t end);
    // Empties the own series and copies the given series' defined range into it.
    static void CopySeries(Univariate* object, const SERIES* series);
};

class EQUATION : public Univariate {
public:
    explicit EQUATION(PoolCode pool);
    ~EQUATION() override;

    FRML* formula = nullptr;
    EquationTerm* terms = nullptr;
    double* coefficients = nullptr;
    double* coefficients2 = nullptr;  // used instead of the first whenever it exists
    std::int64_t termCount = -1;      // -1: not defined
    std::int64_t capacity = 0;
    std::int64_t number = 0;          // number in the equation table
    std::int32_t inTable = 0;
    std::int32_t extraWord = 0;       // cleared by the regression that defines the equation
    std::int32_t sharedArrays = 0;    // the arrays belong to someone else

    // The coefficients in use: the second array when there is one.
    double* Coefficients() const { return coefficients2 ? coefficients2 : coefficients; }

    // 803 with the name when not defined; with coefficients required and at least one
    // term, 804 with the name when there is no coefficient or one is missing. Returns
    // false after a raise that returned.
    static bool CheckDefined(const EQUATION* equation, bool coefficientsRequired);
    // Term count n; when the capacity is below n the arrays are reallocated with room for
    // n + 10, the old terms and coefficients kept, the new coefficients missing and the
    // second coefficient array dropped (warning 809 when the arrays were shared).
    static void SetSize(EQUATION* equation, std::int64_t n);
    // Points the equation at arrays it does not own (n terms); a later SetSize that needs
    // more room copies them and warns with 809.
    static void ShareArrays(EQUATION* equation, EquationTerm* terms, double* coefficients, std::int64_t n);
    // The target becomes a copy of the source: terms, coefficients, dependent variable,
    // variance, identity flag; its own series is a copy of the source's, or none.
    static void Assign(EQUATION* target, const EQUATION* source);
    // For every term both have, the other's coefficient is copied.
    static void CopyCoefficientsByTerm(EQUATION* equation, const EQUATION* other);
    // Adds each term to the term accumulator with its coefficient times the factor; with
    // a factor of exactly 1 and no dependent variable recorded yet, records the equation's
    // dependent variable and variance.
    static void AccumulateTerms(const EQUATION* equation, double factor);
};

VOSK_POOL_VARIANTS(EQUATION);

// Prints the equation to the output: "Equation Listing", "Dependent Variable %s",
// "Equation: %s", then the numbered terms ("%ld.") with their coefficients. 615 for none.
void ListEquation(const EQUATION* equation);

// A new empty equation (term count -1): pool -1 permanent, else temporary.
EQUATION* NewEQUATION(PoolCode pool);

// The equation table: permanent equations numbered from 1.
// The equation of the number: -32766 gives the "all equations" marker, 0 none, a negative
// number raises 801; missing equations up to the number are created "No Label(%d)". A
// number that is not in the table and above kMostEquationNumber raises 802 instead: one
// mistyped number must not fill the memory with empty equations.
inline constexpr std::int64_t kMostEquationNumber = 10000;
EQUATION* EquationByNumber(std::int64_t number);
// The marker that EquationByNumber gives for -32766 (never a real equation).
EQUATION* AllEquationsMarker();
bool IsAllEquationsMarker(const EQUATION* equation);
// Makes sure equations 1 .. n exist.
void CreateEquations(std::int64_t n);
std::int64_t EquationTableSize();
// Enters a permanent equation in the table under the next number; returns the number.
std::int64_t EnterEquation(EQUATION* equation);
// Forgets every equation (the workspace reset, after the memory has gone).
void ResetEquationTable();
