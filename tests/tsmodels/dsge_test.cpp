// DSGE: the solution of linear rational-expectations systems against closed forms, the
// state layout, and the instruction on models of formulas (the formulas come from a
// program, the model is made here and declared as M).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../builtins/fixture.h"
#include "app/batch.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/hooks.h"
#include "core/matrix.h"
#include "core/missing.h"
#include "core/model.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "language/workspace.h"
#include "tsmodels/dsge_layout.h"
#include "tsmodels/dsge_solve.h"

namespace {

// ---------------------------------------------------------------------------------------
// The solution of given systems.

DsgeSystem System(long n, long shocks, long errors, std::vector<double> g0, std::vector<double> g1,
                  std::vector<double> psi = {}, std::vector<double> pi = {}, std::vector<double> c = {}) {
    DsgeSystem s;
    s.Size(n, shocks, errors);
    s.g0 = std::move(g0);
    s.g1 = std::move(g1);
    if (!psi.empty()) s.psi = std::move(psi);
    if (!pi.empty()) s.pi = std::move(pi);
    if (!c.empty()) s.c = std::move(c);
    return s;
}

TEST(DsgeSolve, BackwardModelIsTheInverseOfG0TimesG1) {
    // G0 = [[2, 0.5], [0, 1]] (column-major below); its inverse is [[0.5, -0.25], [0, 1]].
    const DsgeSystem s = System(2, 1, 0, {2.0, 0.0, 0.5, 1.0}, {0.4, 0.2, 0.1, 0.3}, {1.0, 2.0}, {}, {3.0, 4.0});
    DsgeSolution out;
    ASSERT_EQ(DsgeSolveSystem(s, 1.0, true, out), DsgeStatus::kSolved);
    const double a[] = {0.5 * 0.4 - 0.25 * 0.2, 0.2, 0.5 * 0.1 - 0.25 * 0.3, 0.3};
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(out.a[i], a[i], 1e-13) << i;
    EXPECT_NEAR(out.f[0], 0.5 - 0.5, 1e-13);
    EXPECT_NEAR(out.f[1], 2.0, 1e-13);
    EXPECT_NEAR(out.z[0], 1.5 - 1.0, 1e-13);
    EXPECT_NEAR(out.z[1], 4.0, 1e-13);
    EXPECT_EQ(out.unstable, 0);
    EXPECT_TRUE(out.forward0.empty() && out.forward1.empty() && out.forward2.empty());
}

TEST(DsgeSolve, OneLeadWithOneUnstableRootHasItsClosedForm) {
    // y = a E y(+1) + c y(-1) + e in the simple layout: states y and w = E y(+1).
    const double a = 0.4, c = 0.2;
    const double root = (1.0 - std::sqrt(1.0 - 4.0 * a * c)) / (2.0 * a);
    const DsgeSystem s = System(2, 1, 1, {1.0, 1.0, -a, 0.0}, {c, 0.0, 0.0, 1.0}, {1.0, 0.0}, {0.0, 1.0});
    DsgeSolution out;
    ASSERT_EQ(DsgeSolveSystem(s, 1.0, true, out), DsgeStatus::kSolved);
    EXPECT_EQ(out.unstable, 1);
    EXPECT_NEAR(out.a[0], root, 1e-12);
    EXPECT_NEAR(out.f[0], 1.0 / (1.0 - a * root), 1e-12);
    // w = E y(+1) = root y.
    EXPECT_NEAR(out.a[1], root * root, 1e-12);
    ASSERT_EQ(out.forward0.size(), 2u);
    ASSERT_EQ(out.forward1.size(), 1u);
    // The unstable root of the pencil is the other root of a x^2 - x + c = 0.
    const double other = (1.0 + std::sqrt(1.0 - 4.0 * a * c)) / (2.0 * a);
    std::vector<double> roots = out.roots;
    std::sort(roots.begin(), roots.end());
    EXPECT_NEAR(roots[0], root, 1e-12);
    EXPECT_NEAR(roots[1], other, 1e-10);
}

struct StatusCase {
    const char* what;
    DsgeSystem system;
    double cut;
    DsgeStatus status;
};

TEST(DsgeSolve, EveryFailureIsAStatus) {
    const StatusCase cases[] = {
        // x = 1.005 x(-1) + e: explosive under the cut of 1, and no expectation to offset
        // the shock; a unit root within the cut of 1.01 is stable.
        {"explosive backward root", System(1, 1, 0, {1.0}, {1.005}, {1.0}), 1.0, DsgeStatus::kNoStableSolution},
        {"root inside a cut of 1.01", System(1, 1, 0, {1.0}, {1.005}, {1.0}), 1.01, DsgeStatus::kSolved},
        // y = 2 E y(+1) + e: every root is stable, so nothing pins the expectation down.
        {"every root stable with an expectational error",
         System(2, 1, 1, {1.0, 1.0, -2.0, 0.0}, {0.0, 0.0, 0.0, 1.0}, {1.0, 0.0}, {0.0, 1.0}), 1.0,
         DsgeStatus::kNotUnique},
        // Two leads whose errors load on one unstable combination only.
        {"fewer unstable roots than errors",
         System(2, 1, 2, {1.0, 0.0, 0.0, 1.0}, {0.5, 0.0, 0.0, 2.0}, {1.0, 0.0}, {1.0, 0.0, 0.0, 1.0}), 1.0,
         DsgeStatus::kNotUnique},
        // A state that neither G0 nor G1 touches: the root 0/0.
        {"singular pencil", System(2, 1, 0, {1.0, 0.0, 0.0, 0.0}, {0.5, 0.0, 0.0, 0.0}, {1.0, 0.0}), 1.0,
         DsgeStatus::kSingular},
        {"a missing value in G0", System(1, 1, 0, {MissingValue}, {0.5}, {1.0}), 1.0,
         DsgeStatus::kDecompositionFailed},
    };
    for (const StatusCase& c : cases) {
        DsgeSolution out;
        EXPECT_EQ(DsgeSolveSystem(c.system, c.cut, false, out), c.status) << c.what;
        if (c.status == DsgeStatus::kSolved) {
            EXPECT_NEAR(out.a[0], 1.005, 1e-14) << c.what;
        } else {
            EXPECT_TRUE(out.a.empty()) << c.what;
        }
    }
}

TEST(DsgeSolve, AnInfiniteRootIsUnstableAndHasNoModulus) {
    // x1 = 0.5 x1(-1) + e; 0 = x2(-1) + eta: the second root is 1/0.
    const DsgeSystem s = System(2, 1, 1, {1.0, 0.0, 0.0, 0.0}, {0.5, 0.0, 0.0, 1.0}, {1.0, 0.0}, {0.0, 1.0});
    DsgeSolution out;
    ASSERT_EQ(DsgeSolveSystem(s, 1.0, false, out), DsgeStatus::kSolved);
    EXPECT_EQ(out.unstable, 1);
    const int finite = IsValidValue(out.roots[0]) ? 0 : 1;
    EXPECT_NEAR(out.roots[static_cast<std::size_t>(finite)], 0.5, 1e-14);
    EXPECT_FALSE(IsValidValue(out.roots[static_cast<std::size_t>(1 - finite)]));
    EXPECT_NEAR(out.a[0], 0.5, 1e-14);
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(out.a[i], 0.0, 1e-14) << i;
}

// ---------------------------------------------------------------------------------------
// The state layout.

TEST(DsgeLayout, LagsAndLeadsBecomeAuxiliaryStates) {
    // x with lags 1 and 2, y with a lead of 1.
    DsgeSystem s;
    const DsgeLayout simple = LayOutStates({2, 0}, {0, 1}, {3.0, 4.0}, DsgeForm::kSimple, 0, 2, s);
    // States: x, y, x(-1), E y(+1); one expectational error.
    ASSERT_EQ(s.n, 4);
    EXPECT_EQ(s.errors, 1);
    auto at = [&](const std::vector<double>& m, long i, long j) { return m[static_cast<std::size_t>(i + j * s.n)]; };
    EXPECT_EQ(at(s.g0, 2, 2), 1.0);  // x(-1) at t is x at t-1
    EXPECT_EQ(at(s.g1, 2, 0), 1.0);
    EXPECT_EQ(at(s.g0, 3, 1), 1.0);  // y at t is E y(+1) at t-1 plus the error
    EXPECT_EQ(at(s.g1, 3, 3), 1.0);
    EXPECT_EQ(at(s.pi, 3, 0), 1.0);
    // x{2} is the auxiliary lag state one period back; y{-1} is the lead state.
    bool lag2 = false, lead1 = false;
    for (const DsgeSlot& slot : simple.slots) {
        if (slot.variable == 0 && slot.timing == 2) lag2 = slot.target == DsgeTarget::kG1 && slot.column == 2;
        if (slot.variable == 1 && slot.timing == -1) lead1 = slot.target == DsgeTarget::kG0 && slot.column == 3;
    }
    EXPECT_TRUE(lag2);
    EXPECT_TRUE(lead1);
    EXPECT_EQ(simple.expansion, (std::vector<double>{3.0, 4.0, 3.0, 4.0}));

    // The second layout keeps the lead in A2 and needs no lead state.
    DsgeSystem second;
    const DsgeLayout two = LayOutStates({2, 0}, {0, 1}, {3.0, 4.0}, DsgeForm::kSecond, 0, 2, second);
    EXPECT_EQ(second.n, 3);
    EXPECT_EQ(second.errors, 0);
    bool leadInA2 = false;
    for (const DsgeSlot& slot : two.slots)
        if (slot.variable == 1 && slot.timing == -1) leadInA2 = slot.target == DsgeTarget::kA2 && slot.column == 1;
    EXPECT_TRUE(leadInA2);

    // Controls go after every auxiliary state.
    DsgeSystem moved;
    const DsgeLayout last = LayOutStates({2, 0}, {0, 1}, {3.0, 4.0}, DsgeForm::kSimple, 1, 2, moved);
    EXPECT_EQ(last.stateOf, (std::vector<long>{0, 3}));
}

// ---------------------------------------------------------------------------------------
// The instruction.

// The workspace of the built-in tests with every instruction of the batch engine.
class Dsge : public LanguageTest {
protected:
    void SetUp() override {
        LanguageTest::SetUp();
        InitializeBatchEngine();
        ResetWorkspace(1);
    }
    // Runs the formulas' program, then makes M of the named formulas.
    static void Model(const std::string& program, std::initializer_list<const char*> formulas) {
        ResetWorkspace(1);
        ASSERT_EQ(Run(program), 0) << Output();
        auto* m = static_cast<MODEL*>(CreateObjectOfType(kTypeModel, kPoolPermanent));
        for (const char* name : formulas) {
            FRML* f = static_cast<FRML*>(FindSymbolOfType(name, kTypeFrml));
            ASSERT_NE(f, nullptr) << name;
            MODEL::SetFormulaMember(m, -1, f);
        }
        DeclareSymbol("M", kSymbolVariable, kTypeModel, m, kScopeGlobal);
    }
    static double Element(const char* array, long i, long j = 1) {
        const SymbolEntry* e = LookupSymbol(array);
        auto* m = e ? static_cast<MATRIX*>(e->value) : nullptr;
        EXPECT_NE(m, nullptr) << array;
        if (!m) return MissingValue;
        const double* v = static_cast<const double*>(MATRIX::Element(m, i, j));
        return v ? *v : MissingValue;
    }
    static double Real(const char* name) { return ScalarVariableValue(name); }
};

TEST_F(Dsge, ForwardSolutionOfAPriceDrivenByAnAutoregression) {
    // p = beta E p(+1) + x, x = rho x(-1) + e: p = x / (1 - beta rho).
    const double beta = 0.9, rho = 0.5;
    Model("allocate 5\nset p = 0.0\nset x = 0.0\n"
          "frml fp = p - 0.9*p{-1} - x\nfrml fx = x - 0.5*x{1}\n",
          {"FP", "FX"});
    ASSERT_EQ(Run("dsge(model=m,a=a,f=f,z=z) p x\n"), 0) << Output();
    EXPECT_NEAR(Element("A", 1, 2), rho / (1.0 - beta * rho), 1e-12);
    EXPECT_NEAR(Element("F", 1, 2), 1.0 / (1.0 - beta * rho), 1e-12);
    EXPECT_NEAR(Element("F", 1, 1), 1.0, 1e-12);
    EXPECT_NEAR(Element("A", 2, 2), rho, 1e-12);
    EXPECT_NEAR(Element("A", 1, 1), 0.0, 1e-12);
    EXPECT_NEAR(Element("Z", 1), 0.0, 1e-12);
}

TEST_F(Dsge, OneLeadAndOneLagTakeTheStableRoot) {
    // y = a E y(+1) + c y(-1) + 1 + e: A is the stable root of a x^2 - x + c = 0, the
    // constant the steady state 1 / (1 - a - c) times (1 - root).
    const double a = 0.4, c = 0.2, root = (1.0 - std::sqrt(1.0 - 4.0 * a * c)) / (2.0 * a);
    Model("allocate 5\nset y = 0.0\nfrml fy = y - 0.4*y{-1} - 0.2*y{1} - 1.0\n", {"FY"});
    ASSERT_EQ(Run("dsge(model=m,a=a,f=f,z=z,roots=r,etz=etz) y\n"), 0) << Output();
    EXPECT_NEAR(Element("A", 1, 1), root, 1e-12);
    EXPECT_NEAR(Element("F", 1, 1), 1.0 / (1.0 - a * root), 1e-12);
    EXPECT_NEAR(Element("Z", 1), (1.0 - root) / (1.0 - a - c), 1e-12);
    auto* etz = static_cast<MATRIX*>(FindSymbolOfType("ETZ", kTypeVectorRectReal));
    ASSERT_NE(etz, nullptr);
    EXPECT_EQ(etz->elementCount, 3);
}

// GROUP checks every member before it changes the model: a refused member leaves the
// model with the members it had.
TEST_F(Dsge, GroupThatIsRefusedLeavesTheModelAsItWas) {
    ASSERT_EQ(Run("allocate 5\nset y = t\nfrml fa = y - 1\nfrml fb = y - 2\ngroup m fa fb>>out\n"), 0) << Output();
    const auto* m = static_cast<const MODEL*>(FindSymbolOfType("M", kTypeModel));
    ASSERT_NE(m, nullptr);
    const ModelMember first = m->members[0], second = m->members[1];
    EXPECT_EQ(Run("group m fb nothing\n"), 2030) << Output();
    EXPECT_EQ(Run("group m fa>>fb\n"), 2031) << Output();
    ASSERT_EQ(MODEL::Size(m), 2);
    EXPECT_EQ(m->members[0].object, first.object);
    EXPECT_EQ(m->members[1].object, second.object);
    EXPECT_EQ(m->members[1].extra, second.extra);
    EXPECT_NE(second.extra, nullptr);
}

TEST_F(Dsge, AnIndeterminateModelIsError1317) {
    Model("allocate 5\nset y = 0.0\nfrml fy = y - 2.0*y{-1}\n", {"FY"});
    EXPECT_EQ(Run("dsge(model=m,a=a) y\n"), 1317) << Output();
}

// alpha 0.36, beta 0.99, delta 0.025, technology a with log a = 0.95 log a(-1).
const char kRbc[] =
    "allocate 5\nset c = 0.0\nset k = 0.0\nset a = 0.0\n"
    "frml euler = 1/c - 0.99/c{-1}*(0.36*a{-1}*k^(0.36-1) + 1 - 0.025)\n"
    "frml budget = c + k - a*k{1}^0.36 - (1-0.025)*k{1}\n"
    "frml tech = log(a) - 0.95*log(a{1})\n";

TEST_F(Dsge, RbcSteadyStateEqualsItsClosedForm) {
    const double alpha = 0.36, beta = 0.99, delta = 0.025;
    const double k = std::pow(alpha / (1.0 / beta - 1.0 + delta), 1.0 / (1.0 - alpha));
    const double c = std::pow(k, alpha) - delta * k;
    // Each Newton step solved by LU or by the singular value decomposition.
    const char* const runs[][2] = {{"loglinear", "lu"}, {"linear", "lu"}, {"linear", "svd"}, {"loglinear", "svd"}};
    for (const auto& run : runs) {
        const char* expansion = run[0];
        Model(kRbc, {"EULER", "BUDGET", "TECH"});
        const std::string line = std::string("dsge(model=m,expand=") + expansion + ",solveby=" + run[1] +
                                 ",steady=ss,a=aa,xss=xss) c<<2.0 k<<30.0 a<<1.0\n";
        ASSERT_EQ(Run(line), 0) << Output();
        SCOPED_TRACE(std::string(expansion) + " " + run[1]);
        EXPECT_NEAR(Element("SS", 1), c, 1e-9 * c) << expansion;
        EXPECT_NEAR(Element("SS", 2), k, 1e-9 * k) << expansion;
        EXPECT_NEAR(Element("SS", 3), 1.0, 1e-12) << expansion;
        EXPECT_EQ(Real("%CONVERGED"), 1.0) << expansion;
        EXPECT_LT(Real("%CVCRIT"), 1e-5) << expansion;
        // Capital is predetermined: its own coefficient lies strictly inside (0, 1).
        const double kk = Element("AA", 2, 2);
        EXPECT_GT(kk, 0.0) << expansion;
        EXPECT_LT(kk, 1.0) << expansion;
        EXPECT_NEAR(Element("XSS", 2), k, 1e-9 * k) << expansion;
    }
}

TEST_F(Dsge, FewerThanTwoIterationsNeverClaimConvergence) {
    Model(kRbc, {"EULER", "BUDGET", "TECH"});
    ASSERT_EQ(Run("dsge(model=m,expand=loglinear,iters=1,steady=ss) c<<2.0 k<<30.0 a<<1.0\n"), 0) << Output();
    EXPECT_EQ(Real("%CONVERGED"), 0.0);
    EXPECT_FALSE(IsValidValue(Real("%CVCRIT")));
    EXPECT_EQ(Element("SS", 1), 2.0);
    EXPECT_EQ(Element("SS", 2), 30.0);
    // Two iterations make one Newton step, which is tested against the criterion.
    ASSERT_EQ(Run("dsge(model=m,expand=loglinear,iters=2,steady=ss) c<<2.0 k<<30.0 a<<1.0\n"), 0) << Output();
    EXPECT_EQ(Real("%CONVERGED"), 0.0);
    EXPECT_GT(Real("%CVCRIT"), 1e-5);
    EXPECT_NE(Output().find("1314."), std::string::npos) << Output();
}

TEST_F(Dsge, ComponentsWrittenAndReadBackGiveTheSameSolution) {
    Model("allocate 5\nset y = 0.0\nfrml fy = y - 0.4*y{-1} - 0.2*y{1} - 1.0\n", {"FY"});
    ASSERT_EQ(Run("dsge(model=m,a=full,z=zfull) y\n"
                  "dsge(model=m,analyze=output,components=simple) y\n"
                  "dsge(analyze=input,components=simple,a=again,z=zagain)\n"
                  "dsge(model=m,analyze=output,form=second,components=second) y\n"
                  "dsge(analyze=input,form=second,components=second,a=lead,z=zlead)\n"),
              0)
        << Output();
    for (const char* a : {"AGAIN", "LEAD"}) EXPECT_NEAR(Element(a, 1, 1), Element("FULL", 1, 1), 1e-12) << a;
    for (const char* z : {"ZAGAIN", "ZLEAD"}) EXPECT_NEAR(Element(z, 1), Element("ZFULL", 1), 1e-12) << z;
    // The second layout has no lead state: one row per component.
    auto* second = static_cast<MATRIX*>(FindSymbolOfType("SECOND", kTypeVectorRectReal));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(static_cast<MATRIX**>(second->data)[0]->rows, 1);
}

struct ErrorCase {
    const char* what;
    const char* program;  // after the formulas F1 (in x) and F2 (in x and y)
    int error;
};

TEST_F(Dsge, BadModelsAndListsAreNumberedErrors) {
    const ErrorCase cases[] = {
        {"no model", "dsge x y\n", 210},
        {"fewer series than equations", "dsge(model=m) x\n", 1312},
        {"more series than equations", "dsge(model=m) x y z\n", 1933},
        {"a series listed twice", "dsge(model=m) x x\n", 1934},
        {"an unlisted series in an equation", "dsge(model=m) x z\n", 1315},
        {"no components to read", "dsge(analyze=input)\n", 615},
        {"a component of the wrong shape",
         "declare vect[rect] bad(2)\ncompute bad(1) = %zeros(2,2)\ncompute bad(2) = %zeros(3,3)\n"
         "dsge(analyze=input,components=bad)\n", 603},
    };
    for (const ErrorCase& c : cases) {
        Model("allocate 5\nset x = 0.0\nset y = 0.0\nset z = 0.0\n"
              "frml f1 = x - 0.5*x{1}\nfrml f2 = y - 0.5*y{-1} - x\n",
              {"F1", "F2"});
        EXPECT_EQ(Run(c.program), c.error) << c.what << "\n" << Output();
    }
}

// What a series shows to a program: its values, written range and callback.
struct SeriesState {
    std::vector<double> values;
    Entry first = 0, last = 0;
    SeriesElementFn callback = nullptr;
    bool operator==(const SeriesState&) const = default;
};

SeriesState StateOf(const char* name) {
    const SERIES* s = FindSeriesByLabel(name);
    EXPECT_NE(s, nullptr) << name;
    SeriesState state;
    if (!s) return state;
    state.first = s->writtenFirst;
    state.last = s->writtenLast;
    state.callback = s->elementCallback;
    for (Entry t = 1; t <= 5; ++t) {
        const double* v = SeriesEntryAddress(s, t);
        // Missing values compare unequal to themselves: they are kept as a mark.
        state.values.push_back(v && IsValidValue(*v) ? *v : -12345.0);
    }
    return state;
}

int breakPolls = 0;
void BreakAtSecondPoll() {
    if (++breakPolls == 2) BreakFlag.store(1);
}

TEST_F(Dsge, AnErrorOrABreakLeavesTheListedSeriesAsTheyWere) {
    const ErrorCase cases[] = {
        {"indeterminate after the linearisation", "dsge(model=m) x<<2.0 y\n", 1317},
        {"singular steady-state Jacobian", "dsge(model=m,expand=linear) x<<1.0 y<<1.0\n", 1316},
        {"missing value in the steady state", "dsge(model=m,expand=linear) x<<-1.0 y<<1.0\n", 1313},
        {"missing value in the linearisation", "dsge(model=m) x<<-1.0 y\n", 1313},
        {"user break in the steady state", "dsge(model=m,expand=linear,iters=100) x<<5.0 y<<3.0\n", 1506},
    };
    for (const ErrorCase& c : cases) {
        // f1 = (x-1)^2 has a zero derivative at 1 and is undefined below 0 through the
        // logarithm; f2 makes y indeterminate.
        Model("allocate 5\nset x = t\nset y 2 4 = -t\n"
              "frml f1 = (x-1)^2 + 0*log(x{1})\nfrml f2 = y - 2.0*y{-1} - x\n",
              {"F1", "F2"});
        const SeriesState x = StateOf("X"), y = StateOf("Y");
        const Entry entry = CurrentEntry;
        const auto savedBreak = Hooks().checkBreak;
        breakPolls = 0;
        if (c.error == 1506) Hooks().checkBreak = BreakAtSecondPoll;
        EXPECT_EQ(Run(c.program), c.error) << c.what << "\n" << Output();
        Hooks().checkBreak = savedBreak;
        EXPECT_TRUE(StateOf("X") == x) << c.what;
        EXPECT_TRUE(StateOf("Y") == y) << c.what;
        EXPECT_EQ(CurrentEntry, entry) << c.what;
    }
}

TEST_F(Dsge, ErrorsInsideAFormulaNameIt) {
    Model("allocate 5\nset x = 0.0\nfrml fx = log(x) - x{1}\n", {"FX"});
    EXPECT_EQ(Run("dsge(model=m,expand=linear) x<<-1.0\n"), 1313);
    EXPECT_NE(Output().find("Error was in FRML FX"), std::string::npos) << Output();
    EXPECT_NE(Output().find("On iteration 1 of solution for steady state"), std::string::npos) << Output();
}

TEST_F(Dsge, ASingularSystemIsANumberedError) {
    // The second equation does not involve y at all: nothing determines it.
    Model("allocate 5\nset x = 0.0\nset y = 0.0\nfrml f1 = x - 0.5*x{1}\nfrml f2 = 0*y + 0*x\n", {"F1", "F2"});
    EXPECT_EQ(Run("dsge(model=m,a=a) x y\n"), 1930) << Output();
}

}  // namespace
