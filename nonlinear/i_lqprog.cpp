// LQPROG: solves a linear program, or a convex quadratic program when a quadratic term Q
// is given, from arrays of the workspace: minimise c'x (+ x'Qx/2) subject to A x (rel) b,
// the first EQUALITIES rows equalities, the last GE rows greater-or-equal rows and the rows
// between less-or-equal rows. A linear program keeps every variable non-negative, a
// quadratic program the first NNE of them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_2xx.h"
#include "core/messages_3xx.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/messages_16xx.h"
#include "core/typeinfo.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/lqsolve.h"
#include "nonlinear/registration.h"
#include "nonlinear/resultarrays.h"
#include "sources/formatio/printf.h"

namespace {


constexpr OptionDescriptor kOptions[] = {
    {"ITERS", OptionKind::Integer, 0, nullptr, -1},
    {"CVCRIT", OptionKind::Real, 0, nullptr, 0},
    {"TRA", OptionKind::Switch, 0, nullptr, 0},
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"EQUALITIES", OptionKind::Integer, 0, nullptr, 0},
    {"FEA", OptionKind::Switch, 0, nullptr, 0},
    {"INI", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"GE", OptionKind::Integer, 0, nullptr, 0},
    {"NNE", OptionKind::Integer, 0, nullptr, -1},
    {"A", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"B", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"C", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"Q", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
};
constexpr auto kOptIters = OptionIndex(kOptions, "ITERS");
constexpr auto kOptCvcrit = OptionIndex(kOptions, "CVCRIT");
constexpr auto kOptTra = OptionIndex(kOptions, "TRA");
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptEqualities = OptionIndex(kOptions, "EQUALITIES");
constexpr auto kOptFea = OptionIndex(kOptions, "FEA");
constexpr auto kOptGe = OptionIndex(kOptions, "GE");
constexpr auto kOptNne = OptionIndex(kOptions, "NNE");
constexpr auto kOptA = OptionIndex(kOptions, "A");
constexpr auto kOptB = OptionIndex(kOptions, "B");
constexpr auto kOptC = OptionIndex(kOptions, "C");
constexpr auto kOptQ = OptionIndex(kOptions, "Q");

const char kUsage[] = "LQPROG(options) x c A b Q";

bool IsRealArray(const MATRIX* a) {
    if (!a) return false;
    const int kind = KindOf(a->TypeCode());
    return kind >= kKindVector && kind <= kKindPacked && a->elementType == kTypeReal;
}

// An array given as parameter i or, when the parameter is absent, by option k; null when
// neither gives one. A parameter that is no real array is error 125.
MATRIX* ArrayArgument(const InstructionView& p, int i, ObjectOption k) {
    if (p.ParameterGiven(i)) {
        MATRIX* a = p.ParameterObject<MATRIX>(i);
        if (!IsRealArray(a)) p.WrongParameter(i, "real array");
        return a;
    }
    return p.GivenObject<MATRIX>(k);
}

void RequireDimensioned(const MATRIX* a) {
    if (!a->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, a->Name());
}

// The values of a vector argument of n values (a vector, or an array of one column), or
// zeros when it is absent.
std::vector<double> VectorValues(const MATRIX* a, std::int64_t n) {
    if (!a) return std::vector<double>(static_cast<std::size_t>(n), 0.0);
    RequireDimensioned(a);
    const std::int64_t length = a->transposed ? a->columns : a->rows;
    const std::int64_t second = a->transposed ? a->rows : a->columns;
    if (length != n || second > 1) RaiseErrorHere(Msg::ArrayShouldHaveDimensions, static_cast<long>(n), 1L, static_cast<long>(length), static_cast<long>(second));
    std::vector<double> out(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) out[static_cast<std::size_t>(i)] = *static_cast<double*>(MATRIX::VectorElement(const_cast<MATRIX*>(a), i + 1));
    return out;
}

// The solution vector of parameter 1: an existing real vector, or a new VECTOR of the name
// given; null when parameter 1 is absent.
MATRIX* SolutionVector(const InstructionView& p) {
    if (!p.ParameterGiven(1)) return nullptr;
    const std::string word = p.ParameterWord(1);
    MATRIX* x = nullptr;
    if (!word.empty()) {
        x = RealVectorForResults(word.c_str());
    } else {
        x = p.ArrayParameter(1, {kTypeVectorReal});
    }
    if (!x) RaiseSyntaxErrorHere(Msg::SyntaxError, kUsage);
    return x;
}

void InstrLqprog() {
    const InstructionView p;
    MATRIX* c = ArrayArgument(p, 2, kOptC);
    MATRIX* A = ArrayArgument(p, 3, kOptA);
    MATRIX* b = ArrayArgument(p, 4, kOptB);
    MATRIX* Q = ArrayArgument(p, 5, kOptQ);
    if (!A && !Q) RaiseErrorHere(Msg::Needs, "LQPROG", "A (or A parameter)");

    std::int64_t m = 0, n = 0;
    std::vector<double> a;
    if (A) {
        RequireDimensioned(A);
        m = A->rows;
        n = A->columns;
        a.resize(static_cast<std::size_t>(m * n));
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t i = 0; i < m; ++i)
                a[static_cast<std::size_t>(j * m + i)] = *static_cast<double*>(MATRIX::Element(A, i + 1, j + 1));
    }
    std::vector<double> q;
    if (Q) {
        RequireDimensioned(Q);
        if (Q->rows != Q->columns || (A && Q->rows != n))
            RaiseErrorHere(Msg::ArrayOfGiven, static_cast<long>(Q->rows), static_cast<long>(Q->columns), "LQPROG", "NxN");
        if (!A) n = Q->rows;
        q.resize(static_cast<std::size_t>(n * n));
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t i = 0; i < n; ++i)
                q[static_cast<std::size_t>(j * n + i)] = *static_cast<double*>(MATRIX::Element(Q, i + 1, j + 1));
    }
    const bool quadratic = Q != nullptr;
    MATRIX* xArray = SolutionVector(p);
    const std::vector<double> cost = VectorValues(c, n);
    const std::vector<double> rhs = VectorValues(b, m);

    LqProblem problem;
    problem.A = a.data();
    problem.b = rhs.data();
    problem.c = cost.data();
    problem.n = n;
    problem.m = m;
    const std::int64_t nne = p.OptionInteger(kOptNne);
    if (quadratic && nne != -1 && (nne < 0 || nne > n)) RaiseErrorHere(Msg::OutsideBounds, "NNE", static_cast<long>(nne), 0L, static_cast<long>(n));
    problem.k = quadratic && nne != -1 ? nne : n;
    const std::int64_t iters = p.OptionInteger(kOptIters);
    const std::int64_t limit = iters >= 1 ? iters : std::max<std::int64_t>(20, m + problem.k);
    const double* cvcrit = p.OptionGiven(kOptCvcrit) ? p.OptionReal(kOptCvcrit) : nullptr;
    problem.tolerance = cvcrit && *cvcrit > 0.0 ? *cvcrit : 1e-8;
    const std::int64_t e = p.OptionInteger(kOptEqualities);
    if (e < 0 || e > std::min(m, n)) RaiseErrorHere(Msg::OutsideBounds, "EQUALITIES", static_cast<long>(e), 0L, static_cast<long>(std::min(m, n)));
    problem.e = e;
    problem.g = std::clamp<std::int64_t>(p.OptionInteger(kOptGe), 0, m - e);
    for (std::int64_t i = e; i < m; ++i)
        if (rhs[static_cast<std::size_t>(i)] < 0.0) RaiseErrorHere(Msg::RightHandSideOfInequalityRow);

    std::vector<double> x(static_cast<std::size_t>(n), 0.0);
    std::vector<double> multipliers(static_cast<std::size_t>(m), 0.0);
    const bool feasibleOnly = p.Switch(kOptFea);
    LqResult result;
    if (!quadratic || feasibleOnly) {
        LqProblem linear = problem;
        linear.k = n;  // the feasible point of a quadratic program also keeps every variable non-negative
        result = SolveLinearProgram(linear, x.data(), limit, feasibleOnly, multipliers.data());
        if (feasibleOnly) result.objective = 0.0;
    } else {
        result = SolveQuadraticProgram(problem, q.data(), x.data(), limit, p.Switch(kOptTra), multipliers.data());
        if (result.status != 0) result.iterations = limit;
    }

    if (xArray) {
        auto* data = static_cast<double*>(DimensionArray(xArray, n, 1));
        std::copy(x.begin(), x.end(), data);
    }
    SetScalarVariable("%FUNCVAL", result.objective);
    SetMatrixVariable("%LAGRANGE", m, 1, multipliers.data());
    SetScalarVariable("%CONVERGED", result.status == 0 ? 1 : 0);
    if (result.status != 0) ReportWarning(result.status);

    if (!p.Switch(kOptPrint)) return;
    if (feasibleOnly) {
        OutputPrintf("Initial feasible solution x=\n");
    } else {
        if (quadratic) {
            OutputPrintf("QPROG converges at %d iterations\n", static_cast<int>(result.iterations));
            OutputPrintf("minimum = %14.8lf\n", result.objective);
        } else {
            OutputPrintf("In LPROG, minimum = %14.8lf\n", result.objective);
        }
        OutputPrintf("Solution x =\n");
    }
    PrintSolutionVector(x.data(), n);
    OutputPrintf("Lagrange Multipliers\n");
    PrintSolutionVector(multipliers.data(), m);
}

}  // namespace

std::span<const InstructionRecord> LqprogInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("LQPROG", kOptions, kUsage, InstrLqprog),
    };
    return kRecords;
}
