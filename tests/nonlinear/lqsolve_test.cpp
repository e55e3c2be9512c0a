// The linear and quadratic programming solver: hand-worked cases of each status, and random
// problems against independent solvers (scipy's HiGHS for linear programs, quadprog for
// quadratic ones; the scripts that made the fixtures are beside them).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nonlinear/lqsolve.h"
#include "sources/formatio/printf.h"

namespace {

using Vector = std::vector<double>;

// A problem written by rows, stored by columns for the solver.
struct Program {
    std::int64_t n = 0, m = 0, e = 0, g = 0, k = 0;
    Vector A, b, c, Q;
    LqProblem Problem() const {
        LqProblem p;
        p.A = A.data();
        p.b = b.data();
        p.c = c.data();
        p.n = n;
        p.m = m;
        p.e = e;
        p.g = g;
        p.k = k;
        return p;
    }
};

Program FromRows(std::int64_t n, const std::vector<Vector>& rows, Vector b, Vector c, std::int64_t e = 0,
                 std::int64_t g = 0) {
    Program p;
    p.n = n;
    p.m = static_cast<std::int64_t>(rows.size());
    p.e = e;
    p.g = g;
    p.k = n;
    p.A.assign(static_cast<std::size_t>(p.m * n), 0.0);
    for (std::int64_t i = 0; i < p.m; ++i)
        for (std::int64_t j = 0; j < n; ++j) p.A[static_cast<std::size_t>(j * p.m + i)] = rows[i][j];
    p.b = std::move(b);
    p.c = std::move(c);
    return p;
}

TEST(LinearProgram, HandWorkedCases) {
    struct Case {
        const char* what;
        Program program;
        std::int64_t limit;
        int status;
        Vector x;
        double objective;
        Vector multipliers;
    };
    const Case cases[] = {
        {"x1 + x2 <= 4 with costs (-1, -2)", FromRows(2, {{1, 1}}, {4}, {-1, -2}), 20, 0, {0, 4}, -8, {-2}},
        {"x1 + x2 <= 1 and x1 + x2 >= 2: no feasible point", FromRows(2, {{1, 1}, {1, 1}}, {1, 2}, {-1, -2}, 0, 1),
         20, kLpInfeasible, {}, 0, {}},
        {"-x1 <= 1 with cost -1: unbounded", FromRows(1, {{-1}}, {1}, {-1}), 20, kLpUnbounded, {}, 0, {}},
        {"a phase one that needs a pivot, with a limit of 1", FromRows(2, {{1, 1}}, {2}, {1, 1}, 1), 1,
         kLpIterationLimit, {}, 0, {}},
        {"an equality row with a negative right-hand side", FromRows(2, {{1, -1}, {1, 1}}, {-1, 3}, {1, 2}, 1), 20, 0,
         {0, 1}, 2, {-2, 0}},
        {"a greater-or-equal row", FromRows(2, {{1, 1}, {1, 2}}, {6, 2}, {1, 3}, 0, 1), 20, 0, {2, 0}, 2, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LqProblem p = c.program.Problem();
        Vector x(static_cast<std::size_t>(p.n)), y(static_cast<std::size_t>(p.m));
        const LqResult r = SolveLinearProgram(p, x.data(), c.limit, false, y.data());
        EXPECT_EQ(r.status, c.status);
        if (c.status != 0) continue;
        for (std::size_t j = 0; j < x.size(); ++j) EXPECT_NEAR(x[j], c.x[j], 1e-12);
        EXPECT_NEAR(r.objective, c.objective, 1e-12);
        for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], c.multipliers[i], 1e-12);
    }
}

TEST(QuadraticProgram, DropsActiveBoundsOneAtATime) {
    // H = I, c = (-2, -2), no rows of A: phase one gives x = 0 with both bounds active and
    // binding the wrong way; they are dropped one at a time and the point ends at (2, 2).
    Program p;
    p.n = 2;
    p.k = 2;
    p.c = {-2, -2};
    const Vector H = {1, 0, 0, 1};
    Vector x(2);
    const LqResult r = SolveQuadraticProgram(p.Problem(), H.data(), x.data(), 20, false, nullptr);
    ASSERT_EQ(r.status, 0);
    EXPECT_NEAR(x[0], 2, 1e-9);
    EXPECT_NEAR(x[1], 2, 1e-9);
    EXPECT_NEAR(r.objective, -4, 1e-9);
    EXPECT_EQ(r.iterations, 3);
}

TEST(QuadraticProgram, ActiveBoundPinsItsVariableAtZero) {
    // min (x1 + 1)² + (x2 - 1)², x >= 0: the bound of x1 stays active and x1 is exactly 0.
    Program p;
    p.n = 2;
    p.k = 2;
    p.c = {2, -2};
    const Vector H = {2, 0, 0, 2};
    Vector x(2);
    const LqResult r = SolveQuadraticProgram(p.Problem(), H.data(), x.data(), 20, false, nullptr);
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_NEAR(x[1], 1, 1e-9);
    EXPECT_NEAR(r.objective, -1, 1e-9);
}

// Reads the programs of a fixture: a header line, the rows of A (and of Q), then b, c, the
// solution, the objective and the multipliers.
struct Reference {
    Program program;
    Vector x, multipliers;
    double objective = 0;
};

Vector ReadLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    std::istringstream s(line);
    Vector v;
    double d;
    while (s >> d) v.push_back(d);
    return v;
}

std::vector<Reference> ReadReferences(const std::string& path, bool quadratic) {
    std::ifstream in(path);
    std::vector<Reference> out;
    std::string kind;
    while (in >> kind) {
        Reference r;
        Program& p = r.program;
        in >> p.n >> p.m >> p.e >> p.g;
        if (quadratic)
            in >> p.k;
        else
            p.k = p.n;
        in.ignore(1000, '\n');
        std::vector<Vector> rows;
        for (std::int64_t i = 0; i < p.m; ++i) rows.push_back(ReadLine(in));
        p.A.assign(static_cast<std::size_t>(p.m * p.n), 0.0);
        for (std::int64_t i = 0; i < p.m; ++i)
            for (std::int64_t j = 0; j < p.n; ++j) p.A[static_cast<std::size_t>(j * p.m + i)] = rows[i][j];
        if (quadratic) {
            for (std::int64_t i = 0; i < p.n; ++i) {
                const Vector row = ReadLine(in);
                p.Q.insert(p.Q.end(), row.begin(), row.end());  // symmetric: rows are columns
            }
        }
        p.b = ReadLine(in);
        p.c = ReadLine(in);
        r.x = ReadLine(in);
        r.objective = ReadLine(in).at(0);
        r.multipliers = ReadLine(in);
        out.push_back(std::move(r));
    }
    return out;
}

void CheckAgainst(const std::vector<Reference>& references, bool quadratic) {
    ASSERT_EQ(references.size(), 40u);
    int index = 0;
    for (const Reference& ref : references) {
        SCOPED_TRACE("problem " + std::to_string(++index));
        const LqProblem p = ref.program.Problem();
        Vector x(static_cast<std::size_t>(p.n)), y(static_cast<std::size_t>(p.m));
        const LqResult r = quadratic ? SolveQuadraticProgram(p, ref.program.Q.data(), x.data(), 200, false, y.data())
                                     : SolveLinearProgram(p, x.data(), 200, false, y.data());
        ASSERT_EQ(r.status, 0);
        const double scale = 1.0 + std::fabs(ref.objective);
        EXPECT_NEAR(r.objective, ref.objective, 1e-7 * scale);
        for (std::size_t j = 0; j < x.size(); ++j) EXPECT_NEAR(x[j], ref.x[j], 1e-5) << "x" << j + 1;
        for (std::size_t i = 0; i < y.size(); ++i) EXPECT_NEAR(y[i], ref.multipliers[i], 1e-5) << "row " << i + 1;
    }
}

TEST(LinearProgram, RandomProblemsAgreeWithHighs) {
    CheckAgainst(ReadReferences(VOSK_NONLINEAR_FIXTURES "/lqprog/random_lp.txt", false), false);
}

TEST(QuadraticProgram, RandomProblemsAgreeWithQuadprog) {
    CheckAgainst(ReadReferences(VOSK_NONLINEAR_FIXTURES "/lqprog/random_qp.txt", true), true);
}

}  // namespace
