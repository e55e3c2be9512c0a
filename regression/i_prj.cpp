// PRJ: the projection x'b of the last estimation's regressors and coefficients over a
// range, shifted by a limit and scaled, with its standard error, the quadratic form x'Vx,
// the residual, and the density, distribution function, Mills ratio, its derivative and
// the score weight of a normal, logistic or extreme-value distribution at it; once more
// at the regressors' means or at a given point into reserved variables. Prints nothing.
#include "regression/registration.h"

#include <cmath>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_14xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/distributions.h"
#include "numeric/matops.h"
#include "regression/regresults.h"
#include "regression/regterms.h"
#include "sources/himemory/himemory.h"

namespace {

// The option list of the instruction. An entry of Object kind names a variable and one of
// Expression kind is code that LimitValues evaluates entry by entry, so a limit may vary over the
// range.
constexpr OptionDescriptor kOwnOptions[] = {
    {"SCALE", OptionKind::Real, 0, nullptr, 0},
    {"DENSITY", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"CDF", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"MILLS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"DMILLS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"WEIGHT", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"LOWER", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"UPPER", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"TRUNCATE", OptionKind::Expression, kTypeReal, nullptr, 0},
    {"TOP", OptionKind::Switch, 0, nullptr, 0},
    {"STDERRS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"XVX", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
    {"DIST", OptionKind::Choice, 0, "PROBIT LOGIT EXTREME", 1},
    {"XVECTOR", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"ATMEAN", OptionKind::Switch, 0, nullptr, 0},
    {"COEFFS", OptionKind::Object, kTypeVectorReal, nullptr, 0},
    {"RESIDS", OptionKind::Object, kTypeSeriesReal, nullptr, 0},
};
// The own options and the sample group form one list, and the indices below are positions in this
// joined list. They are looked up by name, so entries can be added or moved without renumbering
// anything.
constexpr auto kOptions = JoinOptions(kOwnOptions, kSmplGroup);
// WEIGHT here is an output series, not the sample group's.
constexpr SampleSlots kSample{OptionIndex(kOptions, "SMPL"), NoOption(OptionKind::Expression),
                              NoOption(OptionKind::Expression)};
constexpr auto kOptScale = OptionIndex(kOptions, "SCALE");
constexpr auto kOptDensity = OptionIndex(kOptions, "DENSITY");
constexpr auto kOptCdf = OptionIndex(kOptions, "CDF");
constexpr auto kOptMills = OptionIndex(kOptions, "MILLS");
constexpr auto kOptDmills = OptionIndex(kOptions, "DMILLS");
constexpr auto kOptWeight = OptionIndex(kOptions, "WEIGHT");
constexpr auto kOptLower = OptionIndex(kOptions, "LOWER");
constexpr auto kOptUpper = OptionIndex(kOptions, "UPPER");
constexpr auto kOptTruncate = OptionIndex(kOptions, "TRUNCATE");
constexpr auto kOptTop = OptionIndex(kOptions, "TOP");
constexpr auto kOptStderrs = OptionIndex(kOptions, "STDERRS");
constexpr auto kOptXvx = OptionIndex(kOptions, "XVX");
constexpr auto kOptDist = OptionIndex(kOptions, "DIST");
constexpr auto kOptXvector = OptionIndex(kOptions, "XVECTOR");
constexpr auto kOptAtmean = OptionIndex(kOptions, "ATMEAN");
constexpr auto kOptCoeffs = OptionIndex(kOptions, "COEFFS");
constexpr auto kOptResids = OptionIndex(kOptions, "RESIDS");

// The values follow the order of the words in the DIST entry of kOwnOptions, so the two must
// change together. ValuesAt treats anything other than kLogit and kExtreme as the normal.
enum { kProbit = 1, kLogit = 2, kExtreme = 3 };

// Everything ValuesAt derives from one z. Each field starts as missing, so a value that cannot be
// computed is written out as missing rather than as zero.
struct ProjectionValues {
    double density = MissingValue;
    double cdf = MissingValue;
    double ratio = MissingValue;
    double ratioDerivative = MissingValue;
    double weight = MissingValue;
};

// Evaluates the chosen distribution at z, which must already be shifted and scaled. A missing z
// returns at once with all fields missing, so callers need no test of their own.
ProjectionValues ValuesAt(double z, int dist) {
    ProjectionValues v;
    if (!IsValidValue(z)) return v;
    if (dist == kLogit) {
        // For the logistic, density / F reduces to 1 - F and density / (F(1 - F)) to 1, so no
        // quotient is formed that could divide by zero in a tail. At z = 0, F is 0.5, the density
        // 0.25, the ratio 0.5 and its derivative -0.25.
        const double F = 1.0 / (1.0 + std::exp(-z));
        v.cdf = F;
        v.density = F * (1.0 - F);
        v.ratio = 1.0 - F;
        v.ratioDerivative = -(1.0 - F) * F;
        v.weight = 1.0;
    } else if (dist == kExtreme) {
        const double ez = std::exp(z);
        // F is 1 - exp(-e^z). Using expm1 keeps its digits when e^z is tiny, where subtracting
        // from 1 would round to zero.
        const double F = -std::expm1(-ez);
        v.cdf = F;
        v.density = ez * std::exp(-ez);
        // When e^z underflows, F is 0 and the ratio, its derivative and the weight stay missing.
        // At z = 0, F is 0.632, the density 0.368, the ratio 0.582, its derivative 0 - 0.582² =
        // -0.339 and the weight 1.582.
        v.ratio = F > 0.0 ? v.density / F : MissingValue;
        v.ratioDerivative = IsValidValue(v.ratio) ? (1.0 - ez) * v.ratio - v.ratio * v.ratio : MissingValue;
        v.weight = F > 0.0 ? ez / F : MissingValue;
    } else {
        double lower = 0.0, upper = 0.0;
        NormalCdf(z, &lower, &upper);
        v.density = 0.3989422804014327 * std::exp(-0.5 * z * z);
        v.cdf = lower;
        // The weight divides by the upper tail, which can reach zero for a large z, hence the
        // test.
        if (upper > 0.0) {
            MillsRatio(&z, &v.ratio, &v.ratioDerivative);
            v.weight = v.ratio / upper;
        } else {
            // F is 1 to machine precision: the ratio of the other tail.
            const double minus = -z;
            MillsRatio(&minus, &v.ratio, &v.ratioDerivative);
            v.weight = v.ratio;
        }
    }
    return v;
}

// An output series option: the series named, made when it is new.
SERIES* OutputSeries(const InstructionView& p, ObjectOption k) {
    return p.OptionGiven(k) ? p.SeriesOption(k, true) : nullptr;
}

// Turns an output series into a writable array over the range. A null series gives an empty array,
// and the main loop reads emptiness as "not asked for". A failed preparation must therefore
// abandon the instruction, or the output would be skipped silently.
EntryArray<double> Prepare(SERIES* s, const EntryRange& range) {
    if (!s) return {};
    EntryArray<double> out = PrepareSeriesForWriting(s, range);
    if (out.empty()) AbandonInstruction();
    return out;
}

// A limit per entry; empty when the option is absent or has no value at the start.
EntryArray<double> LimitValues(const InstructionView& p, CodeOption k, EntryRange& range) {
    // An empty result means no limit at all: the projection is then formed as if the option had
    // not been given.
    if (!p.OptionGiven(k)) return {};
    ExpressionCode* code = p.OptionCode(k);
    double first = MissingValue;
    if (!code || !EvaluateRealAtEntry(code, range.start, &first)) return {};
    return EvaluateOverRange(range, code, kCheckNone);
}

// Fetches a vector that must match the regressors one for one. It has to exist and be dimensioned,
// and n is handed to CheckedData as the number of rows.
const double* VectorOption(const InstructionView& p, ObjectOption k, std::int64_t n) {
    MATRIX* v = p.OptionObject<MATRIX>(k);
    if (!v) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!v->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, v->Name());
    return static_cast<const double*>(MATRIX::CheckedData(v, n, 1));
}

// Runs in a fixed order: pick the estimation's terms and coefficients, settle the range, mask
// unusable entries, evaluate limits, prepare outputs, then make one pass over the entries. The
// regressor means gathered in that pass feed the point evaluation at the end.
void InstrPrj() {
    const InstructionView p;
    const RegResults& stored = LastRegression();
    if ((stored.flags & 0x04) == 0) RaiseErrorHere(Msg::NoLastRegression);
    if (p.OptionGiven(kOptResids) && (stored.flags & kResultProjectable) == 0)
        RaiseErrorHere(Msg::DoesNotApplyAfter, "PRJ(RESIDS option)", "the preceding type of estimation instruction");
    RegResults r = CopyLastRecord();
    RegResults::LoadLast(r);
    // The count, the terms and the coefficients must all come from the same source, either the
    // estimation itself or its saved equation, because they are indexed together below.
    const bool own = (r.flags & kResultLinear) != 0;
    const std::int64_t n = own ? r.regressors : r.savedEquationCount;
    const RegressorTerm* terms = own ? r.terms : r.savedEquationTerms;
    const double* b = own ? r.coefficients : r.savedEquationCoefficients;
    // Only the coefficients are replaced. The covariance remains that of the estimation, so x'Vx
    // and the standard errors do not change with COEFFS.
    if (p.OptionGiven(kOptCoeffs)) b = VectorOption(p, kOptCoeffs, n);
    // The covariance of least squares is scaled by the residual variance, and the standard
    // error of a least-squares projection is that of a forecast (the residual variance
    // added). After other estimators it is the standard error of the index alone: the
    // binary and discrete choice models have no residual variance to add.
    const bool scaled = r.statisticForm == 1;
    const double sigma2 = (r.flags & kResultProjectable) ? r.residualVariance : 0.0;
    const double c = scaled ? r.residualVariance : 1.0;

    // The range.
    EntryRange range;
    p.RangeParameters(2, range);
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    // Each end is defaulted separately: the one given, else that of the sample in force, else that
    // of the estimation. Giving only a start thus keeps the default end.
    if (!startGiven) range.start = TheWorkspace().sampleInForce && TheWorkspace().sample.start != kNotGiven ? TheWorkspace().sample.start : r.range.start;
    if (!endGiven) range.end = TheWorkspace().sampleInForce && TheWorkspace().sample.end != kNotGiven ? TheWorkspace().sample.end : r.range.end;
    if (!ApplyRangeDefaults(range)) AbandonInstruction();
    // Ends that cross are reported as running backwards only if both were given. Otherwise a
    // default supplied one of them, and the message names the start instead.
    if (range.end < range.start) {
        if (startGiven && endGiven) RaiseErrorHere(Msg::RangeToRunsBackwards, range.start, range.end);
        RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    }
    if (!ApplySmplOption(p, kSample, range)) AbandonInstruction();
    // An entry where some regressor is missing is masked out here, so the loop can form x'b and
    // the sums without testing each value. This needs the final range.
    for (std::int64_t i = 0; i < n; ++i)
        if (!MaskMissingEntries(range, terms[i].series, terms[i].lag)) AbandonInstruction();
    const EntryArray<double> upper = LimitValues(p, kOptUpper, range);
    const EntryArray<double> lower = LimitValues(p, kOptLower, range);
    const EntryArray<double> threshold = LimitValues(p, kOptTruncate, range);

    // The outputs.
    SERIES* fitted = p.SeriesNamed(1, true, "Writing");
    EntryArray<double> zOut = Prepare(fitted, range), stdOut = Prepare(OutputSeries(p, kOptStderrs), range),
                       densityOut = Prepare(OutputSeries(p, kOptDensity), range),
                       cdfOut = Prepare(OutputSeries(p, kOptCdf), range),
                       millsOut = Prepare(OutputSeries(p, kOptMills), range),
                       dmillsOut = Prepare(OutputSeries(p, kOptDmills), range),
                       weightOut = Prepare(OutputSeries(p, kOptWeight), range),
                       xvxOut = Prepare(OutputSeries(p, kOptXvx), range),
                       residOut = Prepare(OutputSeries(p, kOptResids), range);
    // Only the residuals read the dependent variable, so its data are required only when RESIDS is
    // given.
    if (!residOut.empty() && !SeriesEnsureRange(r.dependent, range, "Using")) AbandonInstruction();
    const bool distribution = !densityOut.empty() || !cdfOut.empty() || !millsOut.empty() || !dmillsOut.empty() ||
                              !weightOut.empty();

    // At least one element is allocated, so the pointers passed on refer to real storage even with
    // no regressors.
    std::vector<ColumnData> columns(static_cast<std::size_t>(n > 0 ? n : 1));
    ResolveTermDataPointers(terms, n, columns.data(), {}, {});
    const double* scale = p.OptionGiven(kOptScale) ? p.OptionReal(kOptScale) : nullptr;
    // A missing or zero SCALE counts as 1, which avoids dividing by zero. A SCALE of 2 gives an
    // inverse of 0.5.
    const double inverse = scale && IsValidValue(*scale) && *scale != 0.0 ? 1.0 / *scale : 1.0;
    const int dist = p.OptionInteger(kOptDist) > 0 ? static_cast<int>(p.OptionInteger(kOptDist)) : kProbit;
    std::vector<double> x(static_cast<std::size_t>(n > 0 ? n : 1)), sum(static_cast<std::size_t>(n > 0 ? n : 1), 0.0);
    std::int64_t count = 0;
    // Reads a limit as missing where its array does not reach the entry.
    auto at = [](const EntryArray<double>& a, Entry t) { return a.contains(t) ? a[t] : MissingValue; };
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        double xb = 0.0;
        for (std::int64_t i = 0; i < n; ++i) {
            // The whole row is kept in x because the quadratic form needs it after x'b is done.
            x[static_cast<std::size_t>(i)] = columns[static_cast<std::size_t>(i)].At(t);
            sum[static_cast<std::size_t>(i)] += x[static_cast<std::size_t>(i)];
            xb += x[static_cast<std::size_t>(i)] * b[i];
        }
        ++count;
        // LOWER takes precedence over UPPER, and both over TRUNCATE; TOP is looked at only when
        // neither of the first two applies. With x'b = 3, a limit of 1 and SCALE 2, LOWER gives (3
        // - 1) * 0.5 = 1 and UPPER gives -1, as the sign is reversed.
        double offset = 0.0, factor = inverse;
        if (!lower.empty()) {
            offset = -at(lower, t);
        } else if (!upper.empty()) {
            offset = -at(upper, t);
            factor = -inverse;
        } else {
            if (!threshold.empty()) offset = -at(threshold, t);
            if (p.Switch(kOptTop)) factor = -inverse;
        }
        // An offset that is not valid makes z missing, and through ValuesAt the distribution
        // outputs too. The standard error and x'Vx do not depend on z and are still written.
        const double z = IsValidValue(offset) ? (xb + offset) * factor : MissingValue;
        if (!zOut.empty()) zOut[t] = z;
        if (!residOut.empty()) {
            const double* y = SeriesEntryAddress(r.dependent, t);
            residOut[t] = y && IsValidValue(*y) && IsValidValue(z) ? factor * *y - z : MissingValue;
        }
        if (!stdOut.empty() || !xvxOut.empty()) {
            const double q = QuadFormPacked(r.covariance, x.data(), static_cast<long>(n));
            if (!xvxOut.empty()) xvxOut[t] = q;
            // With q = 0.05 and a residual variance of 4 that both scales and is added, this is
            // sqrt(0.05 * 4 + 4) = 2.05; with neither it is sqrt(0.05) = 0.22. SCALE and the
            // limits do not enter.
            if (!stdOut.empty()) stdOut[t] = std::sqrt(q * c + sigma2);
        }
        if (distribution) {
            const ProjectionValues v = ValuesAt(z, dist);
            if (!densityOut.empty()) densityOut[t] = v.density;
            if (!cdfOut.empty()) cdfOut[t] = v.cdf;
            if (!millsOut.empty()) millsOut[t] = v.ratio;
            if (!dmillsOut.empty()) dmillsOut[t] = v.ratioDerivative;
            if (!weightOut.empty()) weightOut[t] = v.weight;
        }
    }
    // Turns the sums into means over the entries used. With no usable entry the division is
    // skipped and the means stay zero.
    if (count > 0)
        for (double& s : sum) s /= static_cast<double>(count);
    // Set on every completed run, whether or not a point evaluation follows.
    SetMatrixVariable("%MEANV", n, 1, sum.data());

    // The point evaluation.
    if (p.OptionGiven(kOptXvector) || p.Switch(kOptAtmean)) {
        // The means are the starting point, so ATMEAN alone needs nothing more; XVECTOR overrides
        // them when both are given.
        std::vector<double> x0 = sum;
        if (p.OptionGiven(kOptXvector)) {
            auto* point = const_cast<double*>(VectorOption(p, kOptXvector, n));
            for (std::int64_t i = 0; i < n; ++i) {
                // A missing element of the given point stands for that regressor's mean. The mean
                // is also stored in the named vector itself, so the variable is changed by the
                // instruction.
                if (!IsValidValue(point[i])) point[i] = sum[static_cast<std::size_t>(i)];
                x0[static_cast<std::size_t>(i)] = point[i];
            }
        }
        double fit = 0.0;
        for (std::int64_t i = 0; i < n; ++i) fit += x0[static_cast<std::size_t>(i)] * b[i];
        // Only SCALE is applied to the point's fit; the limits belong to entries of the range and
        // play no part here.
        fit *= inverse;
        const double q = QuadFormPacked(r.covariance, x0.data(), static_cast<long>(n));
        const ProjectionValues v = ValuesAt(fit, dist);
        SetScalarVariable("%PRJFIT", fit);
        SetScalarVariable("%PRJSTDERR", std::sqrt(q * c + sigma2));
        SetScalarVariable("%PRJDENSITY", v.density);
        SetScalarVariable("%PRJCDF", v.cdf);
    }
}

}  // namespace

// The record array is static because the returned span only refers to it and must stay valid after
// the call.
std::span<const InstructionRecord> PrjInstructionRecords() {
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("PRJ", kOptions, "PRJ(options) fitted start end", InstrPrj),
    };
    return kRecords;
}
