/*
 * Estimates an index model by taking steps on minus the log likelihood. RunIndexNewton alternates
 * a derivative pass, which leaves the Hessian in the state's hinv, with an in-place inversion and
 * an optimiser step that evaluates trial points through IndexObjective. The passes share one
 * context and overwrite its row, weight and residuals as they go, so those fields describe only
 * the latest entry or pass. StartIndexModel comes first because it allocates the parameter
 * vectors, and start values go into xNew between it and RunIndexNewton.
 */
#include "nonlinear/indexmodel.h"

#include <algorithm>
#include <cstring>

#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "nonlinear/derivative.h"
#include "numeric/cholesky.h"
#include "numeric/machine.h"
#include "numeric/matops.h"
#include "numeric/vecops.h"

namespace {

// An absent weight array, or an entry outside it, counts as weight 1, so unweighted estimation
// needs no array.
double EntryWeight(const EntryRange& range, Entry t) {
    return (!range.weight.empty() && range.weight.contains(t)) ? range.weight[t] : 1.0;
}

// Folds one entry's derivative terms into the gradient and Hessian of minus the log
// likelihood: the index block through the row, the scale parameter (when free) last.
void AccumulateEntry(IndexModelContext& c, const double* x, const double* out) {
    OptimizerState& s = c.state;
    const std::int64_t n = c.n;
    const double w = c.weight;
    VecAxpy(s.gradient, x, static_cast<long>(n), -w * out[0]);
    if (c.scaleFixed) {
        PackedAddScaledOuter(s.hinv, x, static_cast<long>(n), w * out[1]);
        return;
    }
    // The full row (x, 0) takes the index block; the scale row and corner follow.
    PackedAddScaledOuter(s.hinv, x, static_cast<long>(n), w * out[1]);
    s.gradient[n] -= w * out[2];
    // The packed triangle is stored by rows, so the scale row starts right after the index block.
    // With n = 2 the block fills elements 0 to 2, the cross terms go to 3 and 4, and the corner to
    // 5.
    double* scaleRow = s.hinv + PackedSize(n);
    for (std::int64_t j = 0; j < n; ++j) scaleRow[j] += w * out[3] * x[j];
    scaleRow[n] += w * out[4];
}

}  // namespace

void StartIndexModel(IndexModelContext& c, std::int64_t nParams, const double* cvcrit, std::int64_t iterLimit,
                     std::int64_t subIterLimit, bool trace) {
    OptimizerState& s = c.state;
    StartOptimizerState(s);
    // This has to follow StartOptimizerState, which would otherwise overwrite the option with the
    // setting.
    if (cvcrit && IsValidValue(*cvcrit)) s.cvCrit = *cvcrit;
    s.iterLimit = iterLimit;
    s.subIterLimit = static_cast<std::int32_t>(subIterLimit);
    s.printIterations = trace ? 1 : 0;
    s.negateReport = 1;
    s.lastStep = 1.0;
    // One zeroed block holds four vectors of nParams values each, plus one spare element, so even
    // nParams = 0 asks for a nonempty block.
    auto* block = static_cast<double*>(MemAllocTemp(4 * nParams + 1, static_cast<std::int64_t>(sizeof(double))));
    std::memset(block, 0, static_cast<std::size_t>(4 * nParams + 1) * sizeof(double));
    s.xNew = block;
    s.x = block + nParams;
    s.step = block + 2 * nParams;
    s.direction = block + 3 * nParams;
    AllocOptimizerWork(s, nParams, false);
    c.nParams = nParams;
    c.row = s.rowWork;
    c.scoreWork = static_cast<double*>(MemAllocTemp(nParams + 1, static_cast<std::int64_t>(sizeof(double))));
}

// The signs differ by quantity: terms are summed as they are and negated on return, while the
// derivatives are subtracted into the gradient as they arrive. Any missing term or derivative ends
// the pass at once, leaving the gradient and Hessian partly summed, so callers must test the
// result before using them. With no usable entry the result is zero.
double IndexLogLikelihood(const double* b, IndexModelContext& c, bool derivatives) {
    OptimizerState& s = c.state;
    const EntryRange& range = *c.range;
    const std::int64_t n = c.n;
    if (derivatives) {
        std::fill(s.gradient, s.gradient + c.nParams, 0.0);
        std::fill(s.hinv, s.hinv + PackedSize(c.nParams), 0.0);
    }
    double sum = 0.0;
    double out[5];
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        if (!c.source.FetchRow(t, c.row)) continue;
        double a = 0.0;
        for (std::int64_t j = 0; j < n; ++j) a += c.row[j] * b[j];
        // The callback runs before the weight is set, so it cannot rely on c.weight belonging to
        // this entry.
        if (c.prepare) c.prepare(t, b, c);
        c.weight = EntryWeight(range, t);
        const double y = c.outcome[t];
        // The term callback applies c.weight itself; the derivative callbacks do not, which is why
        // the weight appears in the accumulation below.
        const double term = c.term(a, y, c);
        if (!IsValidValue(term)) return MissingValue;
        sum += term;
        if (derivatives && c.score) {
            const double g = c.score(a, y, c, c.row, c.scoreWork);
            if (!IsValidValue(g)) return MissingValue;
            VecAxpy(s.gradient, c.scoreWork, static_cast<long>(c.nParams), -c.weight);
            PackedAddScaledOuter(s.hinv, c.scoreWork, static_cast<long>(c.nParams), c.weight);
            c.residuals[t] = g;
        } else if (derivatives) {
            c.derivatives(a, y, c, out);
            for (double v : out)
                if (!IsValidValue(v)) return MissingValue;
            AccumulateEntry(c, c.row, out);
            c.residuals[t] = out[0];
            if (!c.scaleScore.empty()) c.scaleScore[t] = out[2];
        }
    }
    return -sum;
}

// Every evaluation in this driver goes through here, so a model with its own pass function has it
// used for both the derivative passes and the step's trial points.
double IndexPass(const double* b, IndexModelContext& c, bool derivatives) {
    return c.pass ? c.pass(b, c, derivatives) : IndexLogLikelihood(b, c, derivatives);
}

double IndexObjective(const double* b, void* context) {
    return IndexPass(b, *static_cast<IndexModelContext*>(context), false);
}

void IndexScoreRow(Entry t, double* row, std::int64_t count, void* data) {
    auto& c = *static_cast<IndexModelContext*>(data);
    if (c.score) {
        // Scores are recomputed at xNew instead of being read from the residuals, so xNew must
        // still hold the estimates when the covariance is formed.
        const double* b = c.state.xNew;
        double a = 0.0;
        for (std::int64_t j = 0; j < c.n; ++j) {
            // The regressors are copied out first because the score callback reads c.row, while
            // row itself is overwritten with the scores afterwards.
            c.row[j] = row[j];
            a += row[j] * b[j];
        }
        if (c.prepare) c.prepare(t, b, c);
        c.weight = EntryWeight(*c.range, t);
        const double g = c.score(a, c.outcome[t], c, c.row, c.scoreWork);
        for (std::int64_t j = 0; j < count && j < c.nParams; ++j) row[j] = IsValidValue(g) ? c.scoreWork[j] : 0.0;
        return;
    }
    const double g = c.residuals[t];
    for (std::int64_t j = 0; j < c.n && j < count; ++j) row[j] *= g;
    if (!c.scaleFixed && count > c.n) row[c.n] = c.scaleScore[t];
}

void IndexFittedPass(const EntryArray<double>& output, const double* b, IndexModelContext& c) {
    if (!c.residual) RaiseError(Msg::InternalInconsistencyInAtLine, __FILE__, __LINE__);
    const EntryRange& range = *c.range;
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!output.contains(t)) continue;
        // Set before the usability test, so that skipped entries end up missing instead of keeping
        // old contents.
        output[t] = MissingValue;
        if (!RangeEntryUsable(range, t) || !c.source.FetchRow(t, c.row)) continue;
        double a = 0.0;
        for (std::int64_t j = 0; j < c.n; ++j) a += c.row[j] * b[j];
        if (c.prepare) c.prepare(t, b, c);
        output[t] = c.residual(a, c.outcome[t], c);
    }
}

RegressorSource MakeIndexScoreSource(IndexModelContext& c, ColumnData* columns) {
    RegressorSource score = MakeColumnSource(columns, c.nParams, *c.range);
    score.rowFn = c.scoreRow ? c.scoreRow : IndexScoreRow;
    score.rowData = &c;
    return score;
}

double RunIndexNewton(IndexModelContext& c) {
    OptimizerState& s = c.state;
    const std::int64_t np = c.nParams;
    // With an iteration limit of 0 the loop is skipped and the final pass below simply evaluates
    // the starting values.
    for (std::int64_t j = 1; j <= s.iterLimit; ++j) {
        s.iteration = j;
        std::memcpy(s.x, s.xNew, static_cast<std::size_t>(np) * sizeof(double));
        double f = IndexPass(s.xNew, c, true);
        if (!IsValidValue(f)) {
            // The start of this iteration cannot be evaluated: nothing to step from.
            s.status = kStalled;
            // Iteration j did no step, so a failure at the very first point reports 0 iterations.
            s.itersDone = j - 1;
            break;
        }
        // The pass left the Hessian here; the step needs its inverse. Trial evaluations ask for no
        // derivatives, so IndexLogLikelihood leaves this matrix and the gradient intact during the
        // step.
        FactorInvertPacked(s.hinv, static_cast<long>(np), kCholInverse, nullptr, nullptr);
        std::memcpy(s.xPrev, s.xNew, static_cast<std::size_t>(np) * sizeof(double));
        std::memcpy(s.gradPrev, s.gradient, static_cast<std::size_t>(np) * sizeof(double));
        const double before = f;
        BfgsStep(f, IndexObjective, s, &c);
        s.itersDone = j;
        if (s.printIterations) ReportOptimizerIteration(s, before, f);
        if (s.status != kRunning) break;
    }
    // The derivatives, the generalized residuals and the inverse Hessian at the estimates.
    const double f = IndexPass(s.xNew, c, true);
    if (!IsValidValue(f)) {
        // The pass may have stopped halfway, so the partial Hessian is replaced by missing values
        // rather than passed on as a covariance.
        std::fill(s.hinv, s.hinv + PackedSize(np), MissingValue);
        return MissingValue;
    }
    long pivot = 0;
    const long rank = FactorInvertPacked(s.hinv, static_cast<long>(np), kCholInverse, nullptr, nullptr, &pivot);
    if (rank < np) ReportWarning(Msg::HessianAtEstimatesNotPositiveDefinite, pivot);
    return f;
}

// Elements beyond the vector's size keep what out already held: a vector of 3 with count 5 leaves
// out[3] and out[4] alone. A null ini changes nothing.
void CopyStartValues(MATRIX* ini, double* out, std::int64_t count) {
    if (!ini) return;
    std::int64_t rows = 0, cols = 0;
    auto* data = static_cast<const double*>(MATRIX::DataAndSize(ini, &rows, &cols));
    if (!data) AbandonInstruction();
    const std::int64_t size = rows * (cols > 0 ? cols : 1);
    for (std::int64_t i = 0; i < std::min(size, count); ++i) out[i] = data[i];
}
