// VCV: the covariance matrix of a list of series over a range (the residuals of a system,
// say). RATIO: the likelihood-ratio test of the residual covariances of a restricted and
// an unrestricted system, with a small-sample multiplier correction.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/entryrange.h"
#include "core/errors.h"
#include "core/matrix.h"
#include "core/messages_2xx.h"
#include "core/messages_5xx.h"
#include "core/messages_12xx.h"
#include "core/messages_14xx.h"
#include "core/messages_15xx.h"
#include "core/series.h"
#include "language/cards.h"
#include "language/instable.h"
#include "language/optiongroups.h"
#include "language/variables.h"
#include "language/view.h"
#include "numeric/cholesky.h"
#include "numeric/distributions.h"
#include "regression/regresults.h"
#include "regression/termlabels.h"
#include "sources/formatio/printf.h"
#include "tsmodels/forecast_driver.h"
#include "tsmodels/registration.h"

using namespace tsmodels;

namespace {

// Computes covariance matrices of lists of series and the likelihood-ratio test built on two of
// them. SeriesCard reads a list and ListRange finds the entries all its series can use;
// CrossProducts then relies on that and reads the series without checking addresses. VCV makes one
// pass through these steps and publishes the matrix and its summary variables. RATIO reads two
// lists, puts them on one common range, and compares the log determinants of their uncentered
// matrices. Matrices travel between the functions in packed form, the lower triangle by rows.
std::vector<SERIES*> SeriesCard() {
    int count = 0;
    SERIES** series = reinterpret_cast<SERIES**>(ReadSupplementaryCardArray(kTypeSeriesReal, 0, &count, true));
    // A null array is taken as an empty list, which both callers report as an error.
    return std::vector<SERIES*>(series, series + (series ? count : 0));
}

// The range every series can use: trimmed to each, the SMPL mask, the entries where one
// of them is missing, where SPREAD is missing or not positive and where WEIGHT is missing
// or negative (the weights only choose entries).
EntryRange ListRange(const InstructionView& p, const SampleSlots& sample, const std::vector<SERIES*>& series) {
    EntryRange range;
    p.RangeParameters(1, range);
    // Recorded before the range is trimmed, because trimming can fill in the ends and hide whether
    // the user gave them.
    const bool startGiven = range.start != kNotGiven, endGiven = range.end != kNotGiven;
    // Each series narrows the range left by the one before, so the result is what they have in
    // common.
    for (SERIES* s : series)
        if (!TrimRangeToSeries(range, s, 0)) AbandonInstruction();
    // The ends are settled here, before the steps below rule out single entries within them.
    CompleteSeriesRange(range, startGiven, endGiven);
    if (!ApplySmplOption(p, sample, range)) AbandonInstruction();
    for (SERIES* s : series)
        if (!MaskMissingEntries(range, s, 0)) AbandonInstruction();
    ApplySpreadAndWeight(p, sample, range);
    // This guarantees at least one usable entry, on which the division by T in CrossProducts
    // depends.
    if (CountRangeEntries(range) <= 0) RaiseErrorHere(Msg::RangeStartingAtHoldsNoUsable, range.start);
    return range;
}

// (1/T) times the sum of x_t x_t' over the usable entries (packed), each x_t divided by
// the square root of the range's spread when it has one; about the means (of the scaled
// rows) when asked, the means going to `means`.
std::vector<double> CrossProducts(const std::vector<SERIES*>& series, const EntryRange& range, bool center,
                                  std::vector<double>* means) {
    const std::size_t n = series.size();
    // Three series need 3 * 4 / 2 = 6 values, for the pairs 00, 10, 11, 20, 21 and 22.
    std::vector<double> S(n * (n + 1) / 2, 0.0), mean(n, 0.0), x(n);
    // Counts the usable entries, not the length of the range, and no degrees of freedom are taken
    // off.
    const double T = static_cast<double>(CountRangeEntries(range));
    auto row = [&](Entry t) {
        // Each row is divided by the square root of its spread: a value of 6 with spread 4 becomes
        // 3. An empty spread array means no scaling.
        const double scale = range.spread.empty() ? 1.0 : 1.0 / std::sqrt(range.spread[t]);
        for (std::size_t k = 0; k < n; ++k) x[k] = *SeriesEntryAddress(series[k], t) * scale;
    };
    // The means need a full pass of their own before any deviation can be formed. Without
    // centering they stay zero, and the subtraction below changes nothing.
    if (center)
        for (Entry t = range.start; t <= range.end; ++t) {
            if (!RangeEntryUsable(range, t)) continue;
            row(t);
            for (std::size_t k = 0; k < n; ++k) mean[k] += x[k] / T;
        }
    for (Entry t = range.start; t <= range.end; ++t) {
        if (!RangeEntryUsable(range, t)) continue;
        row(t);
        for (std::size_t k = 0; k < n; ++k) x[k] -= mean[k];
        std::size_t at = 0;
        // The order of the two loops sets the packed layout, which the factoring and sigma
        // routines are handed. Rows (1, 2) and (3, 6) give 5, 10, 20 uncentered; about the means 2
        // and 4 they give 1, 2, 4.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j <= i; ++j) S[at++] += x[i] * x[j] / T;
    }
    if (means) *means = mean;
    return S;
}

constexpr OptionDescriptor kVcvOwnOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"CENTER", OptionKind::Switch, 0, nullptr, 0},
    {"MATRIX", OptionKind::Object, kTypeSymmetricReal, nullptr, 0},
    {"WINDOW", OptionKind::Text, 0, nullptr, 0},
};
// The sample options are appended to the instruction's own, and positions must be looked up in
// this joined table, which is the one registered.
constexpr auto kVcvOptions = JoinOptions(kVcvOwnOptions, kSampleGroup);
constexpr SampleSlots kVcvSample = SampleOptionSlots(kVcvOptions);
constexpr auto kVPrint = OptionIndex(kVcvOptions, "PRINT");
constexpr auto kVCenter = OptionIndex(kVcvOptions, "CENTER");
constexpr auto kVMatrix = OptionIndex(kVcvOptions, "MATRIX");
constexpr auto kVWindow = OptionIndex(kVcvOptions, "WINDOW");

void InstrVcv() {
    const InstructionView p;
    // The card is read first, as the range depends on which series are listed.
    const std::vector<SERIES*> series = SeriesCard();
    const std::int64_t n = static_cast<std::int64_t>(series.size());
    if (n == 0) RaiseErrorHere(Msg::NoSeriesGiven);
    const EntryRange range = ListRange(p, kVcvSample, series);
    const bool center = p.Switch(kVCenter);
    std::vector<double> means;
    std::vector<double> S = CrossProducts(series, range, center, &means);
    // The matrix option is filled whether or not anything is printed.
    if (MATRIX* out = p.ExistingObject<MATRIX>(kVMatrix)) MATRIX::DimensionAndCopy(out, n, n, S.data());
    const char* window = p.GivenText(kVWindow);
    if (p.Switch(kVPrint) || window) {
        std::vector<RegressorTerm> terms(static_cast<std::size_t>(n));
        // Each series is presented as a regressor at lag 0 so that the term label routine can name
        // it.
        for (std::int64_t k = 0; k < n; ++k) terms[static_cast<std::size_t>(k)] = {series[static_cast<std::size_t>(k)], 0};
        std::vector<char> labels(static_cast<std::size_t>(n * kTermLabelBytes));
        MakeTermLabels(terms.data(), n, labels.data());
        // The display routine takes a pointer it could write through, so it gets a copy and S
        // stays intact for the variables set below.
        std::vector<double> shown = S;
        ShowCovarianceMatrix(window ? window : "Covariance\\Correlation Matrix", labels.data(), shown.data(), n, true, window);
    }
    SetScalarVariable("%NOBS", CountRangeEntries(range));
    SetScalarVariable("%NVAR", n);
    // Skipped without CENTER, when the vector holds zeros and not means.
    if (center) SetShapedMatrixVariable("%MEANV", n, 1, means.data());
    // Takes S in packed form, so it must receive the covariance itself and not the copy made for
    // display.
    SetSigmaAndLogDet(S.data(), n);
}

constexpr OptionDescriptor kRatioOwnOptions[] = {
    {"PRINT", OptionKind::Switch, 0, nullptr, 1},
    {"MCORR", OptionKind::Integer, 0, nullptr, 0},
    {"DEGREES", OptionKind::Integer, 0, nullptr, 0},
    {"TITLE", OptionKind::Text, 0, nullptr, 0},
};
constexpr auto kRatioOptions = JoinOptions(kRatioOwnOptions, kSampleGroup);
// RATIO's table has its own positions for the sample options, so ListRange is handed this set and
// not the one for VCV.
constexpr SampleSlots kRatioSample = SampleOptionSlots(kRatioOptions);
constexpr auto kRPrint = OptionIndex(kRatioOptions, "PRINT");
constexpr auto kRMcorr = OptionIndex(kRatioOptions, "MCORR");
constexpr auto kRDegrees = OptionIndex(kRatioOptions, "DEGREES");
constexpr auto kRTitle = OptionIndex(kRatioOptions, "TITLE");

// The log determinant of the packed matrix; missing (after warning 1406) when it is
// singular.
double LogDeterminant(std::vector<double> S, std::int64_t n, const char* which) {
    double logDet = 0.0;
    long pivot = 0;
    // The factoring works in place on S, which is why the matrix is taken by value. A rank below n
    // means it broke down, and pivot tells the warning where.
    const long rank = FactorInvertPacked(S.data(), static_cast<long>(n), kCholFactor, &logDet, nullptr, &pivot);
    if (rank < n) {
        ReportWarning(Msg::MatrixSingularAtPivot, which, pivot, "series");
        return MissingValue;
    }
    return logDet;
}

void InstrRatio() {
    const InstructionView p;
    // The declarations are evaluated from left to right, so the first card fills first and the
    // second card second.
    const std::vector<SERIES*> first = SeriesCard(), second = SeriesCard();
    if (first.size() != second.size()) RaiseErrorHere(Msg::TwoListsOfSeriesHaveDifferent, static_cast<long>(first.size()), static_cast<long>(second.size()));
    const std::int64_t n = static_cast<std::int64_t>(first.size());
    if (n == 0) RaiseErrorHere(Msg::NoSeriesGiven);
    // Both lists go through one range search, so an entry missing in either system is left out of
    // both, and T is the same for the two determinants.
    std::vector<SERIES*> both = first;
    both.insert(both.end(), second.begin(), second.end());
    const EntryRange range = ListRange(p, kRatioSample, both);
    const std::int64_t T = CountRangeEntries(range);
    const bool print = p.Switch(kRPrint);
    if (print && p.GivenText(kRTitle)) OutputPrintf("\n%s\n", p.GivenText(kRTitle));
    // No centering: the series are treated as residuals, with moments taken about zero.
    const double d1 = LogDeterminant(CrossProducts(first, range, false, nullptr), n, "VCV-1");
    const double d2 = LogDeterminant(CrossProducts(second, range, false, nullptr), n, "VCV-2");
    const std::int64_t degrees = p.OptionInteger(kRDegrees), mcorr = p.OptionInteger(kRMcorr);
    // These are warnings, so the instruction goes on. Zero degrees still give a statistic, while a
    // negative number or a correction of T or more leaves it missing.
    if (degrees == 0) ReportWarning(Msg::Needs, "RATIO", "DEGREES");
    if (degrees < 0) ReportWarning(Msg::IntegerValueNotAllowed, "DEGREES", static_cast<long>(degrees), ">0");
    if (mcorr >= T) ReportWarning(Msg::OutsideBounds, "MCORR", static_cast<long>(mcorr), 1L, static_cast<long>(T - 1));
    double statistic = MissingValue, significance = MissingValue;
    // A singular matrix arrives here as a missing log determinant and blocks the test too.
    if (IsValidValue(d1) && IsValidValue(d2) && degrees >= 0 && mcorr < T) {
        // The absolute value makes the order of the two lists irrelevant. With T = 100, a
        // correction of 4 and log determinants -2.10 and -2.25, the statistic is 96 * 0.15 = 14.4.
        statistic = static_cast<double>(T - mcorr) * std::fabs(d1 - d2);
        // With no degrees of freedom the statistic has no distribution to be tested against.
        if (degrees > 0) significance = ChiSquareTail(statistic, static_cast<double>(degrees));
        if (print) {
            OutputPrintf("Log Determinants are %lf %lf\n", d1, d2);
            if (degrees > 0)
                OutputPrintf("Chi-Squared(%ld)=%14.6lg with Significance Level %9.8lf\n", static_cast<long>(degrees), statistic,
                             significance);
            else
                OutputPrintf("Chi-Squared(0)=%14.6lg: no significance level without degrees of freedom\n", statistic);
            OutputPrintf("\n");
        }
    }
    // Set even when the test could not be computed, so that missing values replace those of an
    // earlier test.
    SetScalarVariable("%CDSTAT", statistic);
    SetScalarVariable("%SIGNIF", significance);
    SetScalarVariable("%NOBS", T);
    SetScalarVariable("%NDFTEST", degrees);
    SetScalarVariable("%NVAR", n);
}

}  // namespace

std::span<const InstructionRecord> VcvInstructionRecords() {
    // The option tables registered here are the joined ones, matching the indexes used by the two
    // instructions.
    static constexpr InstructionRecord kRecords[] = {
        MakeInstructionRecord("VCV", kVcvOptions, "VCV(options) start end", InstrVcv),
        MakeInstructionRecord("RATIO", kRatioOptions, "RATIO(options) start end", InstrRatio),
    };
    return kRecords;
}
