// FILTER, FMA and DIFFERENCE: lag filters applied to a series (or written down the
// diagonals of a matrix), the Hodrick-Prescott trend, the removal of means and trends, and
// integer, seasonal and fractional differencing.
//
// FILTER and DIFFERENCE take: source series, start, end, target series (the source when
// left out), new start of the target (the output shifted by new start - start). Results
// go to a work array first, so the target may be the source.
#include "tsstats/registration.h"

#include <cmath>
#include <cstring>

#include "core/calendar.h"
#include "core/entryrange.h"
#include "core/equation.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_5xx.h"
#include "core/messages_6xx.h"
#include "core/messages_12xx.h"
#include "core/messages_14xx.h"
#include "core/messages_15xx.h"
#include "core/missing.h"
#include "core/series.h"
#include "core/state.h"
#include "eval/evaluator.h"
#include "language/instable.h"
#include "language/variables.h"
#include "language/view.h"
#include "regression/moments.h"
#include "tsstats/lagfilter.h"
#include "tsstats/seriesjob.h"

namespace {

// The words of a Choice option are numbered from 1 in the order listed, and the code below
// compares those numbers with enumerators. Reordering the words of TYPE, REMOVE or EXTEND
// therefore changes what a user's option selects unless the matching enum changes too.
constexpr OptionDescriptor kFilterOptions[] = {
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"TRUNCATE", OptionKind::Switch, 0, nullptr, 0},
    {"EXTEND", OptionKind::Choice, 0, "ZERO REPEAT RESCALE MSE", 0, {}, nullptr, "ZEROS MSEREWEIGHT"},
    {"TUNING", OptionKind::Real, 0, nullptr, 0, Above(0)},
    {"TYPE", OptionKind::Choice, 0, "GENERAL FLAT HENDERSON SPENCER HP LAGGING CENTERED", 1},
    {"WIDTH", OptionKind::Integer, 0, nullptr, 0},
    {"BY", OptionKind::Integer, 0, nullptr, 0},
    {"UNIT", OptionKind::Switch, 0, nullptr, 0, {}, "UNITSUM"},
    // A vector by name or written out (||0.25,0.5,0.25||).
    {"WEIGHTS", OptionKind::Expression, kTypeVectorReal, nullptr, 0},
    {"ENDS", OptionKind::Object, kTypeRectReal, nullptr, 0},
    {"REMOVE", OptionKind::Choice, 0, "MEAN TREND SEASONAL BOTH", 0},
};
constexpr auto kFilEquation = OptionIndex(kFilterOptions, "EQUATION");
constexpr auto kFilTruncate = OptionIndex(kFilterOptions, "TRUNCATE");
constexpr auto kFilExtend = OptionIndex(kFilterOptions, "EXTEND");
constexpr auto kFilTuning = OptionIndex(kFilterOptions, "TUNING");
constexpr auto kFilType = OptionIndex(kFilterOptions, "TYPE");
constexpr auto kFilWidth = OptionIndex(kFilterOptions, "WIDTH");
constexpr auto kFilBy = OptionIndex(kFilterOptions, "BY");
constexpr auto kFilUnit = OptionIndex(kFilterOptions, "UNIT");
constexpr auto kFilWeights = OptionIndex(kFilterOptions, "WEIGHTS");
constexpr auto kFilRemove = OptionIndex(kFilterOptions, "REMOVE");

// Values follow the word order of the TYPE option, so GENERAL is 1 and CENTERED is 7.
enum FilterType { kGeneral = 1, kFlat, kHenderson, kSpencer, kHp, kLagging, kCentered };
// Starts at 1 to match the REMOVE words, which leaves 0 free to mean that nothing is removed;
// InstrFilter tests it as a plain truth value.
enum Remove { kRemoveMean = 1, kRemoveTrend, kRemoveSeasonal, kRemoveBoth };

constexpr OptionDescriptor kFmaOptions[] = {
    {"ZERO", OptionKind::Switch, 0, nullptr, 1},
    {"EQUATION", OptionKind::Object, kTypeEquation, nullptr, 0},
    {"DIFFERENCES", OptionKind::Integer, 0, nullptr, 0},
    {"SDIFFS", OptionKind::Integer, 0, nullptr, 0},
    {"SPAN", OptionKind::Integer, 0, nullptr, 0},
    {"SCALE", OptionKind::Real, 0, nullptr, 0},
};
constexpr auto kFmaZero = OptionIndex(kFmaOptions, "ZERO");
constexpr auto kFmaEquation = OptionIndex(kFmaOptions, "EQUATION");
constexpr auto kFmaDifferences = OptionIndex(kFmaOptions, "DIFFERENCES");
constexpr auto kFmaSdiffs = OptionIndex(kFmaOptions, "SDIFFS");
constexpr auto kFmaSpan = OptionIndex(kFmaOptions, "SPAN");
constexpr auto kFmaScale = OptionIndex(kFmaOptions, "SCALE");

constexpr OptionDescriptor kDifOptions[] = {
    // DIFFS=n and FRACTION=d are the order D by other names.
    {"D", OptionKind::Real, 0, nullptr, 0, {}, "DIFFS FRACTION"},
    {"SDIFFS", OptionKind::Integer, 0, nullptr, 0},
    {"SPAN", OptionKind::Integer, 0, nullptr, 0},
    {"CENTER", OptionKind::Switch, 0, nullptr, 0},
    {"STANDARDIZE", OptionKind::Switch, 0, nullptr, 0},
    {"PADDING", OptionKind::Real, 0, nullptr, 0},
};
constexpr auto kDifD = OptionIndex(kDifOptions, "D");
constexpr auto kDifSdiffs = OptionIndex(kDifOptions, "SDIFFS");
constexpr auto kDifSpan = OptionIndex(kDifOptions, "SPAN");
constexpr auto kDifCenter = OptionIndex(kDifOptions, "CENTER");
constexpr auto kDifStandardize = OptionIndex(kDifOptions, "STANDARDIZE");
constexpr auto kDifPadding = OptionIndex(kDifOptions, "PADDING");

// The calendar's frequency number: periods a year on a dated calendar, 0 undated.
std::int64_t FrequencyNumber() {
    // Callers use the 0 in different ways: the Hodrick-Prescott default falls back to its annual
    // value, the seasonal span is raised to 1, and the differencing instructions use it as the
    // span when SPAN is absent or 0.
    return TheWorkspace().calendar.type == kCalUndated ? 0 : TheWorkspace().calendar.frequency;
}

// Parameter 4, or the source itself.
SERIES* Target(const InstructionView& p, const SeriesJob& job) {
    return p.ParameterGiven(4) ? p.SeriesNamed(4, true, "Writing") : job.source;
}

// Takes one of four routes into the work array, in this precedence: the Hodrick-Prescott trend,
// removal of means or trend, a filter that copes with missing terms, and the plain lag filter. The
// weights are built before the range is resolved, because the range depends on how far the filter
// reaches.
void InstrFilter() {
    const InstructionView p;
    const int type = p.OptionInteger(kFilType) > 0 ? static_cast<int>(p.OptionInteger(kFilType)) : kGeneral;
    // TYPE=HP overrides REMOVE, so at most one of the two is active from here on.
    const int remove = type == kHp ? 0 : static_cast<int>(p.OptionInteger(kFilRemove));
    const std::int64_t width = p.OptionInteger(kFilWidth);
    LagFilter filter;
    // One weight of 1 at lag 0 leaves a series unchanged and needs no neighbouring entries. The HP
    // and REMOVE routes keep this filter just so that ResolveSeriesJob sees no lags.
    filter.Add(0, 1.0);
    if (!remove && type != kHp) {
        // WEIGHTS counts only with LAGGING or CENTERED; with another TYPE it is ignored and the
        // switch below chooses the filter.
        if (p.OptionGiven(kFilWeights) && (type == kLagging || type == kCentered)) {
            Word valueType = 0;
            EvaluateExpression(&valueType, p.GivenCode(kFilWeights));
            // The result is read as a matrix pointer only once its type says vector; anything else
            // is handed on as null.
            auto* weights = KindOf(static_cast<TypeCode>(valueType)) == kKindVector ? ResultEntry().Pointer<MATRIX>() : nullptr;
            filter = FilterFromWeightVector(weights, "WEIGHTS", type == kCentered, p.Switch(kFilUnit));
        } else {
            switch (type) {
                case kFlat:
                case kCentered:
                    // FLAT and CENTERED without WEIGHTS give the same moving average, from WIDTH
                    // and BY.
                    filter = CentredMovingAverage(width, p.OptionInteger(kFilBy));
                    break;
                case kHenderson:
                    filter = HendersonWeights(width);
                    break;
                case kSpencer: {
                    // A width of 0 stands for not given and selects the 15-term filter.
                    const std::int64_t n = width == 0 ? 15 : width;
                    if (n != 15 && n != 21) ReportWarning(Msg::FiltersHaveTerms, "SPENCER", "15 or 21");
                    filter = SpencerWeights(n);
                    break;
                }
                case kLagging:
                    filter = OneSidedAverage(width);
                    break;
                default:
                    filter = BuildFilterWeights(p.GivenObject<EQUATION>(kFilEquation));
                    break;
            }
        }
    }
    const bool truncate = p.Switch(kFilTruncate);
    const int extend = static_cast<int>(p.OptionInteger(kFilExtend));
    // The plain lag filter is the one route for which this is false. ResolveSeriesJob receives it
    // negated, so only that route passes true, as DIFFERENCE does.
    const bool wholeRange = truncate || extend > 0 || remove || type == kHp;
    const SeriesJob job = ResolveSeriesJob(p, filter.highestLag, filter.lowestLag, !wholeRange);
    const EntryRange& range = job.range;
    EntryArray<double> work = ZeroedWork(range);
    const EntryArray<double>& x = job.source->Storage();
    // TUNING has two meanings: the smoothing parameter under HP, and the tuning value of the
    // missing-term filter, where 3.5 is the default.
    const double* tuning = p.GivenReal(kFilTuning);
    if (type == kHp) {
        const std::int64_t f = FrequencyNumber();
        // The default is 100 times the squared frequency: 1600 for quarterly data (f = 4), 14400
        // for monthly (f = 12), and 100 for annual or undated data.
        const double lambda = tuning ? *tuning : f > 0 ? 100.0 * static_cast<double>(f * f) : 100.0;
        if (!HodrickPrescottFilter(x, work, range, lambda)) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    } else if (remove) {
        // With a span of 1 all entries belong to one season, so MEAN and TREND work with a single
        // mean. SEASONAL and BOTH take WIDTH when it is at least 1, otherwise the calendar's
        // frequency.
        std::int64_t span = 1;
        if (remove == kRemoveSeasonal || remove == kRemoveBoth) span = width >= 1 ? width : FrequencyNumber();
        // A span below one has no seasons to remove: only the mean is.
        RemoveSeasonalMeans(x, work, range, std::max<std::int64_t>(span, 1), remove == kRemoveTrend || remove == kRemoveBoth);
    } else if (truncate || extend > 0) {
        // TRUNCATE wins when EXTEND is given as well. The cast relies on the EXTEND words standing
        // in the order of the MissingTermMode values.
        const auto mode = truncate ? MissingTermMode::Drop : static_cast<MissingTermMode>(extend);
        ApplyFilterWithMissing(x, work, range, filter, &TheWorkspace().calendar, mode, tuning ? *tuning : 3.5);
    } else {
        ApplyLagFilter(x, work, range, filter, &TheWorkspace().calendar);
    }
    WriteShifted(Target(p, job), job, work);
}

// Writes the same filter into successive rows, moving one column right per row. With weights 1 at
// lag 0 and -1 at lag 1, starting at the top left, the first row gets 1, -1 in columns 1 and 2,
// and the second row gets them in columns 2 and 3.
void InstrFma() {
    const InstructionView p;
    const std::int64_t d = p.OptionInteger(kFmaDifferences), sd = p.OptionInteger(kFmaSdiffs);
    LagFilter filter;
    // Either differencing option takes precedence over EQUATION, which is then not read.
    if (d != 0 || sd != 0) {
        std::int64_t span = p.OptionInteger(kFmaSpan);
        if (span == 0) span = FrequencyNumber();
        filter = BuildDifferenceFilter(static_cast<int>(d), static_cast<int>(sd), static_cast<int>(span));
    } else {
        filter = BuildFilterWeights(p.GivenObject<EQUATION>(kFmaEquation));
    }
    if (const double* scale = p.GivenReal(kFmaScale))
        for (double& w : filter.weights) w *= *scale;
    auto* matrix = p.ArrayParameter(1, {kTypeRectReal});
    if (!matrix) RaiseErrorHere(Msg::ObjectOrArrayDoesNotExist);
    if (!matrix->IsDimensioned()) RaiseErrorHere(Msg::ArrayHasNotBeenDimensioned, p.ParameterWord(1).c_str());
    auto* data = static_cast<double*>(matrix->data);
    const std::int64_t rows = matrix->rows, columns = matrix->columns;
    // With ZERO off the old contents stay, so several FMA calls can fill different blocks of one
    // matrix. Cells the filter reaches are overwritten, not added to.
    if (p.Switch(kFmaZero)) std::fill(data, data + rows * columns, 0.0);
    auto given = [&](int i) { return p.ParameterGiven(i) ? p.ParameterInteger(i) : 0; };
    // Parameters count from 1 and the loop from 0; an omitted, zero or negative value means the
    // first row or column.
    const std::int64_t r0 = given(2) > 0 ? given(2) - 1 : 0;
    const std::int64_t c0 = given(3) > 0 ? given(3) - 1 : 0;
    // The last row, counted from 1 and included, is already the exclusive bound of a loop from 0:
    // lastrow 5 covers rows 0 to 4. It is held to the matrix's row count.
    const std::int64_t last = given(4) >= 1 ? std::min(given(4), rows) : rows;
    for (std::int64_t row = r0, column = c0; row < last; ++row, ++column)
        for (std::size_t k = 0; k < filter.lags.size(); ++k) {
            // Negative lags (leads) fall left of the diagonal. Weights landing outside the matrix
            // are dropped, which cuts the filter short at the edges.
            const std::int64_t c = column + filter.lags[k];
            // Storage runs down the columns: with 10 rows, row 1 of column 2 (both from 0) is
            // element 21.
            if (c >= 0 && c < columns) data[c * rows + row] = filter.weights[k];
        }
}

// Works in up to three stages on one work array: an integer difference or a plain copy, then
// centring or standardising, then the fractional difference. The order matters, since the
// fractional stage uses the centred values.
void InstrDifference() {
    const InstructionView p;
    const double* d = p.OptionGiven(kDifD) ? p.OptionReal(kDifD) : nullptr;
    const std::int64_t sd = p.OptionInteger(kDifSdiffs);
    const bool centre = p.Switch(kDifCenter), standardise = p.Switch(kDifStandardize);
    // The defaults give a first difference when no option is set. SDIFFS alone means no regular
    // difference, and CENTER or STANDARDIZE alone means no differencing at all. A D holding a
    // missing value counts as not given.
    bool integer = true;
    std::int64_t order = 1;
    if (d && IsValidValue(*d)) {
        // Only non-negative whole numbers take the integer route: D=2 does, while D=0.4 and D=-1
        // go to the fractional one.
        integer = *d >= 0.0 && std::floor(*d) == *d;
        order = integer ? static_cast<std::int64_t>(*d) : 0;
    } else if (sd != 0) {
        order = 0;
    } else if (centre || standardise) {
        integer = false;
    }
    LagFilter filter;
    if (integer) {
        std::int64_t span = p.OptionInteger(kDifSpan);
        if (span == 0) span = FrequencyNumber();
        // Tested before the orders are narrowed to int below.
        if (order > 1000 || sd > 1000 || span < 0) RaiseErrorHere(Msg::RealValueNotAllowed, "D", d ? *d : static_cast<double>(order), ">= 0 and at most 1000");
        filter = BuildDifferenceFilter(static_cast<int>(order), static_cast<int>(sd), static_cast<int>(span));
    } else {
        filter.Add(0, 1.0);
        // Whole values from 0 up never reach this test, so it stops values such as 1.5 or -1.2,
        // while -1 itself is allowed.
        if (d && IsValidValue(*d) && (*d < -1.0 || *d >= 1.0)) RaiseErrorHere(Msg::RealValueNotAllowed, "D/FRACTION", *d, ">=-1 and <1");
    }
    const SeriesJob job = ResolveSeriesJob(p, filter.highestLag, filter.lowestLag, true);
    const EntryRange& range = job.range;
    EntryArray<double> work = ZeroedWork(range);
    const EntryArray<double>& x = job.source->Storage();
    if (integer) {
        ApplyLagFilter(x, work, range, filter, &TheWorkspace().calendar);
    } else {
        // The copy covers the whole range, entries the source does not store becoming missing, so
        // the later stages can work in place.
        for (Entry t = range.start; t <= range.end; ++t) {
            const double* v = x.at(t);
            work[t] = v ? *v : MissingValue;
        }
    }
    if (centre || standardise) {
        double sums[3] = {0.0, 0.0, 0.0};
        const std::int64_t n = SeriesPowerSums(work, range, 2, true, sums);
        SetScalarVariable("%MEAN", sums[1]);
        SetScalarVariable("%NOBS", n);
        double scale = 1.0;
        if (standardise) {
            // Stops before a division by zero when there are fewer than two usable values or they
            // are all equal. Written as a negated test, it also catches a NaN. %MEAN and %NOBS are
            // already set by then.
            if (!(n > 1 && sums[2] > 0.0)) RaiseErrorHere(Msg::ValuesHaveNoVariation);
            // Turns a mean squared deviation with divisor n into the variance with divisor n - 1.
            // For 1, 2, 3 the former is 2/3, and 3 * (2/3) / 2 gives 1.
            const double variance = static_cast<double>(n) * sums[2] / static_cast<double>(n - 1);
            scale = 1.0 / std::sqrt(variance);
            SetScalarVariable("%VARIANCE", variance);
        }
        // Entries that are missing or not usable in the range come out as missing. With CENTER
        // alone the scale stays 1 and only the mean is taken off.
        for (Entry t = range.start; t <= range.end; ++t)
            work[t] = RangeEntryUsable(range, t) && IsValidValue(work[t]) ? (work[t] - sums[1]) * scale : MissingValue;
    }
    if (!integer && d && IsValidValue(*d)) {
        // After centring, the default padding of 0 equals the series mean.
        const double pad = p.GivenReal(kDifPadding) ? *p.GivenReal(kDifPadding) : 0.0;
        // A negative order is raised by one to lie in [0, 1) and the running sum below makes up
        // for it: D=-0.4 is differenced with order 0.6 and then summed, and D=-1 is order 0
        // followed by the sum.
        FractionalDifference(work, work, range, *d >= 0.0 ? *d : *d + 1.0, pad);
        if (*d < 0.0) {
            // (1 - L)^(d + 1) summed: (1 - L)^d.
            double sum = 0.0;
            for (Entry t = range.start; t <= range.end; ++t) work[t] = sum += work[t];
        }
    }
    WriteShifted(Target(p, job), job, work);
}

}  // namespace

std::span<const InstructionRecord> FilterInstructionRecords() {
    // Static storage keeps the table alive after the return, as the span only points at it.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("FILTER", kFilterOptions, "FILTER(options) series start end target newstart", InstrFilter),
        MakeInstructionRecord("FMA", kFmaOptions, "FMA(options) matrix firstrow firstcolumn lastrow", InstrFma),
        MakeInstructionRecord("DIFFERENCE", kDifOptions, "DIFFERENCE(options) series start end target newstart",
                              InstrDifference),
    };
    return kRecords;
}
