// CVMODEL: a parametric model of a covariance matrix S estimated from T observations,
// either a structural factorisation A u = B v with v of diagonal covariance D (the factor
// F = B^-1 A makes F S F' diagonal) or a covariance formula V(theta). The free parameters
// are a parameter set; the likelihood (exact, with D concentrated out, or a marginal
// posterior) is maximised, and the overidentifying restrictions are tested against the
// unrestricted likelihood.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_6xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/params.h"
#include "language/variables.h"
#include "language/view.h"
#include "nonlinear/derivative.h"
#include "nonlinear/nlresults.h"
#include "nonlinear/optiongroups.h"
#include "nonlinear/parmsets.h"
#include "nonlinear/search.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "regression/regout.h"
#include "regression/regresults.h"
#include "regression/report.h"
#include "tsstats/registration.h"

namespace {

// InstrCvmodel reads the matrix and options, binds the parameter set and gathers everything in a
// CvmodelWork, whose address travels through the optimisers as their untyped context. Objective
// returns minus the log likelihood, or missing for a point that cannot be used, and DerivativeRun
// pairs it with Gradient for BFGS. Evaluating a point means first writing it into the parameter
// set, because the user's expressions read their parameters from there. Trial points therefore
// disturb the set, and RunMethod puts the final point back before results are computed.
// Statistics, the report and the optional factor are then derived from that point.
constexpr OptionDescriptor kOwnOptions[] = {
    {"OBS", OptionKind::Integer, 0, nullptr, 0},
    {"METHOD", OptionKind::Choice, 0, "BFGS SIMPLEX GENETIC EVALUATE", 1},
    {"PMETHOD", OptionKind::Choice, 0, "BFGS SIMPLEX GENETIC", 2},
    {"PARMSET", OptionKind::Object, kTypeParmset, nullptr, 0},
    {"FACTOR", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"HESSIAN", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"DFC", OptionKind::Integer, 0, nullptr, 0},
    {"PDF", OptionKind::Real, 0, nullptr, 0},
    {"DMATRIX", OptionKind::Choice, 0, "CONCENTRATE IDENTITY MARGINALIZED", 1},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"A", OptionKind::Expression, 0, nullptr, 0},
    {"B", OptionKind::Expression, 0, nullptr, 0},
    {"V", OptionKind::Expression, 0, nullptr, 0},
    {"REJECT", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ONLYIF", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"DVECTOR", OptionKind::Object, kTypeVectorReal, nullptr, 0},
};
// The optimiser options, the iteration limit under the name CVMODEL documents, ITERS. Its
// limits read 0 as not given, so it reads them itself.
constexpr auto kOptions = JoinOptions(kOwnOptions, WithOptionName(kOptimizerGroup, "ITERATIONS", "ITERS"));
// Positions refer to the joined table, so they reach the module's own options as well as those
// from the optimiser group, such as PRINT, VCV, PITERS and CVCRIT.
constexpr auto kOptPrint = OptionIndex(kOptions, "PRINT");
constexpr auto kOptVcv = OptionIndex(kOptions, "VCV");
constexpr auto kOptTra = OptionIndex(kOptions, "TRACE");
constexpr auto kOptObs = OptionIndex(kOptions, "OBS");
constexpr auto kOptIters = OptionIndex(kOptions, "ITERS");
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptPmethod = OptionIndex(kOptions, "PMETHOD");
constexpr auto kOptPiters = OptionIndex(kOptions, "PITERS");
constexpr auto kOptPar = OptionIndex(kOptions, "PARMSET");
constexpr auto kOptCvcrit = OptionIndex(kOptions, "CVCRIT");
constexpr auto kOptSub = OptionIndex(kOptions, "SUBITERATIONS");
constexpr auto kOptFactor = OptionIndex(kOptions, "FACTOR");
constexpr auto kOptHes = OptionIndex(kOptions, "HESSIAN");
constexpr auto kOptDfc = OptionIndex(kOptions, "DFC");
constexpr auto kOptPdf = OptionIndex(kOptions, "PDF");
constexpr auto kOptDmatrix = OptionIndex(kOptions, "DMATRIX");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptA = OptionIndex(kOptions, "A");
constexpr auto kOptB = OptionIndex(kOptions, "B");
constexpr auto kOptV = OptionIndex(kOptions, "V");
constexpr auto kOptRej = OptionIndex(kOptions, "REJECT");
constexpr auto kOptOnl = OptionIndex(kOptions, "ONLYIF");
constexpr auto kOptDvector = OptionIndex(kOptions, "DVECTOR");

// The values equal the positions of the words in the option strings, counted from 1, and 0 is left
// to mean not given. PMETHOD shares the first three, so the order of words in both strings must
// follow these lists.
enum { kBfgs = 1, kSimplex, kGenetic, kEvaluate };
enum { kConcentrated = 1, kIdentity, kMarginal };
// Half the natural logarithm of 2 pi, the constant each variable contributes per observation to
// minus a Gaussian log likelihood.
constexpr double kHalfLog2Pi = 0.9189385332046728;
constexpr double kFactorStep = 1e-6;

// The context shared by the objective, the gradient and the search. Apart from S the pointers are
// borrowed: use and state point at locals of InstrCvmodel, so the structure must not outlive that
// call. A null a or b stands for an identity matrix, and a non-null v selects the covariance
// formula instead of the factor model.
struct CvmodelWork {
    std::int64_t n = 0;
    double T = 0.0, dfc = 0.0, pdf = 0.0;
    int dmatrix = kConcentrated;
    std::vector<double> S;  // full n x n, column-major
    ExpressionCode* a = nullptr;
    ExpressionCode* b = nullptr;
    ExpressionCode* v = nullptr;
    ExpressionCode* reject = nullptr;
    ExpressionCode* onlyIf = nullptr;
    ParameterSetInUse* use = nullptr;
    OptimizerState* state = nullptr;
    MATRIX* hes = nullptr;
};

// The n x n array an expression yields (column-major); errors 615, 601 and 605.
std::vector<double> SquareValue(ExpressionCode* code, std::int64_t n) {
    // The result is copied into a vector of its own whatever the storage form, so callers can
    // evaluate a further expression or invert the array in place.
    Word type = 0;
    EvaluateExpression(&type, code);
    const ValueStackEntry& r = ResultEntry();
    // For a single variable a plain real is accepted as a 1 x 1 matrix.
    if (type == kTypeReal && n == 1) return {r.Real()};
    if (type != kTypeRectReal && type != kTypeSymmetricReal) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    auto* m = r.Pointer<MATRIX>();
    const auto* data = static_cast<const double*>(MATRIX::CheckedData(m, n, n));
    std::vector<double> out(static_cast<std::size_t>(n * n));
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i) {
            double x;
            // A symmetric matrix stores its lower triangle row by row. Counting from zero, element
            // (2,1) is at 2 * 3 / 2 + 1 = 4, and (1,2) is read from the same place.
            if (m->shape == kShapeSymmetric) x = data[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i];
            else if (m->transposed) x = data[i * n + j];
            else x = data[j * n + i];
            out[static_cast<std::size_t>(j * n + i)] = x;
        }
    return out;
}

// A condition that fails to evaluate or gives a missing value counts as false. ONLYIF then
// excludes the point, whereas REJECT does not.
bool Truth(ExpressionCode* code) {
    double v = 0.0;
    return EvaluateRealAtEntry(code, 1, &v) && IsValidValue(v) && v != 0.0;
}

// F = B^-1 A (or A, or B^-1) at the point; false when B is singular.
bool Factor(const double* point, CvmodelWork& w, std::vector<double>& F) {
    // The parameter values must be set before either expression is evaluated. Afterwards the set
    // still holds this point, which callers that try shifted points have to undo.
    SetParameterValues(point, *w.use);
    const std::int64_t n = w.n;
    std::vector<double> A = w.a ? SquareValue(w.a, n) : std::vector<double>();
    if (!w.b) {
        F = A;
        return true;
    }
    std::vector<double> B = SquareValue(w.b, n);
    // B is inverted in place, and a non-zero return is passed on as a failure so that the search
    // sees an unusable point and not an error.
    if (InvertGaussJordan(B.data(), static_cast<long>(n), nullptr, nullptr, nullptr) != 0) return false;
    if (!w.a) {
        F = B;
        return true;
    }
    F.assign(static_cast<std::size_t>(n * n), 0.0);
    for (std::int64_t j = 0; j < n; ++j)
        for (std::int64_t i = 0; i < n; ++i) {
            double v = 0.0;
            for (std::int64_t k = 0; k < n; ++k) v += B[static_cast<std::size_t>(k * n + i)] * A[static_cast<std::size_t>(j * n + k)];
            F[static_cast<std::size_t>(j * n + i)] = v;
        }
    return true;
}

// (M S F')_ii for i = 1..n.
std::vector<double> SandwichDiagonal(const std::vector<double>& M, const std::vector<double>& F, const CvmodelWork& w) {
    // Computes the diagonal alone, without forming the full product. The objective passes F twice
    // for the variances of F S F'; the gradient passes the derivative of F as M. Since S is
    // symmetric, the derivative of a variance is twice that second diagonal.
    const std::int64_t n = w.n;
    std::vector<double> d(static_cast<std::size_t>(n), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t k = 0; k < n; ++k)
            for (std::int64_t l = 0; l < n; ++l)
                d[static_cast<std::size_t>(i)] += M[static_cast<std::size_t>(k * n + i)] * w.S[static_cast<std::size_t>(l * n + k)] * F[static_cast<std::size_t>(l * n + i)];
    return d;
}

// Minus the log likelihood of the factor model. Unusable points, such as those excluded by a
// condition, a singular B or a zero determinant, are reported as missing. For n = 1, S = 4 and F =
// 1 the concentrated form gives 0.919 + 0.5 + 0.693 = 2.112 per observation. F = 2 gives the same,
// since log 4 from the larger variance is halved and offset by log 2 from the determinant.
double FactorObjective(const double* point, void* context) {
    auto& w = *static_cast<CvmodelWork*>(context);
    // Set here as well as in Factor because the two conditions are evaluated first and may refer
    // to the parameters.
    SetParameterValues(point, *w.use);
    if (w.onlyIf && !Truth(w.onlyIf)) return MissingValue;
    if (w.reject && Truth(w.reject)) return MissingValue;
    std::vector<double> F;
    if (!Factor(point, w, F)) return MissingValue;
    const std::vector<double> d = SandwichDiagonal(F, F, w);
    // The inversion overwrites its input, and the determinant is the one result wanted, so it runs
    // on a copy.
    std::vector<double> copy = F;
    double det = 0.0;
    InvertGaussJordan(copy.data(), static_cast<long>(w.n), nullptr, nullptr, &det);
    if (!IsValidValue(det) || det == 0.0) return MissingValue;
    const double n = static_cast<double>(w.n), Te = w.T - w.dfc;
    // The absolute value is used because reversing the sign of a row of F changes the
    // determinant's sign but not the implied covariance.
    double value = w.T * n * kHalfLog2Pi - Te * std::log(std::fabs(det));
    // With D fixed at the identity the variances enter linearly, as the trace term of the
    // likelihood. Otherwise D has been eliminated and they enter through their logarithms.
    if (w.dmatrix == kIdentity) {
        for (double di : d) value += w.T / 2.0 * di;
    } else {
        // The marginal form adds the prior degrees of freedom plus one to the weight. T - dfc =
        // 100 and PDF=3 give 54 instead of 50. Gradient carries twice this weight, so the two must
        // be changed together.
        const double weight = w.dmatrix == kMarginal ? Te / 2.0 + w.pdf + 1.0 : Te / 2.0;
        value += w.T * n / 2.0;
        for (double di : d) {
            // Written as a negated comparison so that a NaN is caught together with zero and
            // negative variances.
            if (!(di > 0.0)) return MissingValue;
            value += weight * std::log(di);
        }
    }
    return std::isfinite(value) ? value : MissingValue;
}

// Minus the Gaussian log likelihood of T observations with covariance V and cross
// products S.
double VObjective(const double* point, void* context) {
    auto& w = *static_cast<CvmodelWork*>(context);
    SetParameterValues(point, *w.use);
    const std::int64_t n = w.n;
    std::vector<double> V = SquareValue(w.v, n);
    // The lower triangle of V is packed and the upper one is not read, so V is treated as
    // symmetric whatever the formula yields.
    std::vector<double> packed(static_cast<std::size_t>(n * (n + 1) / 2));
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) packed[static_cast<std::size_t>(i * (i + 1) / 2 + j)] = V[static_cast<std::size_t>(j * n + i)];
    double logDet = 0.0;
    // A result below n means V is not of full rank as a positive definite matrix, and the point is
    // unusable. On success packed holds the inverse and logDet the log determinant.
    if (FactorInvertPacked(packed.data(), static_cast<long>(n), kCholInverse, &logDet, nullptr) < n) return MissingValue;
    double trace = 0.0;
    // Sums the element products of the inverse of V and S, which equals the trace of their matrix
    // product because both are symmetric.
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j)
            trace += packed[static_cast<std::size_t>(i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i)] * w.S[static_cast<std::size_t>(j * n + i)];
    const double value = w.T * static_cast<double>(n) * kHalfLog2Pi + w.T / 2.0 * (logDet + trace);
    return std::isfinite(value) ? value : MissingValue;
}

// The common entry point for the search methods and the final evaluation. A V formula takes
// precedence if A or B is present as well.
double Objective(const double* point, void* context) {
    auto& w = *static_cast<CvmodelWork*>(context);
    return w.v ? VObjective(point, context) : FactorObjective(point, context);
}

// The gradient of the objective into the state's gradient: forward differences of F in
// the trace formula of the factor model, or of the objective itself for V.
void Gradient(const double* point, CvmodelWork& w) {
    // Fills one element per free parameter. The V model needs N + 1 objective evaluations. The
    // factor model differentiates only F numerically and applies the chain rule to the determinant
    // and variance terms.
    OptimizerState& s = *w.state;
    const std::int64_t N = s.n, n = w.n;
    std::vector<double> x(point, point + N);
    if (w.v) {
        const double f0 = VObjective(point, &w);
        for (std::int64_t k = 0; k < N; ++k) {
            x[static_cast<std::size_t>(k)] += kFactorStep;
            s.gradient[k] = (VObjective(x.data(), &w) - f0) / kFactorStep;
            // The coordinate is restored from the original point and not by subtracting the step,
            // so no rounding error carries over to the next parameter.
            x[static_cast<std::size_t>(k)] = point[k];
        }
        // The last shifted point is still in the parameter set and has to be replaced before
        // control returns to the search.
        SetParameterValues(point, *w.use);
        return;
    }
    std::vector<double> F, Fk;
    Factor(point, w, F);
    const std::vector<double> D = SandwichDiagonal(F, F, w);
    // G becomes the inverse of F, needed because the derivative of log |det F| is the trace of the
    // inverse of F times dF.
    std::vector<double> G = F;
    InvertGaussJordan(G.data(), static_cast<long>(n), nullptr, nullptr, nullptr);
    const double Te = w.T - w.dfc;
    // This is twice the weight in FactorObjective, because each variance changes by twice the
    // diagonal of dF S F'. With T - dfc = 100 and PDF=3 the objective has 54 and this has 108.
    const double weight = w.dmatrix == kMarginal ? Te + 2.0 * (w.pdf + 1.0) : Te;
    for (std::int64_t k = 0; k < N; ++k) {
        x[static_cast<std::size_t>(k)] += kFactorStep;
        Factor(x.data(), w, Fk);
        x[static_cast<std::size_t>(k)] = point[k];
        // From here on Fk holds the derivative of F with respect to parameter k and no longer the
        // shifted factor.
        for (std::size_t e = 0; e < Fk.size(); ++e) Fk[e] = (Fk[e] - F[e]) / kFactorStep;
        const std::vector<double> dd = SandwichDiagonal(Fk, F, w);
        double trace = 0.0;
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j < n; ++j) trace += G[static_cast<std::size_t>(j * n + i)] * Fk[static_cast<std::size_t>(i * n + j)];
        double g = -Te * trace;
        for (std::int64_t i = 0; i < n; ++i) {
            const double di = dd[static_cast<std::size_t>(i)];
            g += w.dmatrix == kIdentity ? w.T * di : weight * di / D[static_cast<std::size_t>(i)];
        }
        s.gradient[k] = g;
    }
    SetParameterValues(point, *w.use);
}

// BFGS from the point in state.xNew, which is either the start values or the end of a preliminary
// search. The working arrays are allocated before the inverse Hessian is filled, and constraints
// on the parameter set select the restricted form of the update and step.
void DerivativeRun(CvmodelWork& w) {
    OptimizerState& s = *w.state;
    ParameterSetInUse& use = *w.use;
    const std::int64_t N = s.n;
    const bool restricted = HasConstraints(use);
    AllocOptimizerWork(s, N, false);
    s.status = kRunning;
    const std::int64_t packed = N * (N + 1) / 2;
    std::fill(s.hinv, s.hinv + packed, 0.0);
    // A HESSIAN matrix supplies the starting inverse Hessian and must be N x N. It is copied as a
    // packed triangle, the form hinv uses.
    if (w.hes) {
        const auto* h = static_cast<const double*>(MATRIX::CheckedData(w.hes, N, N));
        std::memcpy(s.hinv, h, static_cast<std::size_t>(packed) * sizeof(double));
    } else {
        // Without one the search starts from the identity. The diagonal of a packed triangle lies
        // at 0, 2, 5, 9, which is i * (i + 3) / 2.
        for (std::int64_t i = 0; i < N; ++i) s.hinv[i * (i + 3) / 2] = 1.0;
    }
    double F = Objective(s.xNew, &w);
    for (std::int64_t k = 1; k <= s.iterLimit; ++k) {
        std::memcpy(s.x, s.xNew, static_cast<std::size_t>(N) * sizeof(double));
        Gradient(s.xNew, w);
        // The update compares two points and their gradients, so it has to wait until one step has
        // been completed.
        if (k >= 2) {
            if (restricted) RestrictedBfgsUpdate(s, use);
            else BfgsUpdate(s, &w);
        }
        if (!TakeDerivativeStep(F, Objective, s, use, restricted, k, &w)) break;
    }
}

// EVALUATE runs no search and falls to the default, leaving xNew where it was. The parameter set
// is rewritten in every case, since a search may end on a trial point other than the one it
// selected.
void RunMethod(int method, CvmodelWork& w) {
    switch (method) {
        case kBfgs: DerivativeRun(w); break;
        case kSimplex: RunSimplexFromPoint(*w.state, Objective, &w); break;
        case kGenetic: RunGeneticFromPoint(*w.state, Objective, &w); break;
        default: break;
    }
    SetParameterValues(w.state->xNew, *w.use);
}

void InstrCvmodel() {
    const InstructionView p;
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "CVMODEL", "sigma");
    auto* sigma = p.ParameterObject<MATRIX>(1);
    if (!sigma) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!sigma->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, sigma->Name());
    // The code below reads the data as a packed lower triangle of reals, so another shape or
    // element type is refused.
    if (sigma->shape != kShapeSymmetric || sigma->elementType != kTypeReal)
        RaiseErrorHere(Msg::ArrayOfGiven, sigma->rows, sigma->columns, "CVMODEL", "SYMMETRIC");
    CvmodelWork w;
    w.n = sigma->rows;
    const std::int64_t n = w.n;
    const auto* s = static_cast<const double*>(sigma->data);
    // S is expanded to a full column-major array so the inner loops can subscript it directly for
    // either triangle.
    w.S.assign(static_cast<std::size_t>(n * n), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j) w.S[static_cast<std::size_t>(j * n + i)] = s[i >= j ? i * (i + 1) / 2 + j : j * (j + 1) / 2 + i];
    // Factoring is done on a copy, which keeps the user's matrix intact. What is kept from it is
    // the log determinant, used for the unrestricted likelihood.
    std::vector<double> factored(s, s + n * (n + 1) / 2);
    double logDetS = 0.0;
    FactorInvertPacked(factored.data(), static_cast<long>(n), kCholFactor, &logDetS, nullptr);

    std::int64_t T = p.OptionInteger(kOptObs);
    // Without OBS the count is taken from the last regression. If that offers fewer than two
    // observations, T becomes 1 and the function values are on a per-observation scale.
    if (T < 1) {
        T = LastRegression().usable;
        if (T < 2) T = 1;
    }
    w.T = static_cast<double>(T);
    w.dfc = static_cast<double>(p.OptionInteger(kOptDfc));
    // A missing PDF is treated like an absent one, leaving the prior degrees of freedom at zero.
    if (const double* v = p.OptionGiven(kOptPdf) ? p.OptionReal(kOptPdf) : nullptr; v && IsValidValue(*v)) w.pdf = *v;
    w.dmatrix = p.OptionInteger(kOptDmatrix) > 0 ? static_cast<int>(p.OptionInteger(kOptDmatrix)) : static_cast<int>(kConcentrated);
    auto code = [&p](CodeOption k) { return p.GivenCode(k); };
    // A and B written as parameters 2 and 3 take the place of the options.
    w.a = p.ParameterGiven(2) ? p.ParameterCode(2) : code(kOptA);
    w.b = p.ParameterGiven(3) ? p.ParameterCode(3) : code(kOptB);
    w.v = code(kOptV);
    w.reject = code(kOptRej);
    w.onlyIf = code(kOptOnl);
    if (!w.a && !w.b && !w.v) RaiseErrorHere(Msg::RequiresParameter, "CVMODEL", "A, B or V");
    // A covariance formula has no separate D to concentrate out. Choosing the identity form keeps
    // n extra variances out of the parameter count and leaves the published variances at 1.
    if (w.v) w.dmatrix = kIdentity;
    w.hes = p.GivenObject<MATRIX>(kOptHes);

    ParameterSetInUse use;
    BindParameterSetOption(p, kOptPar, use);
    w.use = &use;
    const std::int64_t N = use.n;
    // The expressions must give n x n arrays at the start values.
    SetParameterValues(use.startValues.data(), use);
    // The values are discarded. The calls matter because SquareValue raises an error for a wrong
    // type or size, which stops the instruction before any search begins.
    if (w.a) SquareValue(w.a, n);
    if (w.b) SquareValue(w.b, n);
    if (w.v) SquareValue(w.v, n);

    OptimizerState state;
    std::vector<double> points;
    StartOptimizerRun(state, N, points, use.startValues.data());
    w.state = &state;
    state.negateReport = 1;
    state.printIterations = p.Switch(kOptTra) ? 1 : 0;
    state.subIterLimit = static_cast<std::int32_t>(p.OptionInteger(kOptSub) > 0 ? p.OptionInteger(kOptSub) : 30);
    if (const double* cv = p.OptionGiven(kOptCvcrit) ? p.OptionReal(kOptCvcrit) : nullptr; cv && IsValidValue(*cv))
        state.cvCrit = *cv;
    const int method = p.OptionInteger(kOptMethod) > 0 ? static_cast<int>(p.OptionInteger(kOptMethod)) : static_cast<int>(kBfgs);
    const int pmethod = p.OptionInteger(kOptPmethod) > 0 ? static_cast<int>(p.OptionInteger(kOptPmethod)) : static_cast<int>(kSimplex);
    // The preliminary search runs on the same state under its own iteration limit, so the main
    // method continues from the point it reached. Without a positive PITERS this stage is skipped
    // and PMETHOD has no effect.
    if (p.OptionInteger(kOptPiters) > 0) {
        state.iterLimit = p.OptionInteger(kOptPiters);
        RunMethod(pmethod, w);
    }
    // The limit must be set again here because the preliminary stage may have replaced it.
    state.iterLimit = p.OptionInteger(kOptIters) > 0 ? p.OptionInteger(kOptIters) : 100;
    // No main iterations follow in this case, so a count left by a preliminary search is cleared.
    if (method == kEvaluate) state.itersDone = 0;
    RunMethod(method, w);

    RegResults r;
    PrepareParameterResults(r, use);
    std::memcpy(r.coefficients, state.xNew, static_cast<std::size_t>(N) * sizeof(double));
    const std::int64_t packed = N * (N + 1) / 2;
    // BFGS alone builds up an inverse Hessian. As the objective is minus the log likelihood, that
    // matrix serves directly as the estimated covariance of the parameters. With constraints it is
    // derived from the restricted form, after the final point has been set and the constraints
    // checked.
    if (method == kBfgs) {
        if (HasConstraints(use)) {
            std::vector<double> restricted(static_cast<std::size_t>(packed));
            SetParameterValues(state.xNew, use);
            CheckConstraintsMet(use, state);
            RestrictedCovariance(restricted.data(), use, state);
            std::memcpy(r.covariance, restricted.data(), restricted.size() * sizeof(double));
        } else {
            std::memcpy(r.covariance, state.hinv, static_cast<std::size_t>(packed) * sizeof(double));
        }
        r.hasCovariance = 1;
    }
    // Evaluated afresh at the final point, which gives the same treatment to all methods,
    // including EVALUATE. A missing value stays missing instead of being negated.
    const double f = Objective(state.xNew, &w);
    const double logL = IsValidValue(f) ? -f : MissingValue;
    r.logLikelihood = logL;
    r.functionValue = logL;
    const double dn = static_cast<double>(n);
    // The likelihood reached when the fitted covariance equals S. For n = 1, S = 4, T = 100 and
    // dfc = 0 it is -91.89 - 50 * (1 + 1.386) = -211.21. A model that fits exactly attains the
    // same value, so its test statistic is 0.
    const double logLu = -w.T * dn * kHalfLog2Pi - (dn + logDetS) * (w.T - w.dfc) / 2.0;
    // The n variances in D count as estimated unless D is the identity. With n = 3 there are 6
    // distinct covariances; two parameters and three variances make 5, leaving one restriction to
    // test. With three parameters q is 0, and the statistic and significance both stay 0.
    const std::int64_t free = N + (w.dmatrix == kIdentity ? 0 : n);
    const std::int64_t cells = n * (n + 1) / 2;
    const std::int64_t q = cells > free ? cells - free : 0;
    double statistic = 0.0, signif = 0.0;
    if (free < cells && IsValidValue(logL)) {
        statistic = 2.0 * (logLu - logL);
        signif = ChiSquareTail(statistic, static_cast<double>(q));
    }

    if (p.Switch(kOptPrint) && method != kEvaluate) {
        const char* kind = w.dmatrix == kIdentity ? "Likelihood" : w.dmatrix == kMarginal ? "Marginal Posterior" : "Concentrated Likelihood";
        char title[128];
        std::snprintf(title, sizeof title, "Covariance Model-%s", kind);
        const char* shown = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) ? p.OptionText(kOptTitle) : title;
        auto report = std::make_unique<REGOUT>(1);
        REGOUT::AddHeader(*report, r, 1, shown, method == kBfgs ? "BFGS" : method == kGenetic ? "Genetic" : "Simplex");
        // Simplex output omits the convergence lines that the other two printed methods have.
        if (method != kSimplex) {
            REGOUT::AddConvergenceLines(*report, r, ConvergenceRecord(state));
        }
        REGOUT::AddCountLine(*report, "Observations", T);
        // A marginal posterior is not comparable with the unrestricted Gaussian likelihood, so
        // this branch shows neither that value nor the test.
        if (w.dmatrix == kMarginal) {
            REGOUT::AddStatLine(*report, "Function Value", logL, kPictureLogLikelihood);
            REGOUT::AddStatLine(*report, "Prior DF", w.pdf, kPictureLogLikelihood);
        } else {
            REGOUT::AddStatLine(*report, "Log Likelihood", logL, kPictureLogLikelihood);
            REGOUT::AddStatLine(*report, "Log Likelihood Unrestricted", logLu, kPictureLogLikelihood);
            if (free < cells) {
                char label[40];
                std::snprintf(label, sizeof label, "Chi-Squared(%ld)", static_cast<long>(q));
                REGOUT::AddStatLine(*report, label, statistic, kPictureStatistic);
                REGOUT::AddStatLine(*report, "Significance Level", signif, kPictureSignificance);
            }
        }
        CoefficientTableSpec table;
        table.coefficients = r.coefficients;
        table.covariance = r.covariance;
        table.standardErrors = r.stderrs;
        table.labels = r.labels;
        table.count = r.regressors;
        table.statisticForm = 2;
        // Matches the condition under which a covariance was stored above; the other methods show
        // coefficients without standard errors.
        table.hasStandardErrors = method == kBfgs ? 1 : 0;
        REGOUT::AddCoefficientTable(*report, table);
        ShowReport(std::move(report));
    }
    RegResults::SetReservedVariables(r, p.Switch(kOptVcv) && method == kBfgs,
                                     kPublishCoefficients | kPublishSaveLast | (method == kBfgs ? kPublishStdErrors : 0));
    // These are set whether or not a report was printed, so EVALUATE delivers its likelihood
    // through %LOGL.
    PublishOptimizerResults(state, use, logL);
    SetScalarVariable("%LOGL", logL);
    SetScalarVariable("%CDSTAT", statistic);
    SetScalarVariable("%SIGNIF", signif);
    SetScalarVariable("%NDFTEST", q);
    SetScalarVariable("%NVAR", n);

    // The factor of the fitted covariance and the variances of the structural shocks.
    MATRIX* fac = p.GivenObject<MATRIX>(kOptFactor);
    MATRIX* dve = p.GivenObject<MATRIX>(kOptDvector);
    if (!fac && !dve) return;
    // The ones in D are the final answer for the V and identity forms. The zeros in out serve as
    // the upper triangle of the Cholesky factor, of which only the lower part is copied.
    std::vector<double> out(static_cast<std::size_t>(n * n), 0.0), D(static_cast<std::size_t>(n), 1.0);
    if (w.v) {
        const std::vector<double> V = SquareValue(w.v, n);
        std::vector<double> L(static_cast<std::size_t>(n * (n + 1) / 2));
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j) L[static_cast<std::size_t>(i * (i + 1) / 2 + j)] = V[static_cast<std::size_t>(j * n + i)];
        // The factor L satisfies L L' = V, so for a formula the result is lower triangular.
        FactorInvertPacked(L.data(), static_cast<long>(n), kCholFactor, nullptr, nullptr);
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j <= i; ++j) out[static_cast<std::size_t>(j * n + i)] = L[static_cast<std::size_t>(i * (i + 1) / 2 + j)];
    } else {
        std::vector<double> F;
        Factor(state.xNew, w, F);
        // Taken while F is still the factor itself, because the next call replaces it with its
        // inverse.
        if (w.dmatrix != kIdentity) D = SandwichDiagonal(F, F, w);
        InvertGaussJordan(F.data(), static_cast<long>(n), nullptr, nullptr, nullptr);
        // Column j of the inverse of F is scaled by the standard deviation of shock j, so that out
        // times its transpose is the fitted covariance. For n = 1, S = 4 and F = 1, D is 4 and the
        // factor is 1 * 2 = 2, whose square returns 4.
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t i = 0; i < n; ++i)
                out[static_cast<std::size_t>(j * n + i)] = F[static_cast<std::size_t>(j * n + i)] * std::sqrt(D[static_cast<std::size_t>(j)]);
    }
    // The targets are dimensioned here to n x n and n x 1, so the user need not size them. DVECTOR
    // receives variances, not standard deviations.
    if (fac) std::memcpy(DimensionArray(fac, n, n), out.data(), out.size() * sizeof(double));
    if (dve) std::memcpy(DimensionArray(dve, n, 1), D.data(), D.size() * sizeof(double));
}

// Parameter 1 is the covariance matrix; parameters 2 and 3 the A and B expressions, kept as
// code to be evaluated at each parameter vector.
ParameterForm CvmodelParameterForm(int i) { return i == 2 || i == 3 ? ParameterForm::Formula : ParameterForm::Value; }

}  // namespace

// InstrCvmodel fetches parameters 2 and 3 as code to be run again at each trial point, and this
// registration is what declares them as formulas for the instruction.
void RegisterCvmodelParameterForms() {
    SetParameterForms(InstructionCode("CVMODEL"), CvmodelParameterForm, 0);
}

// The record ties the name to the joined option table, the same table the option positions were
// computed from; the two must stay paired.
std::span<const InstructionRecord> CvmodelInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("CVMODEL", kOptions, "CVMODEL(options) sigma A B", InstrCvmodel),
    };
    return kRecords;
}
