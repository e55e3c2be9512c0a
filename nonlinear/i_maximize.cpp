// MAXIMIZE: estimates the free parameters of a parameter set by maximising the sum over
// an entry range of a formula, typically the log-likelihood contribution of each entry.
// The engine minimises minus the sum. An optional preliminary method runs first; the main
// method starts where it ended. Derivatives are numerical, entry by entry, so that BHHH
// can build its Hessian estimate from the outer products of the per-entry scores.
#include "nonlinear/registration.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/frml.h"
#include "core/matrix.h"
#include "core/messages_4xx.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/seriestable.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/interp.h"
#include "language/optiongroups.h"
#include "nonlinear/optiongroups.h"
#include "language/params.h"
#include "language/view.h"
#include "language/symbols.h"
#include "language/variables.h"
#include "nonlinear/derivative.h"
#include "nonlinear/nlresults.h"
#include "nonlinear/parmsets.h"
#include "nonlinear/search.h"
#include "numeric/cholesky.h"
#include "regression/covariance.h"
#include "regression/optiongroups.h"
#include "regression/regresults.h"
#include "regression/workarea.h"
#include "sources/himemory/himemory.h"

namespace {

// Carries out one instruction from its options to its published results. InstrMaximize binds the
// parameter set, settles the entry range, then calls RunMethod once or twice and builds the
// covariance matrix. EntryValues evaluates the formula at a trial point; MaximizeObjective sums
// its output for the optimisers, and MaximizeGradient differences it into per-entry scores.
// MaximizeContext carries the formula, range and scores between them, while OptimizerState holds
// the current point in xNew and the inverse Hessian estimate in hinv. The range must be final
// before scores are computed, because per-entry vectors are indexed from its start.
const char kUsage[] = "MAXIMIZE(options) frml start end funcval";


// The words of METHOD and PMETHOD are numbered from 1 in the order listed, and those numbers are
// read as values of the Method enum, so the two must change together.
constexpr OptionDescriptor kOwnOptions[] = {
    {"METHOD", OptionKind::Choice, 0, "BHH BFG SIM GEN CG EVA", 2},
    {"PMETHOD", OptionKind::Choice, 0, "BHH BFG SIM GEN CG", 3},
    {"REC", OptionKind::Switch, 0, nullptr, 0},
    {"STA", OptionKind::Expression, 0, nullptr, 0},
    {"PAR", OptionKind::Object, kTypeParmset, nullptr, 0},
    {"HES", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
    {"REJ", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"ONL", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"EST", OptionKind::Expression, 0, nullptr, 0},
    {"LIK", OptionKind::Switch, 0, nullptr, 0},
    {"DERIVES", OptionKind::Object, kTypeVectorSeries, nullptr, 0},
};
// The optimiser options under the names MAXIMIZE documents, ITERS and TRA.
constexpr auto kOptions = JoinOptions(kOwnOptions, WithOptionName(WithOptionName(kOptimizerGroup, "ITERATIONS", "ITERS"), "TRACE", "TRA"),
                                      kSmplGroup, kWeightGroup, kRobustGroup);
// The option positions are worked out at compile time from kOptions, so adding or reordering
// entries in the table needs no change here.
constexpr OptimizerSlots kOptimizer = OptimizerOptionSlots(kOptions);
constexpr SampleSlots kSample = SampleOptionSlots(kOptions);
constexpr CovarianceSlots kCovariance = CovarianceOptionSlots(kOptions);
constexpr auto kOptMethod = OptionIndex(kOptions, "METHOD");
constexpr auto kOptPmethod = OptionIndex(kOptions, "PMETHOD");
constexpr auto kOptSta = OptionIndex(kOptions, "STA");
constexpr auto kOptPar = OptionIndex(kOptions, "PAR");
constexpr auto kOptHes = OptionIndex(kOptions, "HES");
constexpr auto kOptTitle = OptionIndex(kOptions, "TITLE");
constexpr auto kOptRej = OptionIndex(kOptions, "REJ");
constexpr auto kOptOnl = OptionIndex(kOptions, "ONL");
constexpr auto kOptEst = OptionIndex(kOptions, "EST");
constexpr auto kOptDerives = OptionIndex(kOptions, "DERIVES");

// Also the index into kMethodNames, so a new method needs an entry there as well as a word in the
// option table.
enum Method { kBhhh = 1, kBfgs = 2, kSimplex = 3, kGenetic = 4, kConjugate = 5, kEvaluate = 6 };
const char* const kMethodNames[] = {"", "BHHH", "BFGS", "Simplex", "Genetic", "", ""};

// Handed to the optimisers as an untyped pointer and cast back in MaximizeObjective. The pointers
// refer to objects held elsewhere, in part locals of InstrMaximize, so the context must not
// outlive that call.
struct MaximizeContext {
    ExpressionCode* formula = nullptr;
    ExpressionCode* sta = nullptr;
    ExpressionCode* rej = nullptr;
    ExpressionCode* onl = nullptr;
    ExpressionCode* est = nullptr;
    MATRIX* hes = nullptr;
    EntryRange* range = nullptr;
    ParameterSetInUse* use = nullptr;
    OptimizerState* state = nullptr;
    std::vector<double> values;                   // by entry from the range start
    // derivative[i][t] is the derivative of the formula itself, not of minus the formula, at entry
    // range->start + t. Entries without a usable value hold the missing value.
    std::vector<std::vector<double>> derivative;  // per parameter, by entry
};

// Accepts either a formula value or a bare name, which is then looked up as a formula symbol.
// Anything else stops the instruction.
FRML* FormulaParameter(const InstructionView& p) {
    if (!p.ParameterGiven(1)) RaiseErrorHere(Msg::RequiresParameter, "MAXIMIZE", "frml");
    Word value[2] = {};
    const TypeCode type = p.ParameterValue(1, value);
    if (type == kTypeFrml) return reinterpret_cast<FRML*>(value[0]);
    if (type == kTypeLabel) {
        if (EObject* o = FindSymbolOfType(p.ParameterWord(1).c_str(), kTypeFrml)) return static_cast<FRML*>(o);
    }
    RaiseErrorHere(Msg::RequiresParameter, "MAXIMIZE", "frml");
}

// The series of parameter 4, made when it is a new name.
SERIES* TargetSeries(const InstructionView& p) {
    // A null return means that no series was asked for, which is not an error; a value that is
    // neither a name nor a series is bad input.
    if (!p.ParameterGiven(4)) return nullptr;
    Word value[2] = {};
    const TypeCode type = p.ParameterValue(4, value);
    if (type == kTypeLabel) {
        const std::string word = p.ParameterWord(4);
        return word.empty() ? nullptr : LookupIdentifier(word.c_str());
    }
    if (KindOf(type) == kKindSeries) return reinterpret_cast<SERIES*>(value[0]);
    p.BadInput();
}

// A condition that cannot be evaluated, or that comes out missing, counts as false. In EntryValues
// a failing ONL therefore refuses the point, while a failing REJ lets it through.
bool Truth(ExpressionCode* code, Entry at) {
    double v = 0.0;
    if (!EvaluateRealAtEntry(code, at, &v)) return false;
    return IsValidValue(v) && v != 0.0;
}

// The point's per-entry values into out (missing where the range excludes an entry);
// false for an unusable point.
bool EntryValues(const double* point, std::vector<double>& out, MaximizeContext& c) {
    // The parameters go into the workspace first because the conditions and the formula read them
    // from there. They stay at this point on return, so callers that probe other points must set
    // them back.
    SetParameterValues(point, *c.use);
    const EntryRange& range = *c.range;
    out.assign(static_cast<std::size_t>(range.end - range.start + 1), MissingValue);
    MemLevelScope level;
    // ONL is tested before STA runs, so a point it refuses costs no start-up calculation. REJ
    // comes after STA and can test what STA has just computed. Each is evaluated once per point,
    // at the first entry of the range.
    if (c.onl && !Truth(c.onl, range.start)) return false;
    if (c.sta) {
        double ignored = 0.0;
        EvaluateRealAtEntry(c.sta, range.start, &ignored);
    }
    if (c.rej && Truth(c.rej, range.start)) return false;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        double v = MissingValue;
        // One missing entry makes the whole point unusable. Leaving it out instead would compare
        // sums over different numbers of terms, and a point could look better just by losing
        // entries.
        if (!EvaluateRealAtEntry(c.formula, t, &v) || !IsValidValue(v)) return false;
        out[static_cast<std::size_t>(t - range.start)] = v;
    }
    return true;
}

// An unusable point gives the missing value, which is how the optimisers learn to refuse it.
// Masked entries are missing in the vector and add nothing to the sum.
double MaximizeObjective(const double* point, void* context) {
    auto& c = *static_cast<MaximizeContext*>(context);
    std::vector<double> values;
    if (!EntryValues(point, values, c)) return MissingValue;
    double sum = 0.0;
    for (double v : values)
        if (IsValidValue(v)) sum += v;
    return -sum;
}

// Counts the evaluation, which MaximizeObjective does not do itself. Used where the values are
// needed entry by entry rather than as a sum.
bool PerEntryValues(const double* point, std::vector<double>& out, MaximizeContext& c) {
    ++c.state->functionCalls;
    return EntryValues(point, out, c);
}

// The matrix is the lower triangle stored row by row, with element (i, j), j <= i, at i(i+1)/2 +
// j. The inverse replaces it in place.
void InvertPacked(double* packed, std::int64_t n) {
    FactorInvertPacked(packed, static_cast<long>(n), kCholInverse, nullptr, nullptr);
}

// The gradient of minus the sum, per-entry derivatives into the context and, for BHHH or
// at the first iteration, a fresh hinv.
void MaximizeGradient(const double* point, bool bhhh, bool first, std::int64_t iteration, MaximizeContext& c) {
    OptimizerState& s = *c.state;
    const std::int64_t n = s.n;
    const std::int64_t packed = n * (n + 1) / 2;
    // True when hinv has to be built from nothing. A call with iteration 2 and both flags false
    // refreshes the gradient and the scores but leaves hinv alone, which the covariance code in
    // InstrMaximize depends on.
    bool baseOnly = iteration == 1 || first;
    // The HES matrix is taken as the starting hinv itself, so it is on the scale of an inverse
    // Hessian. Clearing baseOnly keeps it from being zeroed and rebuilt below. BHHH ignores it,
    // since it computes its own matrix at each gradient.
    if (iteration == 1 && !bhhh && c.hes) {
        const auto* h = static_cast<const double*>(MATRIX::CheckedData(c.hes, n, n));
        std::memcpy(s.hinv, h, static_cast<std::size_t>(packed) * sizeof(double));
        baseOnly = false;
    }
    SetDerivativeSteps(s, point, baseOnly);
    std::fill(s.gradient, s.gradient + n, 0.0);
    if (bhhh || baseOnly) std::fill(s.hinv, s.hinv + packed, 0.0);
    std::vector<double> f0, fp, fm, fp2, fm2;
    PerEntryValues(point, f0, c);
    std::vector<double> x(point, point + n);
    const std::size_t T = f0.size();
    // Resetting to missing matters because entries skipped below are never written, and a score
    // left from an earlier point would otherwise survive.
    c.derivative.assign(static_cast<std::size_t>(n), std::vector<double>(T, MissingValue));
    for (std::int64_t i = 0; i < n; ++i) {
        // Each parameter costs one, two or four passes over the range for derives 1, 2 or 3,
        // besides the base pass. With 3 parameters and derives 3 that is 1 + 3 * 4 = 13 passes.
        const double h = s.derivSteps[i];
        const auto iu = static_cast<std::size_t>(i);
        x[iu] = point[i] + h;
        PerEntryValues(x.data(), fp, c);
        if (s.derives != 1) {
            x[iu] = point[i] - h;
            PerEntryValues(x.data(), fm, c);
        }
        if (s.derives == 3) {
            x[iu] = point[i] - 2 * h;
            PerEntryValues(x.data(), fm2, c);
            x[iu] = point[i] + 2 * h;
            PerEntryValues(x.data(), fp2, c);
        }
        // Put back before the next parameter is moved, so that each difference varies a single
        // coordinate.
        x[iu] = point[i];
        for (std::size_t t = 0; t < T; ++t) {
            if (!RangeEntryUsable(*c.range, c.range->start + static_cast<Entry>(t))) continue;
            double d = MissingValue;
            if (s.derives == 1) {
                if (IsValidValue(fp[t]) && IsValidValue(f0[t])) d = (fp[t] - f0[t]) / h;
            } else if (s.derives == 2) {
                if (IsValidValue(fp[t]) && IsValidValue(fm[t])) d = (fp[t] - fm[t]) / (2 * h);
            } else if (IsValidValue(fp[t]) && IsValidValue(fm[t]) && IsValidValue(fp2[t]) && IsValidValue(fm2[t])) {
                // Five-point formula, exact for polynomials up to degree four. For x^4 at x = 1
                // with h = 1 it gives (8*16 - 81 - 8*0 + 1) / 12 = 4, the true slope, where the
                // two-sided difference gives (16 - 0) / 2 = 8.
                d = (8 * fp[t] - fp2[t] - 8 * fm[t] + fm2[t]) / (12 * h);
            }
            if (!IsValidValue(d)) continue;
            // Subtracted because the engine minimises minus the sum, while the stored score keeps
            // the formula's own sign. The products that go into hinv are the same under either
            // sign.
            s.gradient[i] -= d;
            c.derivative[iu][t] = d;
            // i(i+3)/2 is the diagonal element of row i in packed storage: for i = 2 it is 5, the
            // same as 2*3/2 + 2. The first hinv for BFGS is thus the inverse of a diagonal matrix
            // of summed squared scores, which scales each parameter by its own curvature.
            if (baseOnly && !bhhh) s.hinv[i * (i + 3) / 2] += d * d;
        }
    }
    // Sums the outer product of each entry's scores into the lower triangle, then inverts it. This
    // needs the scores of all parameters at once, so it cannot be done inside the parameter loop
    // above.
    if (bhhh) {
        for (std::size_t t = 0; t < T; ++t)
            for (std::int64_t i = 0; i < n; ++i) {
                const double di = c.derivative[static_cast<std::size_t>(i)][t];
                if (!IsValidValue(di)) continue;
                for (std::int64_t j = 0; j <= i; ++j) {
                    const double dj = c.derivative[static_cast<std::size_t>(j)][t];
                    if (IsValidValue(dj)) s.hinv[i * (i + 1) / 2 + j] += di * dj;
                }
            }
        InvertPacked(s.hinv, n);
    } else if (baseOnly) {
        InvertPacked(s.hinv, n);
    }
    // The last probe left the workspace at a shifted point.
    SetParameterValues(point, *c.use);
}

// Starts from xNew and repeats gradient, Hessian update and step until TakeDerivativeStep returns
// false or the iteration limit is reached. x keeps the point from which the current step starts.
void RunDerivativeMethod(int method, MaximizeContext& c) {
    OptimizerState& s = *c.state;
    ParameterSetInUse& use = *c.use;
    const std::int64_t n = s.n;
    const bool restricted = HasConstraints(use);
    AllocOptimizerWork(s, n, false);
    s.status = kRunning;
    s.subIters = 0;
    double F = MaximizeObjective(s.xNew, &c);
    ReadParameterValues(s.xNew, use);
    for (std::int64_t i = 1; i <= s.iterLimit; ++i) {
        std::memcpy(s.x, s.xNew, static_cast<std::size_t>(n) * sizeof(double));
        // When EST is going to run in this iteration, the BHHH matrix is not built here, since the
        // second gradient call below builds it from the re-estimated formula.
        MaximizeGradient(s.xNew, method == kBhhh && !(c.est && i > 1), i == 1, i, c);
        SetParameterValues(s.xNew, use);
        // The update needs the change in the gradient between two points, so there is nothing to
        // do in the first iteration.
        if (i >= 2) {
            if (restricted) RestrictedBfgsUpdate(s, use);
            else if (method == kBfgs) BfgsUpdate(s, &c);
        }
        // EST can change what the formula returns, so the function value and gradient are
        // recomputed before the step. It runs after the update above, so that the two gradients
        // compared there belong to the same state of the formula and their difference reflects the
        // move in the parameters alone. Iteration 1 skips it because InstrMaximize has already run
        // it once.
        if (c.est && i > 1) {
            MemLevelScope level;
            double ignored = 0.0;
            EvaluateRealAtEntry(c.est, c.range->start, &ignored);
            F = MaximizeObjective(s.xNew, &c);
            MaximizeGradient(s.xNew, method == kBhhh, false, i, c);
            SetParameterValues(s.xNew, use);
        }
        if (!TakeDerivativeStep(F, MaximizeObjective, s, use, restricted, i, &c)) break;
    }
}

// One method over the state; the estimates are left in xNew.
void RunMethod(int method, MaximizeContext& c) {
    OptimizerState& s = *c.state;
    switch (method) {
        case kSimplex:
            RunSimplexFromPoint(s, MaximizeObjective, &c);
            break;
        case kGenetic:
            RunGeneticFromPoint(s, MaximizeObjective, &c);
            break;
        case kBhhh:
        case kBfgs:
            RunDerivativeMethod(method, c);
            break;
        // EVALUATE ends up here: no search is made, and the start values in xNew stand as the
        // estimates.
        default:
            break;
    }
    // A search may finish on a trial point that it did not accept, so the workspace is brought
    // back to xNew.
    SetParameterValues(s.xNew, *c.use);
}

// hinv B hinv, B the robust cross products of the per-entry scores (summed within
// clusters when there are clusters).
void RobustCovariance(double* cov, const MaximizeContext& c, const EntryArray<double>& clusters) {
    const std::int64_t n = c.state->n;
    const std::size_t T = c.derivative.empty() ? 0 : c.derivative[0].size();
    std::vector<double> B(static_cast<std::size_t>(n * n), 0.0);
    std::vector<std::vector<double>> groups;
    std::vector<double> keys;
    for (std::size_t t = 0; t < T; ++t) {
        const Entry e = c.range->start + static_cast<Entry>(t);
        if (!RangeEntryUsable(*c.range, e)) continue;
        std::vector<double> d(static_cast<std::size_t>(n));
        bool ok = true;
        for (std::int64_t i = 0; i < n; ++i) {
            d[static_cast<std::size_t>(i)] = c.derivative.empty() ? MissingValue : c.derivative[static_cast<std::size_t>(i)][t];
            ok = ok && IsValidValue(d[static_cast<std::size_t>(i)]);
        }
        // An entry lacking the score of one parameter is dropped for all of them, so B is built
        // from complete score vectors.
        if (!ok) continue;
        if (clusters.empty()) {
            for (std::int64_t i = 0; i < n; ++i)
                for (std::int64_t j = 0; j < n; ++j) B[static_cast<std::size_t>(i * n + j)] += d[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(j)];
            continue;
        }
        // An entry without a valid cluster key is left out altogether. Keys are matched by exact
        // equality, and groups are made in the order in which keys first appear.
        const double key = clusters.contains(e) ? clusters[e] : MissingValue;
        if (!IsValidValue(key)) continue;
        std::size_t g = 0;
        while (g < keys.size() && keys[g] != key) ++g;
        if (g == keys.size()) {
            keys.push_back(key);
            groups.emplace_back(static_cast<std::size_t>(n), 0.0);
        }
        for (std::int64_t i = 0; i < n; ++i) groups[g][static_cast<std::size_t>(i)] += d[static_cast<std::size_t>(i)];
    }
    // Scores are added within a cluster before the product is taken, which keeps the correlation
    // between its entries. With one parameter and scores 1 and 2 in the same cluster this adds (1
    // + 2)^2 = 9, against 1 + 4 = 5 without clusters.
    for (const std::vector<double>& d : groups)
        for (std::int64_t i = 0; i < n; ++i)
            for (std::int64_t j = 0; j < n; ++j) B[static_cast<std::size_t>(i * n + j)] += d[static_cast<std::size_t>(i)] * d[static_cast<std::size_t>(j)];
    // Reads either triangle from the packed lower one. It looks into cov itself, so the result is
    // collected in out and copied over cov only at the end.
    auto H = [&](std::int64_t i, std::int64_t j) { return i >= j ? cov[i * (i + 1) / 2 + j] : cov[j * (j + 1) / 2 + i]; };
    std::vector<double> HB(static_cast<std::size_t>(n * n), 0.0), out(static_cast<std::size_t>(n * (n + 1) / 2), 0.0);
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j < n; ++j)
            for (std::int64_t k = 0; k < n; ++k) HB[static_cast<std::size_t>(i * n + j)] += H(i, k) * B[static_cast<std::size_t>(k * n + j)];
    for (std::int64_t i = 0; i < n; ++i)
        for (std::int64_t j = 0; j <= i; ++j) {
            double s = 0.0;
            for (std::int64_t k = 0; k < n; ++k) s += HB[static_cast<std::size_t>(i * n + k)] * H(k, j);
            out[static_cast<std::size_t>(i * (i + 1) / 2 + j)] = s;
        }
    std::memcpy(cov, out.data(), out.size() * sizeof(double));
}

// The lag-window form of the robust covariance: hinv S hinv with S the regression
// engine's lag-window sum of the per-entry scores (each entry's residual taken as 1).
void LagWindowCovariance(double* cov, const MaximizeContext& c, CovarianceOptions& options) {
    const std::int64_t n = c.state->n;
    const EntryRange& range = *c.range;
    RegressionWork work;
    RegressionWork::Init(work, n, n);
    EntryArray<double> ones = NewTempEntryArray<double>(range.start, range.end);
    for (Entry t = range.start; t <= range.end; ++t) ones[t] = RangeEntryUsable(range, t) ? 1.0 : MissingValue;
    for (std::int64_t i = 0; i < n; ++i) {
        EntryArray<double> column = NewTempEntryArray<double>(range.start, range.end);
        for (Entry t = range.start; t <= range.end; ++t) {
            const double d = c.derivative[static_cast<std::size_t>(i)][static_cast<std::size_t>(t - range.start)];
            column[t] = d;
            // A score missing for one parameter marks the entry as missing in the shared residual
            // column, which takes it out for the other parameters too.
            if (!IsValidValue(d)) ones[t] = MissingValue;
        }
        work.columns[i].values = column;
    }
    work.options = &options;
    // The inverse is copied because cov is both the source of hinv and the place where the result
    // is written.
    std::vector<double> inverse(cov, cov + n * (n + 1) / 2);
    work.A = inverse.data();
    RegressionWork::SandwichCovariance(cov, ones, nullptr, range, work);
}

// DERIVES: series i of the array receives the derivatives of the formula in parameter i
// over the range.
void StoreDerivatives(MATRIX* target, const MaximizeContext& c) {
    const std::int64_t n = c.state->n;
    const EntryRange& range = *c.range;
    SERIES** series = ArrayElementPointers(target, n, 1);
    if (!series) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    for (std::int64_t i = 0; i < n; ++i) {
        const std::vector<double>& d = c.derivative[static_cast<std::size_t>(i)];
        SetSeriesValues(series[i], d.data(), range.start, range.start + static_cast<Entry>(d.size()) - 1);
    }
}

// Must run after the defaults have been applied. A backwards range is reported as such only if the
// user gave both ends; otherwise a default produced one of them, and the message speaks of a start
// without usable entries.
void CheckRange(EntryRange& range, bool startGiven, bool endGiven) {
    if (range.start == kEmpty || range.end == kEmpty) RaiseErrorHere(Msg::NoEndCanBeFound);
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
}

void InstrMaximize() {
    const InstructionView p;
    FRML* formula = FormulaParameter(p);
    MaximizeContext c;
    c.formula = reinterpret_cast<ExpressionCode*>(FRML::Code(formula));
    c.sta = p.GivenCode(kOptSta);
    c.rej = p.GivenCode(kOptRej);
    c.onl = p.GivenCode(kOptOnl);
    c.est = p.GivenCode(kOptEst);
    c.hes = p.GivenObject<MATRIX>(kOptHes);
    // An option that is absent, or whose value is not positive, falls back to BFGS here and to
    // simplex for the preliminary method.
    const int method = p.OptionGiven(kOptMethod) && p.OptionInteger(kOptMethod) > 0 ? static_cast<int>(p.OptionInteger(kOptMethod)) : kBfgs;
    const int pmethod = p.OptionGiven(kOptPmethod) && p.OptionInteger(kOptPmethod) > 0 ? static_cast<int>(p.OptionInteger(kOptPmethod)) : kSimplex;
    const std::int64_t piters = PreliminaryIterations(p, kOptimizer);
    // The conjugate-gradient choice has no per-entry form here: it is refused rather than
    // run as nothing and reported as an estimate.
    if (method == kConjugate) RaiseErrorHere(Msg::IntegerValueNotAllowed, "METHOD", std::int64_t{5}, "BHHH, BFGS, SIMPLEX, GENETIC or EVALUATE");
    if (piters != 0 && pmethod == kConjugate) RaiseErrorHere(Msg::IntegerValueNotAllowed, "PMETHOD", std::int64_t{5}, "BHHH, BFGS, SIMPLEX or GENETIC");

    ParameterSetInUse use;
    BindParameterSetOption(p, kOptPar, use);
    c.use = &use;
    const std::int64_t n = use.n;

    // The entry range, then the entries where the formula has no value at the start.
    EntryRange range;
    p.RangeParameters(2, range);
    // Read before ApplyRangeDefaults, which fills in the ends that were not given and so removes
    // the distinction CheckRange needs.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    CheckRange(range, startGiven, endGiven);
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    if (ExpressionCode* code = p.GivenCode(kSample.weight)) {
        range.weight = EvaluateOverRange(range, code, kCheckMissing);
        // The mask has to exist before entries can be cleared in it. Entries with a negative
        // weight leave the range.
        if (!AllocRangeMask(range)) AbandonInstruction();
        for (Entry t = range.start; t <= range.end; ++t)
            if (range.weight.contains(t) && range.weight[t] < 0.0) range.mask[t] = 0;
    }
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    c.range = &range;

    OptimizerState s;
    std::vector<double> points;
    StartOptimizerRun(s, n, points, use.startValues.data());
    c.state = &s;
    // The optimiser works on minus the sum, so the values it reports need their sign turned back.
    s.negateReport = 1;
    ReadOptimizerOptions(p, kOptimizer, s);

    // Runs before the formula is first evaluated, so that what EST computes is in place for the
    // scan below.
    if (c.est) {
        MemLevelScope level;
        double ignored = 0.0;
        EvaluateRealAtEntry(c.est, range.start, &ignored);
    }
    // Entries where the formula is missing at the start values (lagged terms at the start
    // of the data) leave the range.
    {
        std::vector<double> values;
        SetParameterValues(s.xNew, use);
        if (!AllocRangeMask(range)) AbandonInstruction();
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!RangeEntryUsable(range, t)) continue;
            double v = MissingValue;
            // Here a missing value removes the entry, whereas in later evaluations it makes the
            // point unusable. The set of entries is thereby fixed at the start values, and sums at
            // different points remain comparable.
            if (!EvaluateRealAtEntry(c.formula, t, &v) || !IsValidValue(v)) range.mask[t] = 0;
        }
        // At least one usable entry must remain, or the two trimming loops that follow would run
        // past the ends. If a formula with two lags loses entries 1 and 2, the start becomes 3 and
        // offset 0 of the per-entry vectors then means entry 3.
        if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
        while (!RangeEntryUsable(range, range.start)) ++range.start;
        while (!RangeEntryUsable(range, range.end)) --range.end;
        // A full evaluation with ONL, STA and REJ: start values that these conditions refuse stop
        // the instruction before a search begins.
        if (!PerEntryValues(s.xNew, values, c)) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }

    // The preliminary run has its own iteration limit, which is replaced before the main method.
    // The point passes from one to the other through xNew.
    if (piters != 0) {
        s.iterLimit = piters;
        RunMethod(pmethod, c);
    }
    s.iterLimit = IterationLimit(p, kOptimizer);
    RunMethod(method, c);

    RegResults r;
    PrepareParameterResults(r, use);
    std::memcpy(r.coefficients, s.xNew, static_cast<std::size_t>(n) * sizeof(double));
    r.range = range;
    const bool derivativeMethod = method == kBhhh || method == kBfgs;
    const std::int64_t packed = n * (n + 1) / 2;
    if (derivativeMethod) {
        // The restricted matrix replaces hinv before the robust code runs, so a sandwich estimate
        // is formed around the restricted covariance.
        if (HasConstraints(use)) {
            std::vector<double> restricted(static_cast<std::size_t>(packed));
            CheckConstraintsMet(use, s);
            RestrictedCovariance(restricted.data(), use, s);
            std::memcpy(s.hinv, restricted.data(), restricted.size() * sizeof(double));
        }
        // CLUSTER implies robust errors even when the switch itself is off.
        const bool robust = p.Switch(kCovariance.robust) || p.GivenCode(kCovariance.cluster);
        EntryArray<double> clusters;
        if (ExpressionCode* code = p.GivenCode(kCovariance.cluster)) {
            clusters = EvaluateOverRange(range, code, kCheckNone);
            r.covOptions.window = kWindowClustered;
        }
        const bool lagWindow =
            p.OptionGiven(kCovariance.lags) || p.OptionGiven(kCovariance.window) || p.OptionGiven(kCovariance.form);
        // The last gradient may belong to the point before the final step, so the scores are
        // recomputed at xNew. Iteration 2 with both flags false leaves hinv untouched, as the
        // sandwich needs it. Clusters take precedence over a lag window when both are given.
        if (robust) {
            // The scores at the estimates.
            MaximizeGradient(s.xNew, false, false, 2, c);
            if (lagWindow && clusters.empty()) {
                CovarianceOptions options;
                ReadCovarianceOptions(p, kCovariance, clusters, range, options);
                LagWindowCovariance(s.hinv, c, options);
                r.covOptions.window = options.window;
            } else {
                RobustCovariance(s.hinv, c, clusters);
            }
        }
        std::memcpy(r.covariance, s.hinv, static_cast<std::size_t>(packed) * sizeof(double));
        r.hasCovariance = 1;
    }

    if (p.OptionGiven(kOptDerives)) {
        auto* target = p.OptionObject<MATRIX>(kOptDerives);
        if (!target) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
        // The scores can be reused only if the robust branch has just computed them at the
        // estimates. Otherwise they may be absent, as after simplex, or belong to an earlier
        // point.
        if (c.derivative.empty() || !(p.Switch(kCovariance.robust) || p.GivenCode(kCovariance.cluster)) || !derivativeMethod)
            MaximizeGradient(s.xNew, false, false, 2, c);
        StoreDerivatives(target, c);
    }

    // The values at the estimates: the workspace holds the estimates, %RESIDS and
    // parameter 4 the contribution of each entry there.
    PerEntryValues(s.xNew, c.values, c);
    // Summed afresh from the entry values, so L carries the formula's own sign and is also
    // available for EVALUATE, where no search has produced a value.
    double L = 0.0;
    for (double v : c.values)
        if (IsValidValue(v)) L += v;
    SetParameterValues(s.xNew, use);
    r.functionValue = L;
    r.logLikelihood = L;

    const char* title = p.OptionGiven(kOptTitle) && p.OptionText(kOptTitle) ? p.OptionText(kOptTitle) : "MAXIMIZE";
    NonlinearReport spec;
    spec.title = title;
    spec.method = kMethodNames[method];
    spec.print = p.Switch(kOptimizer.print) && method != kEvaluate;
    spec.convergenceLines = method != kSimplex;
    spec.observations = true;
    spec.robustNote = derivativeMethod && (p.Switch(kCovariance.robust) || p.GivenCode(kCovariance.cluster));
    spec.standardErrors = derivativeMethod;
    spec.value = L;
    ShowNonlinearReport(r, s, spec);
    // Simplex, genetic and EVALUATE leave no covariance matrix, so variances and standard errors
    // are published only after BHHH and BFGS.
    RegResults::SetReservedVariables(r, p.Switch(kOptimizer.vcv) && derivativeMethod,
                                     kPublishCoefficients | kPublishCounts | kPublishSaveLast |
                                         (derivativeMethod ? kPublishVariance | kPublishStdErrors : 0));
    PublishOptimizerResults(s, use, L);
    SetScalarVariable("%LOGL", L);

    EntryArray<double> residuals = NewTempEntryArray<double>(range.start, range.end);
    // Masked entries inside the range are missing in c.values and so become missing residuals.
    for (Entry t = range.start; t <= range.end; ++t) residuals[t] = c.values[static_cast<std::size_t>(t - range.start)];
    // The target series is looked up only now, so an instruction that stops with an error earlier
    // does not reach the step that makes a new name.
    StoreResiduals(residuals, range, TargetSeries(p), nullptr);
}

}  // namespace

// The array is static so that the returned span stays valid after the call.
std::span<const InstructionRecord> MaximizeInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("MAXIMIZE", kOptions, kUsage, InstrMaximize),
    };
    return kRecords;
}
