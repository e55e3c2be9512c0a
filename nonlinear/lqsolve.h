// Linear and convex quadratic programming.
//
// A problem has n variables and m constraint rows A x (rel) b, A stored by columns: the
// first e rows are equalities, the last g rows greater-or-equal rows and the rows between
// less-or-equal rows. The first k variables must be non-negative, the others are free.
//
// Linear programs (minimise c'x) are solved by the two-phase revised simplex method with an
// explicit basis matrix factorised afresh in every pass; phase one also gives the feasible
// start of quadratic programs. Convex quadratic programs (minimise c'x + x'Hx/2) are solved
// by a primal active-set method whose equality-constrained subproblems are solved by a
// preconditioned conjugate-gradient iteration on their KKT system.
//
// The routines raise no errors: a problem ends the routine with a status number, the
// number of the message that describes it (0: solved).
#pragma once
#include <cstdint>

inline constexpr int kLpInfeasible = 1601;     // phase one: singular basis, or no feasible point
inline constexpr int kLpUnbounded = 1602;      // the entering column has no positive entry
inline constexpr int kLpSingular = 1603;       // phase two singular, or a QP subproblem unsolved
inline constexpr int kLpIterationLimit = 1604; // a simplex phase reached its iteration limit
inline constexpr int kQpIterationLimit = 1605; // the quadratic program reached its limit

struct LqProblem {
    const double* A = nullptr;  // m x n, by columns (may be null when m = 0)
    const double* b = nullptr;  // m
    const double* c = nullptr;  // n
    std::int64_t n = 0;
    std::int64_t m = 0;
    std::int64_t e = 0;  // leading equality rows
    std::int64_t g = 0;  // trailing greater-or-equal rows
    std::int64_t k = 0;  // leading non-negative variables
    double tolerance = 1e-8;
};

struct LqResult {
    int status = 0;
    double objective = 0.0;
    std::int64_t iterations = 0;  // quadratic programs: the iterations used
};

// Phase one, then (unless feasibleOnly) phase two. x (n) receives the point; multipliers
// (m values, may be null) the simplex multipliers at the optimum. With feasibleOnly the
// objective and the multipliers are not touched.
LqResult SolveLinearProgram(const LqProblem& p, double* x, std::int64_t limit, bool feasibleOnly, double* multipliers);

// H: the full n x n quadratic term (its symmetric part is used). x (n) receives the point;
// multipliers (m values, may be null) one multiplier per row of A (a greater-or-equal row
// reports the multiplier of its negated form). With trace on, progress lines are printed.
LqResult SolveQuadraticProgram(const LqProblem& p, const double* H, double* x, std::int64_t limit, bool trace,
                               double* multipliers);

// Prints count values in one common format of width 12, five to a line, then a blank line.
void PrintSolutionVector(const double* values, std::int64_t count);
